#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/data/Files.h"

namespace eng {

// Durable key -> int32 store for player progress and settings (coins, levels, ...).
// Values live in memory; flush() replaces DIR/prefs.json atomically so a crash or
// power cut at any moment leaves either the previous or the new file, never a mix.
// The store keeps its folder to itself (DIR/prefs.lock): two programs writing one file would
// each publish what the other had half rewritten, or silently undo the other's progress.
class Prefs {
 public:
  // Reads DIR/prefs.json if present and locks DIR for as long as the store stays on it. Never
  // throws, never crashes on bad data. False when another running program holds DIR: the store
  // is then empty and in memory only, and `refusal` (if given) gets one line naming DIR.
  // dir empty => purely in memory (nothing written).
  bool open(const std::filesystem::path& dir, std::string* refusal = nullptr);
  int32_t get_int(std::string_view key) const;    // missing reads 0
  void set_int(std::string_view key, int32_t v);  // marks dirty if value changed or key new
  bool has(std::string_view key) const;
  bool dirty() const;
  // Called by the engine at the end of any frame; writes only if dirty. Returns false if the write failed.
  bool flush();
  void clear_memory();  // forget all values (tests)
  // Tests plant a failing move aside of an invalid prefs.json: `fault` gives the errno the move
  // fails with, 0 to let it go ahead. Empty: no fault.
  void set_move_aside_fault(std::function<int()> fault) { move_fault_ = std::move(fault); }
  const std::filesystem::path& file() const;

 private:
  void load();
  bool write_failed(const char* step, const std::string& reason);
  bool lock_for_writing();
  // Moves the invalid prefs.json aside at the start and says so in one line.
  void move_aside_reporting(const char* problem, const std::string& reason);

  FolderLock lock_;

  std::filesystem::path dir_;
  std::filesystem::path file_;
  std::map<std::string, int32_t, std::less<>> values_;
  bool dirty_ = false;
  // One report per failure streak: the engine flushes every frame and must not spam stderr.
  bool write_error_reported_ = false;
  // An invalid prefs.json that could not be moved aside yet; it must never be overwritten.
  bool corrupt_pending_ = false;
  // Nothing is written: prefs.json may not be opened by this program, or no filesystem takes
  // the folder's name.
  bool memory_only_ = false;
  std::function<int()> move_fault_;
};

// Resolves the data folder: explicit override if non-empty, else $XDG_DATA_HOME/shooter, else
// $HOME/.local/share/shooter.
std::filesystem::path default_data_dir(const std::filesystem::path& override_dir = {});

}  // namespace eng
