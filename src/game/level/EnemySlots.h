#pragma once
// The 20 enemy slots and the level rosters: the one table every part of the game keys on.
#include <array>
#include <cstdint>
#include <string_view>

namespace slots {

constexpr int kCount = 20;
constexpr int kLevels = 20;

struct EnemySlot {
  std::string_view key;           // "1" ... "15", "1a" ... "1e"
  std::string_view enemy_tag;     // on the enemy's scene object
  std::string_view health_class;  // the class whose statics hold this slot's health
  std::string_view head_tag;      // hit colliders
  std::string_view body_tag;
  std::string_view fire_class;  // and the hook that switches it on
  std::string_view hook;
  int alert_wave;     // 1 to 4; 0: no wave sets the walker going
  int start_health;   // the slot's health at program start and at each new enemy's start
  bool panel_raiser;  // shows the enemy-wave panel when its wave comes
};

// Seconds of game time: "Play" runs this long after an enemy's start, then "Delay" (the wave)
// after the wave's delay, then the panel hides again.
constexpr float kWavePlayAfter = 2;
constexpr std::array<float, 5> kWaveDelay{0, 20, 60, 70, 75};  // by wave number
constexpr float kWavePanelFor = 2;

// The enemy fire classes' timing, in seconds of game time: how long after its start a class's
// guns open, and the beat between their shots. The game's fire classes and the level maker's
// pacing both read it.
struct FireTiming {
  std::string_view fire_class;
  float start_delay, interval;
};
inline constexpr std::array<FireTiming, 7> kFireTimings{{
    {"Shooting_AI", 3, 4},
    {"Shooting_AI1", 30, 4},
    {"Shooting_AI1a", 30, 4},
    {"Shooting_AI1b", 70, 3},
    {"Shooting_AI2", 80, 3},
    {"Shooting_AI3", 90, 3},
    {"Shooting_AI4", 120, 3},
}};
// A class not in the table has no timing: a compile-time lookup of one fails to build.
constexpr FireTiming fire_timing(std::string_view fire_class) {
  for (const FireTiming& t : kFireTimings)
    if (t.fire_class == fire_class) return t;
  throw "not a fire class";
}

// Slot order: 1 to 15, then 1a to 1e. Index i in this table is "slot index" everywhere.
inline constexpr std::array<EnemySlot, kCount> kSlots{{
    {"1", "Enemy1", "Health_AI", "Head", "Body", "Shooting_AI", "Animatorbehaviour", 0, 10, false},
    {"2", "Enemy2", "Health_AI1", "Head1", "Body1", "Shooting_AI", "Animatorbehaviour", 0, 10, false},
    {"3", "Enemy3", "Health_AI2", "Head2", "Body2", "Shooting_AI", "Animatorbehaviour", 0, 10, false},
    {"4", "Enemy4", "Health_AI3", "Head3", "Body3", "Shooting_AI1", "Animatorbehaviour1", 1, 12, true},
    {"5", "Enemy5", "Health_AI4", "Head4", "Body4", "Shooting_AI1", "Animatorbehaviour1", 1, 12, false},
    {"6", "Enemy6", "Health_AI5", "Head5", "Body5", "Shooting_AI1", "Animatorbehaviour1", 1, 12, false},
    {"7", "Enemy7", "Health_AI6", "Head6", "Body6", "Shooting_AI2", "Animatorbehaviour2", 2, 16, true},
    {"8", "Enemy8", "Health_AI7", "Head7", "Body7", "Shooting_AI2", "Animatorbehaviour2", 2, 16, false},
    {"9", "Enemy9", "Health_AI8", "Head8", "Body8", "Shooting_AI2", "Animatorbehaviour2", 2, 16, false},
    {"10", "Enemy10", "Health_AI9", "Head9", "Body9", "Shooting_AI3", "Animatorbehaviour3", 3, 18, true},
    {"11", "Enemy11", "Health_AI10", "Head10", "Body10", "Shooting_AI3", "Animatorbehaviour3", 3, 18, false},
    {"12", "Enemy12", "Health_AI11", "Head11", "Body11", "Shooting_AI3", "Animatorbehaviour3", 3, 18, false},
    {"13", "Enemy13", "Health_AI12", "Head12", "Body12", "Shooting_AI4", "Animatorbehaviour4", 4, 20, true},
    {"14", "Enemy14", "Health_AI13", "Head13", "Body13", "Shooting_AI4", "Animatorbehaviour4", 4, 20, false},
    {"15", "Enemy15", "Health_AI14", "Head14", "Body14", "Shooting_AI4", "Animatorbehaviour4", 4, 20, false},
    {"1a", "Enemy1a", "Health_AI1a", "Head1a", "Body1a", "Shooting_AI1a", "Animatorbehaviour5", 1, 12, true},
    {"1b", "Enemy1b", "Health_AI1b", "Head1b", "Body1b", "Shooting_AI1a", "Animatorbehaviour5", 1, 12, false},
    {"1c", "Enemy1c", "Health_AI1c", "Head1c", "Body1c", "Shooting_AI1b", "Animatorbehaviour6", 2, 16, true},
    {"1d", "Enemy1d", "Health_AI1d", "Head1d", "Body1d", "Shooting_AI1b", "Animatorbehaviour6", 2, 16, false},
    {"1e", "Enemy1e", "Health_AI1e", "Head1e", "Body1e", "Shooting_AI2", "Animatorbehaviour7", 2, 16, false},
}};

// A band of levels sharing one roster: the slots that count, and the enemy counter's start.
struct Band {
  int first_level, last_level;  // inclusive
  uint32_t slot_mask;           // bit i: slot index i counts
  int counter_start;            // the number of slots in the roster
};

namespace detail {
constexpr uint32_t range(int from, int to) {  // slot indices from..to inclusive
  uint32_t m = 0;
  for (int i = from; i <= to; ++i) m |= 1u << i;
  return m;
}
constexpr int k1a = 15, k1b = 16, k1c = 17, k1d = 18, k1e = 19;
}  // namespace detail

inline constexpr std::array<Band, 8> kBands{{
    {1, 2, detail::range(0, 2), 3},
    {3, 4, detail::range(0, 2) | 1u << detail::k1a | 1u << detail::k1b, 5},
    {5, 5, detail::range(0, 5), 6},
    {6, 7, detail::range(0, 5) | 1u << detail::k1c | 1u << detail::k1d, 8},
    {8, 10, detail::range(0, 8), 9},
    {11, 14, detail::range(0, 8) | 1u << detail::k1e, 10},
    {15, 18, detail::range(0, 11), 12},
    {19, 20, detail::range(0, 14), 15},
}};

// The band of a level number; levels outside 1..20 fall to the nearest band, so a bad
// number cannot index past a table.
constexpr const Band& band_of(int level) {
  if (level < 1) return kBands.front();
  for (const Band& b : kBands)
    if (level <= b.last_level) return b;
  return kBands.back();
}
constexpr bool counts_in(int level, int slot_index) {
  return slot_index >= 0 && slot_index < kCount && (band_of(level).slot_mask >> slot_index & 1u);
}

// The slots whose head hits a weapon records in a level: the level's roster; levels below 1
// record as the first band, levels past the last record none.
constexpr uint32_t recorded_mask(int level) { return level > kLevels ? 0u : band_of(level).slot_mask; }

// The slot whose head or body collider carries `tag`, or -1.
int slot_of_hit_tag(std::string_view tag, bool* is_head = nullptr);
// The slot whose enemy carries `tag`, or -1.
int slot_of_enemy_tag(std::string_view tag);

}  // namespace slots
