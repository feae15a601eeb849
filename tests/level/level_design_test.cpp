// The twenty levels as the game builds them: each level group holds its roster, every walk is
// long enough and walkable on the navigation mesh, the player's eye sees every enemy and
// civilian where it matters (nothing but the character's own colliders lies between the
// camera and the centres of its hit colliders), the enemies of the alert waves wait for their
// wave out of his sight, and every enemy can hit the player from its firing position (no level
// geometry on the way of its bullets), and every enemy at its firing position stands tall
// enough on the screen to be seen and aimed at without the scope.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "actors/Patrol_AI.h"
#include "level/EnemySlots.h"
#include "level/LevelFixture.h"
#include "platform/core/Camera.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Physics.h"
#include "support/LiveScene.h"

using namespace testing_support;

namespace {

constexpr float kWeaponRange = 50;  // the rifles' and the sniper's ray length
// A line of fire is clear when a bullet this much thicker than the enemies' (radius 0.08)
// passes: the enemy stands where its walk ends, give or take the mesh's rounding.
constexpr float kFireLineRadius = 0.12f;

bool within(const eng::Object* o, const eng::Object* root) {
  for (; o; o = o->parent().get())
    if (o == root) return true;
  return false;
}

std::string num(float v) {
  std::ostringstream s;
  s.precision(3);
  s << v;
  return s.str();
}
std::string where(eng::Vec3 p) { return "(" + num(p.x) + ", " + num(p.y) + ", " + num(p.z) + ")"; }

// A character of the level: an enemy (by its walker) or a civilian (by its walker).
struct Character {
  eng::Object* object;
  std::vector<eng::ObjectRef> nodes;  // its path's nodes
  bool enemy;
  std::string name() const { return object->tag().empty() || !enemy ? object->name() : object->tag(); }
};

class LevelDesign : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scene_.launch_level(level()));
    scene_.frame();  // the paths have gathered their nodes
    group_ = scene_.at("Levels/Level" + std::to_string(level()));
    ASSERT_NE(group_, nullptr);
    ASSERT_TRUE(group_->active_in_hierarchy());
    std::vector<eng::ObjectRef> nodes;
    group_->active_nodes(nodes);
    for (eng::ObjectRef r : nodes) {
      eng::Object* o = r.get();
      if (auto* w = o->get<Patrol_AI>()) {
        ASSERT_TRUE(w->path) << o->path() << " has no path";
        characters_.push_back({o, w->path->waypoints, true});
      } else if (auto* c = o->get<Civilian_AI>()) {
        ASSERT_TRUE(c->path) << o->path() << " has no path";
        characters_.push_back({o, c->path->waypoints, false});
      }
    }
    for (const Character& c : characters_) start_.push_back(c.object->position());
    eng::Camera* cam = eng::Camera::main_camera(scene_.engine());
    ASSERT_NE(cam, nullptr);
    eye_ = cam->object().position();
    field_of_view_ = cam->field_of_view;
  }

  int level() const { return GetParam(); }

  void put_everyone_at_start() {
    for (size_t i = 0; i < characters_.size(); ++i) characters_[i].object->set_position(start_[i]);
  }

  static bool has_firing_position(const Character& c) {
    return c.enemy && c.nodes.size() > static_cast<size_t>(Patrol_AI::kFiringNode);
  }

  // An enemy of an alert wave: it stands where it starts until its wave sets it walking.
  static bool waits_for_a_wave(const Character& c) {
    const int slot = c.enemy ? slots::slot_of_enemy_tag(c.object->tag()) : -1;
    return slot >= 0 && slots::kSlots[slot].alert_wave != 0;
  }

  // Runs `check` on each enemy at its firing position with the others at their starts, then
  // on every enemy with all of them at their firing positions.
  void at_firing_positions(const std::function<void(const Character&, const std::string&)>& check) {
    for (Character& c : characters_) {
      if (!has_firing_position(c)) continue;
      put_everyone_at_start();
      c.object->set_position(c.nodes[Patrol_AI::kFiringNode]->position());
      check(c, "at its firing position");
    }
    put_everyone_at_start();
    for (Character& c : characters_)
      if (has_firing_position(c)) c.object->set_position(c.nodes[Patrol_AI::kFiringNode]->position());
    for (const Character& c : characters_)
      if (c.enemy) check(c, "at its firing position, all enemies at theirs");
  }

  // Casts from the eye to the centre of each hit collider of `c`; one failure per collider
  // hidden or out of reach, naming what is in the way.
  void expect_seen(const Character& c, const std::string& when) {
    std::vector<eng::ObjectRef> parts;
    c.object->active_nodes(parts);
    int colliders = 0;
    for (eng::ObjectRef p : parts)
      for (auto& comp : p->components()) {
        auto* col = dynamic_cast<eng::Collider*>(comp.get());
        if (!col || col->is_trigger) continue;
        ++colliders;
        const eng::Vec3 target = col->world_center(), to = target - eye_;
        const float d = eng::length(to);
        const std::string who = "level " + std::to_string(level()) + ": " + c.name() + " (" + p->name() + ") " + when;
        EXPECT_LE(d, kWeaponRange) << who << " is " << num(d) << " from the eye, out of the weapons' range";
        eng::RayHit hit;
        if (!eng::raycast(scene_.engine(), eye_, to / d, d + 1, hit)) {
          ADD_FAILURE() << who << ": the ray from the eye " << where(eye_) << " to " << where(target)
                        << " hits nothing";
          continue;
        }
        EXPECT_TRUE(within(hit.object.get(), c.object))
            << who << " is hidden by " << (hit.object ? hit.object->path() : "?") << " (tag '" << hit.tag << "') at "
            << where(hit.point) << ", " << num(hit.distance) << " from the eye and " << num(d - hit.distance)
            << " short of the target " << where(target);
      }
    EXPECT_GE(colliders, 1) << c.name() << " has no hit collider";
  }

  // The way of a bullet from the muzzle of `c`, standing at its firing position turned to the
  // player as its walker turns it, to the player's node that the gun aims at: the player's
  // body must be the first thing on it that is not a person (bullets fly on through people
  // and end at level geometry), along the line and along lines beside it as far apart as a
  // bullet is thick.
  void expect_clear_line_of_fire(const Character& c, const std::string& when) {
    eng::Object* player = scene_.engine().find_with_tag("Player1").get();
    ASSERT_NE(player, nullptr);
    c.object->look_at(player->position());
    eng::Object* gun = c.object->child(3).get();
    eng::Object* muzzle = gun ? gun->find_child("Spawn").get() : nullptr;
    ASSERT_NE(muzzle, nullptr) << c.name() << " has no Gun/Spawn";
    const std::string who = "level " + std::to_string(level()) + ": " + c.name() + " " + when;
    const eng::Vec3 from = muzzle->position(), to = player->position();
    const eng::Vec3 along = eng::normalize(to - from);
    const eng::Vec3 side = eng::normalize(eng::cross(along, {0, 1, 0})), up = eng::cross(side, along);
    for (eng::Vec3 offset :
         {eng::Vec3{}, side * kFireLineRadius, side * -kFireLineRadius, up * kFireLineRadius, up * -kFireLineRadius}) {
      eng::Vec3 at = from + offset;
      const eng::Vec3 end = to + offset;
      for (int people = 0;; ++people) {
        eng::RayHit hit;
        const float left = eng::length(end - at);
        if (!eng::raycast(scene_.engine(), at, along, left + 1, hit) || people > 40) {
          ADD_FAILURE() << who << ": its bullets, from " << where(from) << ", meet nothing";
          break;
        }
        if (within(hit.object.get(), player)) break;
        auto* col = hit.collider.get();
        if (col && col->is_static) {
          ADD_FAILURE() << who << ": its bullets from " << where(from) << " end at " << hit.object->path() << " at "
                        << where(hit.point) << ", " << num(eng::length(to - hit.point)) << " short of the player";
          break;
        }
        at = hit.point + along * 0.01f;  // a person: on through it
      }
    }
  }

  LiveScene scene_;
  eng::Object* group_ = nullptr;
  std::vector<Character> characters_;
  std::vector<eng::Vec3> start_;
  eng::Vec3 eye_;
  float field_of_view_ = 60;
};

// Exactly one enemy per roster slot, each built from its slot's template: the slot's health
// class, its fire class on child 3, the slot's head and body tags; civilians from level 3 on.
TEST_P(LevelDesign, HoldsItsRosterBuiltFromTheSlotTemplates) {
  std::vector<std::string> tags, expected = roster_tags(level());
  int civilians = 0;
  for (const Character& c : characters_) {
    if (!c.enemy) {
      ++civilians;
      continue;
    }
    const int slot = slots::slot_of_enemy_tag(c.object->tag());
    ASSERT_GE(slot, 0) << c.object->path() << " walks but carries no enemy tag: '" << c.object->tag() << "'";
    tags.push_back(c.object->tag());
    const auto& s = slots::kSlots[slot];
    auto has = [](const eng::Object* o, std::string_view type) {
      if (!o) return false;
      for (auto& comp : o->components())
        if (comp->type().name == type) return true;
      return false;
    };
    EXPECT_TRUE(has(c.object, s.health_class)) << c.name() << " lacks " << s.health_class;
    EXPECT_TRUE(has(c.object->child(3).get(), s.fire_class)) << c.name() << ": child 3 lacks " << s.fire_class;
    eng::Object* head = c.object->find_child("Head").get();
    eng::Object* body = c.object->find_child("Body").get();
    ASSERT_TRUE(head && body) << c.name();
    EXPECT_EQ(head->tag(), s.head_tag) << c.name();
    EXPECT_EQ(body->tag(), s.body_tag) << c.name();
  }
  // Tagged objects that do not walk count too: the level is only won once they are gone.
  std::vector<eng::ObjectRef> nodes;
  group_->active_nodes(nodes);
  int tagged = 0;
  for (eng::ObjectRef r : nodes) tagged += slots::slot_of_enemy_tag(r->tag()) >= 0;
  EXPECT_EQ(tagged, static_cast<int>(tags.size())) << "level " << level() << ": an enemy tag on a non-walker";
  std::sort(tags.begin(), tags.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tags, expected) << "level " << level();
  if (level() < 3) EXPECT_EQ(civilians, 0) << "level " << level();
  else EXPECT_GE(civilians, level() < 15 ? 1 : 2) << "level " << level();
}

// Every enemy path has its firing position (node 8) and every leg of every walk, civilians'
// rounds included, can be walked on the mesh to within the walkers' arrival distance.
TEST_P(LevelDesign, EveryWalkIsLongEnoughAndWalkable) {
  eng::NavigationWorld* nav = scene_.engine().system<eng::NavigationWorld>();
  ASSERT_TRUE(nav && nav->has_mesh());
  for (size_t i = 0; i < characters_.size(); ++i) {
    const Character& c = characters_[i];
    SCOPED_TRACE("level " + std::to_string(level()) + ": " + c.name());
    if (c.enemy) EXPECT_GE(c.nodes.size(), static_cast<size_t>(Patrol_AI::kFiringNode + 1));
    else EXPECT_GE(c.nodes.size(), 2u);
    std::vector<eng::Vec3> stops{start_[i]};
    for (eng::ObjectRef n : c.nodes) stops.push_back(n->position());
    if (!c.enemy) stops.push_back(stops[1]);  // the round closes
    const size_t legs = c.enemy ? std::min(stops.size(), size_t{Patrol_AI::kFiringNode + 2}) : stops.size();
    for (size_t k = 1; k < legs; ++k) {
      const std::vector<eng::Vec3> way = nav->find_path(stops[k - 1], stops[k]);
      ASSERT_FALSE(way.empty()) << "no way from " << where(stops[k - 1]) << " to node " << k - 1 << " "
                                << where(stops[k]);
      const eng::Vec3 end = way.back(), goal = stops[k];
      EXPECT_LT(std::hypot(end.x - goal.x, end.z - goal.z), Patrol_AI::kArrival)
          << "node " << k - 1 << " " << where(goal) << " is off the mesh or walled in; the way ends at " << where(end);
    }
  }
}

// The hard rule of the level layouts: every character in clear sight of the player's eye at
// the level start (all but the enemies waiting for their wave, below), each enemy at its
// firing position (alone there, and with all the others there as well), each civilian at every
// point of its round.
TEST_P(LevelDesign, TheEyeSeesEveryCharacterAtStartAndWhereItStops) {
  for (const Character& c : characters_)
    if (!waits_for_a_wave(c)) expect_seen(c, "at the level start");

  at_firing_positions([this](const Character& c, const std::string& when) { expect_seen(c, when); });

  for (Character& c : characters_) {
    if (c.enemy) continue;
    for (size_t k = 0; k < c.nodes.size(); ++k) {
      put_everyone_at_start();
      c.object->set_position(c.nodes[k]->position());
      expect_seen(c, "at point " + std::to_string(k) + " of its round");
    }
  }
}

// Enemies of the alert waves are not to be picked off before their wave comes: where they wait,
// level geometry hides the whole figure from the eye, head to feet and shoulder to shoulder.
// Their wave then walks them into view (their firing positions are seen, above).
TEST_P(LevelDesign, WaveEnemiesWaitWhollyOutOfSight) {
  int waiting = 0;
  for (const Character& c : characters_) {
    if (!waits_for_a_wave(c)) continue;
    ++waiting;
    EXPECT_FALSE(c.object->get<Patrol_AI>()->enabled) << c.name() << " walks before its wave";
    std::vector<eng::ObjectRef> parts;
    c.object->active_nodes(parts);
    std::vector<eng::Vec3> points;
    const eng::Vec3 feet = c.object->position();
    const eng::Vec3 across = eng::normalize(eng::cross(feet - eye_, {0, 1, 0})) * 0.4f;
    for (eng::ObjectRef p : parts)
      for (auto& comp : p->components())
        if (auto* col = dynamic_cast<eng::Collider*>(comp.get()); col && !col->is_trigger)
          for (const eng::Vec3 side : {eng::Vec3{}, across, across * -1.0f})
            points.push_back(col->world_center() + side);
    points.push_back(feet + eng::Vec3{0, 1.9f, 0});  // the top of the head
    points.push_back(feet + eng::Vec3{0, 0.3f, 0});  // and the legs
    for (const eng::Vec3 target : points) {
      const eng::Vec3 to = target - eye_;
      const float d = eng::length(to);
      eng::RayHit hit;
      const bool hidden = eng::raycast(scene_.engine(), eye_, to / d, d, hit) && hit.distance < d &&
                          !within(hit.object.get(), c.object) && hit.collider.get() && hit.collider.get()->is_static;
      EXPECT_TRUE(hidden) << "level " << level() << ": " << c.name() << " is seen at " << where(target)
                          << " where it waits for its wave"
                          << (hit.object ? ": the ray first meets " + hit.object->path() : ": nothing is in the way");
    }
  }
  EXPECT_EQ(waiting, static_cast<int>(roster_tags(level()).size()) - 3) << "level " << level();
}

// Level geometry ends enemy bullets: every enemy at its firing position hits the player's body,
// with the others where they start and with all of them at their firing positions.
TEST_P(LevelDesign, EveryEnemyAtItsFiringPositionHasAClearLineOfFire) {
  int checked = 0;
  at_firing_positions([&](const Character& c, const std::string& when) {
    checked += when == "at its firing position";
    expect_clear_line_of_fire(c, when);
  });
  EXPECT_EQ(checked, static_cast<int>(roster_tags(level()).size()));
}

// How many pixels tall a grown man standing at `feet` shows on a `screen_height` screen, seen
// from `eye` with the vertical field of view `fov` (degrees), the view turned onto his middle.
float pixels_tall(eng::Vec3 eye, eng::Vec3 feet, float fov, float screen_height) {
  constexpr float kTall = 1.8f;
  const eng::Vec3 forward = eng::normalize(feet + eng::Vec3{0, kTall / 2, 0} - eye);
  const eng::Vec3 up = eng::normalize(eng::cross(eng::cross(forward, {0, 1, 0}), forward));
  const float focal = screen_height / 2 / std::tan(fov / 2 * 3.14159265f / 180);
  auto screen_y = [&](eng::Vec3 p) { return focal * eng::dot(p - eye, up) / eng::dot(p - eye, forward); };
  return std::fabs(screen_y(feet + eng::Vec3{0, kTall, 0}) - screen_y(feet));
}

TEST(FigureSize, AManAtFortyMetresIsAbout28PixelsTall) {
  EXPECT_NEAR(pixels_tall({0, 1.6f, 0}, {0, 0, 40}, 60, 720), 28, 0.3f);
  EXPECT_NEAR(pixels_tall({0, 1.6f, 0}, {0, 0, 20}, 60, 720), 56, 0.6f);
}

// A player finds the enemies at their posts without the scope: each stands at least about 28
// pixels tall on a 1280x720 screen seen from the spawn (within about 40 m for a grown man).
TEST_P(LevelDesign, EveryEnemyAtItsFiringPositionStandsTallEnoughOnTheScreen) {
  constexpr float kLeastPixels = 28, kScreenHeight = 720;
  int checked = 0;
  for (const Character& c : characters_) {
    if (!has_firing_position(c)) continue;
    ++checked;
    const eng::Vec3 post = c.nodes[Patrol_AI::kFiringNode]->position();
    const float px = pixels_tall(eye_, post, field_of_view_, kScreenHeight);
    EXPECT_GE(px, kLeastPixels) << "level " << level() << ": " << c.name() << " at its firing position " << where(post)
                                << ", " << num(eng::length(post - eye_)) << " from the eye, shows " << num(px)
                                << " px tall";
  }
  EXPECT_EQ(checked, static_cast<int>(roster_tags(level()).size()));
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelDesign, ::testing::Range(1, slots::kLevels + 1),
                         [](const ::testing::TestParamInfo<int>& i) { return "Level" + std::to_string(i.param); });

}  // namespace
