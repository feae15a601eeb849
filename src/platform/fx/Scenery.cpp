/*
 * Turns the text of `boxes` into a flat array of floats on demand and keeps it with a copy of that
 * text.
 */
#include "platform/fx/Scenery.h"

#include <algorithm>
#include <charconv>

#include "platform/core/Charconv.h"
#include "platform/data/Describe.h"

namespace eng {

const std::vector<float>& Scenery::numbers() const {
  // Comparing the text catches every edit to `boxes`; a re-read refills the same vector, so
  // references handed out earlier change too.
  if (read_.size() == boxes.size() && read_ == boxes) return numbers_;
  numbers_.clear();
  const char *p = boxes.data(), *end = p + boxes.size();
  while (p < end) {
    const char* stop = std::find(p, end, ';');
    float box[kStride] = {};
    for (int i = 0; i < kStride && p < stop; ++i) {
      while (p < stop && (*p == ' ' || *p == '\n')) ++p;
      double v = 0;  // read as double: the web build's library has no float from_chars
      const auto r = double_from_chars(p, stop, v);
      // Leaves the rest of the box at 0: "1 2 x 4;" gives 1, 2 and seven zeros.
      if (r.ec != std::errc()) break;
      box[i] = static_cast<float>(v);
      p = r.ptr;
    }
    if (stop < end) numbers_.insert(numbers_.end(), box, box + kStride);  // a box is ended by ';'
    p = stop + (stop < end ? 1 : 0);
  }
  read_ = boxes;
  return numbers_;
}

void Scenery::describe(TypeBuilder<Scenery>& t) {
  t.field("boxes", &Scenery::boxes);
  t.field("finishes", &Scenery::finishes);
  t.field("theme", &Scenery::theme);
}
ENG_COMPONENT(Scenery);

}  // namespace eng
