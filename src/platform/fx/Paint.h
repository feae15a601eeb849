#pragma once
// The colour the desktop front end draws an object's colliders in (walls, crates, roofs).
// Without one, static geometry is drawn plain grey. Headless runs keep it as data only.
#include <string>

#include "platform/core/Component.h"

namespace eng {

class Paint : public Component {
 public:
  std::string color = "#949499ff";  // "#rrggbb" or "#rrggbbaa"

  static void describe(TypeBuilder<Paint>& t);
};

}  // namespace eng
