// The layering check on small trees made on the spot: a sound tree passes, and each way of
// breaking the house plan is reported with its file, its line and the edge it breaks.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "layering/Layering.h"

namespace fs = std::filesystem;

namespace {

// A sound tree: each layer includes only below itself and each library stays in its folder.
const std::map<std::string, std::string> kSound = {
    {"src/platform/core/Object.h", "#pragma once\n#include <string>\n#include <vector>\n"},
    {"src/platform/data/Scene.h", "#pragma once\n#include <nlohmann/json.hpp>\n#include \"platform/core/Object.h\"\n"},
    {"src/platform/physics/Body.h", "#pragma once\n#include \"platform/data/Scene.h\"\n"},
    {"src/platform/physics/Body.cpp", "#include \"Body.h\"\n#include <btBulletDynamicsCommon.h>\n"},
    {"src/platform/automation/Run.h", "#pragma once\n#include \"platform/physics/Body.h\"\n"},
    {"src/platform/frontend/view/Hud.h", "#pragma once\n#include \"platform/automation/Run.h\"\n"},
    {"src/platform/frontend/render/Draw.h", "#pragma once\n#include \"platform/frontend/view/Hud.h\"\n"},
    {"src/platform/frontend/render/Draw.cpp", "#include \"Draw.h\"\n#  include <epoxy/gl.h>\n"},
    {"src/platform/frontend/window/Window.h", "#pragma once\n#include \"platform/frontend/render/Draw.h\"\n"},
    {"src/platform/frontend/window/Window.cpp", "#include \"platform/frontend/window/Window.h\"\n\n#include <SDL.h>\n"},
    {"src/game/level/Level.h",
     "#pragma once\n// #include <SDL.h> in a comment is no include\n#include \"platform/core/Object.h\"\n"},
    {"app/main.cpp",
     "#include <CLI/CLI.hpp>\n#include <unistd.h>\n#include \"level/Level.h\"\n#include "
     "\"platform/frontend/window/Window.h\"\n"},
    {"tests/frontend/window/window_test.cpp",
     "#include <SDL.h>\n#include <gtest/gtest.h>\n#include \"level/Level.h\"\n"},
};

// One broken tree: the sound one plus a single file. `reports` is the complete list expected, so a
// surplus report fails the case just as a lost one does.
struct Case {
  const char* what;
  const char* file;  // added to the sound tree
  const char* text;
  std::vector<std::string> reports;
};

const Case kCases[] = {
    {"an engine file includes a game header",
     "src/platform/core/Bad.cpp",
     "// the game's own header\n\n#include \"level/Level.h\"\n",
     {"src/platform/core/Bad.cpp:3: core may not include game: \"level/Level.h\""}},
    {"an engine file reaches the game from the engine's root",
     "src/platform/physics/Bad.cpp",
     "#include \"game/level/Level.h\"\n",
     {"src/platform/physics/Bad.cpp:1: physics may not include game: \"game/level/Level.h\""}},
    {"a front end includes the game",
     "src/platform/frontend/view/Aim.cpp",
     "#include \"platform/frontend/view/Hud.h\"\n#include \"level/Level.h\"\n",
     {"src/platform/frontend/view/Aim.cpp:2: frontend view may not include game: \"level/Level.h\""}},
    {"the front end's window-free room includes SDL or OpenGL",
     "src/platform/frontend/view/Touch.cpp",
     "#include <SDL.h>\n#include <epoxy/gl.h>\n",
     {"src/platform/frontend/view/Touch.cpp:1: frontend view may not include SDL2: <SDL.h> (only frontend window, "
      "web, window tests, web tests)",
      "src/platform/frontend/view/Touch.cpp:2: frontend view may not include OpenGL: <epoxy/gl.h> (only frontend "
      "render, web)"}},
    {"the renderer includes SDL or the window",
     "src/platform/frontend/render/Swap.cpp",
     "#include <SDL_video.h>\n#include \"platform/frontend/window/Window.h\"\n",
     {"src/platform/frontend/render/Swap.cpp:1: frontend render may not include SDL2: <SDL_video.h> (only frontend "
      "window, web, window tests, web tests)",
      "src/platform/frontend/render/Swap.cpp:2: frontend render may not include frontend window: "
      "\"platform/frontend/window/Window.h\""}},
    {"a layer includes one above it",
     "src/platform/data/Up.cpp",
     "#include \"platform/automation/Run.h\"\n",
     {"src/platform/data/Up.cpp:1: data may not include automation: \"platform/automation/Run.h\""}},
    {"a system includes the one beside it",
     "src/platform/nav/Mesh.cpp",
     "#include \"platform/physics/Body.h\"\n",
     {"src/platform/nav/Mesh.cpp:1: nav may not include physics: \"platform/physics/Body.h\""}},
    {"an engine file includes OpenGL outside the front ends",
     "src/platform/core/Gl.cpp",
     "#include <cmath>\n#include <epoxy/gl.h>\n",
     {"src/platform/core/Gl.cpp:2: core may not include OpenGL: <epoxy/gl.h> (only frontend render, web)"}},
    {"the game includes Bullet",
     "src/game/level/Phys.cpp",
     "#include <btBulletCollisionCommon.h>\n",
     {"src/game/level/Phys.cpp:1: game may not include Bullet: <btBulletCollisionCommon.h> (only physics)"}},
    {"the app includes SDL and Detour",
     "app/Window.cpp",
     "#include <SDL2/SDL.h>\n#include <DetourNavMesh.h>\n",
     {"app/Window.cpp:1: app may not include SDL2: <SDL2/SDL.h> (only frontend window, web, window tests, web tests)",
      "app/Window.cpp:2: app may not include Recast/Detour: <DetourNavMesh.h> (only nav)"}},
    {"a header of no library in the table",
     "src/platform/data/Yaml.cpp",
     "#include <yaml-cpp/yaml.h>\n",
     {"src/platform/data/Yaml.cpp:1: <yaml-cpp/yaml.h> is in no library of the layering table "
      "(tools/layering/Layering.cpp)"}},
    {"a quoted include that is no file",
     "src/game/level/Gone.cpp",
     "#include \"level/Gone.h\"\n",
     {"src/game/level/Gone.cpp:1: \"level/Gone.h\" is no file of the code's include roots"}},
    {"a folder the table does not know",
     "src/platform/extra/Thing.cpp",
     "#include <string>\n",
     {"src/platform/extra/Thing.cpp: in no folder of the layering table (tools/layering/Layering.cpp)"}},
};

// Gives each test its own copy of the sound tree on disk, since the check reads a folder. Tests
// add files to it freely, as SetUp builds it anew and TearDown deletes it.
class LayeringTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's trees.
    root_ = fs::temp_directory_path() / ("layering_test_" + std::to_string(getpid()));
    // An earlier process with the same id may have left its tree behind, and its stray files would
    // add reports. Removing a folder that does not exist is no error.
    fs::remove_all(root_);
    for (const auto& [file, text] : kSound) write(file, text);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Parent folders are made first because ofstream does not create them. The stream is a temporary
  // that closes at the end of its statement, so the file is complete before a check reads it.
  // Writing to an existing path replaces its text.
  void write(const std::string& file, const std::string& text) {
    fs::create_directories((root_ / file).parent_path());
    std::ofstream(root_ / file, std::ios::binary) << text;
  }
  // Turns the reports into text without sorting them, so a comparison covers their order as well
  // as their wording.
  std::vector<std::string> reports() {
    std::vector<std::string> out;
    for (const layering::Report& r : layering::check(root_)) out.push_back(layering::format(r));
    return out;
  }

  fs::path root_;
};

TEST_F(LayeringTree, ASoundTreePasses) {
  int files = 0, includes = 0;
  EXPECT_TRUE(layering::check(root_, &files, &includes).empty());
  // The counts guard against a check that passes because it looked at nothing: the 13 files must
  // all have been visited.
  EXPECT_EQ(files, static_cast<int>(kSound.size()));
  // The sum over kSound: 15 includes in src/platform, 1 in Level.h, 4 in main.cpp and 3 in the
  // window test. The indented `#  include` in Draw.cpp is among them.
  EXPECT_EQ(includes, 23);  // not the one in a comment
}

TEST_F(LayeringTree, EachBrokenRuleIsReportedWithFileLineAndEdge) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    write(c.file, c.text);
    // EXPECT rather than ASSERT, so that after a mismatch the file is still removed and the
    // remaining cases run.
    EXPECT_EQ(reports(), c.reports);
    // Puts the tree back to sound for the next case; a file left here would add its reports to all
    // that follow. The folder it was in may stay, empty.
    fs::remove(root_ / c.file);
  }
}

TEST_F(LayeringTree, ReportsComeInFileAndLineOrder) {
  write("src/platform/ui/B.cpp", "#include \"level/Level.h\"\n");
  write("src/platform/audio/A.cpp", "#include <SDL.h>\n#include \"platform/ui/B.h\"\n#include \"level/Level.h\"\n");
  // Has to exist, or the include in A.cpp would be reported as no file instead of as audio
  // reaching into ui. It includes nothing and so adds no report of its own.
  write("src/platform/ui/B.h", "#pragma once\n");
  EXPECT_EQ(reports(), (std::vector<std::string>{
                           "src/platform/audio/A.cpp:1: audio may not include SDL2: <SDL.h> (only frontend window, "
                           "web, window tests, web tests)",
                           "src/platform/audio/A.cpp:2: audio may not include ui: \"platform/ui/B.h\"",
                           "src/platform/audio/A.cpp:3: audio may not include game: \"level/Level.h\"",
                           "src/platform/ui/B.cpp:1: ui may not include game: \"level/Level.h\"",
                       }));
}

}  // namespace
