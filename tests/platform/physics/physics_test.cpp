// Physics: ray casts, collision reports, triggers, rigid bodies, swept bullets, lifetimes and
// the frozen world.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/Runner.h"
#include "platform/core/Engine.h"
#include "platform/data/Describe.h"
#include "platform/physics/Physics.h"

namespace {

using eng::ObjectRef;
using eng::Quat;
using eng::Vec3;

std::string str(Vec3 v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

void expect_near(Vec3 got, Vec3 want, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol) << str(got) << " vs " << str(want);
  EXPECT_NEAR(got.y, want.y, tol) << str(got) << " vs " << str(want);
  EXPECT_NEAR(got.z, want.z, tol) << str(got) << " vs " << str(want);
}

// Writes down every collision report its object gets.
class PhysProbe : public eng::Component {
 public:
  struct Seen {
    ObjectRef other;
    std::string tag;
    Vec3 point, normal;
  };
  std::vector<Seen> seen;
  std::vector<Seen>* log = &seen;  // point it elsewhere when the object may be gone
  bool destroy_self_on_hit = false;
  void on_collision_enter(const eng::Collision& c) override {
    log->push_back({c.other, c.other_tag, c.point, c.normal});
    if (destroy_self_on_hit) engine().destroy(object_ref());
  }
  static void describe(eng::TypeBuilder<PhysProbe>&) {}
};
ENG_COMPONENT(PhysProbe);

// Moves its node at a constant speed on game time, as enemies and bullets do.
class PhysMover : public eng::Component {
 public:
  Vec3 velocity;
  void on_update() override { object().set_position(object().position() + velocity * engine().delta_time()); }
  static void describe(eng::TypeBuilder<PhysMover>&) {}
};
ENG_COMPONENT(PhysMover);

class PhysicsTest : public ::testing::Test {
 protected:
  ObjectRef make(const std::string& name, Vec3 pos, const std::string& tag = "", ObjectRef parent = {}) {
    ObjectRef o = e.create_object(name, parent);
    o->set_position(pos);
    o->set_tag(tag);
    return o;
  }
  eng::BoxCollider& box(const std::string& name, Vec3 pos, Vec3 size = {1, 1, 1}, const std::string& tag = "") {
    auto& c = make(name, pos, tag)->add<eng::BoxCollider>();
    c.size = size;
    return c;
  }
  eng::SphereCollider& sphere(const std::string& name, Vec3 pos, float radius, const std::string& tag = "") {
    auto& c = make(name, pos, tag)->add<eng::SphereCollider>();
    c.radius = radius;
    return c;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e.frame();
  }
  // Name of what a ray hits, "" for nothing.
  std::string cast(Vec3 from, Vec3 dir, float max = 100, eng::RayHit* out = nullptr) {
    eng::RayHit hit;
    if (!eng::raycast(e, from, dir, max, hit)) return "";
    if (out) *out = hit;
    return hit.object ? hit.object->name() : "<empty>";
  }

  eng::Engine e;
  eng::PhysicsWorld& w = e.add_system<eng::PhysicsWorld>();
};

// --- Ray casts ---------------------------------------------------------------------------

TEST_F(PhysicsTest, RayHitsTheNearestSolidColliderAndSkipsTriggersInactiveDisabledAndDestroyed) {
  box("Near", {5, 0, 0}, {1, 1, 1}, "crate");
  box("Far", {10, 0, 0}, {1, 4, 4});
  box("Zone", {3, 0, 0}, {2, 2, 2}).is_trigger = true;
  box("Off", {4, 0, 0}).object().set_active(false);
  box("Disabled", {2, 0, 0}).enabled = false;
  ObjectRef gone = box("Gone", {1.5f, 0, 0}).object_ref();
  ObjectRef hidden = make("Hidden", {0, 0, 0});
  hidden->set_active(false);
  make("UnderHidden", {3.5f, 0, 0}, "", hidden)->add<eng::SphereCollider>();
  e.destroy(gone);  // gone at once, not only at the end of the frame

  struct Case {
    Vec3 from, dir;
    float max;
    std::string want;
    float distance;
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}, 100, "Near", 4.5f},
      {{0, 0, 0}, {3, 0, 0}, 100, "Near", 4.5f},  // direction need not be unit length
      {{0, 0, 0}, {1, 0, 0}, 4.4f, "", 0},        // too short
      {{0, 0, 0}, {-1, 0, 0}, 100, "", 0},
      {{7, 0, 0}, {1, 0, 0}, 100, "Far", 2.5f},
      {{5, 0, 0}, {1, 0, 0}, 100, "Far", 4.5f},  // starts inside Near: Near is not hit
      {{0, 1.5f, 0}, {1, 0, 0}, 100, "Far", 9.5f},
      {{10, 10, 0}, {0, -1, 0}, 100, "Far", 8},
  };
  // Before any step (bodies made on demand), and again once the frame has freed the destroyed.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      SCOPED_TRACE("pass " + std::to_string(pass) + " from " + str(c.from) + " along " + str(c.dir));
      eng::RayHit hit;
      EXPECT_EQ(cast(c.from, c.dir, c.max, &hit), c.want);
      if (!c.want.empty()) {
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
      }
    }
    e.frame();
  }
}

// A box under Top > Mid that has sat still for many steps, so the world has long since stopped
// looking at it; then one change. A ray must see the change at once (before the next step) and
// after it, a change to what the body is built from (told with note_fields_changed) included.
TEST_F(PhysicsTest, AColliderThatSatStillTakesEveryChangeAtOnce) {
  struct Case {
    const char* what;
    std::function<void(eng::Object& top, eng::Object& mid, eng::BoxCollider& c, eng::Object& spare)> change;
    std::string at_old, at_new;  // what rays through the old spot and through x = 20 hit
  };
  const Case cases[] = {
      {"top moved",
       [](auto& t, auto&, auto&, auto&) {
         t.set_position({15, 0, 0});
       },
       "", "Box"},
      {"mid turned",
       [](auto&, auto& m, auto&, auto&) {
         m.set_local_rotation(Quat::euler({0, 180, 0}));
       },
       "", "Box"},
      {"top switched off", [](auto& t, auto&, auto&, auto&) { t.set_active(false); }, "", ""},
      {"box switched off", [](auto&, auto&, auto& c, auto&) { c.object().set_active(false); }, "", ""},
      {"collider disabled", [](auto&, auto&, auto& c, auto&) { c.enabled = false; }, "", ""},
      {"centre moved",
       [](auto&, auto&, auto& c, auto&) {
         c.center = {15, 0, 0};
         c.note_fields_changed();
       },
       "", "Box"},
      {"box grown",
       [](auto&, auto&, auto& c, auto&) {
         c.size = {32, 1, 1};
         c.note_fields_changed();
       },
       "Box", "Box"},
      {"made a trigger",
       [](auto&, auto&, auto& c, auto&) {
         c.is_trigger = true;
         c.note_fields_changed();
       },
       "", ""},
      {"mid moved under the spare", [](auto&, auto& m, auto&, auto& s) { m.set_parent(s.ref(), false); }, "", "Box"},
      {"top destroyed", [](auto& t, auto&, auto&, auto&) { t.engine().destroy(t.ref()); }, "", ""},
      {"nothing", [](auto&, auto&, auto&, auto&) {}, "Box", ""},
  };
  for (const Case& c : cases) {
    for (bool step_first : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (step_first ? ", after a step" : ", before any step"));
      ObjectRef top = make("Top", {0, 0, 0});
      ObjectRef mid = make("Mid", {0, 0, 0}, "", top);
      ObjectRef spare = make("Spare", {15, 0, 0});
      ObjectRef box_node = e.create_object("Box", mid);
      mid->set_local_position({12.5f, 0, 0});
      box_node->set_local_position({-7.5f, 0, 0});  // the box sits at x = 5; Mid turned about y puts it at 20
      auto& b = box_node->add<eng::BoxCollider>();
      frames(5);
      ASSERT_EQ(cast({5, 10, 0}, {0, -1, 0}), "Box");
      c.change(*top.get(), *mid.get(), b, *spare.get());
      if (step_first) frames(1);
      EXPECT_EQ(cast({5, 10, 0}, {0, -1, 0}), c.at_old);
      EXPECT_EQ(cast({20, 10, 0}, {0, -1, 0}), c.at_new);
      for (ObjectRef o : {top, spare}) e.destroy(o);
      frames(1);
    }
  }
}

TEST_F(PhysicsTest, RayHitNamesColliderObjectTagAndRigidbody) {
  auto& crate = box("Crate", {5, 0, 0}, {1, 1, 1}, "crate");
  auto& barrel = box("Barrel", {0, 0, 5}, {1, 1, 1}, "barrel");
  auto& rb = barrel.object().add<eng::Rigidbody>();
  rb.use_gravity = false;

  eng::RayHit hit;
  ASSERT_EQ(cast({0, 0, 0}, {1, 0, 0}, 100, &hit), "Crate");
  EXPECT_EQ(hit.collider.get(), &crate);
  EXPECT_EQ(hit.object, crate.object_ref());
  EXPECT_EQ(hit.tag, "crate");
  EXPECT_FALSE(hit.rigidbody);

  ASSERT_EQ(cast({0, 0, 0}, {0, 0, 1}, 100, &hit), "Barrel");
  EXPECT_EQ(hit.collider.get(), &barrel);
  EXPECT_EQ(hit.tag, "barrel");
  EXPECT_EQ(hit.rigidbody.get(), &rb);
}

TEST_F(PhysicsTest, RayReportsPointAndOutwardNormalOfTheBoxFaceItHits) {
  // A 2 x 4 x 6 box at (10, 0, 0), turned and offset as the case says.
  struct Case {
    float yaw;
    Vec3 center;
    Vec3 from, dir;
    Vec3 point, normal;
  } cases[] = {
      {0, {}, {0, 0, 0}, {1, 0, 0}, {9, 0, 0}, {-1, 0, 0}},
      {0, {}, {10, 10, 0}, {0, -1, 0}, {10, 2, 0}, {0, 1, 0}},
      {0, {}, {10, 0, -10}, {0, 0, 1}, {10, 0, -3}, {0, 0, -1}},
      {0, {}, {20, 1, 1}, {-1, 0, 0}, {11, 1, 1}, {1, 0, 0}},
      {90, {}, {0, 0, 0}, {1, 0, 0}, {7, 0, 0}, {-1, 0, 0}},         // its long side now along x
      {90, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {8, 0, 0}, {-1, 0, 0}},  // centre offset in its own axes
      {0, {0, 1, 0}, {10, 10, 0}, {0, -1, 0}, {10, 3, 0}, {0, 1, 0}},
      {45, {}, {0, 0, 0.5f}, {1, 0, 0}, {10.5f - std::sqrt(2.0f) * 1, 0, 0.5f}, {-0.70711f, 0, 0.70711f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("yaw " + std::to_string(c.yaw) + " from " + str(c.from));
    auto& b = box("Box", {10, 0, 0}, c.yaw == 45 ? Vec3{2, 4, 2} : Vec3{2, 4, 6});
    b.center = c.center;
    b.object().set_rotation(Quat::euler({0, c.yaw, 0}));
    eng::RayHit hit;
    ASSERT_EQ(cast(c.from, c.dir, 100, &hit), "Box");
    expect_near(hit.point, c.point);
    expect_near(hit.normal, c.normal);
    EXPECT_NEAR(hit.distance, eng::distance(c.from, c.point), 1e-3f);
    e.destroy(b.object_ref());
    e.frame();
  }
}

TEST_F(PhysicsTest, RayMeetsSpheresAndCapsulesAtTheirSurfaces) {
  // A sphere or a capsule (radius 0.5, height 2) at (10, 0, 0).
  struct Case {
    const char* what;
    bool capsule;
    Vec3 rotation;  // euler degrees
    Vec3 from, dir;
    float distance;  // < 0: no hit
    Vec3 normal;
  } cases[] = {
      {"sphere", false, {}, {0, 0, 0}, {1, 0, 0}, 9.5f, {-1, 0, 0}},
      {"sphere off centre", false, {}, {0, 0.3f, 0}, {1, 0, 0}, 9.6f, {-0.8f, 0.6f, 0}},
      {"capsule side", true, {}, {0, 0, 0}, {1, 0, 0}, 9.5f, {-1, 0, 0}},
      {"capsule cap", true, {}, {0, 0.9f, 0}, {1, 0, 0}, 9.7f, {-0.6f, 0.8f, 0}},  // height 2 includes the caps
      {"capsule above", true, {}, {0, 1.05f, 0}, {1, 0, 0}, -1, {}},
      {"capsule from below", true, {}, {10, -5, 0}, {0, 1, 0}, 4, {0, -1, 0}},
      {"capsule lying along x", true, {0, 0, 90}, {0, 0, 0}, {1, 0, 0}, 9, {-1, 0, 0}},
      {"from inside the sphere", false, {}, {9.8f, 0, 0}, {1, 0, 0}, -1, {}},
      {"from inside the capsule's cap", true, {}, {9.8f, 0.7f, 0}, {1, 0, 0}, -1, {}},
      {"from inside the capsule's middle", true, {}, {10.3f, 0, 0}, {0, 1, 0}, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectRef o = make("Round", {10, 0, 0});
    o->set_rotation(Quat::euler(c.rotation));
    if (c.capsule) {
      auto& cap = o->add<eng::CapsuleCollider>();
      cap.radius = 0.5f;
      cap.height = 2;
    } else {
      o->add<eng::SphereCollider>().radius = 0.5f;
    }
    eng::RayHit hit;
    std::string got = cast(c.from, c.dir, 100, &hit);
    if (c.distance < 0) {
      EXPECT_EQ(got, "");
    } else {
      ASSERT_EQ(got, "Round");
      EXPECT_NEAR(hit.distance, c.distance, 2e-3f);
      expect_near(hit.normal, c.normal, 2e-3f);
    }
    e.destroy(o);
    e.frame();
  }
}

TEST_F(PhysicsTest, RaySeesNodesWhereTheyAreNowWithoutWaitingForAStep) {
  auto& b = box("Mover", {5, 0, 0});
  ObjectRef mover = b.object_ref();
  ObjectRef parent = make("Parent", {0, 0, 0});
  ObjectRef child = make("Child", {0, 0, 5}, "", parent);
  child->add<eng::SphereCollider>().radius = 0.5f;
  e.frame();
  EXPECT_EQ(w.body_count(), 2u);

  eng::RayHit hit;
  ASSERT_EQ(cast({0, 0, 0}, {1, 0, 0}, 100, &hit), "Mover");
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);

  mover->set_position({8, 0, 0});  // and cast at once, as an enemy that just walked would be
  ASSERT_EQ(cast({0, 0, 0}, {1, 0, 0}, 100, &hit), "Mover");
  EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);

  // Turning the parent carries the child's collider from +z round to +x, nearer than Mover.
  parent->set_rotation(Quat::euler({0, 90, 0}));
  ASSERT_EQ(cast({0, 0, 0}, {1, 0, 0}, 100, &hit), "Child");
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  EXPECT_EQ(cast({0, 0, 0}, {0, 0, 1}), "");

  parent->set_active(false);
  EXPECT_EQ(cast({0, 0, 0}, {1, 0, 0}), "Mover");
  b.enabled = false;
  EXPECT_EQ(cast({0, 0, 0}, {1, 0, 0}), "");
  EXPECT_EQ(w.body_count(), 0u);
  parent->set_active(true);
  b.enabled = true;
  EXPECT_EQ(cast({0, 0, 0}, {1, 0, 0}), "Child");
  EXPECT_EQ(w.body_count(), 2u);

  // Moved under another parent, two levels down: it goes where that parent is.
  ObjectRef group = make("Group", {0, 0, 20});
  ObjectRef holder = make("Holder", {0, 0, 20}, "", group);
  child->set_parent(holder, false);
  ASSERT_EQ(cast({0, 0, 0}, {0, 0, 1}, 100, &hit), "Child");
  EXPECT_NEAR(hit.distance, 24.5f, 1e-3f);
  EXPECT_EQ(cast({0, 0, 0}, {1, 0, 0}), "Mover");
  group->set_active(false);
  EXPECT_EQ(cast({0, 0, 0}, {0, 0, 1}), "");
}

// Colliders under a switched-off group are passed over together while it stays off; each
// change below it still takes effect at the very next step, wherever in the group it is.
TEST_F(PhysicsTest, ChangesUnderASwitchedOffGroupTakeEffectAtTheNextStep) {
  ObjectRef level = make("Level", {0, 0, 0});
  ObjectRef inner = make("Inner", {0, 0, 0}, "", level);
  std::vector<ObjectRef> crates;
  for (int i = 0; i < 6; ++i) {
    crates.push_back(make("Crate" + std::to_string(i), {0, 0, 5.0f + 2 * i}, "", i % 2 ? inner : level));
    crates.back()->add<eng::BoxCollider>();
  }
  ObjectRef after = make("After", {0, 5, 0});  // outside the group, made after it
  after->add<eng::BoxCollider>();
  frames(2);
  ASSERT_EQ(w.body_count(), 7u);
  level->set_active(false);
  frames(3);
  ASSERT_EQ(w.body_count(), 1u);

  // One from the middle taken out to the top level, in its own place.
  crates[3]->set_parent({}, true);
  e.frame();
  EXPECT_EQ(w.body_count(), 2u);
  EXPECT_EQ(cast({0, 0, 0}, {0, 0, 1}), "Crate3");

  // One switched off inside the group, then the group switched on: all but that one.
  crates[4]->set_active(false);
  frames(2);
  EXPECT_EQ(w.body_count(), 2u);
  level->set_active(true);
  e.frame();
  EXPECT_EQ(w.body_count(), 6u);

  // Off again; one more below, then the one switched off inside comes back out.
  level->set_active(false);
  frames(2);
  ASSERT_EQ(w.body_count(), 2u);
  ObjectRef late = make("Late", {0, -5, 0}, "", inner);
  late->add<eng::BoxCollider>();
  frames(2);
  EXPECT_EQ(w.body_count(), 2u);
  crates[4]->set_parent(after, true);
  crates[4]->set_active(true);
  e.frame();
  EXPECT_EQ(w.body_count(), 3u);
  EXPECT_EQ(cast({0, 0, 11}, {0, 0, 1}), "Crate4");

  // A destroyed one leaves the others of its group as they were, even when the last one
  // made (under another switched-off group) takes its place in the world's list.
  ObjectRef other = make("Other", {0, 0, 0});
  other->set_active(false);
  make("Stray", {0, 0, -5}, "", other)->add<eng::BoxCollider>();
  frames(2);
  ASSERT_EQ(w.body_count(), 3u);
  // Destroyed after the step, as an animation hook may: the world hears of it only at the
  // end of the frame, with no step between that and the next ray cast.
  struct DestroyAfterPhysics : eng::FrameSystem {
    eng::Engine& e;
    ObjectRef target;
    explicit DestroyAfterPhysics(eng::Engine& in) : e(in) {}
    void step(double) override { e.destroy(std::exchange(target, {})); }
  } late_destroy{e};
  late_destroy.target = crates[0];  // the first made, so the first in the list
  e.set_stepper(eng::Phase::Animation, &late_destroy);
  e.frame();
  e.set_stepper(eng::Phase::Animation, nullptr);
  for (ObjectRef live : {crates[3], crates[4], after}) {
    live->set_position({30, 0, 0});
    EXPECT_EQ(cast({0, 0, 0}, {1, 0, 0}), live->name());
    live->set_position({0, 30, 0});
  }
  frames(2);
  EXPECT_EQ(w.body_count(), 3u);
  level->set_active(true);
  e.frame();
  EXPECT_EQ(w.body_count(), 7u);  // Crate1, 2, 5, Late, and Crate3, Crate4 and After outside
  EXPECT_EQ(cast({0, 0, 0}, {0, -1, 0}), "Late");
}

// Shape fields are read when the body is made and again once told of a change: by the code
// that changed them, or by a scripted `set`, which tells it itself.
TEST_F(PhysicsTest, ShapeFieldsChangedTakeEffectAtTheNextStep) {
  auto& b = box("Wall", {10, 0, 0});
  eng::RayHit hit;
  ASSERT_EQ(cast({0, 0, 0}, {1, 0, 0}, 100, &hit), "Wall");
  b.size = {4, 1, 1};
  b.note_fields_changed();
  e.frame();
  ASSERT_EQ(cast({0, 0, 0}, {1, 0, 0}, 100, &hit), "Wall");
  EXPECT_NEAR(hit.distance, 8, 1e-3f);
  std::ostringstream out, err;
  eng::automation::Runner runner(e, out);
  ASSERT_EQ(runner.run_text("set BoxCollider.is_trigger true\nframes 1\n", err), eng::automation::Runner::kDone)
      << err.str();
  EXPECT_EQ(cast({0, 0, 0}, {1, 0, 0}), "");
}

TEST_F(PhysicsTest, SphereAndCapsuleSizesChangedTakeEffectAtTheNextStep) {
  // Each shape keeps its own fields; a change of any of them rebuilds the body.
  auto& ball = sphere("Ball", {10, 0, 0}, 1);
  eng::RayHit hit;
  ASSERT_EQ(cast({0, 0, 0}, {1, 0, 0}, 100, &hit), "Ball");
  EXPECT_NEAR(hit.distance, 9, 1e-3f);
  ball.radius = 3;
  ball.note_fields_changed();
  e.frame();
  ASSERT_EQ(cast({0, 0, 0}, {1, 0, 0}, 100, &hit), "Ball");
  EXPECT_NEAR(hit.distance, 7, 1e-3f);

  auto& cap = make("Pole", {0, 0, 10})->add<eng::CapsuleCollider>();
  cap.radius = 0.5f;
  cap.height = 2;
  e.frame();
  EXPECT_EQ(cast({0, 3, 0}, {0, 0, 1}), "") << "above a pole of height 2";
  cap.height = 8;
  cap.note_fields_changed();
  e.frame();
  ASSERT_EQ(cast({0, 3, 0}, {0, 0, 1}, 100, &hit), "Pole");
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
  cap.radius = 2;
  cap.note_fields_changed();
  e.frame();
  ASSERT_EQ(cast({0, 0, 0}, {0, 0, 1}, 100, &hit), "Pole");
  EXPECT_NEAR(hit.distance, 8, 1e-3f);
}

TEST_F(PhysicsTest, NearestColliderWithTagIsTheClosestActiveOne) {
  box("E5", {5, 0, 0}, {1, 1, 1}, "enemy");
  box("E3", {3, 0, 0}, {1, 1, 1}, "enemy").object().set_active(false);
  box("E4", {0, 4, 0}, {1, 1, 1}, "enemy").enabled = false;
  auto& e7 = box("E7", {0, 0, 7}, {1, 1, 1}, "enemy");
  e7.center = {0, 0, -2.5f};  // measured to its centre, not its node
  box("P", {1, 0, 0}, {1, 1, 1}, "player");

  eng::Collider* c = eng::nearest_collider_with_tag(e, "enemy", {0, 0, 0});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c, &e7);
  expect_near(c->world_center(), {0, 0, 4.5f});
  EXPECT_EQ(eng::nearest_collider_with_tag(e, "enemy", {6, 0, 0})->object().name(), "E5");
  EXPECT_EQ(eng::nearest_collider_with_tag(e, "civilian", {0, 0, 0}), nullptr);
}

TEST_F(PhysicsTest, WorldBoundsFollowShapeAndTurn) {
  auto& b = box("B", {1, 2, 3}, {2, 4, 6});
  b.object().set_rotation(Quat::euler({0, 90, 0}));
  Vec3 lo, hi;
  b.world_bounds(lo, hi);
  expect_near(lo, {-2, 0, 2});
  expect_near(hi, {4, 4, 4});

  ObjectRef o = make("C", {0, 0, 0});
  o->set_rotation(Quat::euler({0, 0, 90}));
  auto& cap = o->add<eng::CapsuleCollider>();
  cap.radius = 0.5f;
  cap.height = 3;
  cap.world_bounds(lo, hi);
  expect_near(lo, {-1.5f, -0.5f, -0.5f});
  expect_near(hi, {1.5f, 0.5f, 0.5f});
}

// --- Collision reports -------------------------------------------------------------------

TEST_F(PhysicsTest, TouchIsReportedOnceToEveryEnabledComponentOfBothAndAgainAfterSeparating) {
  auto& player = box("Player", {0, 0, 0}, {1, 2, 1}, "player");
  auto& p_probe = player.object().add<PhysProbe>();
  auto& p_off = player.object().add<PhysProbe>();
  p_off.enabled = false;
  auto& enemy = sphere("Enemy", {3, 0, 0}, 0.5f, "enemy");
  auto& e_probe = enemy.object().add<PhysProbe>();
  auto& walk = enemy.object().add<PhysMover>();
  walk.velocity = {-3, 0, 0};

  frames(50);  // reaches the player after about 0.67 s, then walks on into it
  ASSERT_EQ(p_probe.seen.size(), 1u);
  ASSERT_EQ(e_probe.seen.size(), 1u);
  EXPECT_TRUE(p_off.seen.empty());
  EXPECT_EQ(p_probe.seen[0].other, enemy.object_ref());
  EXPECT_EQ(p_probe.seen[0].tag, "enemy");
  EXPECT_EQ(e_probe.seen[0].other, player.object_ref());
  EXPECT_EQ(e_probe.seen[0].tag, "player");
  // Each side's normal points from the other towards it; the point lies where they meet.
  expect_near(p_probe.seen[0].normal, {-1, 0, 0}, 1e-2f);
  expect_near(e_probe.seen[0].normal, {1, 0, 0}, 1e-2f);
  EXPECT_NEAR(p_probe.seen[0].point.x, 0.5f, 0.1f);

  // Resting jitter of a few millimetres is not a new touch.
  walk.velocity = {};
  enemy.object().set_position({1.005f, 0, 0});
  frames(2);
  enemy.object().set_position({0.995f, 0, 0});
  frames(2);
  EXPECT_EQ(p_probe.seen.size(), 1u);

  enemy.object().set_position({5, 0, 0});
  frames(5);
  enemy.object().set_position({0.9f, 0, 0});
  frames(5);
  EXPECT_EQ(p_probe.seen.size(), 2u);
  EXPECT_EQ(e_probe.seen.size(), 2u);
}

TEST_F(PhysicsTest, OnlyPairsWithAMovingSideReportAndTriggersReportToo) {
  struct Case {
    const char* what;
    bool a_static, a_trigger, b_static, b_trigger;
    size_t reports;
  } cases[] = {
      {"static and static", true, false, true, false, 0},   {"static trigger and static", true, true, true, false, 0},
      {"static and moving", true, false, false, false, 1},  {"static trigger and moving", true, true, false, false, 1},
      {"trigger and moving", false, true, false, false, 1}, {"moving and moving", false, false, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& a = box("A", {0, 0, 0}, {2, 2, 2}, "a");
    a.is_static = c.a_static;
    a.is_trigger = c.a_trigger;
    auto& pa = a.object().add<PhysProbe>();
    auto& b = sphere("B", {0.5f, 0.5f, 0}, 0.5f, "b");
    b.is_static = c.b_static;
    b.is_trigger = c.b_trigger;
    auto& pb = b.object().add<PhysProbe>();
    frames(3);
    ASSERT_EQ(pa.seen.size(), c.reports);
    ASSERT_EQ(pb.seen.size(), c.reports);
    if (c.reports) {
      EXPECT_EQ(pa.seen[0].tag, "b");
      EXPECT_EQ(pb.seen[0].tag, "a");
    }
    e.destroy(a.object_ref());
    e.destroy(b.object_ref());
    e.frame();
  }
}

TEST_F(PhysicsTest, PartsOfOneThingNeverTouchEachOther) {
  // Two overlapping colliders placed as the case says; each case gets its own spot.
  enum Layout { OneObject, ParentAndChild, Siblings, Cousins, DynamicOnStaticSibling };
  struct Case {
    const char* what;
    Layout layout;
    size_t reports;
  } cases[] = {
      {"two colliders on one object", OneObject, 0},
      {"an object and its child", ParentAndChild, 0},
      {"siblings, as an enemy's head and body", Siblings, 0},
      {"children of different parents", Cousins, 1},
      {"a body falling on a sibling floor", DynamicOnStaticSibling, 1},
  };
  float x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    x += 20;
    ObjectRef root = make("Root", {x, 0, 0});
    ObjectRef a, b;
    switch (c.layout) {
      case OneObject:
        a = b = root;
        break;
      case ParentAndChild:
        a = root, b = make("Child", {x, 0.5f, 0}, "", root);
        break;
      case Siblings:
        a = make("Body", {x, 0, 0}, "", root), b = make("Head", {x, 0.5f, 0}, "", root);
        break;
      case Cousins:
        a = make("A", {x, 0, 0}, "", make("P", {x, 0, 0}, "", root));
        b = make("B", {x, 0.5f, 0}, "", make("Q", {x, 0, 0}, "", root));
        break;
      case DynamicOnStaticSibling:
        a = make("Floor", {x, -0.5f, 0}, "", root), b = make("Crate", {x, 1, 0}, "", root);
        b->add<eng::Rigidbody>();
        break;
    }
    auto& ca = a->add<eng::BoxCollider>();
    ca.is_static = c.layout == DynamicOnStaticSibling;
    b->add<eng::SphereCollider>().radius = 0.5f;
    auto& pa = a->add<PhysProbe>();
    auto& pb = b == a ? pa : b->add<PhysProbe>();
    PhysMover& walk = root->add<PhysMover>();  // the parts move together, as a character's do
    if (c.layout != DynamicOnStaticSibling) walk.velocity = {0, 0, 1};
    frames(60);
    EXPECT_EQ(pa.seen.size(), c.reports);
    EXPECT_EQ(pb.seen.size(), c.reports);
  }
}

TEST_F(PhysicsTest, DroppedBodyPassesThroughATriggerLandsOnTheFloorAndReportsEachOnce) {
  auto& floor = box("Floor", {0, -0.5f, 0}, {10, 1, 10}, "floor");
  floor.is_static = true;
  auto& floor_probe = floor.object().add<PhysProbe>();
  auto& zone = box("Zone", {0, 2, 0}, {4, 1, 4}, "zone");
  zone.is_trigger = true;
  zone.is_static = true;
  auto& zone_probe = zone.object().add<PhysProbe>();
  auto& crate = box("Crate", {0, 4, 0}, {1, 1, 1}, "crate");
  auto& rb = crate.object().add<eng::Rigidbody>();
  auto& crate_probe = crate.object().add<PhysProbe>();

  frames(30);
  // Free fall for half a second: 9.81 * 0.5^2 / 2 = 1.23 units.
  EXPECT_NEAR(crate.object().position().y, 4 - 1.226f, 0.1f);
  EXPECT_LT(rb.velocity().y, -4.5f);
  frames(150);
  EXPECT_NEAR(crate.object().position().y, 0.5f, 0.05f) << "rests on the floor, not in it";
  EXPECT_NEAR(rb.velocity().y, 0, 0.05f);
  ASSERT_EQ(crate_probe.seen.size(), 2u) << "the zone once, the floor once, however long it rests";
  EXPECT_EQ(crate_probe.seen[0].tag, "zone");
  EXPECT_EQ(crate_probe.seen[1].tag, "floor");
  expect_near(crate_probe.seen[1].normal, {0, 1, 0}, 1e-2f);
  ASSERT_EQ(floor_probe.seen.size(), 1u);
  expect_near(floor_probe.seen[0].normal, {0, -1, 0}, 1e-2f);
  ASSERT_EQ(zone_probe.seen.size(), 1u);
  EXPECT_EQ(zone_probe.seen[0].tag, "crate");
}

TEST_F(PhysicsTest, FrozenGameMovesNothingAndReportsNothingUntilItRunsAgain) {
  auto& floor = box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  floor.is_static = true;
  auto& crate = box("Crate", {0, 4, 0});
  auto& rb = crate.object().add<eng::Rigidbody>();
  auto& a = box("A", {5, 2, 0});
  auto& pa = a.object().add<PhysProbe>();
  auto& b = box("B", {8, 2, 0});
  auto& pb = b.object().add<PhysProbe>();
  frames(2);
  float y = crate.object().position().y;

  e.set_time_scale(0);
  rb.add_force({5, 0, 0});
  b.object().set_position({5.5f, 2, 0});  // now overlapping A
  frames(10);
  EXPECT_EQ(crate.object().position().y, y);
  EXPECT_EQ(crate.object().position().x, 0);
  EXPECT_EQ(rb.velocity().x, 0) << "the push waits";
  EXPECT_TRUE(pa.seen.empty());
  EXPECT_TRUE(pb.seen.empty());
  EXPECT_EQ(cast({5.8f, 5, 0}, {0, -1, 0}), "B") << "casts still work while frozen";

  e.set_time_scale(1);
  frames(2);
  EXPECT_LT(crate.object().position().y, y);
  EXPECT_GT(rb.velocity().x, 4.9f) << "the push waited for the world to run";
  EXPECT_EQ(pa.seen.size(), 1u);
  EXPECT_EQ(pb.seen.size(), 1u);
}

// --- Rigid bodies ------------------------------------------------------------------------

TEST_F(PhysicsTest, AddForceChangesVelocityByForceOverMassAtTheNextStep) {
  struct Case {
    float mass;
    Vec3 force;
    Vec3 velocity;
  } cases[] = {
      {1, {2, 0, 0}, {2, 0, 0}},
      {4, {0, 0, 8}, {0, 0, 2}},
      {0.5f, {1, 1, 0}, {2, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mass " + std::to_string(c.mass) + " force " + str(c.force));
    auto& b = box("Body", {0, 0, 0});
    auto& rb = b.object().add<eng::Rigidbody>();
    rb.mass = c.mass;
    rb.use_gravity = false;
    e.frame();
    rb.add_force(c.force);
    rb.add_force({});
    EXPECT_EQ(rb.velocity(), Vec3{}) << "not before the step";
    e.frame();
    expect_near(rb.velocity(), c.velocity);
    frames(59);  // one second at that velocity, give or take the first step
    expect_near(b.object().position(), c.velocity, 0.05f);
    e.destroy(b.object_ref());
    e.frame();
  }
}

TEST_F(PhysicsTest, BodyWithoutGravityFloatsAndRigidbodyAddedLaterTakesOver) {
  auto& floating = box("Floating", {0, 5, 0});
  floating.object().add<eng::Rigidbody>().use_gravity = false;
  auto& later = box("Later", {3, 5, 0});
  e.frame();
  later.object().add<eng::Rigidbody>();  // the collider already has a body by now
  frames(30);
  EXPECT_EQ(floating.object().position().y, 5);
  EXPECT_LT(later.object().position().y, 4);
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsNodeIgnoresGravityAndPushesDynamicOnes) {
  auto& pusher = box("Pusher", {0, 0, 0});
  auto& kin = pusher.object().add<eng::Rigidbody>();
  kin.is_kinematic = true;
  auto& mover = pusher.object().add<PhysMover>();
  mover.velocity = {3, 0, 0};
  auto& crate = box("Crate", {2, 0, 0});
  auto& crate_rb = crate.object().add<eng::Rigidbody>();
  crate_rb.use_gravity = false;

  frames(20);
  Vec3 p = pusher.object().position();
  EXPECT_NEAR(p.x, 1, 1e-3f);
  EXPECT_EQ(p.y, 0) << "gravity does not pull a kinematic body";
  expect_near(kin.velocity(), {3, 0, 0});
  eng::RayHit hit;
  ASSERT_EQ(cast({0.25f + p.x, 5, 0}, {0, -1, 0}, 100, &hit), "Pusher");
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);

  frames(40);  // the pusher reaches the crate after a third of a second and keeps going
  EXPECT_GT(crate.object().position().x, pusher.object().position().x + 0.9f);
  EXPECT_GT(crate_rb.velocity().x, 1);
}

TEST_F(PhysicsTest, RestingBodyWakesWhenSomethingPushesItOrItsFloorGoes) {
  auto& floor = box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  floor.is_static = true;
  auto& crate = box("Crate", {0, 0.5f, 0});
  crate.object().add<eng::Rigidbody>();
  frames(240);  // long enough to fall asleep
  ASSERT_NEAR(crate.object().position().y, 0.5f, 0.05f);

  auto& pusher = box("Pusher", {-2, 0.5f, 0});  // moved by its node, no Rigidbody
  auto& walk = pusher.object().add<PhysMover>();
  walk.velocity = {2, 0, 0};
  frames(60);
  EXPECT_GT(crate.object().position().x, 0.5f);

  walk.velocity = {};
  pusher.object().set_position({-4, 0.5f, 0});
  frames(240);
  float x = crate.object().position().x;
  floor.object().set_active(false);
  frames(30);
  EXPECT_LT(crate.object().position().y, -0.5f);
  EXPECT_NEAR(crate.object().position().x, x, 0.01f);
}

// --- Swept bullets -----------------------------------------------------------------------

// A 200 units/s bullet and a capsule player one unit thick, placed midway between two of the
// bullet's frame positions so that a check at each frame's position alone never sees them touch.
TEST_F(PhysicsTest, SweptBulletNeverPassesThroughThePlayerAtAnyFrameTime) {
  enum Drive { Node, KinematicBody, DynamicBody };
  struct Case {
    float dt;
    float radius;
    bool swept;
    Drive drive;
    size_t hits;
  } cases[] = {
      {1.0f / 30, 0.05f, true, Node, 1},          {1.0f / 60, 0.05f, true, Node, 1},
      {1.0f / 144, 0.05f, true, Node, 1},         {0.1f, 0.05f, true, Node, 1},
      {1.0f / 60, 0.15f, true, Node, 1},  // too big to pass for a point: its shape is swept
      {1.0f / 144, 0.15f, true, Node, 1},         {0.1f, 0.15f, true, Node, 1},
      {1.0f / 60, 0.05f, true, KinematicBody, 1}, {0.1f, 0.05f, true, KinematicBody, 1},
      {1.0f / 60, 0.05f, true, DynamicBody, 1},  // pushed once, flown by the solver
      {1.0f / 60, 0.05f, false, Node, 0},        // the same shot unswept does pass through: the setup is sound
      {1.0f / 144, 0.15f, false, Node, 0},
  };
  const float speed = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE("dt " + std::to_string(c.dt) + " radius " + std::to_string(c.radius) +
                 (c.swept ? " swept" : " unswept") + " drive " + std::to_string(c.drive));
    e.set_frame_time(c.dt);
    float stride = speed * c.dt;
    float player_x = 2.5f * stride;  // between the bullet's 2nd and 3rd positions
    ASSERT_GT(0.5f * stride, 0.5f + c.radius);
    ObjectRef player = make("Player", {player_x, 0, 0}, "Player");
    auto& cap = player->add<eng::CapsuleCollider>();
    cap.radius = 0.5f;
    cap.height = 2;
    auto& player_probe = player->add<PhysProbe>();

    auto& bullet = sphere("Bullet", {c.drive == DynamicBody ? stride : 0, 0.3f, 0}, c.radius, "bullet");
    bullet.swept = c.swept;
    std::vector<PhysProbe::Seen> bullet_seen;  // outlives the bullet
    auto& bullet_probe = bullet.object().add<PhysProbe>();
    bullet_probe.log = &bullet_seen;
    bullet_probe.destroy_self_on_hit = true;  // as the game's bullets do
    if (c.drive == DynamicBody) {
      auto& rb = bullet.object().add<eng::Rigidbody>();
      rb.use_gravity = false;
      rb.mass = 0.01f;
      rb.add_force({speed * rb.mass, 0, 0});
    } else {
      if (c.drive == KinematicBody) bullet.object().add<eng::Rigidbody>().is_kinematic = true;
      bullet.object().add<PhysMover>().velocity = {speed, 0, 0};
    }
    ObjectRef shot = bullet.object_ref();

    for (int i = 0; i < 8; ++i) e.frame();
    ASSERT_EQ(player_probe.seen.size(), c.hits);
    ASSERT_EQ(bullet_seen.size(), c.hits);
    EXPECT_EQ(static_cast<bool>(shot), c.hits == 0);
    if (c.hits) {
      EXPECT_EQ(player_probe.seen[0].tag, "bullet");
      EXPECT_EQ(bullet_seen[0].tag, "Player");
      expect_near(bullet_seen[0].normal, {-1, 0, 0}, 0.05f);
      EXPECT_NEAR(bullet_seen[0].point.x, player_x - 0.5f, 0.1f) << "where it meets the player";
    }
    e.destroy(player);
    e.destroy(shot);
    e.frame();
  }
}

// What a swept bullet meets never depends on how its path is cut into frames: one frame of
// 0.1 s holds the zone, the body, the wall and the player, one of 1/240 s none of them but one.
// Without a removal it meets all of them, as it flies on through them; DestroyOnImpact ends it
// at the first solid collider, or with static_only at the first piece of level geometry, and
// nothing beyond is reached, in that frame or any later one.
TEST_F(PhysicsTest, SweptBulletMeetsTheSameCollidersAtEveryFrameTime) {
  enum class Removal { None, AnySolid, StaticOnly };
  using Names = std::vector<std::string>;
  const struct {
    Removal removal;
    Names met;
  } cases[] = {
      {Removal::None, {"Zone", "Body", "Wall", "Player"}},
      {Removal::AnySolid, {"Zone", "Body"}},
      {Removal::StaticOnly, {"Zone", "Body", "Wall"}},
  };
  for (const auto& c : cases)
    for (float dt : {1.0f / 240, 1.0f / 60, 1.0f / 30, 0.1f}) {
      SCOPED_TRACE("removal " + std::to_string(static_cast<int>(c.removal)) + " dt " + std::to_string(dt));
      eng::Engine local;
      local.add_system<eng::PhysicsWorld>();
      local.set_frame_time(dt);
      std::vector<PhysProbe*> targets;
      auto target = [&](const std::string& name, float x, bool trigger, bool is_static) {
        ObjectRef o = local.create_object(name);
        o->set_position({x, 0, 0});
        o->set_tag(name);
        auto& b = o->add<eng::BoxCollider>();
        b.size = {1, 4, 4};
        b.is_trigger = trigger;
        b.is_static = is_static;
        targets.push_back(&o->add<PhysProbe>());
      };
      target("Zone", 24, true, false);
      target("Body", 26, false, false);  // a person: solid, not level geometry
      target("Wall", 28, false, true);
      target("Player", 32, false, false);
      ObjectRef bullet = local.create_object("Bullet");
      bullet->set_tag("Bullet");
      auto& shape = bullet->add<eng::SphereCollider>();
      shape.radius = 0.08f;
      shape.swept = true;
      shape.is_trigger = true;  // as the game's bullets
      auto& probe = bullet->add<PhysProbe>();
      std::vector<PhysProbe::Seen> seen;
      probe.log = &seen;
      if (c.removal != Removal::None)
        bullet->add<eng::DestroyOnImpact>().static_only = c.removal == Removal::StaticOnly;
      auto& mover = bullet->add<PhysMover>();
      local.frame();  // in the world where it is made, as a spawned bullet is
      mover.velocity = {200, 0, 0};
      for (int i = 0; i < 60 && bullet; ++i) local.frame();
      Names met, told;  // in the order the bullet met them; those told of it
      for (auto& s : seen) met.push_back(s.tag);
      for (PhysProbe* t : targets)
        if (!t->seen.empty()) told.push_back(t->object().tag());
      EXPECT_EQ(met, c.met);
      EXPECT_EQ(told, c.met);
      EXPECT_EQ(static_cast<bool>(bullet), c.removal == Removal::None);
    }
}

// A bullet made inside a wall (a muzzle poking into cover) ends there at once: a long frame
// that carries it out of the wall again must not let it reach the player beyond.
TEST_F(PhysicsTest, SweptBulletMadeInsideLevelGeometryEndsThereAtEveryFrameTime) {
  auto& wall = box("Wall", {0.5f, 0, 0}, {2, 4, 4}, "Wall");
  wall.is_static = true;
  auto& player = box("Player", {12, 0, 0}, {1, 2, 1}, "Player");
  auto& player_probe = player.object().add<PhysProbe>();
  for (float dt : {1.0f / 240, 1.0f / 60, 1.0f / 30}) {
    SCOPED_TRACE("dt " + std::to_string(dt));
    e.set_frame_time(dt);
    auto& bullet = sphere("Bullet", {0, 0, 0}, 0.08f, "Bullet");
    bullet.swept = true;
    bullet.is_trigger = true;
    bullet.object().add<eng::DestroyOnImpact>().static_only = true;
    auto& mover = bullet.object().add<PhysMover>();
    ObjectRef shot = bullet.object_ref();
    e.frame();  // in the world where it is made, as a spawned bullet is
    if (shot) mover.velocity = {200, 0, 0};
    frames(10);
    EXPECT_FALSE(shot);
    EXPECT_TRUE(player_probe.seen.empty());
    if (shot) e.destroy(shot);
  }
}

TEST_F(PhysicsTest, SweptBulletLyingStillIsMetByWhatMovesOntoIt) {
  auto& bullet = sphere("Bullet", {0, 0, 0}, 0.05f, "bullet");
  bullet.swept = true;
  auto& bullet_probe = bullet.object().add<PhysProbe>();
  auto& crate = box("Crate", {5, 0, 0}, {1, 1, 1}, "crate");
  auto& crate_probe = crate.object().add<PhysProbe>();
  frames(2);
  EXPECT_TRUE(bullet_probe.seen.empty());
  crate.object().set_position({0.3f, 0, 0});
  frames(3);
  ASSERT_EQ(bullet_probe.seen.size(), 1u);
  EXPECT_EQ(bullet_probe.seen[0].tag, "crate");
  ASSERT_EQ(crate_probe.seen.size(), 1u);
  EXPECT_EQ(crate_probe.seen[0].tag, "bullet");
}

// --- Huge time scales --------------------------------------------------------------------

TEST(PhysicsSubsteps, OnePerSixtiethOfASecondAtMostEightAndNeverOverflowing) {
  const double huge = std::numeric_limits<double>::max();
  struct Case {
    double game_dt;
    int substeps;
  } cases[] = {
      {0, 0},
      {-1, 0},
      {std::nan(""), 0},
      {1.0 / 60, 1},
      {1.0 / 50, 2},
      {1.0 / 30, 2},
      {0.1, 6},
      {8.0 / 60, 8},
      {0.2, 8},
      {1e7 / 60, 8},
      {3e9 / 60, 8},
      {3.4e38, 8},
      {huge, 8},
      {std::numeric_limits<double>::infinity(), 8},
  };
  for (const Case& c : cases) EXPECT_EQ(eng::substeps_for(c.game_dt), c.substeps) << c.game_dt;
}

// `set timescale 10000000` then `frames 1` once took seconds: one sub-step per 1/60 s of
// scaled time. The frame now takes eight larger ones, keeps the clock, and a bullet crossing
// the player within it is still caught.
TEST_F(PhysicsTest, AHugeTimeScaleTakesEightLargerSubstepsAndKeepsTheWholeTime) {
  auto& player = make("Player", {0, 0, 0}, "Player")->add<eng::CapsuleCollider>();
  auto& player_probe = player.object().add<PhysProbe>();
  auto& bullet = sphere("Bullet", {-5, 0, 0}, 0.05f, "bullet");
  bullet.swept = true;
  bullet.object().add<PhysMover>().velocity = {1e-4f, 0, 0};  // 16.7 units in the long frame
  e.frame();
  std::ostringstream out, err;
  eng::automation::Runner runner(e, out);
  ASSERT_EQ(runner.run_text("set timescale 10000000\nframes 1\n", err), eng::automation::Runner::kDone) << err.str();
  EXPECT_EQ(w.last_substeps(), eng::kMaxSubsteps);
  const double frame = static_cast<double>(e.frame_time());
  EXPECT_DOUBLE_EQ(e.time(), frame + frame * 1e7);
  EXPECT_GT(bullet.object().position().x, 5) << "it moved through the player in that one frame";
  EXPECT_EQ(player_probe.seen.size(), 1u);
  EXPECT_EQ(runner.run_text("set timescale 1\nframes 1\n", err), eng::automation::Runner::kDone);
  EXPECT_EQ(w.last_substeps(), 1);
  // A scale that no float holds is refused like any bad value; the largest float is kept.
  EXPECT_EQ(runner.run_text("set timescale 1e300\n", err), eng::automation::Runner::kBadLine);
  EXPECT_NE(err.str().find("is not a time scale"), std::string::npos) << err.str();
  for (float s : {std::numeric_limits<float>::infinity(), std::nanf(""), -3.0f}) {
    e.set_time_scale(s);
    EXPECT_TRUE(std::isfinite(e.time_scale()) && e.time_scale() >= 0) << s;
  }
  e.set_time_scale(std::numeric_limits<float>::max());
  e.frame();
  EXPECT_EQ(w.last_substeps(), eng::kMaxSubsteps);
  EXPECT_TRUE(std::isfinite(e.time()));
}

// --- Lifetime and teardown ---------------------------------------------------------------

TEST_F(PhysicsTest, LifetimeRemovesItsObjectAfterItsSecondsOfGameTime) {
  struct Case {
    float seconds, dt;
    int frames;
  } cases[] = {{0.5f, 1.0f / 60, 30}, {1, 0.1f, 10}, {0.05f, 1.0f / 60, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE("seconds " + std::to_string(c.seconds) + " dt " + std::to_string(c.dt));
    e.set_frame_time(c.dt);
    auto& b = box("Shell", {5, 0, 0});
    b.object().add<eng::Lifetime>().seconds = c.seconds;
    ObjectRef shell = b.object_ref();
    e.frame();
    e.set_time_scale(0);
    frames(20);  // frozen time does not count
    e.set_time_scale(1);
    frames(c.frames - 2);
    ASSERT_TRUE(shell) << "too early";
    EXPECT_EQ(cast({0, 0, 0}, {1, 0, 0}), "Shell");
    e.frame();
    EXPECT_FALSE(shell);
    EXPECT_EQ(cast({0, 0, 0}, {1, 0, 0}), "");
  }
}

// A world replaced in its engine hands its colliders on: the next takes up every collider of
// the scene, those with bodies and those still waiting for one.
TEST_F(PhysicsTest, CollidersOutlivingTheirWorldAreTakenUpByTheNextOne) {
  box("Crate", {5, 0, 0});
  e.frame();
  box("Late", {0, 0, 5});  // no body yet
  eng::PhysicsWorld& second = e.add_system<eng::PhysicsWorld>();
  EXPECT_EQ(e.system<eng::PhysicsWorld>(), &second);
  EXPECT_EQ(cast({0, 0, 0}, {1, 0, 0}), "Crate");
  EXPECT_EQ(cast({0, 0, 0}, {0, 0, 1}), "Late");
  e.frame();
  EXPECT_EQ(second.body_count(), 2u);
  e.destroy(e.find_path("Late"));
  e.frame();
  EXPECT_EQ(second.body_count(), 1u);
}

}  // namespace
