// difficulty_bench: the difficulty curve as the simulated person plays it (app/Human.h). Every
// level is played straight from the gameplay scene, for several seeds and skills, with the rifle
// a player who won the levels before would hold; it prints per level and skill the share of
// seeds won, the health left among the wins and the longest wait with no enemy in sight, and
// draws the curve into a PNG.
//
//   difficulty_bench [--seeds N] [--skills 2,3,4] [--jobs J] [--png FILE] [--markdown]
//
// The game's statics belong to the process, so the runs are spread over forked processes.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "Autoplay.h"
#include "BenchSupport.h"
#include "Game.h"
#include "Human.h"

namespace {

// Plays a grid of skills, seeds and levels and folds the results into one table and one plot. main
// lists the grid as Run entries and play_all deals them out to forked children. Each child plays
// its share through work and play, and sends every result as a line of text down its own pipe. The
// parent parses the lines back into Run values, and main sums them into one Point per skill and
// level, which both the printed tables and plot read. Parent and children share no results in
// memory, so a result counts only once its line has arrived.
constexpr int kLevels = 20;

// Serves as order and as result: the list of work fills only skill, seed and level, and play fills
// the rest. A field added here reaches the parent only if the format in work and the scan in
// play_all both carry it, in the same order.
struct Run {
  int skill = 0, seed = 0, level = 0;
  bool won = false;
  int health = 0;
  double seconds = 0, longest_wait = 0;
};

// Each run builds its own Game with progress kept in memory, so no saved file links one run to the
// next. If the start fails, the message goes to stderr and the run comes back as not won, with
// zero health and times.
Run play(int skill, int seed, int level) {
  game::Options o;
  o.memory_only = true;
  game::Game g(o);
  std::string err;
  Run r{skill, seed, level};
  eng::set_trace_sink([](std::string_view) {});
  if (!g.start(err)) {
    std::fprintf(stderr, "difficulty_bench: %s\n", err.c_str());
    return r;
  }
  game::AutoplayOptions a;
  a.skill = skill;
  a.seed = static_cast<uint64_t>(seed);
  const game::LevelOutcome out = game::autoplay_level_human(g, level, a);
  eng::set_trace_sink(nullptr);
  r.won = out.won;
  // A lost run reports no health, so only wins feed the mean.
  r.health = out.won ? out.health : 0;
  r.seconds = out.seconds;
  r.longest_wait = out.longest_wait;
  return r;
}

// The runs of `todo` whose index is `job` modulo `jobs`, each as a line on `fd`.
void work(const std::vector<Run>& todo, int job, int jobs, int fd) {
  // Dealing by stride spreads the levels over the jobs: with 4 jobs, job 1 takes indices 1, 5, 9
  // and so on, which are levels 2, 6, 10, 14 and 18 of each seed.
  for (size_t i = static_cast<size_t>(job); i < todo.size(); i += static_cast<size_t>(jobs)) {
    const Run r = play(todo[i].skill, todo[i].seed, todo[i].level);
    char line[160];
    const int n = std::snprintf(line, sizeof line, "%d %d %d %d %d %.3f %.3f\n", r.skill, r.seed, r.level, r.won,
                                r.health, r.seconds, r.longest_wait);
    if (write(fd, line, static_cast<size_t>(n)) != n) _exit(1);
  }
}

std::vector<Run> play_all(const std::vector<Run>& todo, int jobs) {
  std::vector<int> fds;
  std::vector<pid_t> children;
  for (int j = 0; j < jobs; ++j) {
    int p[2];
    // Without a pipe no further job is started; the runs of the jobs left out are then missing
    // from the result, which main notices by the count.
    if (pipe(p) != 0) break;
    const pid_t pid = fork();
    if (pid == 0) {
      close(p[0]);
      work(todo, j, jobs, p[1]);
      close(p[1]);
      // _exit ends the child without running the static destructors or flushing the stdio buffers
      // it inherited from the parent.
      _exit(0);
    }
    // The parent must drop its copy of the write end before the next fork: read reports the end of
    // the data only when no process holds that end open any more.
    close(p[1]);
    fds.push_back(p[0]);
    children.push_back(pid);
  }
  std::vector<Run> done;
  for (int fd : fds) {
    std::string text;
    char buf[4096];
    // One read may stop in the middle of a line, so the whole stream is gathered before it is
    // split.
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(fd);
    size_t at = 0;
    // Only text ended by a newline is parsed; a last line cut short is dropped and shows up as a
    // missing run.
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      Run r;
      int won = 0;
      if (std::sscanf(text.c_str() + at, "%d %d %d %d %d %lf %lf", &r.skill, &r.seed, &r.level, &won, &r.health,
                      &r.seconds, &r.longest_wait) == 7) {
        r.won = won != 0;
        done.push_back(r);
      }
    }
  }
  // Waiting comes after the pipes are drained: a child blocked on a full pipe could never exit if
  // the parent waited for it first.
  for (pid_t pid : children) waitpid(pid, nullptr, 0);
  return done;
}

// The sums over all seeds of one skill and level. Both rates return 0 rather than divide by zero;
// 3 wins in 5 runs give 60, and the health is divided by those 3 wins, not by the 5 runs.
struct Point {
  int runs = 0, wins = 0;
  double health_sum = 0, wait_max = 0;
  double win_rate() const { return runs ? 100.0 * wins / runs : 0; }
  double health() const { return wins ? health_sum / wins : 0; }
};

// --- The plot ---------------------------------------------------------------------------------

struct Rgb {
  uint8_t r, g, b;
};

// An RGB image stored row by row from the top left, white at first. All drawing ends in dot, which
// ignores points outside the image, so shapes may run over the edge.
class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w * h), {255, 255, 255}) {}
  void dot(int x, int y, Rgb c) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) px_[static_cast<size_t>(y * w_ + x)] = c;
  }
  void fill(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) dot(x, y, c);
  }
  void line(double x0, double y0, double x1, double y1, Rgb c, int thick) {
    // One step more than the longer side keeps neighbouring points less than a pixel apart along
    // it, so the line has no gaps, and keeps n at 1 or more for the division even when both ends
    // coincide.
    const int n = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
    for (int i = 0; i <= n; ++i) {
      const double t = static_cast<double>(i) / n;
      const int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t)),
                y = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
      // The square brush covers exactly `thick` pixels each way: 3 spans x-1 to x+1, 2 spans x-1
      // to x, and 1 is x alone.
      fill(x - thick / 2, y - thick / 2, x + (thick - 1) / 2, y + (thick - 1) / 2, c);
    }
  }
  // Text in a 3x5 pixel font, scaled: digits, a few letters and signs.
  void text(int x, int y, const std::string& s, Rgb c, int scale) {
    for (char ch : s) {
      const uint16_t g = glyph(ch);
      for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
          if (g >> (14 - (row * 3 + col)) & 1)
            fill(x + col * scale, y + row * scale, x + col * scale + scale - 1, y + row * scale + scale - 1, c);
      // Three columns and a blank one: at scale 3 a character takes 12 pixels, the width plot uses
      // to place its labels.
      x += 4 * scale;
    }
  }
  bool write_png(const std::string& file) const;

 private:
  static uint16_t glyph(char ch) {
    // Rows of three bits, top row first.
    switch (ch) {
      case '0':
        return 0b111'101'101'101'111;
      case '1':
        return 0b010'110'010'010'111;
      case '2':
        return 0b111'001'111'100'111;
      case '3':
        return 0b111'001'111'001'111;
      case '4':
        return 0b101'101'111'001'001;
      case '5':
        return 0b111'100'111'001'111;
      case '6':
        return 0b111'100'111'101'111;
      case '7':
        return 0b111'001'001'010'010;
      case '8':
        return 0b111'101'111'101'111;
      case '9':
        return 0b111'101'111'001'111;
      case '%':
        return 0b101'001'010'100'101;
      case '-':
        return 0b000'000'111'000'000;
      case 'A':
        return 0b010'101'111'101'101;
      case 'E':
        return 0b111'100'110'100'111;
      case 'F':
        return 0b111'100'110'100'100;
      case 'G':
        return 0b111'100'101'101'111;
      case 'H':
        return 0b101'101'111'101'101;
      case 'I':
        return 0b111'010'010'010'111;
      case 'K':
        return 0b101'101'110'101'101;
      case 'L':
        return 0b100'100'100'100'111;
      case 'M':
        return 0b101'111'111'101'101;
      case 'N':
        return 0b111'101'101'101'101;
      case 'O':
        return 0b111'101'101'101'111;
      case 'R':
        return 0b110'101'110'101'101;
      case 'S':
        return 0b111'100'111'001'111;
      case 'T':
        return 0b111'010'010'010'010;
      case 'V':
        return 0b101'101'101'101'010;
      case 'W':
        return 0b101'101'101'111'101;
      default:
        // Any other character, the space included, draws nothing but still takes its width, so a
        // label with a new letter needs a case here.
        return 0;
    }
  }
  int w_, h_;
  std::vector<Rgb> px_;
};

// The CRC that PNG chunks carry, worked out bit by bit. The inversion on entry undoes the one on
// exit, so passing an earlier result as `c` continues it over more bytes.
uint32_t crc32(const uint8_t* p, size_t n, uint32_t c = 0) {
  c = ~c;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // The subtraction gives all ones when the low bit is set and zero otherwise, so the polynomial
    // is applied without a branch.
    for (int k = 0; k < 8; ++k) c = c >> 1 ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// A PNG of stored (uncompressed) deflate blocks: a plot is small enough.
bool Canvas::write_png(const std::string& file) const {
  std::vector<uint8_t> raw;
  for (int y = 0; y < h_; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < w_; ++x) {
      const Rgb c = px_[static_cast<size_t>(y * w_ + x)];
      raw.insert(raw.end(), {c.r, c.g, c.b});
    }
  }
  // The zlib header; the deflate blocks and then the checksum of the raw bytes must follow it.
  std::vector<uint8_t> z{0x78, 0x01};
  uint32_t a = 1, b = 0;
  // Adler-32 over the unpacked bytes, filter bytes included; `b` must add the `a` already updated
  // by the same byte.
  for (uint8_t v : raw) a = (a + v) % 65521, b = (b + a) % 65521;
  // A stored block's length has 16 bits, hence 65535 bytes at most. The 960 by 560 plot has 560
  // rows of 2881 bytes, 1613360 in all, which makes 24 full blocks and a last one of 40520.
  // Testing for 0 gives even empty data its final block.
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    const bool last = at + n >= raw.size();
    // The first byte holds the final-block flag with block type 0 above it; then come the length
    // and its complement, low byte first.
    z.insert(z.end(), {static_cast<uint8_t>(last), static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                       static_cast<uint8_t>(~n), static_cast<uint8_t>(~n >> 8)});
    z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
    if (last) break;
  }
  const uint32_t adler = b << 16 | a;
  // The checksum goes high byte first, unlike the block lengths.
  for (int s = 24; s >= 0; s -= 8) z.push_back(static_cast<uint8_t>(adler >> s));
  std::ofstream out(file, std::ios::binary);
  auto be32 = [&](uint32_t v) {
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.write(bytes, 4);
  };
  auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
    // The length counts the data alone, while the CRC covers the type and the data.
    be32(static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> td(type, type + 4);
    td.insert(td.end(), data.begin(), data.end());
    out.write(reinterpret_cast<const char*>(td.data()), static_cast<long>(td.size()));
    be32(crc32(td.data(), td.size()));
  };
  out.write("\x89PNG\r\n\x1a\n", 8);
  std::vector<uint8_t> ihdr;
  for (uint32_t v : {static_cast<uint32_t>(w_), static_cast<uint32_t>(h_)})
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<uint8_t>(v >> s));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  chunk("IHDR", ihdr);
  chunk("IDAT", z);
  chunk("IEND", {});
  return static_cast<bool>(out);
}

// Two panels over the levels: the share of seeds won and the health left among the wins, one
// line per skill (the darker, the more skilled).
bool plot(const std::vector<int>& skills, const std::vector<std::array<Point, kLevels>>& curve,
          const std::string& file) {
  constexpr int kW = 960, kH = 560, kLeft = 70, kRight = 20, kTop = 50, kGap = 60, kBottom = 50;
  // (560 - 50 - 60 - 50) / 2 = 200, so the panels span rows 50 to 250 and 310 to 510.
  constexpr int kPanelH = (kH - kTop - kGap - kBottom) / 2;
  Canvas c(kW, kH);
  const Rgb grid{225, 225, 225}, axis{90, 90, 90};
  const Rgb colours[] = {{230, 160, 60}, {200, 50, 40}, {120, 30, 120}, {40, 70, 160}, {20, 20, 20}};
  // Level 1 falls on x = 70 and level 20 on 940, the right edge of the axis.
  auto x_of = [&](int level) { return kLeft + (level - 1) * (kW - kLeft - kRight) / double(kLevels - 1); };
  for (int panel = 0; panel < 2; ++panel) {
    const int top = kTop + panel * (kPanelH + kGap);
    // Rows count downwards, so 100 percent is at the panel's top and 25 percent lies 150 pixels
    // below it.
    auto y_of = [&](double percent) { return top + kPanelH * (1 - percent / 100); };
    c.text(kLeft, top - 26, panel == 0 ? "WON %" : "HEALTH LEFT % AMONG WINS", axis, 3);
    for (int p = 0; p <= 100; p += 25) {
      c.line(kLeft, y_of(p), kW - kRight, y_of(p), grid, 1);
      // The text's width is taken off the start, so the numbers line up on the right beside the
      // axis.
      c.text(kLeft - 14 - 12 * static_cast<int>(std::to_string(p).size()), static_cast<int>(y_of(p)) - 7,
             std::to_string(p), axis, 3);
    }
    for (int l = 1; l <= kLevels; ++l) {
      c.line(x_of(l), top + kPanelH, x_of(l), top + kPanelH + 4, axis, 1);
      const std::string s = std::to_string(l);
      c.text(static_cast<int>(x_of(l)) - 6 * static_cast<int>(s.size()) + 1, top + kPanelH + 8, s, axis, 3);
    }
    c.line(kLeft, top, kLeft, top + kPanelH, axis, 2);
    c.line(kLeft, top + kPanelH, kW - kRight, top + kPanelH, axis, 2);
    for (size_t k = 0; k < skills.size(); ++k) {
      const Rgb col = colours[std::clamp(skills[k], 1, 5) - 1];
      for (int l = 1; l <= kLevels; ++l) {
        const Point& p = curve[k][static_cast<size_t>(l - 1)];
        if (panel == 1 && p.wins == 0) continue;  // no win, no health to show
        const double v = panel == 0 ? p.win_rate() : p.health();
        c.fill(static_cast<int>(x_of(l)) - 3, static_cast<int>(y_of(v)) - 3, static_cast<int>(x_of(l)) + 3,
               static_cast<int>(y_of(v)) + 3, col);
        if (l == 1) continue;
        const Point& q = curve[k][static_cast<size_t>(l - 2)];
        // A segment needs a value at both ends, so a level without wins leaves a gap in the health
        // line.
        if (panel == 1 && q.wins == 0) continue;
        const double u = panel == 0 ? q.win_rate() : q.health();
        // The default skill's line is drawn thicker to stand out.
        c.line(x_of(l - 1), y_of(u), x_of(l), y_of(v), col, skills[k] == game::kDefaultSkill ? 3 : 1);
      }
    }
  }
  // The key: a swatch and the skill's number.
  for (size_t k = 0; k < skills.size(); ++k) {
    // The entries, 90 pixels each, are set against the right margin: three skills start at x =
    // 670, 760 and 850.
    const int x = kW - kRight - 90 * static_cast<int>(skills.size() - k);
    c.fill(x, 14, x + 24, 20, colours[std::clamp(skills[k], 1, 5) - 1]);
    c.text(x + 30, 10, "SK" + std::to_string(skills[k]), axis, 3);
  }
  c.text(kW / 2 - 40, kH - 22, "LEVEL", axis, 3);
  return c.write_png(file);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"difficulty_bench: the difficulty curve as a simulated person plays it"};
  int seeds = 5, jobs = 4;
  std::vector<int> skills{2, 3, 4};
  std::string png = "difficulty.png";
  bool markdown = false;
  app.add_option("--seeds", seeds, "Seeds per level and skill (1 to N)")->check(CLI::Range(1, 1000));
  app.add_option("--skills", skills, "Skills to play (1 to 5)")->delimiter(',')->check(CLI::Range(1, 5));
  app.add_option("--jobs", jobs, "Processes to play in")->check(CLI::Range(1, 64));
  app.add_option("--png", png, "Where to draw the curve (empty: no plot)");
  app.add_flag("--markdown", markdown, "Print the default skill's table as Markdown too");
  // Returns from main with CLI11's exit status on a bad option or after --help.
  CLI11_PARSE(app, argc, argv);

  std::vector<Run> todo;
  for (int skill : skills)
    for (int seed = 1; seed <= seeds; ++seed)
      for (int level = 1; level <= kLevels; ++level) todo.push_back({skill, seed, level});
  const auto t0 = bench::Clock::now();
  const std::vector<Run> done = play_all(todo, jobs);
  // Checked before any sum, so no share is printed over fewer seeds than were asked for.
  if (done.size() != todo.size()) {
    std::fprintf(stderr, "difficulty_bench: %zu of %zu runs came back\n", done.size(), todo.size());
    return 1;
  }
  std::vector<std::array<Point, kLevels>> curve(skills.size());
  for (const Run& r : done) {
    // The columns follow the order given to --skills, not the skills' numbers.
    const size_t k = static_cast<size_t>(std::find(skills.begin(), skills.end(), r.skill) - skills.begin());
    Point& p = curve[k][static_cast<size_t>(r.level - 1)];
    ++p.runs;
    p.wins += r.won;
    p.health_sum += r.won ? r.health : 0;
    p.wait_max = std::max(p.wait_max, r.longest_wait);
  }
  std::printf("%d seeds per level and skill, %zu runs in %.1f s\n\n", seeds, done.size(), bench::seconds_since(t0));
  std::printf("level");
  for (int s : skills) std::printf(" | skill %d: won  health  wait", s);
  std::printf("\n");
  for (int l = 1; l <= kLevels; ++l) {
    std::printf("%5d", l);
    for (size_t k = 0; k < skills.size(); ++k) {
      const Point& p = curve[k][static_cast<size_t>(l - 1)];
      std::printf(" |        %3.0f%%  %5.0f%%  %3.0f s", p.win_rate(), p.health(), p.wait_max);
    }
    std::printf("\n");
  }
  std::printf(
      "(won: share of seeds won; health: mean health left among the wins; wait: the longest stretch\n"
      " with no enemy in sight, over the seeds)\n");
  const auto def = std::find(skills.begin(), skills.end(), game::kDefaultSkill);
  // The Markdown table appears only if the default skill was among those played.
  if (markdown && def != skills.end()) {
    const auto& pts = curve[static_cast<size_t>(def - skills.begin())];
    std::printf("\n| level |");
    for (int l = 1; l <= kLevels; ++l) std::printf(" %d |", l);
    std::printf("\n|---|");
    for (int l = 1; l <= kLevels; ++l) std::printf("---|");
    std::printf("\n| won |");
    for (const Point& p : pts) std::printf(" %.0f%% |", p.win_rate());
    std::printf("\n| health |");
    // A level without wins shows a dash, as its 0 would read as a win with no health left.
    for (const Point& p : pts) p.wins ? std::printf(" %.0f%% |", p.health()) : std::printf(" - |");
    std::printf("\n");
  }
  if (!png.empty()) {
    if (!plot(skills, curve, png)) {
      std::fprintf(stderr, "difficulty_bench: cannot write %s\n", png.c_str());
      return 1;
    }
    std::printf("\nthe curve: %s\n", png.c_str());
  }
  return 0;
}
