#pragma once
// The bot: plays the game from the main menu as a player would, through the scripted-run
// commands and what the screen shows, and reports each level it plays.
#include <ostream>

#include "Game.h"

namespace game {

struct AutoplayOptions {
  int rifle = 0;             // 1..5: always this rifle code (buying it first); 0: the best the coins allow
  int max_tries = 3;         // attempts at one level before the bot gives up on the run
  double level_seconds = 240;  // game time before an attempt counts as lost
};

// Plays until every level is won or one cannot be; returns the exit status (0 when all won).
int autoplay(Game& g, const AutoplayOptions& o, std::ostream& out);

}  // namespace game
