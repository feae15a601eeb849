// Waypoint paths (their node lists and names) and the walkers that hand the nodes to their
// navigation agents: enemies once up to the firing position, civilians in a cycle.
#include <gtest/gtest.h>

#include <cmath>

#include "actors/Patrol_AI.h"
#include "actors/Waypoints.h"
#include "platform/nav/Navigation.h"
#include "support/LiveScene.h"

using namespace testing_support;
using eng::Vec3;

namespace {

std::vector<std::string> names(const std::vector<eng::ObjectRef>& list) {
  std::vector<std::string> out;
  for (eng::ObjectRef r : list) out.push_back(r ? r->name() : "<gone>");
  return out;
}
using Names = std::vector<std::string>;

// --- Paths -------------------------------------------------------------------------------

// A path with a nested node and a node switched off in the scene data:
//   Path: A, B (B1 (B1a), B2), Off (OffChild), C
json path_object(const std::string& type, json fields = json::object()) {
  fields["type"] = type;
  json off = object("Off", {}, {object("OffChild")});
  off["active"] = false;
  return object("Path", {fields},
                {object("A"), object("B", {}, {object("B1", {}, {object("B1a")}), object("B2")}), off, object("C")});
}

class PathTest : public ::testing::TestWithParam<const char*> {
 protected:
  const std::vector<eng::ObjectRef>& waypoints() {
    eng::Component* c = s.at("Path")->get(*eng::Registry::get().find(GetParam()));
    return static_cast<actors::WaypointPath*>(c)->waypoints;
  }
  LiveScene s;
};

TEST_P(PathTest, ActiveNodesAreListedDepthFirstAndRenamedByIndex) {
  ASSERT_TRUE(s.launch(json::array({path_object(GetParam())})));
  ASSERT_EQ(names(waypoints()), (Names{"way0", "way1", "way2", "way3", "way4", "way5"}));
  ASSERT_NE(s.at("Path/way1/way2"), nullptr);
  EXPECT_EQ(waypoints()[2], s.at("Path/way1/way2")->ref()) << "B1 comes right after B";
  ASSERT_NE(s.at("Path/Off"), nullptr) << "a node switched off in the scene is left out and keeps its name";

  // Switching B off at run time takes B and everything below it out; C moves up to way1.
  eng::Object* b = s.at("Path/way1");
  eng::Object* c = s.at("Path/way5");
  b->set_active(false);
  s.frame();
  ASSERT_EQ(waypoints().size(), 2u);
  EXPECT_EQ(waypoints()[0], s.at("Path/way0")->ref());
  EXPECT_EQ(waypoints()[1], c->ref());
  EXPECT_EQ(c->name(), "way1");
  EXPECT_EQ(b->name(), "way1") << "nodes left out keep their names";

  b->set_active(true);
  s.frame();
  EXPECT_EQ(waypoints().size(), 6u);
  EXPECT_EQ(c->name(), "way5");
}

// A path keeps its list while nothing below it changes; each kind of change shows at the
// next frame all the same, however deep it is and however many frames were quiet before.
TEST_P(PathTest, EveryChangeBelowThePathShowsAtTheNextFrame) {
  ASSERT_TRUE(s.launch(json::array({path_object(GetParam()), object("Elsewhere")})));
  eng::Engine& e = s.engine();
  s.frames(3);
  ASSERT_EQ(waypoints().size(), 6u);

  // A node renamed by someone else gets its name back.
  s.at("Path/way1/way2/way3")->set_name("Renamed");
  s.frame();
  EXPECT_NE(s.at("Path/way1/way2/way3"), nullptr);

  // A node made under a nested one.
  e.create_object("New", s.at("Path/way1/way2/way3")->ref());
  s.frame();
  EXPECT_EQ(names(waypoints()), (Names{"way0", "way1", "way2", "way3", "way4", "way5", "way6"}));

  // A nested node destroyed, with what is below it.
  e.destroy(s.at("Path/way1/way2")->ref());
  s.frames(2);
  EXPECT_EQ(names(waypoints()), (Names{"way0", "way1", "way2", "way3"}));

  // A node moved out of the path, and one moved in.
  eng::Object* moved = s.at("Path/way3");
  moved->set_parent(s.at("Elsewhere")->ref());
  s.frame();
  EXPECT_EQ(waypoints().size(), 3u);
  moved->set_parent(s.at("Path/way0")->ref());
  s.frame();
  EXPECT_EQ(names(waypoints()), (Names{"way0", "way1", "way2", "way3"}));
  EXPECT_EQ(waypoints()[1], moved->ref());

  // Changes outside the path leave it be; a list written from outside is built again.
  e.create_object("Other", s.at("Elsewhere")->ref());
  auto& list = const_cast<std::vector<eng::ObjectRef>&>(waypoints());
  list.pop_back();
  s.frame();
  EXPECT_EQ(waypoints().size(), 4u);
}

TEST_P(PathTest, DisableInGameKeepsTheSceneListAndNames) {
  json fields = {{"disableInGame", true}, {"waypoints", {"Path/C", "Path/A", "Path/Off"}}};
  ASSERT_TRUE(s.launch(json::array({path_object(GetParam(), fields)})));
  s.frames(3);
  EXPECT_EQ(names(waypoints()), (Names{"C", "A", "Off"}));
  for (const char* n : {"Path/A", "Path/B", "Path/B/B1", "Path/C"}) EXPECT_NE(s.at(n), nullptr) << n;
}

INSTANTIATE_TEST_SUITE_P(BothKinds, PathTest, ::testing::Values("Waypoints_AI", "Waypoints_Civilians"));

// --- Walkers -----------------------------------------------------------------------------

constexpr float kSpeed = 8;

// Path nodes zigzag along +x, clear of the origin (where an agent's unset destination lies).
Vec3 zigzag(int i) { return {-6.0f + 2 * i, 0, i % 2 ? 7.0f : 5.0f}; }

json nodes(const std::vector<Vec3>& at) {
  json list = json::array();
  for (size_t i = 0; i < at.size(); ++i) {
    json n = object("n" + std::to_string(i));
    n["position"] = vec(at[i]);
    list.push_back(n);
  }
  return list;
}

std::vector<Vec3> zigzag_path(int count) {
  std::vector<Vec3> v;
  for (int i = 0; i < count; ++i) v.push_back(zigzag(i));
  return v;
}

float flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
Vec3 flat_dir(Vec3 from, Vec3 to) { return eng::normalize(Vec3{to.x - from.x, 0, to.z - from.z}); }

// The nodes an agent is sent to, in order, as indices of `at`; each stretch counted once.
class DestinationLog {
 public:
  explicit DestinationLog(std::vector<Vec3> at) : at_(std::move(at)) {}
  void look(const eng::NavMeshAgent& a) {
    if (!a.has_path() && !a.path_pending() && log_.empty()) return;  // nothing sent yet
    for (size_t i = 0; i < at_.size(); ++i)
      if (flat(a.destination(), at_[i]) < 0.25f) {
        if (log_.empty() || log_.back() != static_cast<int>(i)) log_.push_back(static_cast<int>(i));
        return;
      }
  }
  const std::vector<int>& sent() const { return log_; }

 private:
  std::vector<Vec3> at_;
  std::vector<int> log_;
};

struct EnemyLayout {
  std::vector<Vec3> path;
  bool walker_enabled = true;
  float stopping_distance = 0;
};
const Vec3 kEnemyStart{-9, 0, 0};
const Vec3 kPlayerAt{-25, 0, -6};  // behind the start: walking the path never faces it

json enemy_scene(LiveScene& s, const EnemyLayout& l) {
  s.write("animators/enemy.json", enemy_controller());
  json walker = {{"type", "Patrol_AI"}, {"path", "Path"}, {"player", "Player"}, {"enabled", l.walker_enabled}};
  json enemy =
      object("Enemy", {walker,
                       {{"type", "NavMeshAgent"}, {"speed", kSpeed}, {"stopping_distance", l.stopping_distance}},
                       {{"type", "Animator"}, {"controller", "animators/enemy.json"}}});
  enemy["position"] = vec(kEnemyStart);
  json player = object("Player");
  player["position"] = vec(kPlayerAt);
  return json::array({floor_object(), object("Path", {{{"type", "Waypoints_AI"}}}, nodes(l.path)), enemy, player});
}

struct Enemy {
  LiveScene& s;
  eng::Object& object() { return *s.at("Enemy"); }
  eng::NavMeshAgent& agent() { return *object().get<eng::NavMeshAgent>(); }
  bool param(const char* p) { return object().get<eng::Animator>()->get_bool(p); }
  // 1 when looking straight at `target` across the ground.
  float facing(Vec3 target) { return eng::dot(object().forward(), flat_dir(object().position(), target)); }
};

// Runs `seconds`, logging where `agent` is sent.
void walk(LiveScene& s, eng::NavMeshAgent& agent, DestinationLog& log, double seconds) {
  for (int i = 0, n = static_cast<int>(seconds / s.dt()); i < n; ++i) {
    s.frame();
    log.look(agent);
  }
}

TEST(EnemyWalker, WalksItsPathOnceAndFacesThePlayerOnlyFromTheEighthNode) {
  struct Case {
    int nodes;
    int last;       // the node it stays at
    bool shooting;  // facing the player with "isShooting" on and "isRunning" off
  } cases[] = {{5, 4, false}, {8, 7, true}, {10, 7, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nodes) + " nodes");
    LiveScene s;
    const std::vector<Vec3> path = zigzag_path(c.nodes);
    ASSERT_TRUE(s.launch(enemy_scene(s, {path})));
    Enemy e{s};
    DestinationLog log(path);
    log.look(e.agent());
    walk(s, e.agent(), log, 6);

    std::vector<int> expected;
    for (int i = 0; i <= c.last; ++i) expected.push_back(i);
    EXPECT_EQ(log.sent(), expected);
    EXPECT_LT(flat(e.object().position(), path[c.last]), 0.5f);
    EXPECT_EQ(e.param("isShooting"), c.shooting);
    EXPECT_EQ(e.param("isRunning"), !c.shooting);
    if (c.shooting) {
      EXPECT_GT(e.facing(kPlayerAt), 0.999f);
      EXPECT_EQ(s.get<eng::Animator>("Enemy")->current_state_name(), "Shoot");
      // It keeps turning after a player who moves.
      const Vec3 moved{20, 0, 20};
      s.at("Player")->set_position(moved);
      s.frame();
      EXPECT_GT(e.facing(moved), 0.999f);
      EXPECT_LT(flat(e.object().position(), path[c.last]), 0.5f) << "turns on the spot";
    } else {
      EXPECT_LT(e.facing(kPlayerAt), 0.0f) << "still faces the way it walked";
    }
  }
}

TEST(EnemyWalker, SwitchedOnLaterStartsFromTheFirstNodeThen) {
  LiveScene s;
  const std::vector<Vec3> path = zigzag_path(3);
  EnemyLayout layout{path};
  layout.walker_enabled = false;
  ASSERT_TRUE(s.launch(enemy_scene(s, layout)));
  Enemy e{s};
  DestinationLog log(path);
  walk(s, e.agent(), log, 1);
  EXPECT_TRUE(log.sent().empty());
  EXPECT_EQ(e.object().position().x, kEnemyStart.x);
  e.object().get<Patrol_AI>()->enabled = true;
  walk(s, e.agent(), log, 3);
  EXPECT_EQ(log.sent(), (std::vector<int>{0, 1, 2}));
}

TEST(EnemyWalker, EmptyPathSendsNowhereButCountsAsArrivedEveryFrame) {
  LiveScene s;
  ASSERT_TRUE(s.launch(enemy_scene(s, {{}})));
  Enemy e{s};
  s.frames(30);
  EXPECT_FALSE(e.agent().has_path());
  EXPECT_LT(flat(e.object().position(), kEnemyStart), 0.01f);
  EXPECT_TRUE(e.param("isRunning"));
  EXPECT_FALSE(e.param("isShooting"));
}

// Held back by its stopping distance, the agent reads that distance as still to go.
TEST(EnemyWalker, ANodeCountsAsReachedOnlyWithLessThanHalfAUnitLeft) {
  struct Case {
    float stopping;
    std::vector<int> sent;
  } cases[] = {{0.4f, {0, 1, 2}}, {0.6f, {0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("stopping distance " + std::to_string(c.stopping));
    LiveScene s;
    const std::vector<Vec3> path = zigzag_path(3);
    EnemyLayout layout{path};
    layout.stopping_distance = c.stopping;
    ASSERT_TRUE(s.launch(enemy_scene(s, layout)));
    Enemy e{s};
    DestinationLog log(path);
    log.look(e.agent());
    walk(s, e.agent(), log, 4);
    EXPECT_EQ(log.sent(), c.sent);
  }
}

// Nodes switched off while the enemy is on its way leave it with nothing more to walk to.
TEST(EnemyWalker, PathThatLostNodesBehindItsIndexStopsTheWalkQuietly) {
  LiveScene s;
  const std::vector<Vec3> path = zigzag_path(8);
  ASSERT_TRUE(s.launch(enemy_scene(s, {path})));
  Enemy e{s};
  DestinationLog log(path);
  ASSERT_GT(s.frames_until(
                [&] {
                  log.look(e.agent());
                  return !log.sent().empty() && log.sent().back() == 5;
                },
                2000),
            0);
  eng::Object* p = s.at("Path");
  for (size_t i = 3; i < 8; ++i) p->child(i)->set_active(false);  // 3 nodes left, 6 handed out
  walk(s, e.agent(), log, 3);
  EXPECT_EQ(log.sent(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_LT(flat(e.object().position(), path[5]), 0.5f);
  EXPECT_TRUE(e.param("isRunning"));
  EXPECT_FALSE(e.param("isShooting"));
}

json civilian_scene(LiveScene& s, const std::vector<Vec3>& path) {
  s.write("animators/civilian.json", {{"parameters", {{"isWalking", true}, {"isRunning", false}}},
                                      {"default", "Walk"},
                                      {"states", {{{"name", "Walk"}}}}});
  json person = object("Civilian", {{{"type", "Civilian_AI"}, {"path", "Path"}},
                                    {{"type", "NavMeshAgent"}, {"speed", kSpeed}},
                                    {{"type", "Animator"}, {"controller", "animators/civilian.json"}}});
  person["position"] = {0, 0, -5};
  return json::array({floor_object(), object("Path", {{{"type", "Waypoints_Civilians"}}}, nodes(path)), person});
}

TEST(CivilianWalker, CyclesThroughItsNodesFromTheLastBackToTheFirst) {
  struct Case {
    std::vector<Vec3> path;
    std::vector<int> sent;
  } cases[] = {
      {{{5, 0, 5}, {10, 0, 5}, {7.5f, 0, 10}}, {0, 1, 2, 0, 1, 2, 0, 1, 2}},
      {{{5, 0, 5}}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.path.size()) + " nodes");
    LiveScene s;
    ASSERT_TRUE(s.launch(civilian_scene(s, c.path)));
    eng::NavMeshAgent& agent = *s.get<eng::NavMeshAgent>("Civilian");
    DestinationLog log(c.path);
    log.look(agent);
    walk(s, agent, log, 7);
    ASSERT_GE(log.sent().size(), c.sent.size());
    EXPECT_EQ(std::vector<int>(log.sent().begin(), log.sent().begin() + c.sent.size()), c.sent);
    for (size_t i = 0; i < log.sent().size(); ++i) ASSERT_EQ(log.sent()[i], static_cast<int>(i % c.path.size())) << i;
    if (c.path.size() == 1) {
      EXPECT_LT(flat(s.at("Civilian")->position(), c.path[0]), 0.5f) << "stays at it";
    }
  }
}

// The next index lies past the end of the shortened list: the walk goes on from the first node.
TEST(CivilianWalker, PathThatLostNodesBehindItsIndexGoesOnFromTheFirst) {
  LiveScene s;
  const std::vector<Vec3> path{{5, 0, 5}, {10, 0, 5}, {7.5f, 0, 10}};
  ASSERT_TRUE(s.launch(civilian_scene(s, path)));
  eng::NavMeshAgent& agent = *s.get<eng::NavMeshAgent>("Civilian");
  DestinationLog log(path);
  ASSERT_GT(s.frames_until(
                [&] {
                  log.look(agent);
                  return log.sent().size() == 2;
                },
                2000),
            0);  // on its way to 1
  s.at("Path")->child(2)->set_active(false);
  walk(s, agent, log, 5);
  ASSERT_GE(log.sent().size(), 5u);
  for (size_t i = 0; i < log.sent().size(); ++i) EXPECT_EQ(log.sent()[i], static_cast<int>(i % 2)) << i;
}

// A script can write any index: one before the first node hands out nothing to the enemy
// walker, and sends the civilian walker on from the first node, never reading outside the list.
TEST(Walkers, AnIndexBeforeTheFirstNodeReadsNothingOutsideThePath) {
  const std::vector<Vec3> path = zigzag_path(8);
  auto dest_point = [](eng::Component& walker) -> int32_t& {
    return *static_cast<int32_t*>(walker.type().field("destPoint")->address(&walker));
  };
  {
    LiveScene s;
    ASSERT_TRUE(s.launch(enemy_scene(s, {path})));
    Enemy e{s};
    s.frames(2);
    dest_point(*e.object().get<Patrol_AI>()) = INT32_MIN;
    DestinationLog log(path);
    walk(s, e.agent(), log, 3);
    EXPECT_EQ(log.sent(), (std::vector<int>{0})) << "nothing more handed out";
    EXPECT_EQ(dest_point(*e.object().get<Patrol_AI>()), INT32_MIN);
  }
  LiveScene s;
  ASSERT_TRUE(s.launch(civilian_scene(s, path)));
  s.frames(2);
  auto& walker = *s.get<Civilian_AI>("Civilian");
  dest_point(walker) = -3;
  DestinationLog log(path);
  walk(s, *s.get<eng::NavMeshAgent>("Civilian"), log, 4);
  ASSERT_GE(log.sent().size(), 3u);
  for (size_t i = 0; i < log.sent().size(); ++i) EXPECT_EQ(log.sent()[i], static_cast<int>(i % path.size())) << i;
}

}  // namespace
