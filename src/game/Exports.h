#pragma once
// The game's one door to the engine: the table the app takes at start-up and hands on (the
// look to a front end, the commands to the automation runner, the statics reset to a new run).
#include "platform/exports/GameExports.h"

namespace game {

const eng::GameExports& exports();

}  // namespace game
