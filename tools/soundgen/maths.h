#pragma once
// The synthesis's maths, whose results must not differ by a bit between machines: only +, -, *,
// / and floor (and sqrt, where used), which IEEE doubles round the same everywhere; sine and exp
// are our own short series, not the C library's, whose last bits differ between versions.
#include <cmath>

namespace soundgen {

constexpr double kPi = 3.14159265358979323846;

// sin(2*pi*cycles).
inline double sin_cycles(double cycles) {
  double x = cycles - std::floor(cycles);  // 0..1
  if (x > 0.5) x -= 1;                     // -0.5..0.5
  if (x > 0.25) x = 0.5 - x;               // sin(pi - a) = sin(a): fold into -pi/2..pi/2
  if (x < -0.25) x = -0.5 - x;
  const double t = 2 * kPi * x, t2 = t * t;
  return t *
         (1 -
          t2 / 6 *
              (1 -
               t2 / 20 *
                   (1 - t2 / 42 * (1 - t2 / 72 * (1 - t2 / 110 * (1 - t2 / 156 * (1 - t2 / 210 * (1 - t2 / 272))))))));
}
inline double cos_cycles(double cycles) { return sin_cycles(cycles + 0.25); }

// e^x.
inline double exp_det(double x) {
  if (x < -700) return 0;
  int halvings = 0;
  while (x > 0.125 || x < -0.125) {
    x *= 0.5;
    ++halvings;
  }
  double s = 1 + x * (1 + x / 2 * (1 + x / 3 * (1 + x / 4 * (1 + x / 5 * (1 + x / 6 * (1 + x / 7 * (1 + x / 8)))))));
  while (halvings-- > 0) s *= s;
  return s;
}

}  // namespace soundgen
