#pragma once
// The game's settings file, settings.json in the assets folder, read once at launch:
//
//   {"store_url": "https://..."}
//
// Every entry is optional; a missing file or entry keeps its default.
#include <filesystem>
#include <string>

namespace eng {

struct Settings {
  static constexpr const char* kFile = "settings.json";
  static constexpr const char* kDefaultStoreUrl = "https://play.google.com/store/apps/details?id=com.studio.shooter";

  std::string store_url = kDefaultStoreUrl;  // the game's page in the application store
};

// Reads DIR/settings.json into `out`. A missing file is no fault: `out` keeps its values.
// A malformed one leaves `out` untouched and returns false, with `err` naming the file and
// the entry at fault.
bool read_settings(const std::filesystem::path& assets_dir, Settings& out, std::string& err);

}  // namespace eng
