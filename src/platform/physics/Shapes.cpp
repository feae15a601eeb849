// Closed-form tests against the three shapes, for ray casts and bullets' paths: exact, and
// far cheaper than Bullet's iterative convex casts for shapes this simple.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/physics/Internal.h"

namespace eng {
namespace {

// In the shape's own frame: the ray is o + t * d for t in [0, t_max]; on a hit, `t` is where
// it enters and `n` the outward normal there. A ray that starts inside a shape does not hit it.

bool ray_box(Vec3 o, Vec3 d, Vec3 half, float t_max, float& t, Vec3& n) {
  if (std::fabs(o.x) <= half.x && std::fabs(o.y) <= half.y && std::fabs(o.z) <= half.z) return false;
  const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z}, hs[3] = {half.x, half.y, half.z};
  float enter = -std::numeric_limits<float>::infinity(), leave = t_max;
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (ds[i] == 0) {
      if (std::fabs(os[i]) > hs[i]) return false;
      continue;
    }
    float a = (-hs[i] - os[i]) / ds[i], b = (hs[i] - os[i]) / ds[i];
    if (a > b) std::swap(a, b);
    if (a > enter) {
      enter = a;
      axis = i;
    }
    leave = std::min(leave, b);
  }
  if (axis < 0 || enter < 0 || enter > leave) return false;
  float ns[3] = {0, 0, 0};
  ns[axis] = ds[axis] > 0 ? -1.0f : 1.0f;
  t = enter;
  n = {ns[0], ns[1], ns[2]};
  return true;
}

bool ray_sphere(Vec3 o, Vec3 d, float r, float t_max, float& t, Vec3& n) {
  float c = dot(o, o) - r * r;
  float b = dot(o, d);
  if (c <= 0 || b >= 0) return false;  // starts inside, or heads away
  float a = dot(d, d);
  float disc = b * b - a * c;
  if (disc < 0) return false;
  float hit = (-b - std::sqrt(disc)) / a;
  if (hit > t_max) return false;
  t = hit;
  n = (o + d * hit) / r;
  return true;
}

// Upright along y; `h` is half the length of the segment between the caps' centres.
bool ray_capsule(Vec3 o, Vec3 d, float r, float h, float t_max, float& t, Vec3& n) {
  float y = std::clamp(o.y, -h, h);
  if (o.x * o.x + (o.y - y) * (o.y - y) + o.z * o.z <= r * r) return false;
  float best = std::numeric_limits<float>::infinity();
  Vec3 best_n;
  float a = d.x * d.x + d.z * d.z;
  if (a > 1e-12f) {
    float b = o.x * d.x + o.z * d.z;
    float c = o.x * o.x + o.z * o.z - r * r;
    float disc = b * b - a * c;
    if (disc >= 0) {
      float side = (-b - std::sqrt(disc)) / a;
      if (side >= 0 && std::fabs(o.y + d.y * side) <= h) {
        best = side;
        best_n = Vec3{o.x + d.x * side, 0, o.z + d.z * side} / r;
      }
    }
  }
  for (float cap : {-h, h}) {
    float tc;
    Vec3 nc;
    if (ray_sphere(o - Vec3{0, cap, 0}, d, r, t_max, tc, nc) && tc < best) {
      best = tc;
      best_n = nc;
    }
  }
  if (best > t_max) return false;
  t = best;
  n = best_n;
  return true;
}

}  // namespace

bool PhysicsWorldImpl::segment_hits(const Body& b, const btVector3& from, const btVector3& delta, float inflate,
                                    float t_max, float& t, btVector3& normal) {
  Quat to_local = b.rotation.inverse();
  Vec3 o = to_local * (from_bt(from) - b.position);
  Vec3 d = to_local * from_bt(delta);
  Vec3 dims = b.config.dims;
  Vec3 n;
  bool hit = false;
  switch (b.config.kind) {
    case Collider::Shape::Box: {
      auto half = [&](float s) { return std::max(std::fabs(s), kMinSize) * 0.5f + inflate; };
      hit = ray_box(o, d, {half(dims.x), half(dims.y), half(dims.z)}, t_max, t, n);
      break;
    }
    case Collider::Shape::Sphere:
      hit = ray_sphere(o, d, std::max(std::fabs(dims.x), kMinSize) + inflate, t_max, t, n);
      break;
    case Collider::Shape::Capsule: {
      float r = std::max(std::fabs(dims.x), kMinSize);
      float h = std::max(0.0f, std::fabs(dims.y) * 0.5f - r);
      hit = ray_capsule(o, d, r + inflate, h, t_max, t, n);
      break;
    }
  }
  if (hit) normal = to_bt(b.rotation * n);
  return hit;
}

bool PhysicsWorldImpl::contains(const Body& b, const btVector3& point, float inflate) {
  Vec3 p = b.rotation.inverse() * (from_bt(point) - b.position);
  Vec3 dims = b.config.dims;
  switch (b.config.kind) {
    case Collider::Shape::Box: {
      auto inside = [&](float c, float s) { return std::fabs(c) <= std::max(std::fabs(s), kMinSize) * 0.5f + inflate; };
      return inside(p.x, dims.x) && inside(p.y, dims.y) && inside(p.z, dims.z);
    }
    case Collider::Shape::Sphere: {
      float r = std::max(std::fabs(dims.x), kMinSize) + inflate;
      return dot(p, p) <= r * r;
    }
    case Collider::Shape::Capsule: {
      float r = std::max(std::fabs(dims.x), kMinSize);
      float h = std::max(0.0f, std::fabs(dims.y) * 0.5f - r);
      Vec3 off = p - Vec3{0, std::clamp(p.y, -h, h), 0};
      return dot(off, off) <= (r + inflate) * (r + inflate);
    }
  }
  return false;
}

}  // namespace eng
