// scenegen: writes the game's scene files into an assets folder.
//
//   scenegen --out DIR   writes DIR/build.json, DIR/scenes/menu.json, DIR/scenes/gameplay.json
//
// The scenes are generated rather than kept by hand so that the level rosters come from the
// slot table in level/EnemySlots.h and cannot drift from it. The files in assets/ are this
// tool's output; the test assets.generated_up_to_date fails when they fall behind it.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "level/EnemySlots.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;  // keeps keys in writing order: name first, children last

constexpr double kPi = 3.14159265358979323846;

// Numbers are rounded to hundredths so that last-bit differences between maths libraries
// never change a committed file; whole values are written as integers for readability.
json num(double v) {
  double r = std::round(v * 100.0) / 100.0 + 0.0;  // + 0.0 turns -0 into 0
  if (r == std::floor(r) && std::fabs(r) < 1e9) return static_cast<int64_t>(r);
  return r;
}
json vec3(double x, double y, double z) { return json::array({num(x), num(y), num(z)}); }

// Angles in (-180, 180], as the engine reports them.
double wrap_degrees(double a) {
  a = std::fmod(a, 360.0);
  if (a <= -180) a += 360;
  if (a > 180) a -= 360;
  return a;
}

// --- Objects and components --------------------------------------------------------------

json object(std::string_view name) { return json{{"name", name}}; }

void add_component(json& o, json c) { o["components"].push_back(std::move(c)); }
void add_child(json& o, json c) { o["children"].push_back(std::move(c)); }

// UI placement on the 1920x1080 reference screen. Offsets here read y upward (anchor_y 1 is
// the parent's top edge), the way the reference canvas is laid out.
struct Rect {
  double x = 0, y = 0, width = 100, height = 100;
  double anchor_x = 0.5, anchor_y = 0.5;
  std::string color;  // "" for no fill
};
// Centred in the parent, or pinned to a point of it (anchor 0..1 on each axis).
Rect centred(double x, double y, double w, double h, std::string color = "") {
  return {x, y, w, h, 0.5, 0.5, std::move(color)};
}
Rect pinned(double ax, double ay, double x, double y, double w, double h, std::string color = "") {
  return {x, y, w, h, ax, ay, std::move(color)};
}

json rect_layout(const Rect& r) {
  json c{{"type", "RectLayout"},     {"x", num(r.x)},
         {"y", num(r.y)},            {"width", num(r.width)},
         {"height", num(r.height)},  {"anchor_x", num(r.anchor_x)},
         {"anchor_y", num(r.anchor_y)}};
  if (!r.color.empty()) c["color"] = r.color;
  return c;
}

json text(std::string_view name, const Rect& r, std::string_view shown, double size,
          std::string_view color = "#ffffffff") {
  json o = object(name);
  add_component(o, rect_layout(r));
  add_component(o, {{"type", "Text"}, {"text", shown}, {"size", num(size)}, {"color", color}});
  return o;
}

// The whole reference screen, optionally filled.
Rect full_screen(std::string color = "") { return centred(0, 0, 1920, 1080, std::move(color)); }

json panel(std::string_view name, bool active, Rect r) {
  json o = object(name);
  if (!active) o["active"] = false;
  add_component(o, rect_layout(r));
  return o;
}

// Every in-level button reports its own name to the level controller, which switches on it.
json button(std::string_view name, Rect r, std::string_view caption, double caption_size = 48) {
  json o = object(name);
  add_component(o, rect_layout(r));
  add_component(o, {{"type", "Button"},
                    {"on_click",
                     {{"target", "GameManager"}, {"type", "GameManager"}, {"op", "butonarg"}, {"arg", name}}}});
  add_child(o, text("Label", centred(0, 0, r.width, r.height), caption, caption_size));
  return o;
}

json sound(std::string_view name, std::string_view clip) {
  json o = object(name);
  add_component(o, {{"type", "AudioSource"}, {"clip", clip}});
  return o;
}

// Button fills by role, so the same action looks the same on every panel.
const std::string kGo = "#2f855aff", kAgain = "#b7791fff", kMenu = "#4a5568ff", kHud = "#1a202ccc";

// --- Level layout -----------------------------------------------------------------------

// Each level's spawn sits on a ring around the map's middle, on a raised spot, facing inward;
// its enemies stand in a fan in front of it. Spread around the ring, the levels use different
// parts of the map.
struct Spawn {
  double x, y, z, yaw;
};

Spawn spawn_of(int level) {
  const double yaw = wrap_degrees(18.0 * level);
  const double radius = 110 + 15 * (level % 3);
  const double a = yaw * kPi / 180;
  return {-radius * std::sin(a), level % 2 ? 2.0 : 3.0, -radius * std::cos(a), yaw};
}

// A point on the ground `distance` ahead of a spawn, `offset` degrees off its facing.
json ground_point(const Spawn& s, double distance, double offset) {
  const double a = (s.yaw + offset) * kPi / 180;
  return vec3(s.x + distance * std::sin(a), 0, s.z + distance * std::cos(a));
}

json level_group(int level) {
  const Spawn s = spawn_of(level);
  json o = object("Level" + std::to_string(level));
  o["active"] = false;  // the level controller switches on the chosen one
  json ground = object("Ground");
  ground["position"] = ground_point(s, 30, 0);
  add_child(o, std::move(ground));

  std::vector<int> roster;
  for (int i = 0; i < slots::kCount; ++i)
    if (slots::band_of(level).slot_mask >> i & 1u) roster.push_back(i);
  const int n = static_cast<int>(roster.size());
  for (int k = 0; k < n; ++k) {
    const auto& slot = slots::kSlots[roster[k]];
    // Nearest first, out to 45 units; the golden-ratio step scatters them across +-35 degrees
    // so no two stand in line, and the per-level phase keeps equal rosters from looking alike.
    const double distance = 15 + 30 * (n > 1 ? double(k) / (n - 1) : 0.5);
    const double u = std::fmod(0.5 + 0.6180339887 * k + 0.37 * level, 1.0);
    const double offset = -35 + 70 * u;
    json e = object(slot.enemy_tag);
    e["tag"] = slot.enemy_tag;
    e["position"] = ground_point(s, distance, offset);
    e["rotation"] = vec3(0, wrap_degrees(s.yaw + offset + 180), 0);  // facing the spawn
    add_child(o, std::move(e));
  }
  return o;
}

// --- Scenes -----------------------------------------------------------------------------

json gameplay_scene() {
  json levels = json::array(), spawns = json::array();
  for (int L = 1; L <= slots::kLevels; ++L) {
    levels.push_back("Levels/Level" + std::to_string(L));
    spawns.push_back("SpawnPoints/Spawn" + std::to_string(L));
  }
  json gm = object("GameManager");
  add_component(gm, {{"type", "GameManager"},
                     {"Player", "Player"},
                     {"levelcommpletepanel", "Canvas/LevelComplete"},
                     {"loadingpanel", "Canvas/Loading"},
                     {"pausepanel", "Canvas/Pause"},
                     {"gameplaypanel", "Canvas/Gameplay"},
                     {"enemywavepanel", "Canvas/EnemyWave"},
                     {"joystick", nullptr},
                     {"Level_number", levels},
                     {"Player_postion", spawns},
                     {"currentrewartext", "Canvas/LevelComplete/Reward"},
                     {"totalBodyCount", "Canvas/Gameplay/Kills"},
                     {"totalBodyCount1", "Canvas/LevelComplete/Kills"},
                     {"headShotDisplay", "Canvas/Gameplay/HeadShots"},
                     {"headShotDisplay1", "Canvas/LevelComplete/HeadShots"},
                     {"levelcompletesound", "Sounds/LevelComplete"},
                     {"levefailedsound", "Sounds/LevelFailed"},
                     {"headshotsound", "Sounds/HeadShot"},
                     {"buttonsound", "Sounds/Button"},
                     {"warningSound", "Sounds/Warning"},
                     {"enemyCounttext", "Canvas/Gameplay/EnemyCount"},
                     {"enemycounter", 20}});

  json player = object("Player");
  player["tag"] = "Player1";
  player["position"] = vec3(0, 0, 0);
  json cam = object("MainCamera");
  cam["position"] = vec3(0, 1.6, 0);
  add_component(cam, {{"type", "Camera"}, {"main", true}, {"field_of_view", 60}});
  add_child(player, std::move(cam));

  json spawn_root = object("SpawnPoints");
  for (int L = 1; L <= slots::kLevels; ++L) {
    const Spawn s = spawn_of(L);
    json p = object("Spawn" + std::to_string(L));
    p["position"] = vec3(s.x, s.y, s.z);
    p["rotation"] = vec3(0, s.yaw, 0);
    add_child(spawn_root, std::move(p));
  }

  json sounds = object("Sounds");
  add_child(sounds, sound("LevelComplete", "level_complete"));
  add_child(sounds, sound("LevelFailed", "level_failed"));
  add_child(sounds, sound("HeadShot", "headshot"));
  add_child(sounds, sound("Button", "click"));
  add_child(sounds, sound("Warning", "warning"));

  json level_root = object("Levels");
  for (int L = 1; L <= slots::kLevels; ++L) add_child(level_root, level_group(L));

  json canvas = object("Canvas");
  add_component(canvas, rect_layout(full_screen()));

  // The in-level HUD: counters top left and top centre, pause top right; no fill so the
  // world shows through.
  json hud = panel("Gameplay", true, full_screen());
  add_child(hud, text("EnemyCount", pinned(0.5, 1, 0, -70, 420, 100), "0", 64, "#ff5a4aff"));
  add_child(hud, text("Kills", pinned(0, 1, 190, -60, 320, 80), "0", 52));
  add_child(hud, text("HeadShots", pinned(0, 1, 190, -150, 320, 80), "0", 52, "#ffd54aff"));
  add_child(hud, button("Pause", pinned(1, 1, -100, -100, 140, 140, kHud), "II", 64));

  json pause = panel("Pause", false, full_screen("#000000b3"));
  add_child(pause, text("Title", centred(0, 300, 1000, 140), "Paused", 96));
  add_child(pause, button("Resume", centred(0, 100, 520, 120, kGo), "Resume"));
  add_child(pause, button("Mainmenu", centred(0, -220, 520, 120, kMenu), "Main Menu"));
  add_child(pause, button("Restart", centred(0, -60, 520, 120, kAgain), "Restart"));

  json complete = panel("LevelComplete", false, full_screen("#0b3d1fe6"));
  add_child(complete, text("Title", centred(0, 360, 1200, 140), "Level Complete!", 96));
  add_child(complete, text("Reward", centred(0, 190, 600, 120), "0", 80, "#ffd54aff"));
  add_child(complete, text("Kills", centred(-300, 30, 400, 100), "0", 60));
  add_child(complete, text("HeadShots", centred(300, 30, 400, 100), "0", 60, "#ffd54aff"));
  add_child(complete, button("Next", centred(520, -320, 440, 130, kGo), "Next Level"));
  add_child(complete, button("Restart", centred(0, -320, 440, 130, kAgain), "Restart"));
  add_child(complete, button("Mainmenu", centred(-520, -320, 440, 130, kMenu), "Main Menu"));

  json failed = panel("LevelFailed", false, full_screen("#3d0b0be6"));
  add_child(failed, text("Title", centred(0, 300, 1200, 140), "Level Failed", 96));
  add_child(failed, button("Restart", centred(0, 20, 520, 120, kAgain), "Restart"));
  add_child(failed, button("Mainmenu", centred(0, -140, 520, 120, kMenu), "Main Menu"));

  json loading = panel("Loading", false, full_screen("#000000ff"));
  add_child(loading, text("Title", centred(0, 0, 1000, 140), "Loading...", 80));

  // A banner across the top rather than a full screen: the player keeps fighting under it.
  json wave = panel("EnemyWave", false, pinned(0.5, 1, 0, -260, 1200, 160, "#8b0000cc"));
  add_child(wave, text("Title", centred(0, 0, 1200, 160), "Enemy wave incoming!", 64));

  for (json* p : {&hud, &pause, &complete, &failed, &loading, &wave}) add_child(canvas, std::move(*p));

  return json{{"objects", json::array({gm, player, spawn_root, sounds, level_root, canvas})}};
}

json menu_scene() {
  json menu = object("MainMenu");
  add_component(menu, {{"type", "MainMenu"}, {"loadingPanel", "Canvas/Loading"}});

  json canvas = object("Canvas");
  add_component(canvas, rect_layout(full_screen()));
  json main = panel("Main", true, full_screen("#14202eff"));
  add_child(main, text("Title", centred(0, 300, 1200, 180), "Shooter", 128));
  add_child(main, text("Coins", pinned(1, 1, -190, -60, 320, 80), "0", 52, "#ffd54aff"));
  add_child(canvas, std::move(main));
  json loading = panel("Loading", false, full_screen("#000000ff"));
  add_child(loading, text("Title", centred(0, 0, 1000, 140), "Loading...", 80));
  add_child(canvas, std::move(loading));

  json sounds = object("Sounds");
  add_child(sounds, sound("Button", "click"));

  return json{{"objects", json::array({menu, canvas, sounds})}};
}

json build_list() {
  return json{{"scenes",
               json::array({{{"name", "MainMenu"}, {"file", "scenes/menu.json"}},
                            {{"name", "LevelSelection"}, {"file", "scenes/menu.json"}},
                            {{"name", "Gameplay"}, {"file", "scenes/gameplay.json"}}})}};
}

// --- Writing ------------------------------------------------------------------------------

// Two-space indentation, with short records one level deep on one line (a position, a
// component, a plain enemy), so the committed files read easily and diff small.
constexpr size_t kInlineWidth = 132;  // a RectLayout with a fill fits

// Whether `j` nests at most `levels` containers deep.
bool shallow(const json& j, int levels) {
  if (!j.is_structured()) return true;
  if (levels == 0) return false;
  for (const auto& v : j)
    if (!shallow(v, levels - 1)) return false;
  return true;
}

std::string inline_form(const json& j) {
  if (!j.is_structured()) return j.dump();
  std::string s = j.is_array() ? "[" : "{";
  bool first = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (!first) s += ", ";
    first = false;
    if (j.is_object()) s += json(it.key()).dump() + ": ";
    s += inline_form(*it);
  }
  return s + (j.is_array() ? "]" : "}");
}

void write_value(const json& j, int depth, std::string& out) {
  if (shallow(j, 2)) {
    std::string s = inline_form(j);
    if (s.size() <= kInlineWidth || !j.is_structured() || j.empty()) {
      out += s;
      return;
    }
  }
  const std::string pad(2 * (depth + 1), ' ');
  out += j.is_array() ? "[\n" : "{\n";
  bool first = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (!first) out += ",\n";
    first = false;
    out += pad;
    if (j.is_object()) out += json(it.key()).dump() + ": ";
    write_value(*it, depth + 1, out);
  }
  out += '\n';
  out.append(2 * depth, ' ');
  out += j.is_array() ? ']' : '}';
}

bool write_file(const fs::path& p, const json& j) {
  std::string text;
  write_value(j, 0, text);
  text += "\n";
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "scenegen: cannot write %s\n", p.string().c_str());
    return false;
  }
  return true;
}

int usage(FILE* to) {
  std::fprintf(to,
               "usage: scenegen --out DIR\n"
               "Writes DIR/build.json, DIR/scenes/menu.json and DIR/scenes/gameplay.json.\n");
  return to == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path out;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "-h" || a == "--help") return usage(stdout);
    if (a == "--out" && i + 1 < argc) out = argv[++i];
    else return usage(stderr);
  }
  if (out.empty()) return usage(stderr);
  bool ok = write_file(out / "build.json", build_list());
  ok = write_file(out / "scenes" / "menu.json", menu_scene()) && ok;
  ok = write_file(out / "scenes" / "gameplay.json", gameplay_scene()) && ok;
  return ok ? 0 : 1;
}
