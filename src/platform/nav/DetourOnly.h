#pragma once
// Builds without Recast (the web build, which takes every level's mesh from its bake): the
// part of Recast's configuration that a baked mesh's key is made from, filled by Recast's own
// bounds and grid formulas, so the key, and with it the file found, is the native build's.
namespace eng {

struct rcConfig {
  int width, height, tileSize, borderSize;
  float cs, ch;
  float bmin[3], bmax[3];
  float walkableSlopeAngle;
  int walkableHeight, walkableClimb, walkableRadius, maxEdgeLen;
  float maxSimplificationError;
  int minRegionArea, mergeRegionArea, maxVertsPerPoly;
  float detailSampleDist, detailSampleMaxError;
};

inline void rcCalcBounds(const float* verts, int nv, float* bmin, float* bmax) {
  for (int k = 0; k < 3; ++k) bmin[k] = bmax[k] = verts[k];
  for (int i = 1; i < nv; ++i) {
    const float* v = &verts[i * 3];
    for (int k = 0; k < 3; ++k) {
      bmin[k] = bmin[k] < v[k] ? bmin[k] : v[k];
      bmax[k] = bmax[k] > v[k] ? bmax[k] : v[k];
    }
  }
}

inline void rcCalcGridSize(const float* bmin, const float* bmax, float cs, int* w, int* h) {
  *w = static_cast<int>((bmax[0] - bmin[0]) / cs + 0.5f);
  *h = static_cast<int>((bmax[2] - bmin[2]) / cs + 0.5f);
}

}  // namespace eng
