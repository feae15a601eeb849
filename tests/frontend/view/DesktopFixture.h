#pragma once
// Small UI scenes built in code for the desktop front end's layout and input tests.
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/data/Describe.h"
#include "platform/ui/Widgets.h"

namespace desktop_fixture {

// What the buttons of a test scene call, in order: "click:NAME", "down", "up", ...
inline std::vector<std::string> g_calls;

// A stand-in for a level controller: its dispatcher opens `panel` on "Pause" and shuts it on
// "Resume".
class DeskTally : public eng::Component {
 public:
  eng::ObjectRef panel;
  void hit(std::string name) {
    g_calls.push_back("click:" + name);
    if (eng::Object* p = panel.get()) {
      if (name == "Pause") p->set_active(true);
      if (name == "Resume") p->set_active(false);
    }
  }
  void down() { g_calls.push_back("down"); }
  void shot() { g_calls.push_back("shot"); }
  void up() { g_calls.push_back("up"); }
  static void describe(eng::TypeBuilder<DeskTally>& t) {
    t.op("hit", &DeskTally::hit);
    t.op("down", &DeskTally::down);
    t.op("shot", &DeskTally::shot);
    t.op("up", &DeskTally::up);
    t.dispatcher("hit");
  }
};

ENG_COMPONENT(DeskTally);

struct Place {
  float x = 0, y = 0, w = 100, h = 100, ax = 0.5f, ay = 0.5f;
  std::string color = "";
};

inline eng::Object& widget(eng::Engine& e, const std::string& name, eng::ObjectRef parent, const Place& p) {
  eng::Object& o = *e.create_object(name, parent).get();
  auto& r = o.add<eng::RectLayout>();
  r.x = p.x;
  r.y = p.y;
  r.width = p.w;
  r.height = p.h;
  r.anchor_x = p.ax;
  r.anchor_y = p.ay;
  r.color = p.color;
  return o;
}

inline eng::Binding binding_to(DeskTally& t, const char* op, eng::Arg arg = {}) {
  eng::Binding b;
  b.target = eng::ComponentRef<eng::Component>{t.object_ref(), &t};
  b.op = eng::type_info_of<DeskTally>->op(op);
  b.arg = std::move(arg);
  return b;
}

// A button that reports its own name to the dispatcher.
inline eng::Button& named_button(eng::Engine& e, DeskTally& t, const std::string& name, eng::ObjectRef parent,
                                 const Place& p) {
  eng::Object& o = widget(e, name, parent, p);
  auto& b = o.add<eng::Button>();
  b.on_click = binding_to(t, "hit", std::string(name));
  return b;
}

}  // namespace desktop_fixture
