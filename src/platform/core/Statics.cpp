/*
 * Keeps reset callbacks in a function-local list, so registrations made while other files
 * initialise their statics find it built.
 */
#include "platform/core/Statics.h"

#include <vector>

namespace eng {
namespace {
std::vector<std::function<void()>>& resets() {
  static std::vector<std::function<void()>> list;
  return list;
}
}  // namespace

void register_statics_reset(std::function<void()> reset) { resets().push_back(std::move(reset)); }
void reset_statics() {
  for (auto& r : resets()) r();
}

}  // namespace eng
