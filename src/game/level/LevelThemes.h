#pragma once
// The place each level is set in: the one table of level themes. The scene generator builds a
// level's surroundings by its theme and names it in the level's Scenery; the game's look gives
// each theme its light, sky and haze (Exports.cpp); whatever else keys on a level's place (its
// ambience) takes the name from here.
//
// The play areas come in three kinds that turn over from level to level (a walled compound, a
// street onto a square, a container yard); each kind is set in two places, in turn.
#include <string_view>

namespace themes {

struct LevelTheme {
  std::string_view name;   // the look's and the Scenery's name of it
  std::string_view place;  // in words, for the level list
  int play_kind;           // 0 compound, 1 street, 2 container yard: the play area it surrounds
};

inline constexpr LevelTheme kThemes[] = {
    {"desert", "Desert compound", 0}, {"village", "Hill village", 0}, {"city", "City blocks", 1},
    {"dusk", "Old town at dusk", 1},  {"port", "Harbour", 2},         {"industrial", "Industrial yard", 2},
};

// Level 1 to 20.
constexpr const LevelTheme& of_level(int level) {
  const int kind = (level - 1) % 3, turn = (level - 1) / 3 % 2;
  return kThemes[2 * kind + turn];
}

}  // namespace themes
