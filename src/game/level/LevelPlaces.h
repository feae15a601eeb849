#pragma once
// The kind of place each level is set in, from its number alone: the surroundings scenegen
// builds and the air the front ends play come from this one table. The places turn over from
// level to level. No dependencies, so a tool may read it as well as the game.

namespace places {

enum class Place { Compound, Street, Depot };

inline constexpr Place kTurn[] = {Place::Compound, Place::Street, Place::Depot};

// Levels count from 1; anything below is the first's place.
constexpr Place of_level(int level) { return kTurn[(level > 1 ? level - 1 : 0) % 3]; }

}  // namespace places
