#pragma once
// The one table the game hands the engine at start-up (the game's side is game::exports()):
// how its things look, the scripted-run commands that need its own parts, and the reset of its
// statics. The app passes each part to whoever needs it: the look to a front end, the commands
// to the automation runner, the reset to the start of a program run.
#include <functional>

#include "platform/exports/GameCommands.h"
#include "platform/exports/Look.h"

namespace eng {

struct GameExports {
  GameLook look;
  GameCommands commands;
  std::function<void()> reset_statics;  // every static of the game to its program-start value
};

}  // namespace eng
