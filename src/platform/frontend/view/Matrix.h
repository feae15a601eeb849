#pragma once
// Small matrix maths for the renderer: 4x4 matrices, column-major as OpenGL reads them, and the
// transforms, projections and views it builds from the engine's poses.
#include <cmath>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace eng::desktop {

struct M4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
inline M4 operator*(const M4& a, const M4& b) {
  M4 r;
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 4; ++i) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[k * 4 + i] * b.m[c * 4 + k];
      r.m[c * 4 + i] = s;
    }
  return r;
}
inline M4 translate(Vec3 t) {
  M4 r;
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  return r;
}
inline M4 scale(Vec3 s) {
  M4 r;
  r.m[0] = s.x;
  r.m[5] = s.y;
  r.m[10] = s.z;
  return r;
}
inline M4 rotate(Quat q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  M4 r;
  r.m[0] = 1 - 2 * (y * y + z * z);
  r.m[1] = 2 * (x * y + w * z);
  r.m[2] = 2 * (x * z - w * y);
  r.m[4] = 2 * (x * y - w * z);
  r.m[5] = 1 - 2 * (x * x + z * z);
  r.m[6] = 2 * (y * z + w * x);
  r.m[8] = 2 * (x * z + w * y);
  r.m[9] = 2 * (y * z - w * x);
  r.m[10] = 1 - 2 * (x * x + y * y);
  return r;
}
inline M4 rot_x(float deg) { return rotate(Quat::axis_angle({1, 0, 0}, deg2rad(deg))); }
inline M4 rot_y(float deg) { return rotate(Quat::axis_angle({0, 1, 0}, deg2rad(deg))); }
inline M4 rot_z(float deg) { return rotate(Quat::axis_angle({0, 0, 1}, deg2rad(deg))); }
inline M4 pose_of(const Object& o) { return translate(o.position()) * rotate(o.rotation()); }
inline M4 perspective(float fovy_deg, float aspect, float n, float f) {
  M4 r;
  const float t = 1.0f / std::tan(deg2rad(fovy_deg) / 2);
  r.m[0] = t / aspect;
  r.m[5] = t;
  r.m[10] = (f + n) / (n - f);
  r.m[11] = -1;
  r.m[14] = 2 * f * n / (n - f);
  r.m[15] = 0;
  return r;
}
inline M4 ortho(float l, float r, float b, float t, float n, float f) {
  M4 o;
  o.m[0] = 2 / (r - l);
  o.m[5] = 2 / (t - b);
  o.m[10] = -2 / (f - n);
  o.m[12] = -(r + l) / (r - l);
  o.m[13] = -(t + b) / (t - b);
  o.m[14] = -(f + n) / (f - n);
  return o;
}
// The columns x, y and z (axes, with their lengths), then the place.
inline M4 frame(Vec3 x, Vec3 y, Vec3 z, Vec3 at) {
  M4 r;
  r.m[0] = x.x, r.m[1] = x.y, r.m[2] = x.z;
  r.m[4] = y.x, r.m[5] = y.y, r.m[6] = y.z;
  r.m[8] = z.x, r.m[9] = z.y, r.m[10] = z.z;
  r.m[12] = at.x, r.m[13] = at.y, r.m[14] = at.z;
  return r;
}
// The engine looks along +z with y up; OpenGL's view space looks along -z.
inline M4 view_of(Vec3 eye, Quat q) { return scale({1, 1, -1}) * rotate(q.inverse()) * translate(-eye); }
// Normals under a transform with non-uniform scale: the cofactors of its 3x3 part.
inline void normal_matrix(const M4& a, float out[9]) {
  auto e = [&](int r, int c) { return a.m[c * 4 + r]; };
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      out[c * 3 + r] = e(r1, c1) * e(r2, c2) - e(r1, c2) * e(r2, c1);
    }
}

}  // namespace eng::desktop
