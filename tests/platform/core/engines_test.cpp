// Two engines in one process: each owns its scene and its systems (physics, navigation,
// animation) and steps them on its own clock; references into one never resolve in the other,
// nor in an engine made after it ended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Describe.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Physics.h"

namespace {

using eng::ObjectRef;
using eng::Vec3;

constexpr Vec3 kStart{-8, 0, 0}, kGoal{8, 0, 0};

// The names of what its object was reported touching.
class Tally : public eng::Component {
 public:
  std::vector<std::string> touched;
  void on_collision_enter(const eng::Collision& c) override { touched.push_back(c.other->name()); }
  static void describe(eng::TypeBuilder<Tally>&) {}
};
ENG_COMPONENT(Tally);

// The hook runs of animators' states: "engine id:object:state".
std::vector<std::string> g_entered;
struct EnterHook : eng::StateHook {
  void on_state_enter(eng::Animator& a, const eng::AnimatorStateInfo& s) override {
    g_entered.push_back(std::to_string(a.engine().id()) + ":" + a.object().name() + ":" + std::string(s.name));
  }
};
ENG_STATE_HOOK(EnterHook);

eng::ControllerRef walker_controller() {
  static eng::ControllerRef c = [] {
    std::string err;
    auto made = eng::parse_controller(R"({"parameters": {"go": false}, "default": "Idle",
        "states": [{"name": "Idle", "hooks": ["EnterHook"]}, {"name": "Walk", "hooks": ["EnterHook"]}],
        "transitions": [{"from": "Idle", "to": "Walk", "when": {"go": true}}]})",
                                      "walker.json", err);
    EXPECT_TRUE(made) << err;
    return made;
  }();
  return c;
}

// One engine with its own systems and a small scene: a floor, a low wall off the walker's way
// at x = `wall_x` (tagged "wall"), a walker with an agent, a capsule and an animator, and a
// sensor box the walker passes through on its way.
struct World {
  eng::Engine e;
  eng::PhysicsWorld& physics = e.add_system<eng::PhysicsWorld>();
  eng::NavigationWorld& navigation = e.add_system<eng::NavigationWorld>();
  eng::AnimationWorld& animation = e.add_system<eng::AnimationWorld>();
  ObjectRef walker, wall;

  explicit World(float wall_x) {
    auto box = [&](const std::string& name, Vec3 at, Vec3 size, bool is_static) -> eng::BoxCollider& {
      eng::Object& o = *e.create_object(name).get();
      o.set_position(at);
      auto& c = o.add<eng::BoxCollider>();
      c.size = size;
      c.is_static = is_static;
      return c;
    };
    box("Floor", {0, -0.5f, 0}, {40, 1, 40}, true);
    wall = box("Wall", {wall_x, 0.5f, 5}, {1, 1, 0.5f}, true).object_ref();
    wall->set_tag("wall");
    box("Sensor", {0, 1, 0}, {1, 2, 1}, false).is_trigger = true;
    walker = e.create_object("Walker");
    walker->set_position(kStart);
    walker->add<eng::NavMeshAgent>().speed = 2;
    walker->add<eng::CapsuleCollider>().center = {0, 1, 0};
    walker->add<Tally>();
    walker->add<eng::Animator>().controller = walker_controller();
    navigation.set_geometry_source(eng::static_boxes);
    EXPECT_TRUE(navigation.rebuild());
  }
  eng::NavMeshAgent& agent() { return *walker->get<eng::NavMeshAgent>(); }
  eng::Animator& animator() { return *walker->get<eng::Animator>(); }
  std::string ray_along_z(float x) {
    eng::RayHit hit;
    return eng::raycast(e, {x, 0.5f, -15}, {0, 0, 1}, 30, hit) ? hit.object->name() : "";
  }
};

TEST(TwoEngines, RunSideBySideEachWithItsOwnSceneSystemsAndClock) {
  g_entered.clear();
  World a(3), b(-3);
  ASSERT_NE(a.e.id(), b.e.id());
  // Each engine's systems are its own.
  EXPECT_NE(a.e.system<eng::PhysicsWorld>(), b.e.system<eng::PhysicsWorld>());
  EXPECT_EQ(a.e.system<eng::NavigationWorld>(), &a.navigation);
  EXPECT_EQ(b.e.system<eng::AnimationWorld>(), &b.animation);

  // The same slots in both: a's references name a's objects only.
  ASSERT_EQ(a.walker.index, b.walker.index);
  ASSERT_EQ(a.walker.gen, b.walker.gen);
  EXPECT_EQ(a.walker.get(), a.e.resolve(a.walker));
  EXPECT_EQ(b.e.resolve(a.walker), nullptr);
  EXPECT_EQ(a.e.resolve(b.walker), nullptr);
  EXPECT_NE(a.walker.get(), b.walker.get());

  // Ray casts and tag searches see their own engine's scene only.
  EXPECT_EQ(a.ray_along_z(3), "Wall");
  EXPECT_EQ(b.ray_along_z(3), "");
  EXPECT_EQ(a.ray_along_z(-3), "");
  EXPECT_EQ(b.ray_along_z(-3), "Wall");
  EXPECT_EQ(a.ray_along_z(0), "") << "a trigger does not stop a ray";
  eng::Collider* wall_a = eng::nearest_collider_with_tag(a.e, "wall", {0, 0, 0});
  ASSERT_NE(wall_a, nullptr);
  EXPECT_EQ(wall_a->object_ref(), a.wall);
  EXPECT_EQ(eng::nearest_collider_with_tag(b.e, "wall", {0, 0, 0})->object_ref(), b.wall);

  // Both walk, a at its own pace on its own clock, b frozen half of the time.
  ASSERT_TRUE(a.agent().set_destination(kGoal));
  ASSERT_TRUE(b.agent().set_destination(kGoal));
  a.animator().set_bool("go", true);
  for (int i = 0; i < 600; ++i) {
    b.e.set_time_scale(i < 300 ? 0 : 1);
    a.e.frame();
    b.e.frame();
  }
  EXPECT_NEAR(a.e.time(), 10, 1e-6);
  EXPECT_NEAR(b.e.time(), 5, 1e-6);
  EXPECT_FALSE(a.agent().has_path()) << "a's walker arrived";
  EXPECT_NEAR(a.walker->position().x, kGoal.x, 0.1f);
  EXPECT_TRUE(b.agent().has_path()) << "b's walker lost its frozen half";
  EXPECT_NEAR(b.walker->position().x, kStart.x + 10, 0.1f);
  // Each walker stands on its own floor and passed its own sensor once, reported in its engine.
  const std::vector<std::string> touched{"Floor", "Sensor"};
  EXPECT_EQ(a.walker->get<Tally>()->touched, touched);
  EXPECT_EQ(b.walker->get<Tally>()->touched, touched);
  // Each animation phase evaluates its own animators on its own clock: only a's was told to
  // walk, and b's entered its first state only once b's time ran.
  EXPECT_EQ(a.animation.listed(), 1u);
  EXPECT_EQ(b.animation.listed(), 1u);
  EXPECT_EQ(a.animator().current_state_name(), "Walk");
  EXPECT_EQ(b.animator().current_state_name(), "Idle");
  const std::string ida = std::to_string(a.e.id()), idb = std::to_string(b.e.id());
  EXPECT_EQ(g_entered, (std::vector<std::string>{ida + ":Walker:Idle", ida + ":Walker:Walk", idb + ":Walker:Idle"}));
  EXPECT_DOUBLE_EQ(b.animator().state_entered_at(), static_cast<double>(1.0f / 60));
}

TEST(TwoEngines, AnObjectCannotBePutUnderAnotherEnginesObject) {
  eng::Engine a, b;
  ObjectRef child = a.create_object("Child");
  ObjectRef stranger = b.create_object("Stranger");
  testing::internal::CaptureStderr();
  child->set_parent(stranger);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(child->parent());
  EXPECT_TRUE(b.find_path("Stranger")->children().empty());
  EXPECT_NE(said.find("another engine"), std::string::npos) << said;
}

// An engine made after another ended may take its place in the table of live engines; the
// old references still read as empty, even where the new engine has an object in the same slot.
TEST(TwoEngines, ReferencesIntoAnEndedEngineNeverResolveInALaterOne) {
  ObjectRef old_object;
  eng::ComponentRef<Tally> old_component;
  uint32_t old_id = 0;
  {
    eng::Engine first;
    old_id = first.id();
    old_object = first.create_object("Thing");
    old_component = eng::ref_of(&old_object->add<Tally>());
    ASSERT_TRUE(old_object);
    ASSERT_TRUE(old_component);
  }
  EXPECT_EQ(eng::Engine::with_id(old_id), nullptr);
  EXPECT_FALSE(old_object);
  EXPECT_FALSE(old_component);
  for (int i = 0; i < 3; ++i) {
    eng::Engine later;
    ObjectRef same_slot = later.create_object("Thing");
    ASSERT_EQ(same_slot.index, old_object.index);
    EXPECT_NE(later.id(), old_id);
    EXPECT_EQ(later.resolve(old_object), nullptr);
    EXPECT_FALSE(old_object);
    EXPECT_FALSE(old_component);
  }
}

}  // namespace
