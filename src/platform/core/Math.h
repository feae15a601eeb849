#pragma once
// Small vector and rotation types the game sees instead of any library's, and the game's
// 32-bit integer arithmetic. Axes: +x right, +y up, +z forward (yaw 0 looks along +z).
#include <cmath>
#include <cstdint>

namespace eng {

// The game's counters, healths and saved values are 32-bit, and scripts and saved files can
// put any value there: worked out in 64 bits, a result saturates at the ends of the range
// instead of overflowing (the preference store's largest value is INT32_MAX).
constexpr int32_t saturate_int32(int64_t v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

constexpr float kPi = 3.14159265358979323846f;
constexpr float deg2rad(float d) { return d * kPi / 180.0f; }
constexpr float rad2deg(float r) { return r * 180.0f / kPi; }

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(Vec3 o) { return *this = *this + o; }
  Vec3& operator-=(Vec3 o) { return *this = *this - o; }
  constexpr bool operator==(const Vec3&) const = default;
};

constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(Vec3 v) { return std::sqrt(dot(v, v)); }
inline float distance(Vec3 a, Vec3 b) { return length(a - b); }
inline Vec3 normalize(Vec3 v) {
  float l = length(v);
  return l > 1e-12f ? v / l : Vec3{};
}

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static Quat axis_angle(Vec3 axis, float radians) {
    Vec3 a = normalize(axis);
    float s = std::sin(radians * 0.5f);
    return {a.x * s, a.y * s, a.z * s, std::cos(radians * 0.5f)};
  }
  // Euler angles in degrees, applied roll (z), then pitch (x), then yaw (y).
  // Positive pitch about +x tilts the forward axis down, as scene data expects.
  static Quat euler(Vec3 deg);
  // Rotation whose forward (+z) points along `forward`, keeping `up` as close as possible.
  static Quat look_rotation(Vec3 forward, Vec3 up = {0, 1, 0});

  Quat operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  Vec3 operator*(Vec3 v) const {
    Vec3 q{x, y, z};
    Vec3 t = cross(q, v) * 2.0f;
    return v + t * w + cross(q, t);
  }
  Quat inverse() const { return {-x, -y, -z, w}; }
  Vec3 euler_degrees() const;  // inverse of euler(), angles in (-180, 180]
  bool operator==(const Quat&) const = default;
};

inline Quat Quat::euler(Vec3 deg) {
  Quat qy = axis_angle({0, 1, 0}, deg2rad(deg.y));
  Quat qx = axis_angle({1, 0, 0}, deg2rad(deg.x));
  Quat qz = axis_angle({0, 0, 1}, deg2rad(deg.z));
  return qy * qx * qz;
}

inline Vec3 Quat::euler_degrees() const {
  // Inverse of yaw * pitch * roll.
  float sinp = 2.0f * (w * x - y * z);
  float pitch = std::fabs(sinp) >= 1.0f ? std::copysign(kPi / 2, sinp) : std::asin(sinp);
  float yaw = std::atan2(2.0f * (w * y + x * z), 1.0f - 2.0f * (x * x + y * y));
  float roll = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (x * x + z * z));
  return {rad2deg(pitch), rad2deg(yaw), rad2deg(roll)};
}

inline Quat Quat::look_rotation(Vec3 forward, Vec3 up) {
  Vec3 f = normalize(forward);
  if (dot(f, f) < 1e-12f) return {};
  Vec3 r = cross(up, f);
  if (dot(r, r) < 1e-12f) r = cross(Vec3{0, 0, 1}, f);  // looking straight up or down
  if (dot(r, r) < 1e-12f) r = Vec3{1, 0, 0};
  r = normalize(r);
  Vec3 u = cross(f, r);
  // Columns r, u, f form the rotation matrix.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q;
}

// A box in world space: its centre, its turn and half its size along its own axes.
struct OrientedBox {
  Vec3 center;
  Quat rotation;
  Vec3 half_extents;
};

}  // namespace eng
