#pragma once
// The kind of place each level is set in, from its number alone: the air the front ends play
// keys on it, and it comes from the one table of level themes (the play area each surrounds).
#include "LevelThemes.h"

namespace places {

enum class Place { Compound, Street, Depot };

// In the order of the themes' play_kind.
inline constexpr Place kByPlayKind[] = {Place::Compound, Place::Street, Place::Depot};

// Levels count from 1; anything below is the first's place.
constexpr Place of_level(int level) { return kByPlayKind[themes::of_level(level > 1 ? level : 1).play_kind]; }

}  // namespace places
