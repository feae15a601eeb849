// The web page's mirror of its data folder: what it tells the browser's storage to put and to
// drop after each frame, with the folder written the way the preference store writes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/data/Files.h"
#include "platform/web/FolderMirror.h"
#include "support/Harness.h"

namespace {

namespace fs = std::filesystem;
using eng::web::FolderChanges;
using eng::web::FolderMirror;

// Checks which files the mirror reports as written or removed between one call and the next. Each
// test fills a temporary folder, marks its content as already stored, alters the folder and reads
// the changes. Reading them also counts them as stored, so a second call with nothing new comes
// back empty. Saves go through the file replacement call, which gives a new file under the old
// name.
void save(const fs::path& file, const std::string& text) {
  const char* step = "";
  ASSERT_EQ(eng::replace_file(file, text, step), 0) << step;
}

// Flattens the written files to "name=content" pairs in the order reported, so one comparison
// covers names, contents and number.
std::string puts(const FolderChanges& c) {
  std::string s;
  for (const auto& [name, content] : c.put) s += (s.empty() ? "" : " ") + name + "=" + content;
  return s;
}

TEST(FolderMirror, WhatWasThereIsStoredAndEachSaveIsAChange) {
  testing_support::TempDir dir;
  dir.write("prefs.json", "old");
  FolderMirror m(dir.path());
  m.assume_stored();
  EXPECT_TRUE(m.changes().empty());
  // Rewritten within the same second at the same size: only the file's identity tells.
  save(dir.path() / "prefs.json", "new");
  EXPECT_EQ(puts(m.changes()), "prefs.json=new");
  EXPECT_TRUE(m.changes().empty());
  save(dir.path() / "prefs.json", "two");
  // Two saves between calls are reported once, with the last content.
  save(dir.path() / "prefs.json", "end");
  EXPECT_EQ(puts(m.changes()), "prefs.json=end");
}

TEST(FolderMirror, TheSameBytesWrittenAgainAreNoChange) {
  testing_support::TempDir dir;
  save(dir.path() / "prefs.json", "same");
  FolderMirror m(dir.path());
  m.assume_stored();
  // The file is replaced but its bytes are equal, so the content decides and not the file's
  // identity.
  save(dir.path() / "prefs.json", "same");
  EXPECT_TRUE(m.changes().empty());
}

TEST(FolderMirror, AFileMovedAsideIsANewFileAndTheOldNameGoes) {
  testing_support::TempDir dir;
  dir.write("prefs.json", "{bad");
  FolderMirror m(dir.path());
  m.assume_stored();
  fs::rename(dir.path() / "prefs.json", dir.path() / "prefs.json.corrupt-1");
  const FolderChanges c = m.changes();
  EXPECT_EQ(puts(c), "prefs.json.corrupt-1={bad");
  EXPECT_EQ(c.removed, std::vector<std::string>{"prefs.json"});
}

TEST(FolderMirror, LocksAndFoldersAreNotMirrored) {
  testing_support::TempDir dir;
  FolderMirror m(dir.path());
  m.assume_stored();
  dir.write("prefs.lock", "");
  dir.write("sub/prefs.json", "inside");
  EXPECT_TRUE(m.changes().empty());
}

TEST(FolderMirror, AfterAFailedWriteEveryFileIsPutAgain) {
  testing_support::TempDir dir;
  dir.write("a", "1");
  dir.write("b", "2");
  FolderMirror m(dir.path());
  m.assume_stored();
  // Drops what is known to be stored, so both files are due again although neither has changed on
  // disk.
  m.forget();
  EXPECT_EQ(puts(m.changes()), "a=1 b=2");
  EXPECT_TRUE(m.changes().empty());
}

TEST(FolderMirror, AFolderThatCannotBeReadTellsNothingAndLosesNothing) {
  testing_support::TempDir dir;
  dir.write("data/prefs.json", "kept");
  FolderMirror m(dir.path() / "data");
  m.assume_stored();
  fs::rename(dir.path() / "data", dir.path() / "gone");
  EXPECT_TRUE(m.changes().empty()) << "a folder gone is no folder emptied";
  fs::rename(dir.path() / "gone", dir.path() / "data");
  // The failed reading must leave the remembered files alone, or the returned folder would be
  // reported as new.
  EXPECT_TRUE(m.changes().empty());
}

}  // namespace
