// scenegen: writes the game's scene files into an assets folder.
//
//   scenegen --out DIR   writes DIR/build.json, DIR/scenes/menu.json, DIR/scenes/gameplay.json
//
// The scenes are generated rather than kept by hand so that the level rosters come from the
// slot table in level/EnemySlots.h and cannot drift from it. The files in assets/ are this
// tool's output; the test assets.generated_up_to_date fails when they fall behind it.
#include <exception>

#include "common.h"

namespace scenegen {
namespace {
namespace fs = std::filesystem;

json build_list() {
  return json{{"scenes", json::array({{{"name", "MainMenu"}, {"file", "scenes/menu.json"}},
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

bool all_numbers(const json& j) {
  if (!j.is_array() || j.empty()) return false;
  for (const auto& v : j)
    if (!v.is_number()) return false;
  return true;
}

void write_value(const json& j, int depth, std::string& out) {
  // A long list of numbers (a Scenery's boxes) runs on in lines as wide as the inline ones.
  if (all_numbers(j) && inline_form(j).size() > kInlineWidth) {
    const std::string pad(2 * (depth + 1), ' ');
    out += "[\n" + pad;
    size_t line = 0;
    for (size_t i = 0; i < j.size(); ++i) {
      std::string v = j[i].dump() + (i + 1 < j.size() ? "," : "");
      if (line && line + v.size() + 1 > kInlineWidth) {
        out += "\n" + pad;
        line = 0;
      } else if (line) {
        out += ' ';
        ++line;
      }
      out += v;
      line += v.size();
    }
    out += '\n';
    out.append(2 * depth, ' ');
    out += ']';
    return;
  }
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
               "Writes DIR/build.json, DIR/scenes/menu.json, DIR/scenes/gameplay.json and the menu's pictures,\n"
               "DIR/pictures/*.png.\n");
  return to == stdout ? 0 : 2;
}

}  // namespace
}  // namespace scenegen

using namespace scenegen;

int main(int argc, char** argv) {
  fs::path out;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "-h" || a == "--help") return usage(stdout);
    if (a == "--out" && i + 1 < argc) out = argv[++i];
    else return usage(stderr);
  }
  if (out.empty()) return usage(stderr);
  json gameplay;
  try {
    gameplay = gameplay_scene();
  } catch (const std::exception& e) {  // a layout that would hide a character
    std::fprintf(stderr, "scenegen: %s\n", e.what());
    return 1;
  }
  bool ok = write_file(out / "build.json", build_list());
  ok = write_file(out / "scenes" / "menu.json", menu_scene()) && ok;
  ok = write_file(out / "scenes" / "gameplay.json", gameplay) && ok;
  for (const auto& [name, content] : gameplay_assets()) ok = write_file(out / name, content) && ok;
  for (const auto& [name, bytes] : menu_pictures()) {
    const fs::path file = out / "pictures" / (name + ".png");
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream png(file, std::ios::binary | std::ios::trunc);
    png.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    png.close();
    if (!png) {
      std::fprintf(stderr, "scenegen: cannot write %s\n", file.string().c_str());
      ok = false;
    }
  }
  return ok ? 0 : 1;
}
