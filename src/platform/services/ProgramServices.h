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

// The frame's end step: the preference store writes to disk if anything changed in the frame.
class StoreWriter final : public FrameSystem {
 public:
  static constexpr Phase kPhase = Phase::FrameEnd;
  StoreWriter(Engine&, Prefs& prefs) : prefs_(prefs) {}
  void step(double) override {
    if (prefs_.dirty()) prefs_.flush();
  }

 private:
  Prefs& prefs_;
};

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

  // Gives `e` these services and the frame-end step that writes the store (a StoreWriter).
  // They must outlive the engine.
  void attach(Engine& e);

 private:
  Prefs prefs_;
  Audio audio_;
  std::unique_ptr<AdService> ads_;
  Settings settings_;
  UrlOpener url_opener_;
};

}  // namespace eng
