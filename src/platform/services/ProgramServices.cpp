/*
 * Builds the ads on the program's own preference store, checks page addresses before they are
 * opened, and hooks saving into an engine.
 */
#include "platform/services/ProgramServices.h"

#include "platform/core/Log.h"
#include "platform/services/Url.h"

namespace eng {

ProgramServices::ProgramServices() : ads_(std::make_unique<LocalAds>(prefs_)) {}

bool ProgramServices::open_url(std::string_view address) {
  std::string a(address);
  if (!is_openable_url(a)) {
    warn("refusing to open '" + a + "': only plain http and https addresses are opened");
    return false;
  }
  trace("url: " + a);
  if (url_opener_) url_opener_(a);
  // Also true with no opener set: the result tells only that the address passed the check.
  return true;
}

void ProgramServices::attach(Engine& e) {
  e.set_services(this);
  e.add_system<StoreWriter>(prefs_);
}

}  // namespace eng
