// Scene files and object templates into live objects, and the one clear message for a bad file.
#include "platform/data/SceneLoader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Log.h"
#include "platform/data/Describe.h"
#include "platform/ui/Widgets.h"

namespace eng {
// Failures show the object's path rather than its bytes.
void PrintTo(const ObjectRef& r, std::ostream* os) { *os << (r ? r->path() : std::string("(empty)")); }
}  // namespace eng

namespace {

namespace fs = std::filesystem;
using eng::ObjectRef;
using eng::Vec3;

// Counts on_start calls over every Gizmo in the process. It lives outside the class so that it can
// still be read after a failed load has taken its components down.
int g_starts = 0;

// One field of every kind the loader reads, and two operations to bind to.
class Gizmo : public eng::Component {
 public:
  // The initial values are what a scene leaves in place when its component omits the key, so a
  // check against another value shows that the loader wrote it.
  int32_t count = 0;
  float speed = 0;
  bool armed = false;
  std::string label;
  Vec3 offset;
  ObjectRef target;
  // In a file this is written as the path of an object, like target. The loader then takes the
  // Gizmo on that object, so a path to an object without one is an error.
  eng::ComponentRef<Gizmo> buddy;
  std::vector<ObjectRef> points;
  eng::Prefab spawn;

  // These two are left out of describe and so are no keys for a scene file. Aim leaves its
  // argument in aimed, which shows both that a binding ran and what it passed on.
  int fired = 0;
  int aimed = 0;
  void Fire() { ++fired; }
  void Aim(int n) { aimed = n; }
  void on_start() override { ++g_starts; }

  // The names given here are the keys a scene file uses, and error messages repeat them, as in
  // "field count". Renaming one means changing the JSON texts and the expected message pieces
  // below.
  static void describe(eng::TypeBuilder<Gizmo>& t) {
    t.field("count", &Gizmo::count);
    t.field("speed", &Gizmo::speed);
    t.field("armed", &Gizmo::armed);
    t.field("label", &Gizmo::label);
    t.field("offset", &Gizmo::offset);
    t.field("target", &Gizmo::target);
    t.field("buddy", &Gizmo::buddy);
    t.field("points", &Gizmo::points);
    t.field("spawn", &Gizmo::spawn);
    // A Button's on_click picks an operation by this name. Aim takes an int, so its "arg" must be
    // a whole number; one of the bad cases passes text and expects to be refused.
    t.op("Fire", &Gizmo::Fire);
    t.op("Aim", &Gizmo::Aim);
  }
};
ENG_COMPONENT(Gizmo);

// A second component type, used where a Gizmo will not do: as the extra part an instance adds to
// its template, and on Good/Kid, which must hold a component but no Gizmo for the wrong-type
// cases.
class Sticker : public eng::Component {
 public:
  std::string note;
  static void describe(eng::TypeBuilder<Sticker>& t) { t.field("note", &Sticker::note); }
};
ENG_COMPONENT(Sticker);

// A fresh assets folder per test. Named uniquely within the run, because parsed templates are
// shared by file path for the whole program.
fs::path fresh_dir() {
  // The process id keeps test programs running side by side apart, and the counter keeps folders
  // within one run apart: process 123 gets scene_loader_test_123_0, then scene_loader_test_123_1.
  static int n = 0;
  fs::path d =
      fs::temp_directory_path() / ("scene_loader_test_" + std::to_string(getpid()) + "_" + std::to_string(n++));
  // An earlier process may have had the same id and left its folder behind, so old files are
  // cleared before the new folder is made.
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

bool contains(const std::string& s, const std::string& piece) { return s.find(piece) != std::string::npos; }

// googletest builds a new fixture for each test, so every test has its own folder, engine and
// loader. A test writes its files with write, loads them through load or load_ok, and looks at the
// live objects with gizmo.
class SceneLoaderTest : public ::testing::Test {
 protected:
  // The counter is global and would otherwise carry starts over from the test before.
  void SetUp() override { g_starts = 0; }
  void TearDown() override {
    // A sink set by a test may write into a local of the test's body, which is gone by now. It is
    // cleared here, before the fixture's engine is destroyed, so that no late trace line can reach
    // it.
    eng::set_trace_sink(nullptr);
    fs::remove_all(dir);
  }

  void write(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    // The name may hold folders, as in "templates/enemy.json", and opening an ofstream does not
    // create them.
    fs::create_directories(p.parent_path());
    // The stream is a temporary, closed at the end of the statement, so the whole text is in the
    // file before a loader opens it.
    std::ofstream(p, std::ios::binary) << text;
  }
  // Replaces scene.json and loads it into the fixture's engine. Objects from an earlier load are
  // not cleared here; FailedLoadKeepsWhatWasThereBefore relies on that.
  bool load(const std::string& text, std::string& err) {
    write("scene.json", text);
    return loader.load_scene_file(e, "scene.json", err);
  }
  void load_ok(const std::string& text) {
    std::string err;
    // A fatal assertion returns only from the function it stands in, so after a failed load the
    // calling test still runs on. That is one reason gizmo has to cope with missing objects.
    ASSERT_TRUE(load(text, err)) << err;
  }
  // Finds the Gizmo at a path. If the object or the component is missing, the test fails here with
  // the path shown, and the caller gets a shared stand-by Gizmo so that its next lines do not go
  // through a null pointer.
  Gizmo& gizmo(const std::string& path) {
    ObjectRef o = e.find_path(path);
    EXPECT_TRUE(o) << path;
    Gizmo* g = o ? o->get<Gizmo>() : nullptr;
    EXPECT_NE(g, nullptr) << path;
    static Gizmo none;
    return g ? *g : none;
  }

  // Members are built in this order, and loader takes dir, so dir has to stay above it.
  fs::path dir = fresh_dir();
  eng::Engine e;
  eng::SceneLoader loader{dir};
};

// For positions that have gone through a rotation, where float rounding rules out an exact match.
void expect_near(Vec3 got, Vec3 want) {
  EXPECT_NEAR(got.x, want.x, 1e-4f);
  EXPECT_NEAR(got.y, want.y, 1e-4f);
  EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// --- Good files --------------------------------------------------------------------------

TEST_F(SceneLoaderTest, GoodSceneBuildsObjectsFieldsAndReferences) {
  // World comes first yet refers to Other, which is only created later, so references can be
  // resolved only once all the objects exist. Other's count is the largest int32_t, the last value
  // that still has to be accepted.
  load_ok(R"({"objects": [
    {"name": "World", "tag": "Level", "position": [1, 2, 3], "rotation": [0, 90, 0],
     "components": [{"type": "Gizmo", "enabled": false, "count": -5, "speed": 2.5, "armed": true,
                     "label": "hi", "offset": [1, 0, -1], "target": "World/Child", "buddy": "Other",
                     "points": ["Other", "World/Child", "/World"]}],
     "children": [{"name": "Child", "active": false, "position": [0, 0, 1]}]},
    {"name": "Other",
     "components": [{"type": "Gizmo", "count": 2147483647, "target": null},
                    {"type": "Button", "on_click": {"target": "World", "type": "Gizmo", "op": "Aim", "arg": 7}}]}
  ]})");
  EXPECT_EQ(e.object_count(), 3u);
  ObjectRef world = e.find_path("World");
  // Child is inactive, and finding it by path has to work all the same.
  ObjectRef child = e.find_path("World/Child");
  ObjectRef other = e.find_path("Other");
  ASSERT_TRUE(world && child && other);

  EXPECT_EQ(world->tag(), "Level");
  // Turned by World's 90 degrees about y, Child's own (0, 0, 1) becomes (1, 0, 0); added to
  // World's (1, 2, 3) that gives (2, 2, 3).
  expect_near(child->position(), {2, 2, 3});  // the parent's quarter turn carries +z to +x
  EXPECT_FALSE(child->active_self());

  Gizmo& g = gizmo("World");
  // "enabled" is not among the described fields: the loader takes it as a key of the component
  // itself.
  EXPECT_FALSE(g.enabled);
  EXPECT_EQ(g.count, -5);
  EXPECT_EQ(g.speed, 2.5f);
  EXPECT_TRUE(g.armed);
  EXPECT_EQ(g.label, "hi");
  EXPECT_EQ(g.offset, (Vec3{1, 0, -1}));
  EXPECT_EQ(g.target, child);
  EXPECT_EQ(g.buddy.get(), other->get<Gizmo>()) << "a reference may name a later object";
  // The list keeps the file's order. The last entry was written "/World": at scene level a leading
  // slash names the same object as the plain path, while inside a template it makes a difference.
  EXPECT_EQ(g.points, (std::vector<ObjectRef>{other, child, world}));

  Gizmo& o = gizmo("Other");
  EXPECT_EQ(o.count, 2147483647);
  // A null target is a valid way to write an empty reference, unlike a path that leads nowhere,
  // which fails the load.
  EXPECT_FALSE(o.target);
  EXPECT_TRUE(o.enabled);

  // Pressing follows the whole binding: the path "World", the type Gizmo, the operation Aim and
  // the argument 7. World's Gizmo was loaded with enabled false, and the operation reaches it
  // nonetheless.
  ASSERT_TRUE(other->get<eng::Button>()->press());
  EXPECT_EQ(g.aimed, 7);
}

TEST_F(SceneLoaderTest, TemplatesAreInstancedWithTheirOwnPathsAndOverrides) {
  // Plain paths in a template start at the template's root, even on a component further down:
  // "Gun/Muzzle" is the root's grandchild and "." is the root itself. A leading slash, as in
  // "/Spawns/A", starts at the scene instead.
  write("templates/enemy.json", R"({"template": {
    "name": "Enemy", "tag": "Enemy",
    "components": [{"type": "Gizmo", "count": 100, "label": "base", "target": "Gun/Muzzle", "buddy": "."}],
    "children": [{"name": "Gun",
                  "components": [{"type": "Gizmo", "count": 1, "points": ["/Spawns/A"]}],
                  "children": [{"name": "Muzzle", "position": [0, 0, 2]}]}]}})");
  load_ok(R"({"objects": [
    {"name": "Spawns", "children": [{"name": "A"}, {"name": "B"}]},
    {"name": "Squad", "children": [
      {"template": "templates/enemy.json", "name": "E1", "position": [5, 0, 0]},
      {"template": "templates/enemy.json", "name": "E2", "tag": "Boss", "active": false,
       "components": [{"type": "Sticker", "note": "extra"}],
       "children": [{"name": "Hat"}],
       "overrides": {"": {"Gizmo": {"count": 500, "target": "Spawns/B"}},
                     "Gun": {"Gizmo": {"points": ["Spawns/B", "Squad/E1"]}}}},
      {"template": "templates/enemy.json", "name": "E3",
       "overrides": {"": {"Gizmo": {"target": null, "buddy": null}}, "Gun": {"Gizmo": {"points": []}}}}]}
  ]})");
  // Spawns with A and B makes 3, Squad 1, E1 and E3 3 each (root, Gun, Muzzle), and E2 4 because
  // of its Hat: 3 + 1 + 3 + 4 + 3 = 14.
  EXPECT_EQ(e.object_count(), 14u);
  ObjectRef e1 = e.find_path("Squad/E1");
  ObjectRef e2 = e.find_path("Squad/E2");
  ASSERT_TRUE(e1 && e2);

  // The first instance is the template as written, its paths resolved inside itself.
  EXPECT_EQ(e1->tag(), "Enemy");
  // The instance's position (5, 0, 0) goes to the template's root, and Muzzle's own (0, 0, 2) is
  // added to it.
  expect_near(e.find_path("Squad/E1/Gun/Muzzle")->position(), {5, 0, 2});
  Gizmo& g1 = gizmo("Squad/E1");
  EXPECT_EQ(g1.count, 100);
  EXPECT_EQ(g1.target, e.find_path("Squad/E1/Gun/Muzzle"));
  EXPECT_EQ(g1.buddy.get(), &g1);
  // The slash led out of the template: without it the path would be looked up under E1, where
  // there is no Spawns.
  EXPECT_EQ(gizmo("Squad/E1/Gun").points, (std::vector<ObjectRef>{e.find_path("Spawns/A")}));

  // The second takes the instance's name, tag, activity, extra parts and overrides, in scene terms.
  EXPECT_EQ(e2->tag(), "Boss");
  EXPECT_FALSE(e2->active_self());
  Gizmo& g2 = gizmo("Squad/E2");
  EXPECT_EQ(g2.count, 500);
  // An override changes only the fields it names; the template's label stays.
  EXPECT_EQ(g2.label, "base");
  EXPECT_EQ(g2.target, e.find_path("Spawns/B"));
  // A reference that is not overridden still points into its own instance, not into E1 or the
  // shared template.
  EXPECT_EQ(g2.buddy.get(), &g2);
  ASSERT_NE(e2->get<Sticker>(), nullptr);
  EXPECT_EQ(e2->get<Sticker>()->note, "extra");
  // The instance's "children" are added after the template's own, so Gun keeps index 0 and Hat
  // follows it.
  ASSERT_EQ(e2->child_count(), 2u);
  EXPECT_EQ(e2->child(0)->name(), "Gun");
  EXPECT_EQ(e2->child(1)->name(), "Hat");
  // An overridden list replaces the template's whole list, so A is gone rather than followed by B
  // and E1. The paths are read from the scene's root, because the scene file wrote the override.
  EXPECT_EQ(gizmo("Squad/E2/Gun").points, (std::vector<ObjectRef>{e.find_path("Spawns/B"), e1}));
  EXPECT_EQ(gizmo("Squad/E2/Gun").count, 1);

  // Overriding a reference with null empties it.
  EXPECT_FALSE(gizmo("Squad/E3").target);
  EXPECT_FALSE(gizmo("Squad/E3").buddy);
  EXPECT_TRUE(gizmo("Squad/E3/Gun").points.empty());
}

TEST_F(SceneLoaderTest, TemplateInsideATemplateResolvesInTheOuterTemplatesTerms) {
  // The override on Guard is written in post.json, so "Flag" means the Flag beside Guard. Read in
  // enemy.json's terms it would lead nowhere, since an Enemy has no such child.
  write("templates/enemy.json", R"({"template": {"name": "Enemy", "components": [{"type": "Gizmo"}]}})");
  write("templates/post.json", R"({"template": {"name": "Post", "children": [
    {"name": "Flag"},
    {"template": "templates/enemy.json", "name": "Guard", "overrides": {"": {"Gizmo": {"target": "Flag"}}}}]}})");
  load_ok(R"({"objects": [{"template": "templates/post.json", "name": "North"},
                          {"template": "templates/post.json", "name": "South"}]})");
  // Two instances of the outer template show that each Guard gets the Flag of its own Post, not
  // that of the first one built.
  EXPECT_EQ(gizmo("North/Guard").target, e.find_path("North/Flag"));
  EXPECT_EQ(gizmo("South/Guard").target, e.find_path("South/Flag"));
}

TEST_F(SceneLoaderTest, TemplateFieldIsCheckedAtLoadAndSpawnsIndependentInstances) {
  write("templates/bullet.json", R"({"template": {"name": "Bullet",
    "components": [{"type": "Gizmo", "speed": 200, "target": "Tip"}], "children": [{"name": "Tip"}]}})");
  write("templates/turret.json",
        R"({"template": {"name": "Turret", "components": [{"type": "Gizmo", "spawn": "templates/bullet.json"}]}})");
  load_ok(R"({"objects": [{"name": "Gun", "components": [{"type": "Gizmo", "spawn": "templates/bullet.json"}]},
    {"template": "templates/turret.json", "name": "Dud", "overrides": {"": {"Gizmo": {"spawn": null}}}}]})");
  // Only Gun and Dud count. The bullet named in a spawn field is checked during the load but must
  // not stay in the scene.
  EXPECT_EQ(e.object_count(), 2u) << "the load-time check leaves nothing behind";
  EXPECT_FALSE(gizmo("Dud").spawn) << "overridden with null";
  e.frame();

  eng::Prefab p = gizmo("Gun").spawn;
  ASSERT_TRUE(p);
  EXPECT_EQ(p->source(), "templates/bullet.json");
  ObjectRef a = e.spawn(p, {1, 2, 3}, {});
  // The optional last argument is the parent. Gun has no place or turn of its own, so this
  // position means the same in the scene and under Gun.
  ObjectRef b = e.spawn(p, {4, 5, 6}, {}, e.find_path("Gun"));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->position(), (Vec3{1, 2, 3}));
  EXPECT_EQ(a->get<Gizmo>()->speed, 200.0f);
  // "Tip" is resolved anew for each spawned copy. If the copies shared the reference, one of these
  // two checks would fail.
  EXPECT_EQ(a->get<Gizmo>()->target, a->find_child("Tip"));
  EXPECT_EQ(b->get<Gizmo>()->target, b->find_child("Tip"));
  EXPECT_EQ(b->parent(), e.find_path("Gun"));
  // The 2 scene objects, plus 2 bullets of 2 objects each, a root and its Tip.
  EXPECT_EQ(e.object_count(), 6u);
}

TEST_F(SceneLoaderTest, TemplateThatSpawnsCopiesOfItselfLoads) {
  // A splitting enemy: its spawn field names its own template. That is a loop only if followed.
  write("templates/splitter.json", R"({"template": {"name": "Splitter",
    "components": [{"type": "Gizmo", "spawn": "templates/splitter.json"}]}})");
  load_ok(R"({"objects": [{"template": "templates/splitter.json", "name": "First"}]})");
  // The template's spawn field is not instanced along with it, or this load would never end.
  EXPECT_EQ(e.object_count(), 1u);
  ObjectRef child = e.spawn(gizmo("First").spawn, {}, {});
  ASSERT_TRUE(child);
  // The copy holds an equal template, so it can be split again in the same way.
  EXPECT_EQ(child->get<Gizmo>()->spawn, gizmo("First").spawn);
}

TEST_F(SceneLoaderTest, BuildListMapsIndexToNameAndFile) {
  // The order in the file is the scene's index: Menu is 0 and Gameplay is 1.
  write("build.json",
        R"({"scenes": [{"name": "Menu", "file": "menu.json"}, {"name": "Gameplay", "file": "game.json"}]})");
  std::vector<eng::SceneEntry> list;
  std::string err;
  ASSERT_TRUE(loader.load_build_list(list, err)) << err;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].name, "Gameplay");
  EXPECT_EQ(list[1].file, "game.json");

  // The same loader has to read the changed file again instead of keeping the first list. The
  // entry has no "file", and as its name may be what is missing, the message gives its index.
  write("build.json", R"({"scenes": [{"name": "Menu"}]})");
  EXPECT_FALSE(loader.load_build_list(list, err));
  EXPECT_TRUE(contains(err, "build.json")) << err;
  EXPECT_TRUE(contains(err, "scene 0")) << err;
}

// --- Bad files ---------------------------------------------------------------------------

struct BadCase {
  // Printed with each failure through SCOPED_TRACE, since all the cases run inside one test.
  const char* what;
  std::string scene;  // the bad object, after a good one; or a whole file when it starts with '!'
  // Pairs of a path under the assets folder and the text to write there before the load.
  std::vector<std::pair<std::string, std::string>> templates;
  // These are pieces rather than the whole message, so its wording may change as long as it still
  // names the file, the object, the field or the value at fault.
  std::vector<std::string> says;  // every piece the message must name
};

// Puts the components on a child, so that a message has to give the path "Bad/Leaf" and not just
// the object's own name.
std::string leaf(const std::string& components) {
  return R"({"name": "Bad", "children": [{"name": "Leaf", "components": [)" + components + "]}]}";
}
// The field is pasted in as raw JSON after a comma, so it has to be a complete "key": value pair
// and not empty.
std::string gizmo_with(const std::string& field) { return leaf(R"({"type": "Gizmo", )" + field + "}"); }
// Makes levels + 1 objects, each inside the one before: nested(1) is an N with one child N. The
// first loop opens the levels and the second closes them, so both must run equally often.
std::string nested(int levels) {
  std::string s = R"({"name": "N")";
  for (int i = 0; i < levels; ++i) s += R"(, "children": [{"name": "N")";
  for (int i = 0; i < levels; ++i) s += "}]";
  return s + "}";
}

// The large numbers sit just where a careless conversion would hide the error. 2^40 cut to 32 bits
// is 0, and 18446744073709551615 read as a signed 64-bit number is -1, both plausible counts.
// 1e400 is too large for a double and is refused as JSON, while 1e39 fits a double but not a
// float, whose limit is about 3.4e38, and so is refused at its field.
const std::vector<BadCase>& bad_cases() {
  // References count from the scene's root, so "Leaf" fails where "Bad/Leaf" would be found. For
  // an error inside a template the message names the template's file and the path in the
  // template's terms, such as "X/Gun"; for a bad override it names the scene's file and the
  // instance. In the mutual loop A holds B, which asks for A again, hence "A/B".
  static const std::vector<BadCase> cases = {
      {"invalid JSON", R"(!{"objects": [{"name": "A"},)", {}, {"scene.json", "not valid JSON"}},
      {"number beyond double",
       R"(!{"objects": [{"name": "A", "position": [1e400, 0, 0]}]})",
       {},
       {"scene.json", "not valid JSON", "1e400"}},
      {"not a scene", R"(![1, 2])", {}, {"scene.json", "\"objects\""}},
      {"unknown top key", R"(!{"objects": [], "lights": 1})", {}, {"scene.json", "unknown key 'lights'"}},
      {"unknown object key", R"({"name": "Bad", "colour": "red"})", {}, {"scene.json", "Bad", "'colour'"}},
      {"object without a name", R"({"tag": "Enemy"})", {}, {"scene.json", "\"name\""}},
      {"name not text", R"({"name": 5})", {}, {"scene.json", "\"name\""}},
      {"active not a flag", R"({"name": "Bad", "active": "yes"})", {}, {"scene.json", "Bad", "\"active\""}},
      {"position of two", R"({"name": "Bad", "position": [1, 2]})", {}, {"scene.json", "Bad", "\"position\""}},
      {"position beyond float", R"({"name": "Bad", "position": [0, -1e300, 0]})", {}, {"Bad", "\"position\""}},
      {"rotation with text", R"({"name": "Bad", "rotation": [0, "90", 0]})", {}, {"Bad", "\"rotation\""}},
      {"children not a list", R"({"name": "Bad", "children": {}})", {}, {"scene.json", "Bad", "\"children\""}},
      {"component without type", leaf(R"({"count": 1})"), {}, {"scene.json", "Bad/Leaf", "\"type\""}},
      {"unknown component type", leaf(R"({"type": "Gizmoo"})"), {}, {"scene.json", "Bad/Leaf", "'Gizmoo'"}},
      {"unknown field", gizmo_with(R"("cuont": 1)"), {}, {"scene.json", "Bad/Leaf", "Gizmo", "'cuont'"}},
      {"text for a whole number", gizmo_with(R"("count": "five")"), {}, {"scene.json", "Bad/Leaf", "field count"}},
      {"2^40 for a whole number", gizmo_with(R"("count": 1099511627776)"), {}, {"Bad/Leaf", "field count"}},
      {"-2^40 for a whole number", gizmo_with(R"("count": -1099511627776)"), {}, {"Bad/Leaf", "field count"}},
      {"2^64 for a whole number", gizmo_with(R"("count": 18446744073709551615)"), {}, {"Bad/Leaf", "field count"}},
      {"fraction for a whole number", gizmo_with(R"("count": 1.5)"), {}, {"Bad/Leaf", "field count"}},
      {"text for a number", gizmo_with(R"("speed": "fast")"), {}, {"scene.json", "Bad/Leaf", "field speed"}},
      {"number beyond float", gizmo_with(R"("speed": 1e39)"), {}, {"scene.json", "Bad/Leaf", "field speed"}},
      {"number for a flag", gizmo_with(R"("armed": 1)"), {}, {"Bad/Leaf", "field armed"}},
      {"vector of two", gizmo_with(R"("offset": [1, 2])"), {}, {"Bad/Leaf", "field offset"}},
      {"enabled not a flag", gizmo_with(R"("enabled": "no")"), {}, {"Bad/Leaf", "\"enabled\""}},
      {"reference not text", gizmo_with(R"("target": 3)"), {}, {"Bad/Leaf", "field target"}},
      {"dangling reference",
       gizmo_with(R"("target": "Good/Nobody")"),
       {},
       {"scene.json", "Bad/Leaf", "field target", "'Good/Nobody'"}},
      {"reference relative to the object",
       gizmo_with(R"("target": "Leaf")"),
       {},
       {"Bad/Leaf", "field target", "'Leaf'"}},
      {"component reference to an object without it",
       gizmo_with(R"("buddy": "Good/Kid")"),
       {},
       {"scene.json", "Bad/Leaf", "field buddy", "Good/Kid", "Gizmo"}},
      {"bad list entry", gizmo_with(R"("points": ["Good", 3])"), {}, {"Bad/Leaf", "field points", "entry 1"}},
      {"dangling list entry", gizmo_with(R"("points": ["Good", "Gone"])"), {}, {"Bad/Leaf", "field points", "'Gone'"}},
      {"binding to an unknown operation",
       leaf(R"({"type": "Button", "on_click": {"target": "Good", "type": "Gizmo", "op": "Explode"}})"),
       {},
       {"scene.json", "Bad/Leaf", "Button", "field on_click", "'Explode'"}},
      {"binding to an unknown type",
       leaf(R"({"type": "Button", "on_click": {"target": "Good", "type": "Gadget", "op": "Fire"}})"),
       {},
       {"Bad/Leaf", "field on_click", "'Gadget'"}},
      {"binding argument of the wrong kind",
       leaf(R"({"type": "Button", "on_click": {"target": "Good", "type": "Gizmo", "op": "Aim", "arg": "x"}})"),
       {},
       {"Bad/Leaf", "field on_click", "Aim", "whole number"}},
      {"binding target without the type",
       leaf(R"({"type": "Button", "on_click": {"target": "Good/Kid", "type": "Gizmo", "op": "Fire"}})"),
       {},
       {"Bad/Leaf", "field on_click", "Good/Kid"}},
      {"template file missing",
       R"({"template": "templates/missing.json", "name": "Bad"})",
       {},
       {"scene.json", "Bad", "templates/missing.json"}},
      {"template outside the assets",
       R"({"template": "../scene.json", "name": "Bad"})",
       {},
       {"scene.json", "Bad", "../scene.json"}},
      {"template file without a template",
       R"({"template": "templates/flat.json", "name": "Bad"})",
       {{"templates/flat.json", R"({"objects": []})"}},
       {"scene.json", "Bad", "templates/flat.json"}},
      {"template that is invalid JSON",
       R"({"template": "templates/cut.json", "name": "Bad"})",
       {{"templates/cut.json", R"({"template": {"name": )"}},
       {"templates/cut.json", "not valid JSON"}},
      {"template with a number beyond double",
       R"({"template": "templates/big.json", "name": "Bad"})",
       {{"templates/big.json", R"({"template": {"name": "B", "position": [0, -1e999, 0]}})"}},
       {"scene.json", "Bad", "templates/big.json", "not valid JSON"}},
      {"template that includes itself",
       R"({"template": "templates/loop.json", "name": "Bad"})",
       {{"templates/loop.json",
         R"({"template": {"name": "Loop", "children": [{"template": "templates/loop.json"}]}})"}},
       {"templates/loop.json", "Loop"}},
      {"template whose root is itself",
       R"({"template": "templates/self.json", "name": "Bad"})",
       {{"templates/self.json", R"({"template": {"template": "templates/self.json"}})"}},
       {"templates/self.json"}},
      {"templates that include each other",
       R"({"template": "templates/a.json", "name": "Bad"})",
       {{"templates/a.json", R"({"template": {"name": "A", "children": [{"template": "templates/b.json"}]}})"},
        {"templates/b.json", R"({"template": {"name": "B", "children": [{"template": "templates/a.json"}]}})"}},
       {"templates/", "A/B"}},
      {"bad field inside a template",
       R"({"template": "templates/broken.json", "name": "Bad"})",
       {{"templates/broken.json",
         R"({"template": {"name": "X", "children": [{"name": "Gun", "components": [{"type": "Gizmo", "count": "x"}]}]}})"}},
       {"templates/broken.json", "X/Gun", "field count"}},
      {"dangling path inside a template",
       R"({"template": "templates/lost.json", "name": "Bad"})",
       {{"templates/lost.json",
         R"({"template": {"name": "X", "components": [{"type": "Gizmo", "target": "Nowhere"}]}})"}},
       {"templates/lost.json", "X", "field target", "'Nowhere'"}},
      {"override of a missing object",
       R"({"template": "templates/t.json", "name": "Bad", "overrides": {"Nope": {}}})",
       {{"templates/t.json", R"({"template": {"name": "T", "components": [{"type": "Gizmo"}]}})"}},
       {"scene.json", "Bad", "'Nope'"}},
      {"override of a missing component",
       R"({"template": "templates/t.json", "name": "Bad", "overrides": {"": {"Sticker": {"note": "x"}}}})",
       {{"templates/t.json", R"({"template": {"name": "T", "components": [{"type": "Gizmo"}]}})"}},
       {"scene.json", "Bad", "Sticker"}},
      {"override of an unknown field",
       R"({"template": "templates/t.json", "name": "Bad", "overrides": {"": {"Gizmo": {"cuont": 2}}}})",
       {{"templates/t.json", R"({"template": {"name": "T", "components": [{"type": "Gizmo"}]}})"}},
       {"scene.json", "Bad", "'cuont'"}},
      {"overrides without a template",
       R"({"name": "Bad", "overrides": {}})",
       {},
       {"scene.json", "Bad", "\"overrides\""}},
      {"template field naming a missing file",
       gizmo_with(R"("spawn": "templates/none.json")"),
       {},
       {"scene.json", "Bad/Leaf", "field spawn", "templates/none.json"}},
      {"template field naming a bad template",
       gizmo_with(R"("spawn": "templates/lost.json")"),
       {{"templates/lost.json",
         R"({"template": {"name": "X", "components": [{"type": "Gizmo", "target": "Nowhere"}]}})"}},
       {"scene.json", "Bad/Leaf", "field spawn", "templates/lost.json", "'Nowhere'"}},
      {"objects nested too deeply", nested(200), {}, {"scene.json", "N/N/N"}},
  };
  return cases;
}

TEST_F(SceneLoaderTest, BadFileGivesOneMessageNamingWhereAndLeavesNoObjects) {
  // Built before the bad object, so a failed load has something to take down again.
  const std::string good = R"({"name": "Good", "components": [{"type": "Gizmo"}],
                               "children": [{"name": "Kid", "components": [{"type": "Sticker"}]}]})";
  // All cases share one test, so each pass resets the start counter and makes its own engine,
  // folder and loader; nothing may carry over from one case to the next.
  for (const BadCase& c : bad_cases()) {
    SCOPED_TRACE(c.what);
    g_starts = 0;
    eng::Engine local;
    // Several cases use the same template names, such as templates/t.json. A new folder gives each
    // its own full path, so no case meets a template parsed for another.
    fs::path assets = fresh_dir();
    for (auto& [name, text] : c.templates) {
      fs::create_directories((assets / name).parent_path());
      std::ofstream(assets / name, std::ios::binary) << text;
    }
    // A leading '!' marks a whole file and is cut off. Any other text is a single object, placed
    // after Good in an "objects" list.
    const std::string text = c.scene[0] == '!' ? c.scene.substr(1) : R"({"objects": [)" + good + ", " + c.scene + "]}";
    std::ofstream(assets / "scene.json", std::ios::binary) << text;

    eng::SceneLoader l(assets);
    std::string err;
    // The loader must leave printing to its caller, so whatever reaches stderr during the load is
    // caught and has to be empty.
    testing::internal::CaptureStderr();
    bool ok = l.load_scene_file(local, "scene.json", err);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok);
    for (const std::string& piece : c.says) EXPECT_TRUE(contains(err, piece)) << "no '" << piece << "' in: " << err;
    EXPECT_EQ(err.find('\n'), std::string::npos) << err;
    EXPECT_TRUE(printed.empty()) << "the message is returned, not printed as well: " << printed;
    // Good and Kid are valid and come first in the list, so a count of 0 also shows that a failed
    // load takes down its sound objects.
    EXPECT_EQ(local.object_count(), 0u) << err;
    EXPECT_TRUE(local.roots().empty());
    // Starts run in a frame, not in the load, so one still queued for a removed Gizmo would show
    // only now.
    local.frame();
    EXPECT_EQ(g_starts, 0) << "nothing of a failed load runs";
    // TearDown removes only the fixture's own folder, so each case has to clear away the one it
    // made.
    fs::remove_all(assets);
  }
}

TEST_F(SceneLoaderTest, FailedLoadKeepsWhatWasThereBefore) {
  ObjectRef kept = e.create_object("Kept");
  std::string err;
  // A is valid and B has an unknown key, so the failure comes with an object of this load at hand
  // while Kept is there from before.
  EXPECT_FALSE(load(R"({"objects": [{"name": "A"}, {"name": "B", "oops": 1}]})", err));
  EXPECT_TRUE(kept);
  // Comparing the whole list shows two things at once: Kept survived, and A did not stay beside
  // it.
  EXPECT_EQ(e.roots(), std::vector<ObjectRef>{kept});
}

TEST_F(SceneLoaderTest, SceneLoadThroughTheEngineBuildsFromTheBuildListOrStopsWithOneMessage) {
  std::vector<std::string> trace;
  // The sink gets only a string_view, so each line is copied into a string of its own to be kept.
  eng::set_trace_sink([&](std::string_view l) { trace.emplace_back(l); });
  write("menu.json", R"({"objects": [{"name": "Menu", "components": [{"type": "Gizmo", "count": 4}]}]})");
  write("game.json", R"({"objects": [{"name": "Level", "components": [{"type": "Gizmo"}]},
                                     {"name": "Hud", "components": [{"type": "Gizmo", "target": "Level/Nope"}]}]})");
  // The list is handed to the engine directly, so this test needs no build.json. The position in
  // it is the index that request_load takes.
  e.set_build_list({{"Menu", "menu.json"}, {"Gameplay", "game.json"}});
  // Ties the engine's scene loads to this loader, and so must come before the first request.
  loader.attach(e);

  // A request only notes the scene; the load itself happens in the next frame, so the results are
  // checked after it.
  ASSERT_TRUE(e.request_load("Menu"));
  e.frame();
  EXPECT_EQ(trace, std::vector<std::string>{"scene: 0 Menu"});
  EXPECT_EQ(gizmo("Menu").count, 4);
  // The new scene's components start in the same frame that loads it.
  EXPECT_EQ(g_starts, 1);

  // This time by index: 1 is Gameplay. Its Level is valid, but Hud's target leads nowhere, so the
  // load fails.
  ASSERT_TRUE(e.request_load(1));
  testing::internal::CaptureStderr();
  e.frame();
  std::string printed = testing::internal::GetCapturedStderr();
  // An exact match: the engine prints the stored message once, with a line end and nothing around
  // it. The loader on its own prints nothing, as the bad-file test checks.
  EXPECT_EQ(printed, e.fatal_error() + "\n");
  for (const char* piece : {"game.json", "Hud", "field target", "'Level/Nope'"})
    EXPECT_TRUE(contains(e.fatal_error(), piece)) << e.fatal_error();
  // Menu is gone as well as Level and Hud. That differs from calling load_scene_file directly,
  // which leaves earlier objects in place when it fails.
  EXPECT_EQ(e.object_count(), 0u);
  EXPECT_EQ(g_starts, 1) << "no component of the failed scene started";
  // The one line is still Menu's, so a scene that failed to load leaves no "scene:" line in the
  // trace.
  EXPECT_EQ(trace.size(), 1u);
}

}  // namespace
