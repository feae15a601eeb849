/*
 * Describes Paint's three strings by field name and registers it as a component.
 */
#include "platform/fx/Paint.h"

#include "platform/data/Describe.h"

namespace eng {

void Paint::describe(TypeBuilder<Paint>& t) {
  t.field("color", &Paint::color);
  t.field("surface", &Paint::surface);
  t.field("trim", &Paint::trim);
}
ENG_COMPONENT(Paint);

}  // namespace eng
