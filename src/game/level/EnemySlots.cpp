/*
 * Linear searches over kSlots turn a scene tag into a slot index; a miss returns -1 and leaves
 * is_head unwritten.
 */
#include "level/EnemySlots.h"

namespace slots {

int slot_of_hit_tag(std::string_view tag, bool* is_head) {
  for (int i = 0; i < kCount; ++i) {
    if (kSlots[i].head_tag == tag || kSlots[i].body_tag == tag) {
      if (is_head) *is_head = kSlots[i].head_tag == tag;
      return i;
    }
  }
  return -1;
}

int slot_of_enemy_tag(std::string_view tag) {
  for (int i = 0; i < kCount; ++i)
    if (kSlots[i].enemy_tag == tag) return i;
  return -1;
}

}  // namespace slots
