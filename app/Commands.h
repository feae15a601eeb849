#pragma once
// The scripted commands that need the game's colliders and weapons.
#include "platform/automation/Runner.h"

namespace game {

void attach_commands(eng::automation::Runner& runner);

}  // namespace game
