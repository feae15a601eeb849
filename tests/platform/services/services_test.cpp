/*
 * Checks the engine's outward-facing services: which addresses may be opened, how the process that
 * opens a page is started and reaped, and what links, ads and audio write to the trace. Traced
 * gathers the trace lines in memory, and its tests compare them, in order, with the calls they
 * made. FakeOpener puts a script ahead of any real opener on PATH; the script leaves its arguments
 * in a file, which the tests find by process id. The audio tests attach ProgramServices to an
 * Engine before they use the engine's audio.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/prefs/Prefs.h"
#include "platform/services/Ads.h"
#include "platform/services/ProgramServices.h"
#include "platform/services/Url.h"
#include "support/Harness.h"

namespace {

namespace fs = std::filesystem;

// The sink is shared by the whole program and this one holds `this`, so TearDown has to take it
// out before the fixture dies; a line traced later would go into a destroyed vector.
struct Traced : ::testing::Test {
  std::vector<std::string> lines;
  void SetUp() override {
    eng::set_trace_sink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override { eng::set_trace_sink(nullptr); }
};

TEST(Url, OnlyPlainWebAddressesAreOpenable) {
  struct Case {
    const char* address;
    bool ok;
  };
  for (Case c : {Case{"https://example.org/app?id=1", true},
                 {"http://example.org", true},
                 {"HTTPS://EXAMPLE.ORG", true},
                 {"https://", false},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"--help", false},
                 {"https://example.org/ --new-window", false},
                 {"https://example.org/\n", false},
                 {"https://example.org/$(reboot)", true},  // harmless: no shell ever sees it
                 {"ftp://example.org", false},
                 {"", false}}) {
    EXPECT_EQ(eng::is_openable_url(c.address), c.ok) << c.address;
  }
}

// A stand-in for xdg-open on PATH: it writes its arguments (NUL-separated) to a file named
// after its process id, then lives on for $FAKE_OPENER_SECONDS, as an opener that waits for the
// browser does.
class FakeOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = dir_.path() / "bin";
    seen_ = dir_.path() / "seen";
    fs::create_directories(seen_);
    // In the script `$$` is the shell's process id, and `exec` keeps that id for the sleep. Opener
    // 4321 thus writes seen/4321.tmp, renames it to seen/4321 and lives on as process 4321. The
    // final name appears only once the content is complete, so a reader waiting for it sees no
    // half-written list.
    dir_.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\0' \"$@\" > " + (seen_ / "$$.tmp").string() + " && mv " +
                                   (seen_ / "$$.tmp").string() + " " + (seen_ / "$$").string() +
                                   "\nexec sleep \"$FAKE_OPENER_SECONDS\"\n");
    fs::permissions(bin_ / "xdg-open", fs::perms::owner_all);
    if (const char* p = std::getenv("PATH")) old_path_ = p;
    ::setenv("PATH", (bin_.string() + ":" + old_path_).c_str(), 1);  // first, before any real opener
    ::setenv("FAKE_OPENER_SECONDS", "30", 1);
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    ::unsetenv("FAKE_OPENER_SECONDS");
  }

  // The arguments the opener `pid` was started with, once it has written them.
  std::vector<std::string> argv_of(pid_t pid) {
    const fs::path f = seen_ / std::to_string(pid);
    // Gives up after 10000 sleeps of 1 ms, at least ten seconds. The file then fails to open and
    // the list is empty, so the caller's comparison fails instead of hanging.
    for (int i = 0; i < 10000 && !fs::exists(f); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::ifstream in(f, std::ios::binary);
    std::vector<std::string> args;
    // Splitting at NUL keeps spaces, quotes and newlines inside their argument, and the NUL after
    // the last one adds no empty entry.
    for (std::string a; std::getline(in, a, '\0');) args.push_back(a);
    return args;
  }
  // 'R', 'S', ... for a live process, 'Z' for one that ended and was not reaped, 0 once reaped.
  // Read with stdio: a process reaped between the open and the read fails the read (ESRCH),
  // which an istreambuf_iterator would throw out of the test.
  static char state_of(pid_t pid) {
    std::string stat;
    if (std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r")) {
      char buf[512];
      stat.assign(buf, std::fread(buf, 1, sizeof buf, f));
      std::fclose(f);
    }
    // The command name stands in parentheses and may hold a ')' itself, hence the search from the
    // back. In "4321 (sleep) S 1" the last ')' is at index 11 and the state at 13.
    const auto close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
  }
  // A child that ended keeps its /proc entry, in state 'Z', until it is waited for. The tests
  // never wait for it themselves, so a true result means the opener's side did.
  static bool reaped_soon(pid_t pid) {
    for (int i = 0; i < 10000; ++i) {
      if (state_of(pid) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  std::size_t started() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(seen_), fs::directory_iterator()));
  }

  testing_support::TempDir dir_;
  fs::path bin_, seen_;
  std::string old_path_;
};

TEST_F(FakeOpener, OpensWithoutWaitingAndTheAddressArrivesAsOneArgument) {
  // Has no space or newline, which the opener refuses, but a shell would split or expand much of
  // it. Handed over as one argument, it comes back from argv_of unchanged.
  const std::string address = "https://example.org/app?q=\"it's\";rm${IFS}-rf&x=$(reboot)|`id`";
  eng::PageOpener pages;
  ASSERT_TRUE(pages.open(address));
  const pid_t pid = pages.last_started();
  ASSERT_GT(pid, 0);
  EXPECT_EQ(argv_of(pid), std::vector<std::string>{address});
  const char state = state_of(pid);
  EXPECT_TRUE(state != 0 && state != 'Z') << "the call waited for the opener to end (state " << state << ")";
  ::kill(pid, SIGKILL);
  EXPECT_TRUE(reaped_soon(pid)) << "the opener was left a zombie";
}

// The zero must be set before open(), since the child gets its environment when it starts. The
// opener then ends without a kill.
TEST_F(FakeOpener, AnOpenerThatEndsIsReaped) {
  ::setenv("FAKE_OPENER_SECONDS", "0", 1);
  eng::PageOpener pages;
  ASSERT_TRUE(pages.open("https://example.org/store"));
  EXPECT_EQ(argv_of(pages.last_started()), std::vector<std::string>{"https://example.org/store"});
  EXPECT_TRUE(reaped_soon(pages.last_started()));
}

TEST_F(FakeOpener, RefusedAddressesStartNothing) {
  eng::PageOpener pages;
  for (const char* a : {"https://example.org/a b", "https://example.org/\n--new-window", "file:///etc/passwd", "--help",
                        "javascript:alert(1)", ""}) {
    EXPECT_FALSE(pages.open(a)) << a;
  }
  EXPECT_EQ(pages.last_started(), 0);
  EXPECT_EQ(started(), 0u);
}

TEST_F(FakeOpener, NoOpenerOnPathIsSaidOnce) {
  ::setenv("PATH", (dir_.path() / "nothing-here").c_str(), 1);
  eng::PageOpener pages;
  // Capturing starts before the first open, so the text compared covers both failed calls and a
  // second message would show.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(pages.open("https://example.org/store"));
  EXPECT_FALSE(pages.open("https://example.org/store"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "cannot open web pages: none of xdg-open, sensible-browser, x-www-browser is on PATH\n");
}

TEST_F(Traced, ServicesOpenOnlyWebAddressesAndTraceThem) {
  eng::ProgramServices services;
  std::vector<std::string> opened;
  services.set_url_opener([&](const std::string& a) { opened.push_back(a); });
  EXPECT_TRUE(services.open_url("https://example.org/store"));
  EXPECT_FALSE(services.open_url("file:///etc/passwd"));
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/store"});
  EXPECT_EQ(lines, std::vector<std::string>{"url: https://example.org/store"});
}

TEST_F(Traced, AdsTraceEveryCallAndRemoveAdsSticksAcrossRuns) {
  testing_support::TempDir dir;
  {
    eng::Prefs prefs;
    prefs.open(dir.path());
    eng::LocalAds ads(prefs);
    ads.show_banner();
    EXPECT_TRUE(ads.banner_visible);
    ads.remove_ads();
    EXPECT_FALSE(ads.banner_visible);
    // From here on, banners and interstitials are traced but not shown: the trace records the
    // call, the flags its effect.
    ads.show_banner();
    ads.show_interstitial();
    ads.show_rewarded_video(3);
    EXPECT_FALSE(ads.banner_visible);
    EXPECT_FALSE(ads.interstitial_pending);
    EXPECT_TRUE(ads.rewarded_pending);  // rewarded videos are still shown
    EXPECT_TRUE(prefs.flush());
  }
  EXPECT_EQ(lines,
            (std::vector<std::string>{"ad: banner", "ad: remove", "ad: banner", "ad: interstitial", "ad: rewarded 3"}));
  // A second store on the same folder stands for the next run. It learns of the removal only from
  // what flush() wrote, as remove_ads() is not called again.
  eng::Prefs later;
  later.open(dir.path());
  eng::LocalAds ads(later);
  ads.show_interstitial();
  EXPECT_FALSE(ads.interstitial_pending);
}

TEST_F(Traced, AudioPauseIsTracedOnChangeAndOutlivesTheScene) {
  eng::ProgramServices services;
  eng::Engine e;
  services.attach(e);
  e.set_build_list({{"A", "a.json"}, {"B", "b.json"}});
  // Builds the scene in place of the named JSON files, so a.json and b.json need not exist.
  e.set_scene_builder([](eng::Engine& eng, const eng::SceneEntry&, std::string&) {
    eng.create_object("thing");
    return true;
  });
  e.request_load(0);
  e.frame();
  e.services().audio().set_paused(true);
  // Repeats the state already set, so the expected trace has one "audio: paused" for two calls.
  e.services().audio().set_paused(true);
  e.request_load(1);
  e.frame();
  EXPECT_TRUE(e.services().audio().paused());
  e.services().audio().play("click");
  e.services().audio().set_paused(false);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"scene: 0 A", "audio: paused", "scene: 1 B", "sound: click", "audio: resumed"}));
}

// What a backend is handed: the source (0 for a plain play), the clip and its volume.
struct Heard : eng::AudioBackend {
  // Owned by the test, because the backend itself is given away as a unique_ptr and the calls are
  // read from outside it.
  std::vector<std::tuple<uint64_t, std::string, float>>* calls;
  explicit Heard(std::vector<std::tuple<uint64_t, std::string, float>>* c) : calls(c) {}
  void play(std::string_view clip, float volume) override { calls->emplace_back(0, clip, volume); }
  void play_on(uint64_t source, std::string_view clip, float volume) override {
    calls->emplace_back(source, clip, volume);
  }
  void set_paused(bool) override {}
};

// A source's plays, its own clip or another once, reach the backend under one name that no
// other source has, not even one made later in the same memory; the trace is the same for all.
TEST_F(Traced, SourcesPlayUnderTheirOwnNameAndPlainClipsUnderNone) {
  eng::ProgramServices services;
  eng::Engine e;
  services.attach(e);
  std::vector<std::tuple<uint64_t, std::string, float>> calls;
  e.services().audio().set_backend(std::make_unique<Heard>(&calls));
  eng::AudioSource& a = e.create_object("A")->add<eng::AudioSource>();
  eng::AudioSource& b = e.create_object("B")->add<eng::AudioSource>();
  a.clip = "warning";
  a.volume = 0.5f;
  b.clip = "click";
  a.play();
  a.play_one_shot("reload");
  b.play();
  e.services().audio().play("headshot");
  // The frame after this lets the destruction finish before C is made, so C may take over A's
  // memory. `a` must not be used past this point; its id is read from `calls` instead.
  e.destroy(a.object_ref());
  e.frame();
  eng::AudioSource& c = e.create_object("C")->add<eng::AudioSource>();
  c.clip = "click";
  c.play();
  ASSERT_EQ(calls.size(), 5u);
  // The calls are, in order, A's clip, A's one-shot, B's clip, the plain play and C's clip, so 0,
  // 2 and 4 give one id per source. The size is asserted first because these indexes rely on it.
  const uint64_t ida = std::get<0>(calls[0]), idb = std::get<0>(calls[2]), idc = std::get<0>(calls[4]);
  EXPECT_NE(ida, 0u);
  EXPECT_EQ(calls[0], std::make_tuple(ida, std::string("warning"), 0.5f));
  EXPECT_EQ(calls[1], std::make_tuple(ida, std::string("reload"), 0.5f));
  EXPECT_EQ(calls[3], std::make_tuple(uint64_t{0}, std::string("headshot"), 1.0f));
  EXPECT_NE(idb, 0u);
  EXPECT_NE(idb, ida);
  EXPECT_NE(idc, 0u);
  EXPECT_NE(idc, ida);
  EXPECT_NE(idc, idb);
  EXPECT_EQ(lines, (std::vector<std::string>{"sound: warning", "sound: reload", "sound: click", "sound: headshot",
                                             "sound: click"}));
}

}  // namespace
