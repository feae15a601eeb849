// soundcheck: plays the game's sounds through the desktop mixer on SDL's disk audio driver and
// prints what came out: each clip alone, the menu's "Play", a lost level, the busiest moment of
// level 20, the effects slider's steps and how evenly sounds start.
//
//   soundcheck [--out DIR] [--sounds DIR] [--clips]
//
// --clips stops after the clips alone and their spectra.
//
// The captures stay in DIR (default: a folder under the system's temp folder) as raw 16-bit
// stereo at 44.1 kHz, for a listen or a second opinion:
//   sox -t raw -r 44100 -e signed -b 16 -c 2 DIR/busiest_moment.raw -n stats
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "capture.h"
#include "platform/fx/Feedback.h"
#include "soundgen/synth.h"

namespace fs = std::filesystem;
using soundcheck::Capture;

namespace {

// One table line per capture. The full-scale share is taken over the interleaved samples, so both
// channels count: 441 such samples in one stereo second (88200) print 0.50%. The max with 1 keeps
// an empty capture from dividing by zero.
void row(const std::string& name, const Capture& c) {
  const soundgen::Clipping k = c.clipping();
  std::printf(
      "  %-16s %6.2f s  peak %6.2f dBFS  full scale %6zu (%5.2f%%)  flat tops %4zu  loudness %6.1f LUFS, "
      "phone %6.1f\n",
      name.c_str(), c.seconds(), c.peak_dbfs(), k.full_scale,
      100.0 * k.full_scale / std::max<size_t>(1, c.samples.size()), k.flat_tops, c.loudness(), c.phone_loudness());
}

// Where each clip's energy lies, and how alike the clips' spectra are (thirds of an octave,
// Pearson's correlation): distinct sounds should not share one shape.
void spectra(const std::vector<std::pair<std::string, Capture>>& clips) {
  std::printf("spectra of the clips alone: energy above 200 and 500 Hz, centroid:\n");
  // Filled in the order of clips, so bands[i] belongs to clips[i]; the pair loop below indexes
  // both with the same number.
  std::vector<std::vector<double>> bands;
  for (const auto& [name, c] : clips) {
    const std::vector<double> x = c.left();
    double step = 0, num = 0, den = 0;
    const std::vector<double> p = soundgen::power_spectrum(x, soundcheck::kRate, step);
    // The centroid is the power-weighted mean frequency: equal power at 100 and 300 Hz gives 200
    // Hz. Bin 0 is left out because a constant offset is not heard, yet its power would swell den
    // and pull the mean down.
    for (size_t k = 1; k < p.size(); ++k) {
      num += p[k] * static_cast<double>(k) * step;
      den += p[k];
    }
    // A silent clip has no power to divide by, so its centroid prints as 0.
    std::printf("  %-16s above 200 Hz %5.1f%%  above 500 Hz %5.1f%%  centroid %6.0f Hz\n", name.c_str(),
                100 * soundgen::energy_above(x, soundcheck::kRate, 200),
                100 * soundgen::energy_above(x, soundcheck::kRate, 500), den > 0 ? num / den : 0);
    bands.push_back(soundgen::third_octaves(x, soundcheck::kRate));
  }
  std::printf("pairs whose spectra correlate at 0.80 or more:\n");
  // No correlation lies below -1, so the first pair with a higher one replaces this. The test
  // further down is strict: of two equal pairs the earlier is named.
  double most = -1;
  std::string which;
  for (size_t a = 0; a < clips.size(); ++a)
    for (size_t b = a + 1; b < clips.size(); ++b) {
      const double r = soundgen::correlation(bands[a], bands[b]);
      if (r >= 0.8) std::printf("  %-16s %-16s %.2f\n", clips[a].first.c_str(), clips[b].first.c_str(), r);
      if (r > most) {
        most = r;
        which = clips[a].first + " / " + clips[b].first;
      }
    }
  std::printf("  the most alike: %s, %.2f\n", which.c_str(), most);
}

// Counts how often the trace logs a start of this clip. The newline is part of the pattern, so a
// longer name that merely begins with the clip's is not counted.
size_t starts(const std::string& trace, std::string_view clip) {
  const std::string line = "sound: " + std::string(clip) + "\n";
  size_t n = 0;
  for (size_t at = trace.find(line); at != std::string::npos; at = trace.find(line, at + 1)) ++n;
  return n;
}

// Clicks played every 100 ms by the wall clock: where each starts in the capture, against the
// straight line through them all (the driver's clock may run a little apart from the wall's).
void start_spread(const fs::path& out, const fs::path& sounds) {
  soundcheck::DiskMixer d(out / "starts.raw", sounds, true);
  // It must stay under the onset threshold below: a 31st onset would fail the count test and no
  // spread would be printed.
  d.mixer().play("click", 0);  // the clip read before the clock starts
  d.wait_seconds(0.2);
  const auto t0 = std::chrono::steady_clock::now();
  constexpr int kClicks = 30;
  for (int i = 0; i < kClicks; ++i) {
    // Each deadline is reckoned from t0, not from the last wake-up, so lateness does not add up:
    // if click 4 goes out at 403 ms, click 5 is still due at 500.
    std::this_thread::sleep_until(t0 + std::chrono::milliseconds(100 * i));
    d.mixer().play("click", 1);
  }
  d.wait_seconds(0.3);
  const Capture c = d.finish();
  std::vector<double> onsets;
  // Frames since the left channel was last above 1000. An onset needs more than 0.03 * 44100 =
  // 1323 of them, so the zero crossings inside a click do not pass for new starts. The count
  // begins at 0, so the 0.2 s wait before the first click also gives that one its silence.
  size_t quiet = 0;
  for (size_t i = 0; i < c.frames(); ++i) {
    const int v = std::abs(c.samples[i * soundcheck::kChannels]);
    if (v > 1000 && quiet > 0.03 * soundcheck::kRate) onsets.push_back(static_cast<double>(i));
    quiet = v > 1000 ? 0 : quiet + 1;
  }
  // The fit pairs onset i with click i. One missed or extra onset would shift all the later pairs,
  // so the count must match before anything is fitted.
  if (onsets.size() != kClicks) {
    std::printf("  start spread: found %zu starts of %d clicks\n", onsets.size(), kClicks);
    return;
  }
  // Sums for a least-squares line through (click number, onset frame).
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int i = 0; i < kClicks; ++i) {
    sx += i;
    sy += onsets[i];
    sxx += 1.0 * i * i;
    sxy += i * onsets[i];
  }
  // The slope is in frames per click, 4410 when the driver keeps the wall clock's pace; at0 is
  // where the line puts click 0, which takes the constant delay out of the result.
  const double slope = (kClicks * sxy - sx * sy) / (kClicks * sxx - sx * sx), at0 = (sy - slope * sx) / kClicks;
  double lo = 1e9, hi = -1e9;
  for (int i = 0; i < kClicks; ++i) {
    // Positive when the click came later than the line says. The spread is the latest minus the
    // earliest: -22 and +22 frames make 44, or about 1.0 ms.
    const double r = onsets[i] - (at0 + slope * i);
    lo = std::min(lo, r);
    hi = std::max(hi, r);
  }
  std::printf("  %d clicks 100 ms apart start within %.1f ms of each other's pace (driver clock %.1f ms apart)\n",
              kClicks, (hi - lo) * 1000 / soundcheck::kRate, slope * 1000 / soundcheck::kRate);
}

}  // namespace

// The figures are for a person to read: none is held against a limit, so the exit code is 0
// whenever the run gets through, 1 on an exception and 2 on a bad command line.
int main(int argc, char** argv) {
  fs::path out = fs::temp_directory_path() / "soundcheck", sounds = game::default_assets_dir() / "sounds";
  bool clips_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // An option that comes last without its directory fails this test and ends in the usage
    // message, so argv is not read past its end.
    if ((a == "--out" || a == "--sounds") && i + 1 < argc) {
      (a == "--out" ? out : sounds) = argv[++i];
    } else if (a == "--clips") {
      clips_only = true;
    } else {
      std::fprintf(stderr, "usage: soundcheck [--out DIR] [--sounds DIR] [--clips]\n");
      return 2;
    }
  }
  try {
    fs::create_directories(out);
    std::printf("each clip alone, at full volume (captures in %s):\n", out.c_str());
    // Loudness of the two clips alone, the references that the menu and lost-level scenes are set
    // against below.
    double jingle = 0, click = 0;
    std::vector<std::pair<std::string, Capture>> alone;
    for (const soundgen::Sound& s : soundgen::kSounds) {
      if (!fs::exists(sounds / (std::string(s.name) + "." + std::string(s.ext())))) continue;  // an older set
      const Capture c = soundcheck::clip_alone(out, sounds, s.name, 1.7);
      row(std::string(s.name), c);
      if (s.name == "level_failed") jingle = c.loudness();
      if (s.name == "click") click = c.loudness();
      // Loops get their row above but stay out of the spectra and their pairs.
      if (!s.loop) alone.emplace_back(s.name, c);
    }
    spectra(alone);
    if (clips_only) return 0;

    std::printf("the game:\n");
    for (const soundcheck::Scene& s :
         {soundcheck::menu_play(), soundcheck::lost_level(), soundcheck::busiest_moment()}) {
      const soundcheck::Run r = soundcheck::run_scene(s, out, sounds);
      std::printf("  %s\n", s.what.c_str());
      row(s.name, r.capture);
      // A difference of two LUFS figures is in dB: -20 against -23 prints +3.0.
      if (s.name == "menu_play")
        std::printf("  %-16s %zu clicks started, %+.1f dB over one click alone\n", "", starts(r.trace, "click"),
                    r.capture.loudness() - click);
      if (s.name == "lost_level")
        std::printf("  %-16s %zu jingles started, %+.1f dB over one alone\n", "", starts(r.trace, "level_failed"),
                    r.capture.loudness() - jingle);
      if (s.name == "busiest_moment")
        std::printf("  %-16s started: %zu rifle4_fire, %zu level_failed, %zu warning, %zu headshot, %zu reload\n", "",
                    starts(r.trace, "rifle4_fire"), starts(r.trace, "level_failed"), starts(r.trace, "warning"),
                    starts(r.trace, "headshot"), starts(r.trace, "reload"));
    }

    std::printf("rapid fire, ten shots 100 ms apart once on one source:\n");
    for (const char* rifle : {"rifle1_fire", "rifle2_fire", "rifle3_fire", "rifle4_fire"}) {
      const soundcheck::RapidFire r = soundcheck::rapid_fire(out, sounds, rifle);
      std::printf(
          "  %-16s %zu starts found; after the last, %.0f%% of the tails the cap keeps; the burst %.0f%% of ten "
          "shots' energy\n",
          rifle, r.shots, 100 * r.tails_kept, 100 * r.burst);
    }
    std::printf("the front end's sounds of one frame:\n");
    // One enemy's shot, kept as the pattern that is looked for in the volley and, as a baseline,
    // in itself.
    const Capture shot = soundcheck::front_end_frame(out, sounds, [](eng::Engine& e, eng::Vec3 eye) {
      e.feedback()->push({eng::FeedbackEvent::Kind::Shot, false, eye + eng::Vec3{0, 0, 25}, {0, 0, -1}, {}, 0});
    });
    const Capture volley = soundcheck::front_end_frame(out, sounds, [](eng::Engine& e, eng::Vec3 eye) {
      // The outer two stand 1 m to the side, at a distance of sqrt(25² + 1) = 25.02 m, so the
      // three are practically as far off as the single enemy.
      for (float x : {-1.0f, 0.0f, 1.0f})
        e.feedback()->push({eng::FeedbackEvent::Kind::Shot, false, eye + eng::Vec3{x, 0, 25}, {0, 0, -1}, {}, 0});
    });
    std::printf("  a volley of three enemies 25 m off: %zu starts (one enemy: %zu)\n",
                soundcheck::matches(volley, shot, 0.1).size(), soundcheck::matches(shot, shot, 0.1).size());
    // Pushes the given number of identical hits within one frame, so the captures for 1 and 3
    // differ only in that number.
    const auto hurt = [&](int bullets) {
      return soundcheck::front_end_frame(out, sounds, [bullets](eng::Engine& e, eng::Vec3 eye) {
        for (int k = 0; k < bullets; ++k)
          e.feedback()->push({eng::FeedbackEvent::Kind::Hurt, false, eye, {1, 0, 0}, {}, 5});
      });
    };
    const Capture one = hurt(1), three = hurt(3);
    std::printf("  three bullets in a frame: %zu hurt started, %+.1f dB loudness and %+.1f dB peak over one bullet's\n",
                soundcheck::cracks(three).size(), three.loudness() - one.loudness(),
                three.peak_dbfs() - one.peak_dbfs());

    std::printf("the effects slider, the warning alone at each step:\n ");
    // Counted in whole tenths, so the steps carry no rounding from one to the next. Each has a
    // mixer of its own, and all eleven share one file name.
    for (int step = 10; step >= 0; --step) {
      soundcheck::DiskMixer d(out / "slider.raw", sounds, false);
      d.mixer().set_effects_volume(static_cast<float>(step) / 10);
      d.wait_seconds(0.05);  // for the level to settle
      d.mixer().play("warning", 1);
      d.wait_seconds(1.6);
      std::printf(" %d%%: %.1f", step * 10, d.finish().loudness());
    }
    std::printf(" LUFS\n");

    std::printf("start times:\n");
    start_spread(out, sounds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "soundcheck: %s\n", e.what());
    return 1;
  }
  return 0;
}
