// The preference store reads whatever is on disk at startup: any bytes in prefs.json must load
// or be moved aside, never crash; what loads must survive a save and a reload unchanged.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/prefs/Prefs.h"

namespace {
namespace fs = std::filesystem;

const fs::path& work_dir() {
  // Never destroyed: the exit handler below still needs it.
  static const fs::path* dir = [] {
    // Every input is written, read, saved with fsync and read again: on tmpfs that costs no disk.
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path d = base / ("shooter-prefs-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(d);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(work_dir(), ignored);
    });
    return new fs::path(d);
  }();
  return *dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& dir = work_dir();
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
  {
    std::ofstream out(dir / "prefs.json", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  eng::Prefs p;
  p.open(dir);
  // Whatever was read, a change must be written and read back as written.
  p.set_int("fuzz.mark", 7);
  if (!p.flush()) std::abort();
  eng::Prefs again;
  again.open(dir);
  if (again.get_int("fuzz.mark") != 7) std::abort();
  if (fs::exists(dir / "prefs.json.corrupt-2")) std::abort();  // one bad file, one copy aside
  return 0;
}
