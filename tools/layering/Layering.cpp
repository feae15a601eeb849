#include "Layering.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string_view>

namespace layering {
namespace fs = std::filesystem;
namespace {

// --- The table ------------------------------------------------------------------------------
//
// The folders of the code, lowest first, and the folders each may include besides its own
// (those folders' own allowances come with them). A file belongs to the longest path that
// holds it. Nothing is allowed sideways: the systems (physics ... prefs) stand side by side on
// core and data, and the front ends never include the game.

struct Folder {
  const char* name;                // what the reports call it
  const char* path;                // from the repository's root
  std::vector<const char*> above;  // the folders it may include
};

const Folder kFolders[] = {
    {"core", "src/platform/core", {}},
    {"data", "src/platform/data", {"core"}},
    {"physics", "src/platform/physics", {"data"}},
    {"nav", "src/platform/nav", {"data"}},
    {"anim", "src/platform/anim", {"data"}},
    {"audio", "src/platform/audio", {"data"}},
    {"ui", "src/platform/ui", {"data"}},
    {"fx", "src/platform/fx", {"data"}},
    {"prefs", "src/platform/prefs", {"data"}},
    {"services", "src/platform/services", {"physics", "nav", "anim", "audio", "ui", "fx", "prefs"}},
    // The game's door: its look and its commands as plain types, which the runner then calls.
    {"exports", "src/platform/exports", {"services"}},
    {"automation", "src/platform/automation", {"exports"}},
    // The front end of the window and of the page, in three rooms: what the player sees and
    // touches as data and logic (no SDL, no GL), the renderer (GL, no SDL), the window (SDL).
    {"frontend view", "src/platform/frontend/view", {"automation"}},
    {"frontend render", "src/platform/frontend/render", {"frontend view"}},
    {"frontend window", "src/platform/frontend/window", {"frontend render"}},
    {"web", "src/platform/web", {"frontend window"}},  // the same front end in a web page
    {"game", "src/game", {"exports"}},
    {"app", "app", {"game", "frontend window", "web"}},
    {"tools", "tools", {"app"}},
    {"bench", "bench", {"app"}},
    {"fuzz", "fuzz", {"app"}},
    {"tests", "tests", {"app", "tools", "bench"}},
    {"window tests", "tests/frontend/window", {"tests"}},  // they drive the real window
    {"web tests", "tests/web", {"tests"}},
};

// Where a quoted include is looked for after the including file's own folder, as the build's
// include roots find it.
const char* const kIncludeRoots[] = {"src", "src/game", "app", "tests", "tools", "bench"};

// The libraries' headers ("NAME*" a prefix, "DIR/*" a folder) and the folders that may include
// them: each library is wrapped by one part of the code, and the rest see that part's own types.
struct Library {
  const char* name;
  std::vector<const char*> headers;
  std::vector<const char*> folders;
};

const std::vector<const char*> kEngine = {"core",
                                          "data",
                                          "physics",
                                          "nav",
                                          "anim",
                                          "audio",
                                          "ui",
                                          "fx",
                                          "prefs",
                                          "services",
                                          "automation",
                                          "exports",
                                          "frontend view",
                                          "frontend render",
                                          "frontend window",
                                          "web"};

std::vector<const char*> engine_and(std::initializer_list<const char*> more) {
  std::vector<const char*> v = kEngine;
  v.insert(v.end(), more);
  return v;
}

const std::vector<Library>& libraries() {
  static const std::vector<Library> list = {
      {"SDL2_mixer", {"SDL_mixer.h"}, {"frontend window", "web", "window tests", "web tests"}},
      {"SDL2", {"SDL.h", "SDL_*", "SDL2/*"}, {"frontend window", "web", "window tests", "web tests"}},
      {"OpenGL", {"epoxy/*", "GL/*", "GLES2/*", "GLES3/*", "EGL/*"}, {"frontend render", "web"}},
      {"stb", {"stb_*", "stb/*"}, {"frontend render", "web", "tools"}},
      {"emscripten", {"emscripten.h", "emscripten/*"}, {"web", "web tests"}},
      {"Bullet", {"bt*", "bullet/*", "LinearMath/*", "BulletCollision/*", "BulletDynamics/*"}, {"physics"}},
      {"Recast/Detour", {"Recast*", "Detour*", "recastnavigation/*"}, {"nav"}},
      {"CLI11", {"CLI/*"}, {"app", "bench"}},
      // soundgen writes the long sounds as Ogg Vorbis; the sound tests read them back.
      {"libvorbis", {"vorbis/*", "ogg/*"}, {"tools", "tests", "window tests"}},
      // The scene files' vocabulary: the engine reads and writes it; the game sees the engine's types.
      {"nlohmann-json", {"nlohmann/*"}, engine_and({"tools", "bench", "fuzz", "tests", "window tests", "web tests"})},
      {"GoogleTest", {"gtest/*", "gmock/*"}, {"tests", "window tests", "web tests"}},
      {"Google Benchmark", {"benchmark/*"}, {"bench"}},
      // The C and POSIX library, which every part may use.
      {"",
       {"unistd.h", "fcntl.h", "signal.h", "spawn.h", "pwd.h", "errno.h", "execinfo.h", "dlfcn.h", "poll.h", "sys/*"},
       {}},
  };
  return list;
}

const char* const kCodeFolders[] = {"src", "app", "tests", "tools", "bench", "fuzz"};
const char* const kSourceExtensions[] = {".h", ".hpp", ".cpp", ".cc", ".cxx", ".inl"};

// --- The check ------------------------------------------------------------------------------

bool under(std::string_view file, std::string_view folder) {
  return file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0 && file[folder.size()] == '/';
}

const Folder* folder_of(const std::string& file) {
  const Folder* best = nullptr;
  for (const Folder& f : kFolders)
    if (under(file, f.path) && (!best || std::string_view(f.path).size() > std::string_view(best->path).size()))
      best = &f;
  return best;
}

// Each folder's name with every folder it may include, itself among them.
const std::map<std::string, std::set<std::string>>& allowed() {
  static const std::map<std::string, std::set<std::string>> table = [] {
    std::map<std::string, std::set<std::string>> t;
    for (const Folder& f : kFolders) {  // lowest first, so what a folder builds on is complete
      std::set<std::string>& mine = t[f.name];
      mine.insert(f.name);
      for (const char* a : f.above) mine.insert(t[a].begin(), t[a].end());
    }
    return t;
  }();
  return table;
}

bool matches(std::string_view header, std::string_view pattern) {
  if (!pattern.empty() && pattern.back() == '*') {
    pattern.remove_suffix(1);
    return header.compare(0, pattern.size(), pattern) == 0;
  }
  return header == pattern;
}

const Library* library_of(const std::string& header) {
  for (const Library& l : libraries())
    for (const char* p : l.headers)
      if (matches(header, p)) return &l;
  return nullptr;
}

std::string joined(const std::vector<const char*>& names) {
  std::string s;
  for (const char* n : names) s += (s.empty() ? "" : ", ") + std::string(n);
  return s;
}

// The included name and whether it is quoted, from a line that is an #include.
bool parse_include(std::string_view line, std::string& name, bool& quoted) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string_view::npos || line[i] != '#') return false;
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string_view::npos || line.compare(i, 7, "include") != 0) return false;
  i = line.find_first_not_of(" \t", i + 7);
  if (i == std::string_view::npos || (line[i] != '"' && line[i] != '<')) return false;
  quoted = line[i] == '"';
  const size_t end = line.find(quoted ? '"' : '>', i + 1);
  if (end == std::string_view::npos) return false;
  name = std::string(line.substr(i + 1, end - i - 1));
  return true;
}

// The included file, from the repository's root, or "" when it is not there.
std::string resolve(const fs::path& root, const std::string& file, const std::string& name) {
  std::vector<fs::path> tries{fs::path(file).parent_path() / name};
  for (const char* r : kIncludeRoots) tries.push_back(fs::path(r) / name);
  for (const fs::path& t : tries) {
    std::error_code ec;
    if (fs::is_regular_file(root / t, ec)) return t.lexically_normal().generic_string();
  }
  return "";
}

std::vector<std::string> code_files(const fs::path& root) {
  std::vector<std::string> files;
  for (const char* top : kCodeFolders) {
    std::error_code ec;
    if (!fs::is_directory(root / top, ec)) continue;
    for (auto it = fs::recursive_directory_iterator(root / top, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      const std::string ext = it->path().extension().string();
      if (std::find(std::begin(kSourceExtensions), std::end(kSourceExtensions), ext) == std::end(kSourceExtensions))
        continue;
      files.push_back(it->path().lexically_relative(root).generic_string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::vector<Report> check(const fs::path& root, int* files_read, int* includes_read) {
  std::vector<Report> reports;
  int n_files = 0, n_includes = 0;
  for (const std::string& file : code_files(root)) {
    ++n_files;
    const Folder* from = folder_of(file);
    if (!from) {
      reports.push_back({file, 0, "in no folder of the layering table (tools/layering/Layering.cpp)"});
      continue;
    }
    const std::set<std::string>& may = allowed().at(from->name);
    std::ifstream in(root / file, std::ios::binary);
    std::string line, name;
    bool quoted = false;
    for (int number = 1; std::getline(in, line); ++number) {
      if (!parse_include(line, name, quoted)) continue;
      ++n_includes;
      const std::string shown = quoted ? '"' + name + '"' : '<' + name + '>';
      if (quoted) {
        const std::string target = resolve(root, file, name);
        const Folder* to = target.empty() ? nullptr : folder_of(target);
        if (!to) reports.push_back({file, number, shown + " is no file of the code's include roots"});
        else if (!may.count(to->name))
          reports.push_back({file, number, std::string(from->name) + " may not include " + to->name + ": " + shown});
        continue;
      }
      // The C++ standard library, with its technical specifications' headers (an older library's
      // coroutines).
      if (name.find_first_of("./") == std::string::npos || name.rfind("experimental/", 0) == 0) continue;
      const Library* lib = library_of(name);
      if (!lib) {
        reports.push_back(
            {file, number, shown + " is in no library of the layering table (tools/layering/Layering.cpp)"});
      } else if (!lib->folders.empty() && std::none_of(lib->folders.begin(), lib->folders.end(), [&](const char* f) {
                   return from->name == std::string_view(f);
                 })) {
        reports.push_back({file, number,
                           std::string(from->name) + " may not include " + lib->name + ": " + shown + " (only " +
                               joined(lib->folders) + ")"});
      }
    }
  }
  if (files_read) *files_read = n_files;
  if (includes_read) *includes_read = n_includes;
  return reports;
}

std::string format(const Report& r) {
  return r.line > 0 ? r.file + ":" + std::to_string(r.line) + ": " + r.what : r.file + ": " + r.what;
}

}  // namespace layering
