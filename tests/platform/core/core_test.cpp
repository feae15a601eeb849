// The engine core: objects and their nodes, references, components and the start/update steps,
// lookups, destruction, scene loads and the program's statics.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "menu/MainMenu.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Statics.h"
#include "platform/data/Describe.h"

namespace eng {
// Failures show the object's path rather than its bytes.
void PrintTo(const ObjectRef& r, std::ostream* os) { *os << (r ? r->path() : std::string("(empty)")); }
}  // namespace eng

namespace {

using eng::ObjectRef;
using eng::Quat;
using eng::Vec3;

// What the test components did, in order: "A:start", "A:update".
std::vector<std::string> g_events;

class Probe : public eng::Component {
 public:
  std::function<void(Probe&)> start_hook;
  std::function<void(Probe&)> update_hook;
  void on_start() override {
    g_events.push_back(object().name() + ":start");
    if (start_hook) start_hook(*this);
  }
  void on_update() override {
    g_events.push_back(object().name() + ":update");
    if (update_hook) update_hook(*this);
  }
  static void describe(eng::TypeBuilder<Probe>&) {}
};
ENG_COMPONENT(Probe);

class EarlyProbe : public Probe {
 public:
  static void describe(eng::TypeBuilder<EarlyProbe>& t) { t.order(-10); }
};
ENG_COMPONENT(EarlyProbe);

class LateProbe : public Probe {
 public:
  static void describe(eng::TypeBuilder<LateProbe>& t) { t.order(5); }
};
ENG_COMPONENT(LateProbe);

// Owns a static that must live across scene loads and go back to its start value on reset.
class Tally : public eng::Component {
 public:
  static int32_t total;
  static void describe(eng::TypeBuilder<Tally>& t) { t.static_field("total", &Tally::total); }
};
int32_t Tally::total = 3;
ENG_COMPONENT(Tally);
const eng::StaticsReset reset_tally{[] { Tally::total = 3; }};

// Statics that go back to the values they are defined with.
int32_t g_count = 11;
std::string g_label = "start";
bool g_seen = true;
const eng::ResetToInitial reset_initial{g_count, g_label, g_seen};

void expect_near(Vec3 got, Vec3 want, float tol = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override { g_events.clear(); }
  void TearDown() override { eng::set_trace_sink(nullptr); }

  ObjectRef make(const std::string& name, ObjectRef parent = {}) { return e.create_object(name, parent); }
  template <class T = Probe>
  T& probe(const std::string& name, ObjectRef parent = {}) {
    return make(name, parent)->add<T>();
  }

  eng::Engine e;
};

// --- References --------------------------------------------------------------------------

TEST_F(CoreTest, ReferenceToDestroyedObjectStaysEmptyAfterItsSlotIsReused) {
  ObjectRef old = make("Old");
  ASSERT_TRUE(old);
  e.destroy(old);
  EXPECT_FALSE(old);
  e.frame();  // frees the slot
  ObjectRef fresh = make("Fresh");
  ASSERT_EQ(fresh.index, old.index) << "the test needs the slot to be reused";
  EXPECT_FALSE(old);
  EXPECT_EQ(e.resolve(old), nullptr);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->name(), "Fresh");
}

TEST_F(CoreTest, DestroyEmptiesTheObjectItsDescendantsAndTheirComponentsAtOnce) {
  ObjectRef root = make("Root");
  ObjectRef child = make("Child", root);
  Probe& leaf = probe("Leaf", child);
  ObjectRef keep = make("Keep");
  eng::ComponentRef<Probe> leaf_ref = eng::ref_of(&leaf);
  ASSERT_TRUE(leaf_ref);
  ASSERT_EQ(e.object_count(), 4u);

  e.destroy(child);
  EXPECT_FALSE(child);
  EXPECT_FALSE(leaf_ref);
  EXPECT_EQ(root->child_count(), 0u);
  EXPECT_EQ(e.object_count(), 2u);
  EXPECT_FALSE(e.find_path("Root/Child"));

  e.destroy(root);
  e.destroy(root);         // twice is harmless
  e.destroy(ObjectRef{});  // and so is nothing
  EXPECT_FALSE(root);
  ASSERT_EQ(e.roots().size(), 1u);
  EXPECT_EQ(e.roots()[0], keep);
  e.frame();
  EXPECT_TRUE(g_events.empty()) << "a destroyed component never starts";
  EXPECT_EQ(e.object_count(), 1u);
}

TEST_F(CoreTest, ObjectDestroyedDuringTheFrameIsSkippedForTheRestOfIt) {
  Probe& killer = probe<EarlyProbe>("Killer");
  Probe& victim = probe("Victim");
  ObjectRef victim_ref = victim.object_ref();
  killer.update_hook = [&](Probe&) {
    e.destroy(victim_ref);
    EXPECT_FALSE(victim_ref);
  };
  e.frame();
  EXPECT_EQ(g_events, (std::vector<std::string>{"Killer:start", "Victim:start", "Killer:update"}));
  e.frame();
  EXPECT_EQ(g_events.back(), "Killer:update");
  EXPECT_EQ(e.object_count(), 1u);
}

// --- Nodes -------------------------------------------------------------------------------

TEST_F(CoreTest, WorldPoseComposesThroughParents) {
  ObjectRef parent = make("Parent");
  parent->set_position({1, 0, 0});
  parent->set_rotation(Quat::euler({0, 90, 0}));  // +z turns to +x
  ObjectRef child = make("Child", parent);
  child->set_local_position({0, 0, 1});
  expect_near(child->position(), {2, 0, 0});
  expect_near(child->forward(), {1, 0, 0});

  child->set_position({1, 5, -3});  // world in, local kept consistent
  expect_near(child->position(), {1, 5, -3});
  expect_near(child->local_position(), parent->rotation().inverse() * Vec3{0, 5, -3});
}

TEST_F(CoreTest, ReparentingKeepsWorldPoseOnlyWhenAsked) {
  ObjectRef a = make("A");
  a->set_position({10, 0, 0});
  a->set_rotation(Quat::euler({0, 90, 0}));
  ObjectRef b = make("B");
  b->set_position({0, 0, 5});

  b->set_parent(a, true);
  expect_near(b->position(), {0, 0, 5});
  EXPECT_EQ(a->child(0), b);
  EXPECT_EQ(e.roots().size(), 1u);

  Vec3 local = b->local_position();
  b->set_parent({}, false);
  expect_near(b->position(), local);
  EXPECT_EQ(a->child_count(), 0u);

  b->set_parent(a);
  a->set_parent(b);  // would be a cycle: refused
  EXPECT_FALSE(a->parent());
  EXPECT_EQ(b->parent(), a);
}

// Poses and activity are read from a chain Top > Mid > Leaf, then something above the leaf
// changes: the leaf must answer as a fresh walk up its parents would, bit for bit.
TEST_F(CoreTest, AChangeAboveANodeShowsInItAtOnce) {
  struct Case {
    const char* what;
    std::function<void(ObjectRef top, ObjectRef mid, ObjectRef spare)> change;
  };
  const Case cases[] = {
      {"top local position",
       [](ObjectRef t, ObjectRef, ObjectRef) {
         t->set_local_position({3, 1, 2});
       }},
      {"top local rotation",
       [](ObjectRef t, ObjectRef, ObjectRef) {
         t->set_local_rotation(Quat::euler({0, 30, 0}));
       }},
      {"mid world position",
       [](ObjectRef, ObjectRef m, ObjectRef) {
         m->set_position({-4, 0, 7});
       }},
      {"mid world rotation",
       [](ObjectRef, ObjectRef m, ObjectRef) {
         m->set_rotation(Quat::euler({10, 0, 45}));
       }},
      {"top look_at",
       [](ObjectRef t, ObjectRef, ObjectRef) {
         t->look_at({5, 2, -9});
       }},
      {"mid translate_local",
       [](ObjectRef, ObjectRef m, ObjectRef) {
         m->translate_local({0, 0, 2});
       }},
      {"mid moved under the spare", [](ObjectRef, ObjectRef m, ObjectRef s) { m->set_parent(s, false); }},
      {"mid moved to the top level", [](ObjectRef, ObjectRef m, ObjectRef) { m->set_parent({}, false); }},
      {"top switched off", [](ObjectRef t, ObjectRef, ObjectRef) { t->set_active(false); }},
      {"mid switched off", [](ObjectRef, ObjectRef m, ObjectRef) { m->set_active(false); }},
      {"mid under a switched-off spare",
       [](ObjectRef, ObjectRef m, ObjectRef s) {
         s->set_active(false);
         m->set_parent(s);
       }},
  };
  // The walk the node's answers must match.
  auto walked = [](const eng::Object& o, Vec3& p, Quat& r, bool& active) {
    std::vector<const eng::Object*> up;
    for (const eng::Object* a = &o; a; a = a->parent().get()) up.push_back(a);
    p = {};
    r = {};
    active = true;
    for (auto it = up.rbegin(); it != up.rend(); ++it) {
      p = p + r * (*it)->local_position();
      r = r * (*it)->local_rotation();
      active = active && (*it)->active_self();
    }
  };
  for (const Case& c : cases) {
    ObjectRef top = make("Top"), spare = make("Spare");
    top->set_position({1, 2, 3});
    top->set_rotation(Quat::euler({0, 90, 0}));
    spare->set_position({0, 10, 0});
    spare->set_rotation(Quat::euler({0, 0, 90}));
    ObjectRef mid = make("Mid", top);
    mid->set_local_position({0, 0, 1});
    mid->set_local_rotation(Quat::euler({0, -45, 0}));
    ObjectRef leaf = make("Leaf", mid);
    leaf->set_local_position({1, 0, 0});
    (void)leaf->position(), (void)leaf->rotation(), (void)leaf->active_in_hierarchy();

    c.change(top, mid, spare);
    Vec3 p;
    Quat r;
    bool active;
    walked(*leaf.get(), p, r, active);
    EXPECT_EQ(leaf->position(), p) << c.what;
    EXPECT_EQ(leaf->rotation(), r) << c.what;
    EXPECT_EQ(leaf->forward(), (r * Vec3{0, 0, 1})) << c.what;
    EXPECT_EQ(leaf->active_in_hierarchy(), active) << c.what;
    for (ObjectRef o : {top, spare}) e.destroy(o);
    e.frame();
  }
}

// A component whose node a system would mirror, and one no system cares about.
class Mirrored : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<Mirrored>& t) { t.mirrors_node(); }
};
ENG_COMPONENT(Mirrored);

// The change list: a change of a node's pose, activity or parent lists it and everything below
// it, each once however often it changes; an object is listed when a component a system
// mirrors is enabled, disabled or told of changed fields. The list empties when its reader
// says so, at the frame's end when nothing watches it, and never keeps a freed object.
TEST_F(CoreTest, TheChangeListNamesEachChangedNodeAndEverythingBelowItOnce) {
  ObjectRef top = make("Top"), spare = make("Spare");
  ObjectRef mid = make("Mid", top);
  ObjectRef leaf = make("Leaf", mid);
  ObjectRef holder = make("Holder");
  Mirrored& mirrored = holder->add<Mirrored>();
  Probe& plain = holder->add<Probe>();
  auto listed = [&] {
    std::vector<std::string> names;
    for (const eng::Object* o : e.changed_nodes()) names.push_back(o->name());
    std::sort(names.begin(), names.end());
    return names;
  };
  using Names = std::vector<std::string>;
  struct Case {
    const char* what;
    std::function<void()> change;
    Names want;
  };
  const Case cases[] = {
      {"nothing", [] {}, {}},
      {"top moved",
       [&] {
         top->set_position({1, 0, 0});
       },
       {"Leaf", "Mid", "Top"}},
      {"top moved twice and turned",
       [&] {
         top->set_position({2, 0, 0});
         (void)leaf->position();  // cached again in between
         top->set_position({3, 0, 0});
         top->set_rotation(Quat::euler({0, 30, 0}));
       },
       {"Leaf", "Mid", "Top"}},
      {"mid turned",
       [&] {
         mid->set_local_rotation(Quat::euler({0, 10, 0}));
       },
       {"Leaf", "Mid"}},
      {"leaf set to where it is", [&] { leaf->set_local_position(leaf->local_position()); }, {}},
      {"mid switched off", [&] { mid->set_active(false); }, {"Leaf", "Mid"}},
      {"leaf moved under the spare", [&] { leaf->set_parent(spare); }, {"Leaf"}},
      {"a mirrored component disabled", [&] { mirrored.enabled = false; }, {"Holder"}},
      {"a mirrored component told of its fields", [&] { mirrored.note_fields_changed(); }, {"Holder"}},
      {"a plain component disabled, or told",
       [&] {
         plain.enabled = false;
         plain.note_fields_changed();
       },
       {}},
      {"a mirrored component added", [&] { make("Another")->add<Mirrored>(); }, {"Another"}},
      {"the spare destroyed", [&] { e.destroy(spare); }, {"Leaf", "Spare"}},
  };
  for (const Case& c : cases) {
    e.clear_changed_nodes();
    c.change();
    EXPECT_EQ(listed(), c.want) << c.what;
  }
  e.frame();
  EXPECT_TRUE(e.changed_nodes().empty()) << "nothing watches it: the frame's end empties it";

  e.set_changes_watched(true);
  top->set_position({9, 0, 0});
  e.destroy(holder);
  e.frame();
  EXPECT_EQ(listed(), (Names{"Mid", "Top"})) << "kept for its reader, without the freed Holder";
  e.clear_changed_nodes();
  top->set_position({8, 0, 0});
  EXPECT_EQ(listed(), (Names{"Mid", "Top"})) << "emptied lists afresh";
  e.set_changes_watched(false);
}

TEST_F(CoreTest, ADestroyedNodeReadsInactiveAndPlacedByItsOwnNode) {
  ObjectRef top = make("Top");
  top->set_position({5, 0, 0});
  ObjectRef leaf = make("Leaf", top);
  leaf->set_local_position({0, 1, 0});
  eng::Object* kept = leaf.get();
  ASSERT_TRUE(kept->active_in_hierarchy());
  expect_near(kept->position(), {5, 1, 0});
  e.destroy(top);
  // Until the frame ends, code still holding the object may read it.
  EXPECT_FALSE(kept->active_in_hierarchy());
  expect_near(kept->position(), {0, 1, 0});
}

TEST_F(CoreTest, LookAtPointsForwardAtTheTargetWithoutRoll) {
  ObjectRef parent = make("Parent");
  parent->set_position({1, 2, 3});
  parent->set_rotation(Quat::euler({20, 45, 10}));
  ObjectRef under = make("Under", parent);
  under->set_local_position({0.5f, 0, 2});
  ObjectRef top = make("Top");
  top->set_position({-2, 1, 4});

  const Vec3 targets[] = {{0, 0, 10}, {10, 1, 0}, {-3, 4, -3}, {2, -6, 1}, {0.1f, -1, -8}};
  for (ObjectRef o : {top, under}) {
    for (Vec3 t : targets) {
      SCOPED_TRACE(o->name() + " to " + std::to_string(t.x) + "," + std::to_string(t.y) + "," + std::to_string(t.z));
      o->look_at(t);
      expect_near(o->forward(), eng::normalize(t - o->position()));
      EXPECT_NEAR(o->right().y, 0, 1e-4f) << "no roll";
      EXPECT_GT(o->up().y, 0) << "upright";
    }
  }

  // Straight up has no horizontal heading; it still looks there.
  top->look_at(top->position() + Vec3{0, 3, 0});
  expect_near(top->forward(), {0, 1, 0});

  // Its own position gives no direction: the rotation stays as it was.
  Quat before = top->rotation();
  top->look_at(top->position());
  EXPECT_EQ(top->rotation(), before);
}

TEST_F(CoreTest, LookAtTheSameTargetAgainAfterATurnStillFacesIt) {
  // Enemies aim at a player who stands still, so look_at meets the same direction over and
  // over; the parent turning or the rotation set by hand in between must still be undone.
  ObjectRef parent = make("Parent");
  parent->set_position({1, 0, 1});
  ObjectRef o = make("O", parent);
  const Vec3 target{4, 1, 9};
  o->look_at(target);
  const Quat aimed = o->rotation();
  parent->set_rotation(Quat::euler({0, 70, 0}));
  o->set_position({1, 0, 1});  // the same place, so the same direction to the target
  o->look_at(target);
  expect_near(o->forward(), eng::normalize(target - o->position()));
  o->set_rotation(Quat::euler({0, -30, 0}));
  o->look_at(target);
  expect_near(o->forward(), eng::normalize(target - o->position()));
  expect_near(o->up(), aimed * Vec3{0, 1, 0});
}

TEST_F(CoreTest, TranslateLocalMovesAlongTheObjectsOwnAxes) {
  ObjectRef parent = make("Parent");
  parent->set_rotation(Quat::euler({0, -90, 0}));
  parent->set_position({0, 0, 4});
  ObjectRef o = make("O", parent);
  o->set_rotation(Quat{});  // faces world +z, so its local rotation is a quarter turn

  Vec3 start = o->position();
  o->translate_local({0, 0, 2});
  expect_near(o->position() - start, {0, 0, 2});  // world forward, whatever the parent

  ObjectRef turned = make("Turned");
  turned->set_rotation(Quat::euler({0, 90, 0}));
  turned->translate_local({1, 0, 3});
  expect_near(turned->position(), {3, 0, -1});
}

// --- Activity and lookups ----------------------------------------------------------------

class SceneTreeTest : public CoreTest {
 protected:
  // Root
  //   A (tag Enemy, inactive)
  //     A1 (tag Enemy)
  //   B
  //     B1 (tag Enemy)
  //     B2 (inactive)
  //       B2a
  //   B (a second B)
  //     Deep
  // Other (tag Enemy)
  void SetUp() override {
    CoreTest::SetUp();
    root = make("Root");
    a = make("A", root);
    a1 = make("A1", a);
    b = make("B", root);
    b1 = make("B1", b);
    b2 = make("B2", b);
    b2a = make("B2a", b2);
    b_second = make("B", root);
    deep = make("Deep", b_second);
    other = make("Other");
    a->set_active(false);
    b2->set_active(false);
    for (ObjectRef r : {a, a1, b1, other}) r->set_tag("Enemy");
  }
  ObjectRef root, a, a1, b, b1, b2, b2a, b_second, deep, other;
};

TEST_F(SceneTreeTest, ActiveInHierarchyFollowsAncestors) {
  EXPECT_FALSE(a1->active_in_hierarchy());
  EXPECT_TRUE(a1->active_self());
  EXPECT_FALSE(b2a->active_in_hierarchy());
  EXPECT_TRUE(b1->active_in_hierarchy());
  root->set_active(false);
  EXPECT_FALSE(deep->active_in_hierarchy());
}

TEST_F(SceneTreeTest, ActiveNodesListsActiveSubtreeDepthFirst) {
  std::vector<ObjectRef> got;
  root->active_nodes(got);
  EXPECT_EQ(got, (std::vector<ObjectRef>{root, b, b1, b_second, deep}));

  got.clear();
  a->active_nodes(got);
  EXPECT_TRUE(got.empty());
}

TEST_F(SceneTreeTest, FindWithTagTakesTheFirstActiveInSceneOrder) {
  EXPECT_EQ(e.find_with_tag("Enemy"), b1);  // A and A1 sit in an inactive subtree
  b1->set_active(false);
  EXPECT_EQ(e.find_with_tag("Enemy"), other);
  a->set_active(true);
  EXPECT_EQ(e.find_with_tag("Enemy"), a);
  e.destroy(a);
  EXPECT_EQ(e.find_with_tag("Enemy"), other);
  EXPECT_FALSE(e.find_with_tag("Nobody"));

  // Retagging moves an object out of one tag and into another.
  other->set_tag("Boss");
  EXPECT_EQ(e.find_with_tag("Boss"), other);
  b1->set_active(true);
  EXPECT_EQ(e.find_with_tag("Enemy"), b1);
  b1->set_tag("");
  EXPECT_FALSE(e.find_with_tag("Enemy"));
}

TEST_F(SceneTreeTest, FindPathWalksNamesFromTheTop) {
  const std::vector<std::pair<std::string, ObjectRef>> cases = {
      {"Root", root},
      {"Root/A/A1", a1},  // inactive objects are still found by path
      {"Root/B/B2/B2a", b2a},
      {"Root/B", b},  // the first of two with one name
      {"Other", other},
      {"Root/B/Deep", {}},  // Deep is under the second B
      {"A", {}},            // not from the top
      {"Root/Missing", {}},
      {"Root/B/B1/More", {}},
      {"", {}},
  };
  for (auto& [path, want] : cases) EXPECT_EQ(e.find_path(path), want) << "path '" << path << "'";
}

TEST_F(SceneTreeTest, ForEachObjectVisitsInSceneOrderAndStops) {
  std::vector<std::string> names;
  e.for_each_object([&](eng::Object& o) {
    names.push_back(o.name());
    return o.name() != "B2a";
  });
  EXPECT_EQ(names, (std::vector<std::string>{"Root", "A", "A1", "B", "B1", "B2", "B2a"}));
}

TEST_F(SceneTreeTest, FindFirstComponentIgnoresActivity) {
  a1->add<Probe>();
  deep->add<Probe>();
  EXPECT_EQ(e.find_first<Probe>(), a1->get<Probe>());
  EXPECT_EQ(e.find_first<Tally>(), nullptr);
}

// --- Start and per-frame steps -----------------------------------------------------------

TEST_F(CoreTest, StartsRunBeforeUpdatesByClassOrderThenCreationOrder) {
  probe<LateProbe>("L");
  probe("P1");
  probe<EarlyProbe>("E1");
  probe("P2");
  e.frame();
  EXPECT_EQ(g_events, (std::vector<std::string>{"E1:start", "P1:start", "P2:start", "L:start", "E1:update", "P1:update",
                                                "P2:update", "L:update"}));

  // A later, earlier-ordered component takes its place in the per-frame order.
  g_events.clear();
  probe<EarlyProbe>("E2");
  e.frame();
  EXPECT_EQ(g_events,
            (std::vector<std::string>{"E2:start", "E1:update", "E2:update", "P1:update", "P2:update", "L:update"}));
}

TEST_F(CoreTest, ComponentStartedLateStillUpdatesInCreationOrder) {
  Probe& first = probe("First");
  first.enabled = false;
  probe("Second");
  e.frame();
  first.enabled = true;
  g_events.clear();
  e.frame();
  EXPECT_EQ(g_events, (std::vector<std::string>{"First:start", "First:update", "Second:update"}));
}

TEST_F(CoreTest, OnlyEnabledComponentsOnActiveObjectsStartAndUpdate) {
  // Each way of being switched off holds the start until the first frame it is switched on.
  const struct {
    const char* name;
    std::function<void(Probe&, bool on)> set;
  } ways[] = {
      {"disabled component", [](Probe& p, bool on) { p.enabled = on; }},
      {"inactive object", [](Probe& p, bool on) { p.object().set_active(on); }},
      {"inactive parent", [](Probe& p, bool on) { p.object().parent()->set_active(on); }},
  };
  for (auto& w : ways) {
    SCOPED_TRACE(w.name);
    eng::Engine fresh;
    g_events.clear();
    ObjectRef parent = fresh.create_object("Parent");
    Probe& p = fresh.create_object("P", parent)->add<Probe>();
    w.set(p, false);
    fresh.frame();
    fresh.frame();
    EXPECT_TRUE(g_events.empty());
    EXPECT_FALSE(p.started());

    w.set(p, true);
    fresh.frame();
    EXPECT_EQ(g_events, (std::vector<std::string>{"P:start", "P:update"}));

    w.set(p, false);
    fresh.frame();
    w.set(p, true);
    fresh.frame();
    EXPECT_EQ(g_events, (std::vector<std::string>{"P:start", "P:update", "P:update"}))
        << "no update while off, and start runs once only";
  }
}

TEST_F(CoreTest, ComponentSwitchedOnDuringStartStartsInThatFrame) {
  Probe& late = probe<LateProbe>("Late");
  late.enabled = false;
  Probe& opener = probe("Opener");
  ObjectRef group = make("Group");
  group->set_active(false);
  probe("Member", group);
  opener.start_hook = [&](Probe&) {
    late.enabled = true;
    group->set_active(true);
    make("Spawned")->add<Probe>();
  };
  e.frame();
  ASSERT_EQ(g_events.size(), 8u);
  std::vector<std::string> starts(g_events.begin(), g_events.begin() + 4);
  std::sort(starts.begin(), starts.end());
  EXPECT_EQ(starts, (std::vector<std::string>{"Late:start", "Member:start", "Opener:start", "Spawned:start"}));
  EXPECT_EQ(std::vector<std::string>(g_events.begin() + 4, g_events.end()),
            (std::vector<std::string>{"Opener:update", "Member:update", "Spawned:update", "Late:update"}));
}

// Frames later, with components waiting under switched-off groups all along: a spawned one
// whose start switches a group on lets the group's waiting ones start in that same pass, in
// their order; one moved out from under a switched-off group starts at the next frame.
TEST_F(CoreTest, WaitingComponentsStartWhenSwitchedOnOrMovedOutLongAfterTheirCreation) {
  ObjectRef group = make("Group");
  group->set_active(false);
  probe<LateProbe>("Member", group);
  ObjectRef shelf = make("Shelf");
  shelf->set_active(false);
  probe("Stored", shelf);
  Probe& spawner = probe("Spawner");
  e.frame();
  e.frame();
  g_events.clear();

  spawner.update_hook = [&](Probe&) {
    if (e.frame_count() != 2) return;
    make("A")->add<Probe>().start_hook = [&](Probe&) { group->set_active(true); };
    make("C")->add<LateProbe>();
  };
  e.frame();  // made during its updates: they start at the next frame
  g_events.clear();
  e.frame();
  EXPECT_EQ(std::vector<std::string>(g_events.begin(), g_events.begin() + 3),
            (std::vector<std::string>{"A:start", "Member:start", "C:start"}));

  e.frame();
  shelf->child(0)->set_parent({});
  g_events.clear();
  e.frame();
  auto seen = [&](const char* event) { return std::find(g_events.begin(), g_events.end(), event) != g_events.end(); };
  EXPECT_TRUE(seen("Stored:start"));
  EXPECT_TRUE(seen("Stored:update"));
}

TEST_F(CoreTest, ComponentAddedDuringUpdateStartsNextFrame) {
  Probe& maker = probe("Maker");
  maker.update_hook = [&](Probe& self) {
    if (e.frame_count() == 0) make("Child", self.object_ref())->add<EarlyProbe>();
  };
  e.frame();
  EXPECT_EQ(g_events, (std::vector<std::string>{"Maker:start", "Maker:update"}));
  g_events.clear();
  e.frame();
  EXPECT_EQ(g_events, (std::vector<std::string>{"Child:start", "Child:update", "Maker:update"}));
}

// A start step that makes another like itself, for ever: the frame still ends, after 64
// passes, with one warning saying what to look for; the chain goes on at the next frame.
TEST_F(CoreTest, EndlessChainOfStartsStopsAfter64PassesWithAWarning) {
  std::function<void(Probe&)> breed;
  breed = [&](Probe&) { make("Next")->add<Probe>().start_hook = breed; };
  probe("First").start_hook = breed;
  auto starts = [] {
    return std::count_if(g_events.begin(), g_events.end(),
                         [](const std::string& ev) { return ev.ends_with(":start"); });
  };
  testing::internal::CaptureStderr();
  e.frame();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(starts(), 64);
  EXPECT_NE(said.find("after 64 passes"), std::string::npos) << said;
  EXPECT_NE(said.find("start step that switches on or makes"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  g_events.clear();
  testing::internal::CaptureStderr();
  e.frame();
  testing::internal::GetCapturedStderr();
  ASSERT_FALSE(g_events.empty());
  EXPECT_EQ(g_events.front(), "Next:start") << "the one made by the last pass starts first";
  EXPECT_EQ(starts(), 64);
}

TEST_F(CoreTest, GetFindsComponentsByTypeIncludingDerived) {
  ObjectRef o = make("O");
  EarlyProbe& early = o->add<EarlyProbe>();
  Tally& tally = o->add<Tally>();
  EXPECT_EQ(o->get<Probe>(), &early);
  EXPECT_EQ(o->get<LateProbe>(), nullptr);
  EXPECT_EQ(o->get(*eng::type_info_of<Tally>), &tally);
  EXPECT_EQ(&tally.object(), o.get());
  EXPECT_EQ(tally.type().name, "Tally");
  EXPECT_LT(early.creation_seq(), tally.creation_seq());
}

// --- Scene loads -------------------------------------------------------------------------

class SceneLoadTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    eng::set_trace_sink([this](std::string_view l) { trace.emplace_back(l); });
    e.set_build_list({{"Menu", "menu.json"}, {"Select", "select.json"}, {"Gameplay", "gameplay.json"}});
    // Each scene is one root named after it, with a child and a probe on the root.
    e.set_scene_builder([this](eng::Engine& eng, const eng::SceneEntry& s, std::string& err) {
      built.push_back(s.file);
      if (s.name == fail_on) {
        eng.create_object("HalfBuilt")->add<Probe>();
        err = s.file + ": broken";
        return false;
      }
      ObjectRef r = eng.create_object(s.name + "Root");
      eng.create_object("Child", r);
      r->add<Probe>();
      return true;
    });
  }

  std::vector<std::string> trace;
  std::vector<std::string> built;
  std::string fail_on;
};

TEST_F(SceneLoadTest, LoadByIndexOrNameHappensAtTheNextFrame) {
  ASSERT_TRUE(e.request_load(0));
  EXPECT_EQ(e.object_count(), 0u);
  EXPECT_EQ(e.scene_index(), -1);
  e.frame();
  EXPECT_EQ(trace, (std::vector<std::string>{"scene: 0 Menu"}));
  EXPECT_EQ(e.scene_name(), "Menu");
  // Built at the start of the frame, so its components start and update in that same frame.
  EXPECT_EQ(g_events, (std::vector<std::string>{"MenuRoot:start", "MenuRoot:update"}));

  ObjectRef menu = e.find_path("MenuRoot");
  ObjectRef menu_child = e.find_path("MenuRoot/Child");
  ObjectRef extra = e.create_object("MadeAtRunTime");
  ASSERT_TRUE(e.request_load("Gameplay"));
  EXPECT_TRUE(menu) << "the old scene lives until the next frame";
  g_events.clear();
  e.frame();
  EXPECT_FALSE(menu);
  EXPECT_FALSE(menu_child);
  EXPECT_FALSE(extra);
  EXPECT_EQ(e.object_count(), 2u);
  EXPECT_EQ(e.scene_index(), 2);
  EXPECT_EQ(e.scene_name(), "Gameplay");
  EXPECT_EQ(trace.back(), "scene: 2 Gameplay");
  EXPECT_EQ(g_events, (std::vector<std::string>{"GameplayRoot:start", "GameplayRoot:update"}));

  // Loading the scene that is running builds it afresh.
  ObjectRef level = e.find_path("GameplayRoot");
  ASSERT_TRUE(e.request_load(2));
  e.frame();
  EXPECT_FALSE(level);
  EXPECT_TRUE(e.find_path("GameplayRoot"));
  EXPECT_EQ(trace, (std::vector<std::string>{"scene: 0 Menu", "scene: 2 Gameplay", "scene: 2 Gameplay"}));
}

TEST_F(SceneLoadTest, UnknownSceneIsRefusedAndChangesNothing) {
  ASSERT_TRUE(e.request_load(1));
  EXPECT_FALSE(e.request_load(3));
  EXPECT_FALSE(e.request_load(-1));
  EXPECT_FALSE(e.request_load("gameplay"));  // names match exactly
  EXPECT_FALSE(e.request_load(""));
  e.frame();
  EXPECT_EQ(built, (std::vector<std::string>{"select.json"}));
  EXPECT_EQ(e.scene_name(), "Select");
}

TEST_F(SceneLoadTest, LoadRequestedDuringAFrameLetsThatFrameFinish) {
  e.request_load(0);
  e.frame();
  Probe& menu_probe = *e.find_path("MenuRoot")->get<Probe>();
  e.create_object("After")->add<LateProbe>();
  e.frame();
  menu_probe.update_hook = [&](Probe&) { e.request_load("Select"); };
  g_events.clear();
  e.frame();
  EXPECT_EQ(g_events, (std::vector<std::string>{"MenuRoot:update", "After:update"}));
  EXPECT_EQ(e.scene_name(), "Menu");
  g_events.clear();
  e.frame();
  EXPECT_EQ(e.scene_name(), "Select");
  EXPECT_EQ(g_events, (std::vector<std::string>{"SelectRoot:start", "SelectRoot:update"}));
}

TEST_F(SceneLoadTest, SceneThatFailsToBuildLeavesNothingAndStopsTheFrames) {
  e.request_load(0);
  e.frame();
  fail_on = "Gameplay";
  e.request_load("Gameplay");
  g_events.clear();
  testing::internal::CaptureStderr();
  e.frame();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(e.fatal_error(), "gameplay.json: broken");
  EXPECT_EQ(err, "gameplay.json: broken\n");
  EXPECT_EQ(e.object_count(), 0u);
  EXPECT_TRUE(e.roots().empty());
  EXPECT_EQ(trace, (std::vector<std::string>{"scene: 0 Menu"}));
  uint64_t frames = e.frame_count();
  e.frame();
  EXPECT_EQ(e.frame_count(), frames);
  EXPECT_TRUE(g_events.empty());
}

TEST_F(SceneLoadTest, StaticsSurviveSceneLoadsUntilReset) {
  Tally::total = 9;
  MainMenu::currentlevel = 7;
  e.request_load(0);
  e.frame();
  e.request_load(2);
  e.frame();
  EXPECT_EQ(Tally::total, 9);
  EXPECT_EQ(MainMenu::currentlevel, 7);

  eng::reset_statics();
  EXPECT_EQ(Tally::total, 3);
  EXPECT_EQ(MainMenu::currentlevel, 1);
}

TEST(Statics, ResetToInitialRestoresTheDefinedValuesEveryTime) {
  for (int round = 0; round < 2; ++round) {
    g_count = 99;
    g_label = "changed";
    g_seen = false;
    eng::reset_statics();
    EXPECT_EQ(g_count, 11);
    EXPECT_EQ(g_label, "start");
    EXPECT_TRUE(g_seen);
  }
}

}  // namespace
