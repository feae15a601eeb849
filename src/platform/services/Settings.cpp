/*
 * Checks the settings file in stages, from existence to JSON to each entry, filling a copy of the
 * caller's settings that replaces them only at the end.
 */
#include "platform/services/Settings.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/services/Url.h"

namespace eng {
bool read_settings(const std::filesystem::path& assets_dir, Settings& out, std::string& err) {
  const std::filesystem::path file = assets_dir / Settings::kFile;
  const std::string name = file.string();
  std::error_code ec;
  // With `ec` given, a failed lookup does not throw; it reads as absent and `out` stays as it was.
  if (!std::filesystem::exists(file, ec)) return true;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    err = name + ": cannot be read";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // With exceptions off, a syntax error or an empty file gives a discarded value instead of a
  // throw.
  nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
  if (j.is_discarded()) {
    err = name + ": not valid JSON";
    return false;
  }
  if (!j.is_object()) {
    err = name + ": expects an object such as {\"store_url\": \"https://...\"}";
    return false;
  }
  Settings read = out;
  for (auto& [key, value] : j.items()) {
    if (key == "store_url") {
      // Only what the engine would open: a typo here must show at launch, not on a tap.
      if (!value.is_string() || !is_openable_url(value.get<std::string>())) {
        err = name + ": store_url: expects a plain http or https address, got " + value.dump();
        return false;
      }
      read.store_url = value.get<std::string>();
    } else {
      err = name + ": unknown setting '" + key + "'";
      return false;
    }
  }
  out = std::move(read);
  return true;
}

}  // namespace eng
