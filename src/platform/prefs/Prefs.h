#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace eng {

// Durable key -> int32 store for player progress and settings (coins, levels, ...).
// Values live in memory; flush() replaces DIR/prefs.json atomically so a crash or
// power cut at any moment leaves either the previous or the new file, never a mix.
class Prefs {
 public:
  // Reads DIR/prefs.json if present. Never throws, never crashes on bad data.
  // dir empty => purely in memory (nothing written).
  void open(const std::filesystem::path& dir);
  int32_t get_int(std::string_view key) const;    // missing reads 0
  void set_int(std::string_view key, int32_t v);  // marks dirty if value changed or key new
  bool has(std::string_view key) const;
  bool dirty() const;
  // Called by the engine at the end of any frame; writes only if dirty. Returns false if the write failed.
  bool flush();
  void clear_memory();  // forget all values (tests)
  const std::filesystem::path& file() const;

 private:
  void load();
  bool write_failed(const char* step, const std::string& reason);

  std::filesystem::path dir_;
  std::filesystem::path file_;
  std::map<std::string, int32_t, std::less<>> values_;
  bool dirty_ = false;
  // One report per failure streak: the engine flushes every frame and must not spam stderr.
  bool write_error_reported_ = false;
  // An invalid prefs.json that could not be moved aside yet; it must never be overwritten.
  bool corrupt_pending_ = false;
};

// Resolves the data folder: explicit override if non-empty, else $XDG_DATA_HOME/shooter, else
// $HOME/.local/share/shooter.
std::filesystem::path default_data_dir(const std::filesystem::path& override_dir = {});

}  // namespace eng
