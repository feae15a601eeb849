#pragma once
// Measures of a sound as a listener meets it: its loudness (ITU-R BS.1770's K-weighted mean
// square over 400 ms, at the loudest moment), its peak, the samples at full scale and the flat
// tops that clipping leaves. soundgen levels the clips with the loudness, so it keeps to the
// synthesis's rule: only +, -, *, /, floor and sqrt, whose results IEEE doubles fix on every
// machine. The decibel figures (log10) are for reports and tests, never for making files.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "maths.h"

namespace soundgen {

// 10^(db/10) without the C library's pow.
inline double power_of_db(double db) { return exp_det(db * 0.23025850929940458); }  // ln(10)/10

// Loudness units relative to full scale, the unit BS.1770 reports: a full-scale 1 kHz sine in
// one channel reads about -3.
inline double lufs(double power) { return power > 0 ? -0.691 + 10 * std::log10(power) : -200; }
inline double dbfs(double amplitude) { return amplitude > 0 ? 20 * std::log10(amplitude) : -200; }

// One biquad section, direct form I.
class Biquad {
 public:
  Biquad(double b0, double b1, double b2, double a0, double a1, double a2)
      : b0_(b0 / a0), b1_(b1 / a0), b2_(b2 / a0), a1_(a1 / a0), a2_(a2 / a0) {}
  double step(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double b0_, b1_, b2_, a1_, a2_, x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// BS.1770's K-weighting at any rate: a +4 dB shelf above about 1.7 kHz (the head's effect),
// then a high pass at 38 Hz. The standard gives the two filters' coefficients at 48 kHz only;
// these are the analogue prototypes fitted to them (as libebur128 does), which give the same
// coefficients at 48 kHz and the same curve at every other rate.
class KWeighting {
 public:
  explicit KWeighting(double rate) : shelf_(make_shelf(rate)), pass_(make_pass(rate)) {}
  double step(double x) { return pass_.step(shelf_.step(x)); }

 private:
  // tan(pi * hz / rate), from the synthesis's own sine.
  static double warp(double hz, double rate) { return sin_cycles(hz / rate / 2) / cos_cycles(hz / rate / 2); }
  static Biquad make_shelf(double rate) {
    constexpr double kGainDb = 3.999843853973347, kQ = 0.7071752369554196;
    const double k = warp(1681.974450955533, rate);
    const double vh = exp_det(kGainDb / 20 * 2.302585092994046);                       // 10^(gain/20)
    const double vb = exp_det(0.4996667741545416 * kGainDb / 20 * 2.302585092994046);  // vh^0.4997
    return {vh + vb * k / kQ + k * k, 2 * (k * k - vh), vh - vb * k / kQ + k * k,
            1 + k / kQ + k * k,       2 * (k * k - 1),  1 - k / kQ + k * k};
  }
  static Biquad make_pass(double rate) {
    constexpr double kQ = 0.5003270373238773;
    const double k = warp(38.13547087602444, rate);
    return {1, -2, 1, 1 + k / kQ + k * k, 2 * (k * k - 1), 1 - k / kQ + k * k};
  }
  Biquad shelf_, pass_;
};

// The K-weighted power of the loudest 400 ms, summed over the channels as BS.1770 sums them
// (front channels weigh 1), in steps of 10 ms. A sound shorter than the window is measured as
// if silence followed it, as it is heard. `at(frame, channel)` is the sample, nominally -1..1.
template <class At>
double loudest_power(size_t frames, int channels, double rate, At at) {
  if (frames == 0 || channels <= 0) return 0;
  std::vector<double> sum(frames + 1, 0.0);  // running sum of the weighted squares
  for (int c = 0; c < channels; ++c) {
    KWeighting k(rate);
    double run = 0;
    for (size_t i = 0; i < frames; ++i) {
      const double y = k.step(at(i, c));
      run += y * y;
      sum[i + 1] += run;
    }
  }
  const auto window = static_cast<size_t>(0.4 * rate), hop = static_cast<size_t>(0.01 * rate);
  double best = 0;
  for (size_t from = 0; from < frames; from += hop) {
    const size_t to = std::min(frames, from + window);
    best = std::max(best, (sum[to] - sum[from]) / static_cast<double>(window));
    if (to == frames) break;
  }
  return best;
}

inline double loudest_power(const std::vector<int16_t>& interleaved, int channels, double rate) {
  return loudest_power(interleaved.size() / channels, channels, rate,
                       [&](size_t i, int c) { return interleaved[i * channels + c] / 32768.0; });
}

// A phone's loudspeaker, roughly: it gives nothing under about 500 Hz. Two second-order high
// passes at 500 Hz (24 dB an octave under it), from the synthesis's own sine so that levelling
// through it is the same on every machine.
class PhoneSpeaker {
 public:
  static constexpr double kCornerHz = 500;
  explicit PhoneSpeaker(double rate) : a_(make(rate)), b_(make(rate)) {}
  double step(double x) { return b_.step(a_.step(x)); }

 private:
  static Biquad make(double rate) {
    const double c = cos_cycles(kCornerHz / rate),
                 alpha = sin_cycles(kCornerHz / rate) * 0.7071067811865476;  // 1/(2Q), Q = 1/sqrt(2)
    return {(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha};
  }
  Biquad a_, b_;
};

// The same loudest-400-ms power as heard through PhoneSpeaker.
template <class At>
double phone_power(size_t frames, int channels, double rate, At at) {
  std::vector<double> through(frames * static_cast<size_t>(std::max(channels, 0)));
  for (int c = 0; c < channels; ++c) {
    PhoneSpeaker phone(rate);
    for (size_t i = 0; i < frames; ++i) through[i * channels + c] = phone.step(at(i, c));
  }
  return loudest_power(frames, channels, rate, [&](size_t i, int c) { return through[i * channels + c]; });
}
inline double phone_power(const std::vector<int16_t>& interleaved, int channels, double rate) {
  return phone_power(interleaved.size() / channels, channels, rate,
                     [&](size_t i, int c) { return interleaved[i * channels + c] / 32768.0; });
}

// --- Spectra, for reports and tests (the C library's maths is fine here) -------------------

// The power spectrum of the whole of `x` (zero-padded to a power of two), bin k at k*rate/n Hz.
inline std::vector<double> power_spectrum(const std::vector<double>& x, double rate, double& hz_per_bin) {
  size_t n = 1;
  while (n < x.size()) n *= 2;
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < x.size(); ++i) a[i] = x[i];
  for (size_t i = 1, j = 0; i < n; ++i) {  // bit reversal
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len *= 2) {
    const std::complex<double> w = std::polar(1.0, -2 * 3.14159265358979323846 / static_cast<double>(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> t = 1;
      for (size_t k = 0; k < len / 2; ++k, t *= w) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * t;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
  hz_per_bin = rate / static_cast<double>(n);
  std::vector<double> p(n / 2 + 1);
  for (size_t k = 0; k < p.size(); ++k) p[k] = std::norm(a[k]);
  return p;
}

// The share of the sound's energy above `hz`.
inline double energy_above(const std::vector<double>& x, double rate, double hz) {
  double step = 0, above = 0, all = 0;
  const std::vector<double> p = power_spectrum(x, rate, step);
  for (size_t k = 1; k < p.size(); ++k) {
    all += p[k];
    if (static_cast<double>(k) * step > hz) above += p[k];
  }
  return all > 0 ? above / all : 0;
}

// The magnitude spectrum on thirds of an octave, 50 Hz to 16 kHz: the root of each band's energy.
inline std::vector<double> third_octaves(const std::vector<double>& x, double rate) {
  double step = 0;
  const std::vector<double> p = power_spectrum(x, rate, step);
  std::vector<double> bands;
  for (double lo = 50; lo < 16000; lo *= std::pow(2.0, 1.0 / 3)) {
    const double hi = lo * std::pow(2.0, 1.0 / 3);
    double e = 0;
    for (auto k = static_cast<size_t>(lo / step); k < p.size() && static_cast<double>(k) * step < hi; ++k)
      if (static_cast<double>(k) * step >= lo) e += p[k];
    bands.push_back(std::sqrt(e));
  }
  return bands;
}

// Pearson's correlation of two spectra: 1 for the same shape at any level.
inline double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const size_t n = std::min(a.size(), b.size());
  double ma = 0, mb = 0;
  for (size_t i = 0; i < n; ++i) ma += a[i], mb += b[i];
  ma /= static_cast<double>(n);
  mb /= static_cast<double>(n);
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < n; ++i) {
    ab += (a[i] - ma) * (b[i] - mb);
    aa += (a[i] - ma) * (a[i] - ma);
    bb += (b[i] - mb) * (b[i] - mb);
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// What clipping leaves in 16-bit samples.
struct Clipping {
  int peak = 0;            // the largest magnitude
  size_t full_scale = 0;   // samples at +32767 or -32768 (or -32767)
  size_t flat_tops = 0;    // runs of 4 or more equal samples at half the peak or above
  size_t longest_top = 0;  // the longest such run, in samples
};

// A held value is a flat top: at 44.1 kHz even a 40 Hz sine at full scale moves by a step
// within 2 samples of its crest, so 4 equal samples up there are a clipped or limited wave.
inline Clipping clipping(const std::vector<int16_t>& s, int channels = 1) {
  Clipping r;
  for (int16_t v : s) {
    const int m = v < 0 ? -v : v;
    r.peak = std::max(r.peak, m);
    if (m >= 32767) ++r.full_scale;
  }
  for (int c = 0; c < channels; ++c) {
    size_t run = 0;
    for (size_t i = c; i < s.size(); i += channels) {
      run = i >= static_cast<size_t>(channels) && s[i] == s[i - channels] ? run + 1 : 1;
      const int m = s[i] < 0 ? -s[i] : s[i];
      const bool ends = i + channels >= s.size() || s[i + channels] != s[i];
      if (ends && run >= 4 && 2 * m >= r.peak && m > 0) {
        ++r.flat_tops;
        r.longest_top = std::max(r.longest_top, run);
      }
    }
  }
  return r;
}

}  // namespace soundgen
