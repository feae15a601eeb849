#pragma once
// The program services of one program run, owned by the app: the preference store, the audio,
// the advertising service, the settings file and the page opener. attach() hands them to an
// engine and adds the end-of-frame step that writes the preference store when it changed.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Services.h"
#include "platform/prefs/Prefs.h"
#include "platform/services/Ads.h"
#include "platform/services/Settings.h"

namespace eng {

class ProgramServices final : public Services {
 public:
  // An in-memory store (open() it on a folder to keep progress), silent audio, the house ads.
  ProgramServices();
  ProgramServices(const ProgramServices&) = delete;
  ProgramServices& operator=(const ProgramServices&) = delete;

  Prefs& prefs() override { return prefs_; }
  Audio& audio() override { return audio_; }
  AdService& ads() override { return *ads_; }
  const Settings& settings() const override { return settings_; }
  bool open_url(std::string_view address) override;

  void set_ads(std::unique_ptr<AdService> a) { ads_ = std::move(a); }
  void set_settings(Settings s) { settings_ = std::move(s); }
  // What opens an address that passed the check (the desktop's browser); none only traces it.
  using UrlOpener = std::function<void(const std::string&)>;
  void set_url_opener(UrlOpener o) { url_opener_ = std::move(o); }

  // Gives `e` these services and the end-of-frame step that flushes the store. They must
  // outlive the engine's frames.
  void attach(Engine& e);

 private:
  struct FlushStore final : FrameSystem {
    Prefs* prefs = nullptr;
    void step(double) override {
      if (prefs->dirty()) prefs->flush();
    }
  };

  Prefs prefs_;
  Audio audio_;
  std::unique_ptr<AdService> ads_;
  Settings settings_;
  UrlOpener url_opener_;
  FlushStore flush_;
};

}  // namespace eng
