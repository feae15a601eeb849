// The game's fields by name: a NumberRead finds TYPE.FIELD once and then reads the number as the
// field's own type, follows the value without finding it again, finds the field anew once its
// component is gone, and reads nothing from a field that holds no number.
#include "platform/data/Fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/core/Engine.h"
#include "platform/data/Describe.h"

namespace {

class Gauge : public eng::Component {
 public:
  int32_t rounds = 30;
  float health = 100;
  bool armed = true;
  std::string label = "12";  // text that looks like a number is still no number field
  static inline int32_t level = 6;
  static void describe(eng::TypeBuilder<Gauge>& t) {
    t.field("rounds", &Gauge::rounds);
    t.field("health", &Gauge::health);
    t.field("armed", &Gauge::armed);
    t.field("label", &Gauge::label);
    t.static_field("level", &Gauge::level);
  }
};
ENG_COMPONENT(Gauge);

TEST(NumberRead, ReadsEachKindOfNumberAsItIsNow) {
  eng::Engine e;
  Gauge& g = e.create_object("Gun")->add<Gauge>();
  g.health = 0.1f;  // printed and parsed back, a float's last digits could move
  const eng::NumberRead rounds("Gauge.rounds"), health("Gauge.health"), armed("Gauge.armed"), level("Gauge.level");
  double v = -1;
  struct Case {
    const eng::NumberRead& read;
    double want;
  };
  for (const Case& c : {Case{rounds, 30}, Case{health, static_cast<double>(0.1f)}, Case{armed, 1}, Case{level, 6}}) {
    ASSERT_TRUE(c.read.read(e, v)) << c.read.name();
    EXPECT_EQ(v, c.want) << c.read.name();
  }
  g.rounds = 29;
  g.armed = false;
  Gauge::level = 7;
  ASSERT_TRUE(rounds.read(e, v));
  EXPECT_EQ(v, 29);
  ASSERT_TRUE(armed.read(e, v));
  EXPECT_EQ(v, 0);
  ASSERT_TRUE(level.read(e, v));
  EXPECT_EQ(v, 7);
  Gauge::level = 6;
}

TEST(NumberRead, FindsTheFieldAnewOnceItsComponentIsGone) {
  eng::Engine e;
  eng::ObjectRef first = e.create_object("First");
  first->add<Gauge>().rounds = 5;
  const eng::NumberRead rounds("Gauge.rounds");
  double v = 0;
  ASSERT_TRUE(rounds.read(e, v));
  EXPECT_EQ(v, 5);
  e.destroy(first);
  e.frame();  // destroyed objects go at the frame's end, as a scene load ends them all
  EXPECT_FALSE(rounds.read(e, v)) << "no Gauge left";
  e.create_object("Second")->add<Gauge>().rounds = 8;
  ASSERT_TRUE(rounds.read(e, v));
  EXPECT_EQ(v, 8);
}

TEST(NumberRead, ReadsNothingWhereThereIsNoNumber) {
  eng::Engine e;
  e.create_object("Gun")->add<Gauge>();
  double v = 0;
  for (const char* name : {"Gauge.label", "Gauge.nothing", "Nothing.rounds", "rounds", "", "Gauge."})
    EXPECT_FALSE(eng::NumberRead(name).read(e, v)) << name;
}

TEST(FieldValue, PrintsAsAScriptsPrintDoesAndSaysWhatIsWrong) {
  eng::Engine e;
  std::string value, err;
  EXPECT_FALSE(eng::field_value(e, "Gauge.rounds", value, err));
  EXPECT_EQ(err, "no Gauge in the current scene");
  e.create_object("Gun")->add<Gauge>();
  ASSERT_TRUE(eng::field_value(e, "Gauge.rounds", value, err)) << err;
  EXPECT_EQ(value, "30");
  EXPECT_FALSE(eng::field_value(e, "Gauge.ammo", value, err));
  EXPECT_EQ(err, "Gauge has no field 'ammo'");
}

}  // namespace
