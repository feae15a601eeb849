#pragma once
// The commands of a script that need the game's own parts (its colliders and weapons): the game
// hands them over in its export table, and the automation runner calls them. Each returns true,
// or false with `err` saying what is wrong; `e` is the engine the script runs in.
#include <functional>
#include <string>

namespace eng {

class Engine;

struct GameCommands {
  std::function<bool(Engine& e, const std::string& tag, std::string& err)> aim;
  std::function<bool(Engine& e, std::string& err)> fire;
  std::string level;  // the operation `level N` calls with N, as TYPE.OPERATION
};

}  // namespace eng
