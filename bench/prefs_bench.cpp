// What a save of the preference store costs as the store grows: one changed value, then the
// whole file written, forced to disk and renamed into place, as at the end of a frame.
//
//   prefs_bench                          20,000, 100,000 and 200,000 keys
//   prefs_bench --benchmark_filter=/100000
//
// The store's folder is made under $TMPDIR (else /tmp): a tmpfs there leaves out the disk's
// own flush, a real disk adds it.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/prefs/Prefs.h"

namespace {

namespace fs = std::filesystem;

class Folder {
 public:
  Folder() {
    std::string tmpl = (fs::temp_directory_path() / "prefs_bench_XXXXXX").string();
    if (::mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
  }
  ~Folder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Keys shaped like the game's own ("Rifel3", "Levels"), many of them sharing long prefixes.
void BM_PrefsSave(benchmark::State& state) {
  Folder dir;
  if (dir.path().empty()) {
    state.SkipWithError(std::strerror(errno));
    return;
  }
  eng::Prefs p;
  p.open(dir.path());
  const int64_t keys = state.range(0);
  for (int64_t k = 0; k < keys; ++k) p.set_int("Key" + std::to_string(k), static_cast<int32_t>(k));
  if (!p.flush()) {
    state.SkipWithError("the first save failed");
    return;
  }
  int32_t coins = 0;
  for (auto _ : state) {
    p.set_int("Coins", ++coins);
    if (!p.flush()) {
      state.SkipWithError("a save failed");
      return;
    }
  }
  state.counters["keys"] = static_cast<double>(keys);
  state.counters["saves/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(dir.path() / "prefs.json"));
}
BENCHMARK(BM_PrefsSave)->Arg(20000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
