// What reaches the disk when a save makes its folder: every folder made anew is synced in the
// folder that holds it, or a power cut soon after could lose the new folders and the file in
// them together. This program stands between the engine and fsync to see which folders are synced.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/data/Files.h"
#include "platform/prefs/Prefs.h"
#include "support/Harness.h"

namespace {
namespace fs = std::filesystem;
std::vector<fs::path> g_synced;  // what fsync was called on, in order
}  // namespace

extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
  std::error_code ec;
  g_synced.push_back(fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec));
  return real(fd);
}

namespace {

bool synced(const fs::path& p) { return std::find(g_synced.begin(), g_synced.end(), p) != g_synced.end(); }

TEST(FilesDurability, TheFirstSaveSyncsEveryFolderItMadeInItsParent) {
  testing_support::TempDir root;
  const fs::path top = fs::canonical(root.path());
  const fs::path data = top / "a" / "b" / "shooter";
  g_synced.clear();
  eng::Prefs p;
  p.open(data);
  p.set_int("Levels", 1);
  ASSERT_TRUE(p.flush());
  for (const fs::path& folder : {top, top / "a", top / "a" / "b", data}) EXPECT_TRUE(synced(folder)) << folder;
  EXPECT_TRUE(std::any_of(g_synced.begin(), g_synced.end(), [&](const fs::path& f) {
    return f.parent_path() == data && f.filename().string().starts_with("prefs.json.tmp-");
  })) << "the file itself, before its rename";
}

TEST(FilesDurability, FoldersThatExistedAreLeftAlone) {
  testing_support::TempDir root;
  const fs::path top = fs::canonical(root.path());
  fs::create_directories(top / "a");
  g_synced.clear();
  ASSERT_EQ(eng::make_folders(top / "a" / "b"), 0);
  EXPECT_EQ(g_synced, std::vector<fs::path>{top / "a"});
  g_synced.clear();
  ASSERT_EQ(eng::make_folders(top / "a" / "b"), 0);
  EXPECT_TRUE(g_synced.empty());
}

}  // namespace
