#pragma once
#include "platform/core/Component.h"

class SniperShooting : public eng::Component {
 public:
  // Head shots on the level's counted slots, published for the score display.
  static int32_t finalCount;

  static void describe(eng::TypeBuilder<SniperShooting>& t);
};
