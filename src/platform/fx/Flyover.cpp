/*
 * Places its object on a level circle worked out afresh from engine time at each update, so no
 * error builds up from step to step.
 */
#include "platform/fx/Flyover.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/data/Describe.h"

namespace eng {

Vec3 Flyover::position_at(double t) const {
  // Counted in half turns, then scaled by pi; a zero period holds the start angle. Start 90,
  // period 120, t 30: 0.5 + 0.5 = 1, the -z side.
  const double turn = (start / 180.0 + (period != 0 ? 2 * t / period : 0)) * 3.14159265358979323846;
  return centre +
         Vec3{static_cast<float>(std::sin(turn) * radius), height, static_cast<float>(std::cos(turn) * radius)};
}

void Flyover::place() {
  object().set_position(position_at(engine().time()));
  object().look_at(target());
}

void Flyover::describe(TypeBuilder<Flyover>& t) {
  t.field("centre", &Flyover::centre);
  t.field("radius", &Flyover::radius);
  t.field("height", &Flyover::height);
  t.field("look_height", &Flyover::look_height);
  t.field("period", &Flyover::period);
  t.field("start", &Flyover::start);
}
ENG_COMPONENT(Flyover);

}  // namespace eng
