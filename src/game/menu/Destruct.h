#pragma once
// Lets a scene control remove the object it sits on (a panel closing itself for good).
#include "platform/core/Component.h"

class Destruct : public eng::Component {
 public:
  void DestroyCurrentPanel();

  static void describe(eng::TypeBuilder<Destruct>& t);
};
