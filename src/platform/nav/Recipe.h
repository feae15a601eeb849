#pragma once
// How a mesh is built from a geometry: the Recast configuration (the recipe), the key of
// everything the mesh is made from (baked files are named by it), and the Recast build itself.
// Without Recast (SHOOTER_NAV_BAKED_ONLY) a level's mesh can only come from its bake.
#if SHOOTER_NAV_BAKED_ONLY
#include "platform/nav/DetourOnly.h"
#else
#include <Recast.h>
#endif

#include <cstdint>
#include <vector>

#include "platform/nav/Geometry.h"
#include "platform/nav/Navigation.h"

namespace eng::nav {

struct Recipe {
  rcConfig cfg{};
  bool coarsened = false;  // the geometry was too wide for the cell size: cells were made larger
  uint64_t key = 0;
};

// The recipe for `geo` under `s`. Moves the vertices as Recast is to see them.
Recipe recipe(const NavBuildSettings& s, Geometry& geo);

// Whether this build can build a mesh (build_tile), or only read bakes.
#if SHOOTER_NAV_BAKED_ONLY
constexpr bool kCanBuild = false;
#else
constexpr bool kCanBuild = true;
#endif

// Builds the mesh of `geo` (as recipe() left it) by `r`: the data of one Detour tile, and its
// polygon count. False when nothing in the geometry can be walked on, or Recast fails.
bool build_tile(const NavBuildSettings& s, const Recipe& r, const Geometry& geo, std::vector<unsigned char>& tile,
                int& polygons);

}  // namespace eng::nav
