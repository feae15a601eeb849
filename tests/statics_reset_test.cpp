// Every static the registry lists (the ones scripts print and set, which the menu and the level
// hand each other) goes back to its program-start value when the statics are reset, as a test's
// fresh program run needs. Listed from the registry: a static added without its reset fails here.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/core/Statics.h"
#include "platform/core/Type.h"
#include "support/LiveScene.h"

namespace {

using Prints = std::map<std::string, std::string>;

// Every registered static, printed as the trace prints it.
Prints registered_statics() {
  Prints out;
  for (const auto& type : eng::Registry::get().types())
    for (const eng::FieldInfo& f : type->statics) out[type->name + "." + f.name] = f.codec->print(f.static_addr);
  return out;
}

// Writes into each static that takes text a value it does not hold.
void change_every_static(const Prints& start) {
  for (const auto& type : eng::Registry::get().types())
    for (const eng::FieldInfo& f : type->statics) {
      const std::string name = type->name + "." + f.name;
      for (const char* text : {"7", "-3", "0.25", "true", "false", "changed"}) {
        std::string err;
        if (!f.codec->from_text || !f.codec->from_text(f.static_addr, text, err)) continue;
        if (f.codec->print(f.static_addr) != start.at(name)) break;
      }
    }
}

// The reset checked after a pass: the menu, or a level played for a while.
struct Pass {
  const char* name;
  int level;  // 0: the menu
};

TEST(Statics, EveryRegisteredStaticReturnsToItsStartValueOnReset) {
  // Each test runs in a program of its own: what the statics hold now is what a launch finds.
  const Prints start = registered_statics();
  ASSERT_GT(start.size(), 20u);

  std::map<std::string, bool> ever_changed;
  for (const Pass pass : {Pass{"menu", 0}, Pass{"level 6", 6}, Pass{"level 20", 20}}) {
    SCOPED_TRACE(pass.name);
    // Played for a while, the scene sets the references (the controller, the rifles, each
    // slot's health and fire) to live objects, which a forgotten reset would leave pointing at.
    testing_support::LiveScene scene;
    ASSERT_TRUE(pass.level ? scene.launch_level(pass.level, 2, 250) : scene.launch_menu());
    scene.run_for(30.0);
    change_every_static(start);
    const Prints played = registered_statics();
    for (const auto& [name, value] : played) ever_changed[name] |= value != start.at(name);

    eng::reset_statics();
    const Prints reset = registered_statics();
    for (const auto& [name, value] : start) EXPECT_EQ(reset.at(name), value) << name << " held " << played.at(name);
  }
  std::string never;
  for (const auto& [name, changed] : ever_changed)
    if (!changed) never += " " + name;
  // References that no pass's objects took: their reset is not seen here.
  RecordProperty("never_changed", never);
}

}  // namespace
