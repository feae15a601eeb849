#pragma once
// The bot: plays the game from the main menu as a player would, through the scripted-run
// commands and what the screen shows, and reports each level it plays.
#include <ostream>
#include <string>

#include "Game.h"

namespace game {

struct AutoplayOptions {
  int rifle = 0;  // 1..4: this shop rifle once bought (the free one until it is affordable); 5: the sniper; 0: the best
                  // the coins allow
  int max_tries = 3;           // attempts at one level before the bot gives up on the run
  double level_seconds = 240;  // game time before an attempt counts as lost
};

// Plays until every level is won or one cannot be; returns the exit status (0 when all won).
int autoplay(Game& g, const AutoplayOptions& o, std::ostream& out);

struct LevelOutcome {
  bool won = false;
  bool hopeless = false;  // trying again cannot help (the weapon lacks the ammunition)
  double seconds = 0;
  int head_shots = 0;
  std::string reason;
};
// One level loaded straight into the gameplay scene with rifle code `code` (1..5), played as
// the bot plays, with every weapon of the loadout: for code 5 the sniper's bullets first,
// then the rifle set. For a fresh game `g` that has not run a frame yet.
LevelOutcome autoplay_level(Game& g, int level, int code);

}  // namespace game
