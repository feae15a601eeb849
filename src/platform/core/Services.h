#pragma once
// The program services game code reaches through its engine: saved progress, sound,
// advertising, the settings file and the web page opener. The app makes one object that holds
// them (platform/services/ProgramServices.h) and hands it to its engine; core knows only the
// names, so it includes nothing of the layers that implement them.
#include <string_view>

namespace eng {

class Prefs;
class Audio;
class AdService;
struct Settings;

class Services {
 public:
  virtual ~Services() = default;
  virtual Prefs& prefs() = 0;
  virtual Audio& audio() = 0;
  virtual AdService& ads() = 0;
  virtual const Settings& settings() const = 0;
  // Only plain http and https addresses; others are refused with a warning. Traces
  // "url: ADDRESS" and returns whether it opened.
  virtual bool open_url(std::string_view address) = 0;
};

}  // namespace eng
