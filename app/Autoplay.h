#pragma once
// The bot: plays the game from the main menu as a player would, through the scripted-run
// commands and what the screen shows, and reports each level it plays.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "Game.h"

namespace game {

struct AutoplayOptions {
  int rifle = 0;  // 1..4: this shop rifle once bought (the free one until it is affordable); 5: the sniper; 0: the best
                  // the coins allow
  int max_tries = 3;           // attempts at one level before the bot gives up on the run
  double level_seconds = 240;  // game time before an attempt counts as lost
  // A simulated person plays instead of the perfect aim (Human.h), drawing from this seed, and
  // each level's line adds his health, shots, hits and civilians hit.
  bool human = false;
  uint64_t seed = 1;
  int skill = 3;
};

// Plays until every level is won or one cannot be; returns the exit status (0 when all won).
int autoplay(Game& g, const AutoplayOptions& o, std::ostream& out);

struct LevelOutcome {
  bool won = false;
  bool hopeless = false;  // trying again cannot help (the weapon lacks the ammunition)
  double seconds = 0;
  int head_shots = 0;
  std::string reason;
  // The human's figures (zero for the perfect aim): health left in percent of full, shots
  // fired, shots that met an enemy, shots that met a civilian.
  int health = 0, shots = 0, hits = 0, civilians_hit = 0;
  double longest_wait = 0;  // the longest stretch with no enemy in sight, in seconds
};
// One level loaded straight into the gameplay scene with rifle code `code` (1..5), played as
// the bot plays, with every weapon of the loadout: for code 5 the sniper's bullets first,
// then the rifle set. For a fresh game `g` that has not run a frame yet.
LevelOutcome autoplay_level(Game& g, int level, int code);
// The same, played by the simulated person of `o` (its seed and skill) with the rifle code a
// player who won every level before would hold (rifle_for_level).
LevelOutcome autoplay_level_human(Game& g, int level, const AutoplayOptions& o);
// The rifle code the bot's choice reaches at `level` having won every level before it, paid
// `cash` (the menu's base cash rewards by level): the best shop rifle owned or affordable.
int rifle_for_level(const std::vector<int32_t>& cash, int level);

}  // namespace game
