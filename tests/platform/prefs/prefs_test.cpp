/*
 * Exercises eng::Prefs, a store of int32 values under string keys, through its memory rules, its
 * prefs.json file and its handling of damaged, linked, closed or locked files. A fixture hands
 * each test a fresh temporary folder in root_, and the parameterised suites build on it with small
 * case structs whose data or function pointers prepare the disk. The usual path is to lay out
 * files, open a store, set values and flush, then compare what is on disk and how many lines went
 * to stderr. Checks that need another process, a lesser account, a memory limit or a kill fork a
 * child, which can answer only through its exit status, a pipe and the files it leaves.
 */
#include "platform/prefs/Prefs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

namespace {

namespace fs = std::filesystem;
using eng::Prefs;
using nlohmann::json;
using Contents = std::map<std::string, int32_t>;

// A file that cannot be opened reads as an empty string, so an empty result does not show that the
// file exists.
std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content, and the stream closes on return, so a store opened right afterwards
// sees every byte. Parent folders are not created, and a failed write goes unnoticed here.
void write_bytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// Counts newline characters, so a last line without one is not counted. Text that comes without
// its line end needs one added before counting.
std::size_t line_count(const std::string& s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

// Sorted because directory iteration has no set order, while the callers compare whole lists. The
// order is by text, so a copy numbered 10 would come before one numbered 2.
std::vector<std::string> corrupt_copies(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0)
      names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets its own empty folder, removed afterwards.
class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X characters, so the template has to be a
    // modifiable string; it is copied to root_ only after that succeeded.
    std::string tmpl = (fs::temp_directory_path() / "prefs_test_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr) << std::strerror(errno);
    root_ = tmpl;
  }
  void TearDown() override {
    // The error_code form keeps a failed cleanup from throwing out of TearDown. remove_all deletes
    // links themselves and does not follow them, so what they lead to is not touched through them.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path root_;
};

// ---------------------------------------------------------------------------
// In-memory semantics

using PrefsValues = PrefsTest;

// A missing key and a stored 0 read the same through get_int; only has() tells them apart. That
// holds for a store on which open was never called, too.
TEST_F(PrefsValues, MissingKeysReadZero) {
  Prefs never_opened;
  EXPECT_EQ(never_opened.get_int("Coins"), 0);
  EXPECT_FALSE(never_opened.has("Coins"));

  Prefs p;
  p.open(root_);
  p.set_int("Coins", 1150);
  EXPECT_EQ(p.get_int("Levels"), 0);
  EXPECT_FALSE(p.has("Levels"));
  EXPECT_FALSE(p.has("Coin")) << "lookups must match whole keys";
  EXPECT_TRUE(p.has("Coins"));
}

TEST_F(PrefsValues, DirtyOnlyForNewKeysAndRealChanges) {
  write_bytes(root_ / "prefs.json", R"({"format":"shooter-prefs","version":1,"values":{"Coins":1150}})");
  Prefs p;
  p.open(root_);
  EXPECT_FALSE(p.dirty()) << "loading is not a change";

  struct Step {
    const char* key;
    int32_t value;
    bool dirties;
  };
  const Step steps[] = {
      {"Coins", 1150, false},  // same as loaded
      {"Coins", 1151, true},  {"Coins", 1151, false},
      {"Zero", 0, true},  // new key dirties even though a missing key also reads 0
      {"Zero", 0, false},
  };
  // The steps share one store and build on each other: the second 1151 counts as no change only
  // because the step before stored it. Flushing first lowers the dirty flag, so what is seen
  // afterwards comes from this one set_int.
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.key) + "=" + std::to_string(s.value));
    ASSERT_TRUE(p.flush());
    ASSERT_FALSE(p.dirty());
    p.set_int(s.key, s.value);
    EXPECT_EQ(p.dirty(), s.dirties);
    EXPECT_EQ(p.get_int(s.key), s.value);
    EXPECT_TRUE(p.has(s.key));
  }
}

TEST_F(PrefsValues, CleanFlushWritesNothing) {
  Prefs p;
  p.open(root_);
  p.set_int("Coins", 1);
  ASSERT_TRUE(p.flush());
  // With the file deleted, a flush that wrote anything would bring it back, which shows more
  // surely than comparing times or bytes.
  fs::remove(p.file());
  EXPECT_TRUE(p.flush());
  EXPECT_FALSE(fs::exists(p.file())) << "a clean store must not touch the disk every frame";
}

TEST_F(PrefsValues, EmptyFolderMeansMemoryOnly) {
  const fs::path old_cwd = fs::current_path();
  fs::current_path(root_);  // a relative "prefs.json" would land here
  Prefs p;
  // An empty path selects memory-only mode: flush still returns true, so callers need no special
  // case, and file() stays empty.
  p.open({});
  p.set_int("Coins", 7);
  // The working folder belongs to the whole process, so results go into locals and the old folder
  // is restored before anything is checked.
  const bool flushed = p.flush();
  const bool wrote_anything = !fs::is_empty(root_);
  fs::current_path(old_cwd);

  EXPECT_TRUE(flushed);
  EXPECT_FALSE(wrote_anything);
  EXPECT_TRUE(p.file().empty());
  EXPECT_EQ(p.get_int("Coins"), 7);
}

// ---------------------------------------------------------------------------
// Persistence

using PrefsPersistence = PrefsTest;

TEST_F(PrefsPersistence, RoundTripAcrossObjects) {
  // The keys cover what JSON must escape or carry through: quotes, backslashes, control
  // characters, and two-byte and four-byte UTF-8. The key with an embedded NUL needs its explicit
  // length of 10 (3 + 1 + 6), since a plain literal would stop at the NUL.
  const Contents cases = {
      {"Coins", 1150},
      {"Levels", 2},
      {"Max", INT32_MAX},
      {"Min", INT32_MIN},
      {"MinusOne", -1},
      {"Zero", 0},
      {"", 5},
      {"quote\"back\\slash/", 6},
      {"new\nline\ttab\x01", 7},
      {std::string("nul\0inside", 10), 8},
      {"unicode \xc3\xbc \xf0\x9f\x99\x82", 9},
      {std::string(300, 'k'), 10},
  };
  // None of the three levels exists, so the store has to make the whole chain of folders itself.
  const fs::path dir = root_ / "not" / "yet" / "created";
  {
    // The block ends the writer's life before the reader opens, so the reader's values can only
    // come from disk.
    Prefs writer;
    writer.open(dir);
    for (const auto& [k, v] : cases) writer.set_int(k, v);
    ASSERT_TRUE(writer.flush());
    EXPECT_FALSE(writer.dirty());
    EXPECT_EQ(writer.file(), dir / "prefs.json");
  }

  Prefs reader;
  reader.open(dir);
  EXPECT_FALSE(reader.dirty());
  EXPECT_TRUE(corrupt_copies(dir).empty());
  for (const auto& [k, v] : cases) {
    // Dumping the key as JSON escapes newlines, the NUL and other control characters, which keeps
    // the trace readable.
    SCOPED_TRACE(json(k).dump());
    EXPECT_TRUE(reader.has(k));
    EXPECT_EQ(reader.get_int(k), v);
  }

  // Other tools read this file too, so its layout matters, not just our own round trip.
  const json doc = json::parse(read_bytes(dir / "prefs.json"));
  EXPECT_EQ(doc.at("format"), "shooter-prefs");
  EXPECT_EQ(doc.at("version"), 1);
  // Comparing whole maps also catches an extra or lost key, which the lookups above would not all
  // show.
  EXPECT_EQ(doc.at("values").get<Contents>(), cases);
  EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp"));
}

// The bytes themselves stay as every earlier save wrote them: keys sorted, two-space indents.
TEST_F(PrefsPersistence, SavedTextKeepsItsLayout) {
  Prefs p;
  p.open(root_);
  // Set out of order on purpose: the saved file must list Coins, Levels, Rifel0 and then the
  // quoted key.
  p.set_int("Rifel0", 1);
  p.set_int("Levels", 2);
  p.set_int("Coins", -5);
  p.set_int("quote\"d", 7);
  ASSERT_TRUE(p.flush());
  // At the top level version comes before values, although a default nlohmann::json object sorts
  // its keys and would put values first. Dumping such an object whole would therefore not give
  // these bytes. The final newline counts as well.
  EXPECT_EQ(read_bytes(root_ / "prefs.json"),
            "{\n"
            "  \"format\": \"shooter-prefs\",\n"
            "  \"version\": 1,\n"
            "  \"values\": {\n"
            "    \"Coins\": -5,\n"
            "    \"Levels\": 2,\n"
            "    \"Rifel0\": 1,\n"
            "    \"quote\\\"d\": 7\n"
            "  }\n"
            "}\n");
}

TEST_F(PrefsPersistence, ReadsHandWrittenFileIncludingRangeLimits) {
  // The two limits themselves are valid: 2147483647 and -2147483648 load as they are. One step
  // past either makes the whole file count as corrupt, as the cases further down check.
  write_bytes(root_ / "prefs.json", R"({"format":"shooter-prefs","version":1,
      "values":{"Coins":1150,"Levels":2,"Hi":2147483647,"Lo":-2147483648}})");
  // Capturing has to start before open, because a complaint about the file would be printed there.
  testing::internal::CaptureStderr();
  Prefs p;
  p.open(root_);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(p.get_int("Coins"), 1150);
  EXPECT_EQ(p.get_int("Levels"), 2);
  EXPECT_EQ(p.get_int("Hi"), INT32_MAX);
  EXPECT_EQ(p.get_int("Lo"), INT32_MIN);
  EXPECT_TRUE(corrupt_copies(root_).empty());
}

TEST_F(PrefsPersistence, OpenReplacesEarlierState) {
  write_bytes(root_ / "prefs.json", R"({"format":"shooter-prefs","version":1,"values":{"Levels":3}})");
  Prefs p;
  // Coins is set here but not flushed, so the second open meets a store with a value and a raised
  // dirty flag. Both must go, leaving just what the second folder's file holds.
  p.open(root_ / "elsewhere");
  p.set_int("Coins", 1);
  p.open(root_);
  EXPECT_FALSE(p.has("Coins"));
  EXPECT_FALSE(p.dirty());
  EXPECT_EQ(p.get_int("Levels"), 3);
}

TEST_F(PrefsPersistence, LeftoverTempFileFromKilledWriteIsHarmless) {
  write_bytes(root_ / "prefs.json", R"({"format":"shooter-prefs","version":1,"values":{"Coins":10}})");
  // Cut off in the middle of a key. If open took this file for the store it would fail to parse
  // and be reported, so the empty stderr below shows that it was not used.
  write_bytes(root_ / "prefs.json.tmp", R"({"format":"shooter-prefs","vers)");
  testing::internal::CaptureStderr();
  Prefs p;
  p.open(root_);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(p.get_int("Coins"), 10);

  p.set_int("Coins", 11);
  ASSERT_TRUE(p.flush());
  Prefs again;
  again.open(root_);
  EXPECT_EQ(again.get_int("Coins"), 11);
  EXPECT_TRUE(corrupt_copies(root_).empty());
}

TEST_F(PrefsPersistence, InvalidUtf8KeyStillSavesValidFile) {
  Prefs p;
  p.open(root_);
  p.set_int("Coins", 1150);
  // The bytes 0xff and 0xfe cannot occur in UTF-8, and nlohmann::json throws on such text when
  // dumping with its default error handler. The save has to cope with the key instead of letting
  // that exception out. What becomes of the key itself is left open here.
  p.set_int("bad\xff\xfekey", 3);
  // Starts false, so a flush that throws also fails the check after it instead of leaving a stale
  // success.
  bool ok = false;
  EXPECT_NO_THROW(ok = p.flush());
  EXPECT_TRUE(ok);
  // With exceptions switched off, parse returns a discarded value for bad input, which turns
  // invalid JSON into a failed check rather than an abort.
  EXPECT_FALSE(json::parse(read_bytes(root_ / "prefs.json"), nullptr, false).is_discarded());

  Prefs again;
  again.open(root_);
  EXPECT_EQ(again.get_int("Coins"), 1150) << "one odd key must not cost the rest of the save";
  EXPECT_TRUE(corrupt_copies(root_).empty());
}

// ---------------------------------------------------------------------------
// Corrupt or unreadable existing file

struct CorruptCase {
  // Also becomes the ending of the test's name, where GoogleTest takes only letters, digits and
  // underscores. It has to be unique within the suite.
  const char* name;
  std::string bytes;
};

// GoogleTest finds this by overload when it prints a parameter; without it the struct would be
// shown as a dump of its raw bytes.
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class PrefsCorruptContents : public PrefsTest, public testing::WithParamInterface<CorruptCase> {};
using PrefsCorruptFile = PrefsTest;

// Goes through open three times: the bad file becomes copy 1, the same bytes written again become
// copy 2, and a normal save is then read back. Each time the bytes must survive in the copy
// unchanged.
TEST_P(PrefsCorruptContents, MovedAsideAndStartsFromDefaults) {
  const std::string& bytes = GetParam().bytes;
  const fs::path file = root_ / "prefs.json";
  write_bytes(file, bytes);

  testing::internal::CaptureStderr();
  Prefs p;
  p.open(root_);
  const std::string report = testing::internal::GetCapturedStderr();

  // Defaults, with nothing half-loaded from the bad file.
  EXPECT_FALSE(p.has("Levels"));
  // In the cases with a bad Score, a good Levels stands before it. A loader that stored values
  // while still checking them would leave Levels behind, so all checks have to pass before any
  // value is taken over.
  EXPECT_FALSE(p.has("Score"));
  EXPECT_EQ(p.get_int("Levels"), 0);
  EXPECT_FALSE(p.dirty());

  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(corrupt_copies(root_), std::vector<std::string>{"prefs.json.corrupt-1"});
  EXPECT_EQ(read_bytes(root_ / "prefs.json.corrupt-1"), bytes);
  // Exactly one line, and it has to name both where the file was and where it went, so that a
  // player can find the old data.
  EXPECT_EQ(line_count(report), 1u) << report;
  EXPECT_TRUE(contains(report, file.string())) << report;
  EXPECT_TRUE(contains(report, (root_ / "prefs.json.corrupt-1").string())) << report;

  // The same thing happening again keeps both bad copies.
  write_bytes(file, bytes);
  // Captured only to keep the expected second report out of the test output; its text is not
  // checked again.
  testing::internal::CaptureStderr();
  // p is still open on the same folder. Stores within one program share the folder, so this open
  // is not refused.
  Prefs second;
  second.open(root_);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(corrupt_copies(root_), (std::vector<std::string>{"prefs.json.corrupt-1", "prefs.json.corrupt-2"}));
  EXPECT_EQ(read_bytes(root_ / "prefs.json.corrupt-1"), bytes);
  EXPECT_EQ(read_bytes(root_ / "prefs.json.corrupt-2"), bytes);

  // And the store is fully usable afterwards.
  second.set_int("Coins", 5);
  ASSERT_TRUE(second.flush());
  Prefs reread;
  reread.open(root_);
  EXPECT_EQ(reread.get_int("Coins"), 5);
}

// Stops right after the values key, so each case adds the value and whatever closing braces it
// wants. Followed by {"Levels":2}}} it gives a complete document plus one brace too many.
const std::string kHead = R"({"format":"shooter-prefs","version":1,"values":)";

// The cases run from text that is no JSON, through JSON of the wrong shape, to values that are no
// int32. The numbers are picked to expose a careless cast: 1099511627776 is 2 to the 40th, whose
// low 32 bits are all zero, so it would turn into 0, and 2147483648 would wrap to -2147483648.
// 1e999 is too large even for a double.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefsCorruptContents,
    testing::Values(CorruptCase{"Empty", ""}, CorruptCase{"Truncated", kHead + R"({"Levels":2,"Coins":11)"},
                    CorruptCase{"TrailingGarbage", kHead + R"({"Levels":2}}})"}, CorruptCase{"NotAnObject", "[1150,2]"},
                    CorruptCase{"ValuesNotAnObject", kHead + "[1150,2]}"},
                    CorruptCase{"MissingValues", R"({"format":"shooter-prefs","version":1})"},
                    CorruptCase{"OtherFormat", R"({"format":"other-game","version":1,"values":{"Levels":2}})"},
                    CorruptCase{"ValueString", kHead + R"({"Levels":2,"Score":"1150"})" + "}"},
                    CorruptCase{"ValueBool", kHead + R"({"Levels":2,"Score":true})" + "}"},
                    CorruptCase{"ValueFraction", kHead + R"({"Levels":2,"Score":11.5})" + "}"},
                    CorruptCase{"Value2Pow40", kHead + R"({"Levels":2,"Score":1099511627776})" + "}"},
                    CorruptCase{"ValueJustAboveInt32", kHead + R"({"Levels":2,"Score":2147483648})" + "}"},
                    CorruptCase{"ValueJustBelowInt32", kHead + R"({"Levels":2,"Score":-2147483649})" + "}"},
                    CorruptCase{"ValueHugeExponent", kHead + R"({"Levels":2,"Score":1e999})" + "}"},
                    // The format needs two levels; an extra field nested deeper is refused too.
                    CorruptCase{"NestedDeeperThanTheFormat", kHead + R"({"Levels":2},"extra":[[1]]})"},
                    CorruptCase{"BinaryGarbage", std::string{'\0', '\xff', '\xfe', '\x89', 'P', 'N', 'G', '\r', '\n',
                                                             '\x1a', '\0', '{'}}),
    [](const testing::TestParamInfo<CorruptCase>& p) { return std::string(p.param.name); });

TEST_F(PrefsCorruptFile, NeverOverwritesExistingCopies) {
  write_bytes(root_ / "prefs.json.corrupt-1", "first");
  write_bytes(root_ / "prefs.json.corrupt-2", "second");
  // Number 3 is left free between taken ones. The new copy must land in that gap, so the search is
  // for the first unused number, not for one past the count or past the highest.
  write_bytes(root_ / "prefs.json.corrupt-4", "fourth");
  write_bytes(root_ / "prefs.json", "not json");

  testing::internal::CaptureStderr();
  Prefs p;
  p.open(root_);
  testing::internal::GetCapturedStderr();

  EXPECT_EQ(read_bytes(root_ / "prefs.json.corrupt-1"), "first");
  EXPECT_EQ(read_bytes(root_ / "prefs.json.corrupt-2"), "second");
  EXPECT_EQ(read_bytes(root_ / "prefs.json.corrupt-3"), "not json");
  EXPECT_EQ(read_bytes(root_ / "prefs.json.corrupt-4"), "fourth");
}

TEST_F(PrefsCorruptFile, UnreadableFileIsMovedAsideWithItsContents) {
  // A directory where the file should be cannot be read as a file (and, as root, chmod would not stop us).
  fs::create_directories(root_ / "prefs.json");
  // The inner file shows that the folder was moved whole, contents included, rather than emptied
  // or made anew.
  write_bytes(root_ / "prefs.json" / "inner", "keep");

  testing::internal::CaptureStderr();
  Prefs p;
  p.open(root_);
  const std::string report = testing::internal::GetCapturedStderr();

  EXPECT_EQ(line_count(report), 1u) << report;
  EXPECT_TRUE(contains(report, (root_ / "prefs.json").string())) << report;
  EXPECT_EQ(read_bytes(root_ / "prefs.json.corrupt-1" / "inner"), "keep");
  p.set_int("Coins", 3);
  EXPECT_TRUE(p.flush());
  // The name was free again after the move, so the save could put an ordinary file where the
  // folder had been.
  EXPECT_TRUE(fs::is_regular_file(root_ / "prefs.json"));
}

// ---------------------------------------------------------------------------
// Folder that cannot be written

struct UnwritableCase {
  const char* name;
  const char* folder;                   // relative to the test root
  // Called a second time after a successful save, so it has to work both on an empty root and on
  // one that already holds the store's folder and files.
  void (*block)(const fs::path& root);  // makes the folder unwritable
  void (*unblock)(const fs::path& root);
  // The system's text for this error must appear in the report, so each setup has to fail for
  // exactly this reason.
  int expected_errno;
};

void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }

class PrefsUnwritableFolder : public PrefsTest, public testing::WithParamInterface<UnwritableCase> {};

// Walks one store through failure, recovery and a second failure. Values must survive in memory
// throughout, and the report is tied to the streak: one line when it begins, none while it lasts,
// and a new one only after a success in between.
TEST_P(PrefsUnwritableFolder, KeepsValuesInMemoryAndReportsOncePerFailureStreak) {
  const UnwritableCase& c = GetParam();
  const fs::path dir = root_ / c.folder;
  c.block(root_);

  testing::internal::CaptureStderr();
  Prefs p;
  p.open(dir);
  p.set_int("Coins", 1150);
  p.set_int("Levels", 2);
  const bool first = p.flush();
  const bool retry = p.flush();
  // A changed value in the middle of the streak must not earn a second line; the open and all
  // three flushes together print just one.
  p.set_int("Coins", 1200);
  const bool after_change = p.flush();
  const std::string report = testing::internal::GetCapturedStderr();

  EXPECT_FALSE(first);
  EXPECT_FALSE(retry);
  EXPECT_FALSE(after_change);
  EXPECT_TRUE(p.dirty());
  EXPECT_EQ(p.get_int("Coins"), 1200);
  EXPECT_EQ(p.get_int("Levels"), 2);
  EXPECT_EQ(line_count(report), 1u) << report;
  // The folder and the system's reason both have to be in that line, since it is the only notice
  // for the whole streak.
  EXPECT_TRUE(contains(report, dir.string())) << report;
  EXPECT_TRUE(contains(report, std::strerror(c.expected_errno))) << report;

  // Once the folder is writable again the retry saves everything, quietly.
  c.unblock(root_);
  testing::internal::CaptureStderr();
  // Nothing is set between the unblocking and this call: the dirty flag kept from the failed saves
  // is enough to make flush try again.
  EXPECT_TRUE(p.flush());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(p.dirty());
  Prefs reread;
  reread.open(dir);
  EXPECT_EQ(reread.get_int("Coins"), 1200);
  EXPECT_EQ(reread.get_int("Levels"), 2);

  // A success starts a new streak, so the next failure is reported again.
  c.block(root_);
  // Without a new value the store would be clean, and flush would return true without touching the
  // disk, so the second failure could not be seen.
  p.set_int("Coins", 1300);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(p.flush());
  EXPECT_EQ(line_count(testing::internal::GetCapturedStderr()), 1u);
  EXPECT_EQ(p.get_int("Coins"), 1300);
}

INSTANTIATE_TEST_SUITE_P(
    Setups, PrefsUnwritableFolder,
    testing::Values(UnwritableCase{"ParentIsRegularFile", "blocker/data",
                                   [](const fs::path& r) {
                                     // On the first call there is nothing to remove. On the
                                     // second, the successful save has turned blocker into a
                                     // folder with files in it, which a plain remove would refuse
                                     // to delete.
                                     fs::remove_all(r / "blocker");
                                     write_bytes(r / "blocker", "x");
                                   },
                                   [](const fs::path& r) { fs::remove(r / "blocker"); }, ENOTDIR},
                    UnwritableCase{"FolderIsRegularFile", "data",
                                   [](const fs::path& r) {
                                     fs::remove_all(r / "data");
                                     write_bytes(r / "data", "x");
                                   },
                                   [](const fs::path& r) { fs::remove(r / "data"); }, ENOTDIR},
                    // A dotfile link whose folder is gone: the save goes nowhere until it is back.
                    UnwritableCase{"LinkIntoMissingFolder", "data",
                                   [](const fs::path& r) {
                                     fs::create_directories(r / "data");
                                     // Removing the folder behind the link leaves the link
                                     // dangling. On the second call this also drops the save that
                                     // went through it.
                                     fs::remove_all(r / "data" / "gone");
                                     // The link made by the first call is still there on the
                                     // second, since unblock only brings back the folder, and
                                     // create_symlink fails on a name that is taken.
                                     if (!fs::is_symlink(r / "data" / "prefs.json"))
                                       fs::create_symlink("gone/prefs.json", r / "data" / "prefs.json");
                                   },
                                   [](const fs::path& r) { fs::create_directories(r / "data" / "gone"); }, ENOENT}),
    [](const testing::TestParamInfo<UnwritableCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Odd files at the names a save uses

// Runs `body` in a child process (another program, as far as the kernel's locks go) and gives
// its exit status, or -1 when it had to be killed after `limit`: a hang fails, it does not stall.
int in_child(const std::function<int(int report_fd)>& body, std::string* report = nullptr,
             std::chrono::seconds limit = std::chrono::seconds(20)) {
  int fds[2];
  if (::pipe(fds) != 0) return -2;
  const pid_t pid = ::fork();
  if (pid < 0) return -2;
  // The child is killed if its parent dies, so an aborted run leaves no strays. It leaves through
  // _exit, which skips the exit handlers and stream buffers it copied from the test runner.
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::close(fds[0]);
    ::_exit(body(fds[1]));
  }
  ::close(fds[1]);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Polls instead of waiting, since a blocking waitpid could not keep to the limit. The pipe is
  // read only after the child has ended, so a report has to fit into the pipe's buffer; a child
  // stuck writing more would be killed and count as a hang.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ::close(fds[0]);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  char buf[4096];
  // The loop ends at end of file, which arrives only once every write end is closed. That is why
  // the parent closed its own copy right after the fork.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
    if (report) report->append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

struct OddTempCase {
  const char* name;
  // at is the name in the data folder to occupy; outside is a file beyond it whose bytes must not
  // change. Setups that need no outside file ignore it.
  void (*make)(const fs::path& at, const fs::path& outside);
};

void PrintTo(const OddTempCase& c, std::ostream* os) { *os << c.name; }

class PrefsOddFileAtOldTempName : public PrefsTest, public testing::WithParamInterface<OddTempCase> {};

// Earlier saves all went through one fixed name; whatever sits there now must neither hold up
// the save nor take its bytes elsewhere.
TEST_P(PrefsOddFileAtOldTempName, NeitherHangsNorRedirectsTheSave) {
  // victim lies next to the data folder, not in it, so any change to it means the save was led out
  // through the odd file.
  const fs::path dir = root_ / "data", outside = root_ / "victim";
  fs::create_directories(dir);
  write_bytes(outside, "someone else's file");
  GetParam().make(dir / "prefs.json.tmp", outside);

  Prefs p;
  p.open(dir);
  p.set_int("Levels", 2);
  // Flushes in a child because opening a FIFO for writing can block until a reader turns up; the
  // time limit turns that into -1. The child saves from its forked copy of p, so only the file on
  // disk shows the result here.
  ASSERT_EQ(in_child([&](int) { return p.flush() ? 0 : 1; }), 0) << "the save hung or failed";

  EXPECT_EQ(json::parse(read_bytes(dir / "prefs.json"))["values"]["Levels"], 2);
  EXPECT_EQ(read_bytes(outside), "someone else's file");
  // symlink_status looks at the link and not through it, so the dangling link counts as present.
  EXPECT_TRUE(fs::exists(fs::symlink_status(dir / "prefs.json.tmp"))) << "not ours to remove";
}

// Each kind punishes a different shortcut. Truncating the hard link would wipe victim, because
// both names share one inode; writing through the symbolic link would do the same; the dangling
// link points to victim2, which does not exist and could be created by following it; a FIFO can
// block the opener; a folder with something in it cannot be replaced by a file.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefsOddFileAtOldTempName,
    testing::Values(
        OddTempCase{"Fifo", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }},
        OddTempCase{"HardLink", [](const fs::path& at, const fs::path& outside) { fs::create_hard_link(outside, at); }},
        OddTempCase{"SymbolicLink",
                    [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside, at); }},
        OddTempCase{"DanglingLink", [](const fs::path& at,
                                       const fs::path& outside) { fs::create_symlink(outside.string() + "2", at); }},
        OddTempCase{"Folder", [](const fs::path& at, const fs::path&) { fs::create_directories(at / "sub"); }}),
    [](const testing::TestParamInfo<OddTempCase>& p) { return std::string(p.param.name); });

// Matches .tmp anywhere in the name, so it finds the fixed name as well as the ones with a suffix,
// and those of other files too.
std::vector<std::string> temporaries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (contains(e.path().filename().string(), ".tmp")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------------------
// prefs.json as a symbolic link (a dotfile manager's)

struct LinkCase {
  const char* name;
  // A leading slash stands for the test root, which is not known until the test runs. The first
  // entry has to be data/prefs.json, because the test compares that link's target with it.
  std::vector<std::pair<std::string, std::string>> links;  // link (under the test root) -> what it points to
  std::string target;                                      // the file at the chain's end
  bool target_exists;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class PrefsLinkedFile : public PrefsTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(PrefsLinkedFile, KeepsTheLinkAndWritesItsTarget) {
  const LinkCase& c = GetParam();
  fs::create_directories(root_ / "data");
  fs::create_directories(root_ / "dotfiles");
  const fs::path target = root_ / c.target;
  if (c.target_exists) write_bytes(target, R"({"format":"shooter-prefs","version":1,"values":{"Levels":1}})");
  for (const auto& [link, to] : c.links) {
    // The slash is cut off before joining, since appending an absolute path to root_ would throw
    // root_ away and give the bare /dotfiles path.
    const std::string points = to.starts_with("/") ? (root_ / to.substr(1)).string() : to;
    fs::create_symlink(points, root_ / link);
  }

  Prefs p;
  p.open(root_ / "data");
  EXPECT_EQ(p.get_int("Levels"), c.target_exists ? 1 : 0);
  p.set_int("Levels", 4);
  ASSERT_TRUE(p.flush());

  // Renaming a new file onto the link's own name would leave a regular file there and cut the tie
  // to the target, so every link of the chain is checked.
  for (const auto& [link, to] : c.links) {
    SCOPED_TRACE(link);
    ASSERT_TRUE(fs::is_symlink(root_ / link));
  }
  // Still being a link is not enough: it must hold the same text as before, a relative target
  // staying relative.
  EXPECT_EQ(
      fs::read_symlink(root_ / "data" / "prefs.json").string(),
      fs::path(c.links[0].second).is_absolute() ? (root_ / c.links[0].second.substr(1)).string() : c.links[0].second);
  EXPECT_EQ(json::parse(read_bytes(target))["values"]["Levels"], 4);
  // Both folders are searched, because a save through a link could leave its temporary file beside
  // the link or beside the target.
  EXPECT_EQ(temporaries(root_ / "data"), std::vector<std::string>{});
  EXPECT_EQ(temporaries(target.parent_path()), std::vector<std::string>{});
  Prefs again;
  again.open(root_ / "data");
  EXPECT_EQ(again.get_int("Levels"), 4);
}

// Relative targets resolve from the folder the link is in. In the chain, data/prefs.json leads to
// dotfiles/current.json, and v2.json from there means dotfiles/v2.json. In the last case the file
// is missing but its folder exists, so the save creates the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefsLinkedFile,
    testing::Values(
        LinkCase{"Relative", {{"data/prefs.json", "../dotfiles/shooter.json"}}, "dotfiles/shooter.json", true},
        LinkCase{"Absolute", {{"data/prefs.json", "/dotfiles/shooter.json"}}, "dotfiles/shooter.json", true},
        LinkCase{"Chain",
                 {{"data/prefs.json", "../dotfiles/current.json"}, {"dotfiles/current.json", "v2.json"}},
                 "dotfiles/v2.json",
                 true},
        LinkCase{
            "TargetNotMadeYet", {{"data/prefs.json", "../dotfiles/shooter.json"}}, "dotfiles/shooter.json", false}),
    [](const testing::TestParamInfo<LinkCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// prefs.json as a link to something that holds no store: whatever the link leads to may be
// anyone's (a folder of documents, /dev/null), so only the link, in the data folder, goes aside

struct NoStoreCase {
  const char* name;
  void (*make)(const fs::path& at);  // what the link leads to, made at `at`
};

void PrintTo(const NoStoreCase& c, std::ostream* os) { *os << c.name; }

// Everything under `dir`, with each regular file's bytes and each link's target: a picture to
// tell whether anything there was renamed, replaced or written. The folder's lock file, made by
// every open, is left out.
std::map<std::string, std::string> picture(const fs::path& dir) {
  std::map<std::string, std::string> seen;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.path().filename() == "prefs.lock") continue;
    // Asks about the entry itself, not what it leads to, so links are recorded as links, including
    // dangling and looping ones.
    const auto st = e.symlink_status();
    // FIFOs and devices are noted as other without being opened, since reading a FIFO could block
    // the test.
    std::string what = fs::is_symlink(st)        ? "link " + fs::read_symlink(e.path()).string()
                       : fs::is_regular_file(st) ? "file " + read_bytes(e.path())
                       : fs::is_directory(st)    ? "folder"
                                                 : "other";
    // Keys are relative to dir, so pictures of the same folder taken before and after compare
    // directly.
    seen[e.path().lexically_relative(dir).string()] = what;
  }
  return seen;
}

class PrefsLinkToNoStore : public PrefsTest, public testing::WithParamInterface<NoStoreCase> {};

TEST_P(PrefsLinkToNoStore, TheLinkGoesAsideAndARegularFileIsSavedInTheFolder) {
  const fs::path data = root_ / "data", outside = root_ / "outside";
  fs::create_directories(data);
  fs::create_directories(outside);
  GetParam().make(outside / "Docs");
  // Taken before the store exists, so any difference later is the store's doing.
  const auto before = picture(outside);
  fs::create_symlink(outside / "Docs", data / "prefs.json");

  testing::internal::CaptureStderr();
  Prefs p;
  p.open(data);
  p.set_int("K", 5);
  const bool saved = p.flush();
  const std::string report = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(saved) << report;
  EXPECT_EQ(picture(outside), before) << "something outside the data folder was renamed, replaced or written";
  // Checked without following links; otherwise a link left in place to a regular file would pass
  // as a saved store.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data / "prefs.json")));
  EXPECT_EQ(json::parse(read_bytes(data / "prefs.json"))["values"]["K"], 5);
  ASSERT_TRUE(fs::is_symlink(data / "prefs.json.corrupt-1")) << "the link is kept, as it was";
  EXPECT_EQ(fs::read_symlink(data / "prefs.json.corrupt-1"), outside / "Docs");
  // The single line covers the open and the flush together, so a successful save after the move
  // must not add another.
  EXPECT_EQ(line_count(report), 1u) << report;
  EXPECT_TRUE(contains(report, (data / "prefs.json").string()) && contains(report, "prefs.json.corrupt-1")) << report;

  Prefs again;
  again.open(data);
  EXPECT_EQ(again.get_int("K"), 5);
}

// The kinds differ in how following the link goes: a folder cannot be read as a file, the text is
// no JSON, a FIFO can block the reader, and the last link points to itself, so resolving it never
// reaches a file.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefsLinkToNoStore,
    testing::Values(NoStoreCase{"Folder",
                                [](const fs::path& at) {
                                  fs::create_directories(at);
                                  write_bytes(at / "letter.txt", "dear");
                                }},
                    NoStoreCase{"TextFile", [](const fs::path& at) { write_bytes(at, "my notes\n"); }},
                    // A twin of /dev/null (same device numbers): what `ln -s /dev/null prefs.json` meets.
                    NoStoreCase{"Device",
                                [](const fs::path& at) {
                                  // Creating a device node needs the CAP_MKNOD privilege, so this
                                  // case expects to run as root. The assertion only leaves the
                                  // lambda; the test body goes on and the failure is recorded.
                                  ASSERT_EQ(::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0)
                                      << std::strerror(errno);
                                }},
                    NoStoreCase{"Fifo", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }},
                    NoStoreCase{"LinkLoop", [](const fs::path& at) { fs::create_symlink(at, at); }}),
    [](const testing::TestParamInfo<NoStoreCase>& p) { return std::string(p.param.name); });

// A link made to something else while the game runs: the next save moves it aside, and leaves
// what it leads to alone.
TEST_F(PrefsLinkToNoStore, LinkRepointedWhileRunningGoesAsideAtTheNextSave) {
  // A plain TEST_F on a parameterised fixture: no parameter is set, so GetParam() must not be
  // called here.
  const fs::path data = root_ / "data", outside = root_ / "outside";
  fs::create_directories(data);
  fs::create_directories(outside / "Docs");
  write_bytes(outside / "store.json", R"({"format":"shooter-prefs","version":1,"values":{"Levels":3}})");
  fs::create_symlink(outside / "store.json", data / "prefs.json");
  Prefs p;
  p.open(data);
  ASSERT_EQ(p.get_int("Levels"), 3);

  fs::remove(data / "prefs.json");
  fs::create_symlink(outside / "Docs", data / "prefs.json");
  // Taken after the link was changed, and store.json is part of it with Levels at 3. The save must
  // write neither through the new link nor to the target it had resolved at open.
  const auto before = picture(outside);
  testing::internal::CaptureStderr();
  p.set_int("Levels", 4);
  EXPECT_TRUE(p.flush());
  const std::string report = testing::internal::GetCapturedStderr();

  EXPECT_EQ(picture(outside), before);
  EXPECT_EQ(json::parse(read_bytes(data / "prefs.json"))["values"]["Levels"], 4);
  EXPECT_TRUE(fs::is_symlink(data / "prefs.json.corrupt-1"));
  EXPECT_EQ(line_count(report), 1u) << report;
}

// ---------------------------------------------------------------------------
// A prefs.json this program may not open is not damaged: it stays as it is, and the run plays
// from memory without writing over it

struct DeniedCase {
  const char* name;
  bool through_link;  // prefs.json a link to the closed file, outside the folder
};

void PrintTo(const DeniedCase& c, std::ostream* os) { *os << c.name; }

class PrefsClosedFile : public PrefsTest, public testing::WithParamInterface<DeniedCase> {};

TEST_P(PrefsClosedFile, StaysAsItIsAndTheRunPlaysFromMemory) {
  const fs::path data = root_ / "data";
  fs::create_directories(data);
  const std::string bytes = R"({"format":"shooter-prefs","version":1,"values":{"Coins":900,"Levels":7}})";
  // The file that gets closed is either prefs.json itself or the one its link leads to, and both
  // must end the same way.
  const fs::path file = GetParam().through_link ? root_ / "elsewhere.json" : data / "prefs.json";
  write_bytes(file, bytes);
  if (GetParam().through_link) fs::create_symlink(file, data / "prefs.json");
  // Another account's file: root's, readable by root alone; the game runs as nobody. The folders
  // are everyone's, as a shared folder or a wrong chmod leaves them.
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  // mkdtemp makes a folder for its owner alone, which would keep the other account out of the
  // whole tree. With the folders open to everyone, that account could rename or replace prefs.json
  // without being able to read it, so an unchanged picture shows restraint by the store and not a
  // refusal by the system.
  for (const fs::path& d : {root_, data}) ASSERT_EQ(::chmod(d.c_str(), 0777), 0);
  const auto before = picture(root_);

  std::string report;
  // Giving up root cannot be undone, so it happens in a child. Codes 10 and 11 mean that the setup
  // did not hold, 12 and 13 that the store behaved otherwise than expected.
  const int status = in_child(
      [&](int fd) {
        // The group goes first: once the user id is no longer root's, changing the group would be
        // refused.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
        if (::access(file.c_str(), R_OK) == 0) return 11;  // not closed to us: nothing to test
        ::dup2(fd, STDERR_FILENO);
        Prefs p;
        p.open(data);
        // The closed file says 900; reading 0 shows that the store started from defaults.
        if (p.get_int("Coins") != 0) return 12;
        p.set_int("Coins", 5);
        const bool flushed = p.flush();
        p.set_int("Coins", 6);
        // Both flushes report success and leave the store clean though nothing reaches the disk,
        // as with an empty folder path. A failure here would keep the game retrying a save that it
        // must not make.
        return flushed && p.flush() && !p.dirty() ? 0 : 13;
      },
      &report);

  EXPECT_EQ(status, 0) << report;
  EXPECT_EQ(picture(root_), before) << "the closed file was moved, replaced or written";
  EXPECT_EQ(line_count(report), 1u) << report;
  EXPECT_TRUE(contains(report, std::strerror(EACCES)) && contains(report, "memory")) << report;
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefsClosedFile,
                         testing::Values(DeniedCase{"InTheFolder", false}, DeniedCase{"ThroughALink", true}),
                         [](const testing::TestParamInfo<DeniedCase>& p) { return std::string(p.param.name); });

TEST_F(PrefsClosedFile, AFolderNameNoFilesystemTakesIsOneLine) {
  // The 300 characters are one path component, over the usual limit of 255 bytes, so this folder
  // cannot be created by any retry.
  const fs::path data = root_ / std::string(300, 'a') / "data";
  testing::internal::CaptureStderr();
  Prefs p;
  p.open(data);
  p.set_int("Coins", 5);
  // Counts as memory-only play and not as a failing save: flush returns true, and the two saves
  // add no lines to the one already printed.
  EXPECT_TRUE(p.flush());
  p.set_int("Coins", 6);
  EXPECT_TRUE(p.flush());
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(p.get_int("Coins"), 6);
  EXPECT_EQ(line_count(report), 1u) << report;
  EXPECT_TRUE(contains(report, "300 characters") && contains(report, "255")) << report;
}

// ---------------------------------------------------------------------------
// An invalid prefs.json that cannot be moved aside yet is never written over: each save tries
// the move again first, and its bytes end up in a corrupt copy once the move goes through

struct StuckCase {
  const char* name;
  void (*make)(const fs::path& data, const fs::path& outside);  // an invalid prefs.json in data
};

void PrintTo(const StuckCase& c, std::ostream* os) { *os << c.name; }

class PrefsStuckInvalidFile : public PrefsTest, public testing::WithParamInterface<StuckCase> {};

TEST_P(PrefsStuckInvalidFile, IsNeverWrittenOverAndGoesAsideOnceItCan) {
  const fs::path data = root_ / "data", outside = root_ / "outside";
  fs::create_directories(data);
  fs::create_directories(outside);
  GetParam().make(data, outside);
  const auto inside_before = picture(data), outside_before = picture(outside);

  bool blocked = true;
  int tries = 0;
  testing::internal::CaptureStderr();
  Prefs p;
  // The hook stands in for the move's result: an errno value makes it fail, 0 lets it proceed. It
  // has to be installed before open, which already tries the move. It refers to the locals above,
  // and p, declared after them, is destroyed first.
  p.set_move_aside_fault([&] { return ++tries, blocked ? EIO : 0; });
  p.open(data);
  p.set_int("Coins", 5);
  const bool first = p.flush();
  p.set_int("Coins", 6);
  const bool second = p.flush();
  const std::string report = testing::internal::GetCapturedStderr();

  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
  // One try from open and one from each of the two flushes. Retrying on every save is what lets
  // the store recover without being reopened.
  EXPECT_EQ(tries, 3) << "the open and each save try the move";
  EXPECT_EQ(picture(data), inside_before) << "written over while it could not be moved aside";
  EXPECT_EQ(picture(outside), outside_before);
  EXPECT_EQ(line_count(report), 2u) << "the open's line, and one for the failing saves: " << report;

  // The hook reads this through its reference, so the next try goes through; nothing else changes
  // and no new value is set.
  blocked = false;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(p.flush());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(picture(outside), outside_before);
  // Builds the expected folder from the earlier picture. The prefix prefs.json is 10 characters
  // long, so substr(10) keeps the rest: prefs.json/inner becomes prefs.json.corrupt-1/inner, and
  // other names stay.
  std::map<std::string, std::string> moved;
  for (const auto& [name, what] : inside_before)
    moved[name.starts_with("prefs.json") ? "prefs.json.corrupt-1" + name.substr(10) : name] = what;
  // The new file's bytes are taken from disk as they are, since only the set of names and the
  // moved entries matter here; its value is checked separately below.
  moved["prefs.json"] = "file " + read_bytes(data / "prefs.json");
  EXPECT_EQ(picture(data), moved) << "the original, as it was, in prefs.json.corrupt-1";
  EXPECT_EQ(json::parse(read_bytes(data / "prefs.json"))["values"]["Coins"], 6);
}

// The three kinds move differently: a plain file, a folder with its contents, and a link that must
// go aside itself while the notes it points to stay put.
INSTANTIATE_TEST_SUITE_P(Cases, PrefsStuckInvalidFile,
                         testing::Values(StuckCase{"NotJson",
                                                   [](const fs::path& data, const fs::path&) {
                                                     write_bytes(data / "prefs.json", "{\"Coi");
                                                   }},
                                         StuckCase{"Folder",
                                                   [](const fs::path& data, const fs::path&) {
                                                     fs::create_directories(data / "prefs.json");
                                                     write_bytes(data / "prefs.json" / "inner", "keep");
                                                   }},
                                         StuckCase{"LinkToText",
                                                   [](const fs::path& data, const fs::path& outside) {
                                                     write_bytes(outside / "notes.txt", "my notes");
                                                     fs::create_symlink(outside / "notes.txt", data / "prefs.json");
                                                   }}),
                         [](const testing::TestParamInfo<StuckCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Brackets nested past what the format needs are refused as they are met: a 16 MiB file of
// them is a few bytes of parser state, not a tree of sixteen million values

TEST_F(PrefsCorruptFile, NestingBombIsRefusedWithoutTheMemoryItWouldTake) {
  // That is 16777215 opening brackets and no closing one.
  write_bytes(root_ / "prefs.json", std::string((16u << 20) - 1, '['));
  std::string report;
  // The limit applies to a whole process, so it is set in a child. Running out of memory there
  // would, if the exception got out, end the child by a signal and give -3 instead of 0.
  const int status = in_child(
      [&](int fd) {
        // Far less than the tree of values would take (more than 500 MB).
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        // 160 MiB of growth, enough for the 16 MiB of text and some copies of it, but not for a
        // value per bracket.
        const rlim_t room = 160u << 20;
        // The first number in statm is the process's total size in pages. RLIMIT_AS counts
        // everything already mapped, so the limit is set to the present size plus the room.
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        statm >> pages;
        limit.rlim_cur = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + room;
        if (::setrlimit(RLIMIT_AS, &limit) != 0) return 10;
        ::dup2(fd, STDERR_FILENO);
        Prefs p;
        p.open(root_);
        return p.has("Levels") ? 11 : 0;
      },
      &report);
  EXPECT_EQ(status, 0) << report;
  // The reason matters as much as the refusal: it shows that the depth check stopped the parse,
  // not a lack of memory or the missing closing brackets.
  EXPECT_TRUE(contains(report, "nested deeper than 2 levels")) << report;
  EXPECT_EQ(corrupt_copies(root_), std::vector<std::string>{"prefs.json.corrupt-1"});
}

// ---------------------------------------------------------------------------
// Other programs: another process on the same folder, programs the game starts

void send(int fd, const std::string& text) {
  // Ends the whole process on a short write, so this is for child processes only; in the parent it
  // would stop the test run.
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(90);
}

// What a second program opening `dir` gets: 0 when it was refused (its refusal line is sent
// back) and its save then left the folder alone, 1 when it got the folder.
int second_program(const fs::path& dir, int report_fd) {
  Prefs p;
  std::string why;
  const bool got = p.open(dir, &why);
  send(report_fd, why);
  if (got) return 1;
  p.set_int("Levels", 1);
  // A refused store falls back to memory: flush succeeds, and file() is empty because it has no
  // place on disk. Anything else gives 2.
  return p.flush() && p.file().empty() ? 0 : 2;
}

using PrefsOneProgramPerFolder = PrefsTest;

TEST_F(PrefsOneProgramPerFolder, SecondProgramIsRefusedWithOneLineAndTheFirstKeepsSaving) {
  const fs::path dir = root_ / "data";
  Prefs first;
  ASSERT_TRUE(first.open(dir));
  first.set_int("Levels", 2);
  ASSERT_TRUE(first.flush());

  std::string why;
  // The child is a fork and carries a copy of first in its memory, yet it has to count as another
  // program. Whatever lets stores of one program share a folder must not extend to a forked child.
  ASSERT_EQ(in_child([&](int fd) { return second_program(dir, fd); }, &why), 0) << why;
  // The refusal comes without a line end, so one is added; a count of 1 then means that there is
  // no newline inside the text.
  EXPECT_EQ(line_count(why + "\n"), 1u) << why;
  EXPECT_TRUE(contains(why, "the data folder " + dir.string() + " is in use by another running game")) << why;
  EXPECT_EQ(json::parse(read_bytes(dir / "prefs.json"))["values"]["Levels"], 2) << "the refused program wrote";

  first.set_int("Levels", 3);
  ASSERT_TRUE(first.flush());
  Prefs again;  // in the same program: shares the lock
  ASSERT_TRUE(again.open(dir));
  EXPECT_EQ(again.get_int("Levels"), 3);

  // A folder of its own is no concern of the first program's lock.
  EXPECT_EQ(in_child([&](int fd) { return second_program(root_ / "other", fd); }), 1);
}

TEST_F(PrefsOneProgramPerFolder, TheLockGoesWithTheLastStoreOfTheProgram) {
  // Probes from another process whether root_ is taken: 0 means refused, 1 means that the probe
  // got the folder.
  auto second = [&](int fd) { return second_program(root_, fd); };
  auto a = std::make_unique<Prefs>();
  auto b = std::make_unique<Prefs>();
  ASSERT_TRUE(a->open(root_));
  ASSERT_TRUE(b->open(root_));
  a.reset();
  EXPECT_EQ(in_child(second), 0) << "the lock went with the first of two stores";
  // Opening another folder must both release the old lock and take the new one; the two probes
  // below check one each.
  b->open(root_ / "elsewhere");  // moving away lets go as well
  EXPECT_EQ(in_child(second), 1);
  EXPECT_EQ(in_child([&](int fd) { return second_program(root_ / "elsewhere", fd); }), 0);
}

TEST_F(PrefsOneProgramPerFolder, AKilledHolderLetsGo) {
  // The pipe is a handshake: the holder writes only once it has the folder. Without it the open
  // below could run first and take the lock itself.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_NE(holder, -1);
  if (holder == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    Prefs p;
    if (!p.open(root_)) ::_exit(1);
    send(ready[1], "r");
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char c = 0;
  // If the holder fails to open the folder it exits, its write end closes, and the read gives 0
  // instead of waiting forever.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);

  Prefs p;
  EXPECT_FALSE(p.open(root_));
  ::kill(holder, SIGKILL);
  // The kill only sends the signal. Waiting for the holder makes sure that its descriptors are
  // closed, and the lock with them, before the next try.
  ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
  // The same object that was refused opens again, so a refusal must not leave it unusable.
  EXPECT_TRUE(p.open(root_)) << "the kernel gives the lock back when its holder dies";
}

// A browser started from the game may outlive it by hours; it must not keep the folder.
TEST_F(PrefsOneProgramPerFolder, ProgramsStartedMeanwhileDoNotInheritTheLock) {
  auto p = std::make_unique<Prefs>();
  ASSERT_TRUE(p->open(root_));
  // Forked directly because in_child waits for its child to end, while this program has to keep
  // running during the check below.
  const pid_t sleeper = ::fork();
  ASSERT_NE(sleeper, -1);
  if (sleeper == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Until its exec it still holds whatever the fork copied.
  while (read_bytes("/proc/" + std::to_string(sleeper) + "/comm") != "sleep\n")
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // From here on only a descriptor that survived the exec could still hold the folder.
  p.reset();
  EXPECT_EQ(in_child([&](int fd) { return second_program(root_, fd); }), 1);
  ::kill(sleeper, SIGKILL);
  ::waitpid(sleeper, nullptr, 0);
}

TEST_F(PrefsPersistence, LeftoversOfKilledSavesGoAtTheNextStartAndNothingElse) {
  write_bytes(root_ / "prefs.json", R"({"format":"shooter-prefs","version":1,"values":{"Coins":10}})");
  // Names made of prefs.json.tmp- and six characters are taken for a killed save's leftovers,
  // whether they hold half a document or nothing. The others each miss in one way: no suffix, five
  // characters, another file's prefix, or a link instead of a regular file.
  write_bytes(root_ / "prefs.json.tmp-Ab3dE9", "{\"format\":\"shoo");
  write_bytes(root_ / "prefs.json.tmp-zzzzzz", "");
  write_bytes(root_ / "prefs.json.tmp", "old fixed name, not ours now");
  write_bytes(root_ / "prefs.json.tmp-short", "not our pattern");
  write_bytes(root_ / "notes.txt.tmp-Ab3dE9", "another file's");
  fs::create_symlink(root_ / "notes.txt.tmp-Ab3dE9", root_ / "prefs.json.tmp-LinkXX");

  Prefs p;
  p.open(root_);
  EXPECT_EQ(p.get_int("Coins"), 10);
  // Open alone has to do the cleaning, so this is checked before any save.
  EXPECT_EQ(temporaries(root_), (std::vector<std::string>{"notes.txt.tmp-Ab3dE9", "prefs.json.tmp",
                                                          "prefs.json.tmp-LinkXX", "prefs.json.tmp-short"}));
  p.set_int("Coins", 11);
  ASSERT_TRUE(p.flush());
  EXPECT_EQ(temporaries(root_).size(), 4u) << "a save leaves no temporary file of its own";
}

// ---------------------------------------------------------------------------
// Crash safety: a real SIGKILL at arbitrary points of real writes

Contents make_contents(const std::string& prefix, int count, int32_t seed) {
  Contents c;
  // The prefix keeps the keys of two sets apart, and the values differ from key to key: with
  // prefix a and seed 1150, a0 is 1150 and a1 is 1150 - 7919 = -6769.
  for (int i = 0; i < count; ++i) c[prefix + std::to_string(i)] = seed - i * 7919;
  return c;
}

// Child side: rewrite the file forever, alternating contents, telling the parent about each completed flush.
[[noreturn]] void write_alternately(const fs::path& dir, const Contents& a, const Contents& b, int report_fd) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a crashed test run
  Prefs p;
  p.open(dir);
  // Starts with the set that is not on disk, so the first flush already changes the file.
  bool next_is_a = p.has("only_in_b");
  const char ready = 'r';
  // Sent after open, so the parent's delay begins when the writes do and is not used up by the
  // start.
  if (::write(report_fd, &ready, 1) != 1) ::_exit(2);
  for (long n = 0; n < 10'000'000; ++n) {
    // Without emptying the store first, the keys of one set would stay while the other is added,
    // and the file would hold a mixture equal to neither.
    p.clear_memory();
    for (const auto& [k, v] : next_is_a ? a : b) p.set_int(k, v);
    if (!p.flush()) ::_exit(3);
    const char done = 'w';
    if (::write(report_fd, &done, 1) != 1) ::_exit(2);
    next_is_a = !next_is_a;
  }
  ::_exit(4);
}

using PrefsCrashSafety = PrefsTest;

TEST_F(PrefsCrashSafety, SigkillDuringWritesLeavesOldOrNewFile) {
  // The sets differ in size, 41 entries against 92, as well as in keys and values. A file written
  // partly over the other could not match either one.
  Contents a = make_contents("a", 40, 1150);
  a["Coins"] = INT32_MAX;
  Contents b = make_contents("b", 90, -3);
  b["Coins"] = INT32_MIN;
  b["only_in_b"] = 1;
  const fs::path dir = root_ / "data";
  const fs::path file = dir / "prefs.json";

  // Start from a written file, so from here on "absent" is always a failure.
  {
    // The block also ends this store's life and frees the folder; the forked children would
    // otherwise be refused it.
    Prefs seed;
    seed.open(dir);
    for (const auto& [k, v] : a) seed.set_int(k, v);
    ASSERT_TRUE(seed.flush());
  }

  // A fixed seed gives the same series of delays on each run, though where a kill lands still
  // depends on the machine.
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> delay_us(0, 1500);
  long completed_writes = 0;
  for (int iter = 0; iter < 200; ++iter) {
    SCOPED_TRACE("iteration " + std::to_string(iter));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
      ::close(fds[0]);
      write_alternately(dir, a, b, fds[1]);
    }
    ::close(fds[1]);

    char c = 0;
    // Waits for the child's ready byte. A child that dies early closes the pipe, and the read
    // gives 0 instead of hanging.
    ASSERT_EQ(::read(fds[0], &c, 1), 1) << "child died before it started writing";
    // Now and then let a write complete first, so kills also land between and after renames.
    if (iter % 20 == 0) {
      // Happens in iterations 0, 20, 40 and so on, 10 of the 200. The next byte can only be the
      // one sent after a completed flush.
      ASSERT_EQ(::read(fds[0], &c, 1), 1);
      ++completed_writes;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child that ended by itself had a failing flush or pipe, and its exit code is in the
    // status. Only a death by this very signal counts as a test of the kill.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child failed on its own, status " << status;
    char buf[4096];
    // Collects the completed writes still sitting in the pipe. With the child dead and the
    // parent's write end closed, the loop ends at end of file.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) completed_writes += std::count(buf, buf + n, 'w');
    ::close(fds[0]);

    ASSERT_TRUE(fs::exists(file));
    const json doc = json::parse(read_bytes(file), nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << "torn file:\n" << read_bytes(file);
    ASSERT_TRUE(doc.contains("values"));
    const Contents on_disk = doc["values"].get<Contents>();
    // Old or new are both right, since the kill may fall before or after the switch to the new
    // file; anything else is a lost or mixed save.
    ASSERT_TRUE(on_disk == a || on_disk == b) << doc.dump();
  }
  // Guards against an empty pass: if every kill came before the first completed write, the checks
  // above would have seen nothing but the seeded file.
  EXPECT_GT(completed_writes, 0);
  EXPECT_TRUE(corrupt_copies(dir).empty());
  Prefs next_start;
  next_start.open(dir);
  // Kills in the middle of a save leave temporary files; one ordinary open has to clear those that
  // remain.
  EXPECT_EQ(temporaries(dir), std::vector<std::string>{}) << "the killed saves' temporary files stay behind";
  RecordProperty("completed_writes", static_cast<int>(completed_writes));
}

// ---------------------------------------------------------------------------
// Data folder resolution

// Sets or unsets one environment variable for a scope.
class EnvVar {
 public:
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied into a string at once, because setenv or unsetenv may invalidate the
    // pointer that getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~EnvVar() {
    // An unset variable and an empty one are different states, so one that was unset is unset
    // again, not set to an empty string.
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  // A copy would restore the variable a second time, possibly over a value set since.
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the uses below pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(PrefsDataDir, ResolvesOverrideThenXdgThenHome) {
  struct Case {
    const char* name;
    fs::path override_dir;
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    fs::path expected;
  };
  // The override is used exactly as given, with nothing added. The other two get the shooter
  // folder appended: /xdg/data gives /xdg/data/shooter, and /home/p gives
  // /home/p/.local/share/shooter. An unset, empty or relative XDG_DATA_HOME falls through to HOME.
  const Case cases[] = {
      {"override wins", "/games/custom", "/xdg", "/home/p", "/games/custom"},
      {"xdg", {}, "/xdg/data", "/home/p", "/xdg/data/shooter"},
      {"xdg unset", {}, std::nullopt, "/home/p", "/home/p/.local/share/shooter"},
      {"xdg empty", {}, "", "/home/p", "/home/p/.local/share/shooter"},
      {"xdg relative is ignored", {}, "rel/data", "/home/p", "/home/p/.local/share/shooter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both variables are set anew for every case and restored at the end of each round, so no case
    // depends on the one before or on the machine's own settings.
    EnvVar xdg("XDG_DATA_HOME", c.xdg);
    EnvVar home("HOME", c.home);
    EXPECT_EQ(eng::default_data_dir(c.override_dir), c.expected);
  }
}

}  // namespace
