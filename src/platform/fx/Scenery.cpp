#include "platform/fx/Scenery.h"

#include "platform/data/Describe.h"

namespace eng {

void Scenery::describe(TypeBuilder<Scenery>& t) {
  t.field("boxes", &Scenery::boxes);
  t.field("finishes", &Scenery::finishes);
  t.field("theme", &Scenery::theme);
}
ENG_COMPONENT(Scenery);

}  // namespace eng
