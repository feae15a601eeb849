// Every panel of both scenes, as shipped, at every UI scale the settings offer and on the window
// shapes players use (the smallest window, a laptop's, a 4:3 one and a phone's): nothing
// reaches off the canvas or into the banner's strip, no text is taller than its box, and
// nothing shown overlaps anything else but what it stands on (a caption on its button, a lock
// on its rifle's button). The desktop's own controls (the settings button, the banner) count
// too, and so do its dialogs and ad cards.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Exports.h"
#include "level/GameManager.h"
#include "menu/MainMenu.h"
#include "platform/core/Camera.h"
#include "platform/core/Services.h"
#include "platform/frontend/view/Guide.h"
#include "platform/frontend/view/Overlays.h"
#include "platform/services/Ads.h"
#include "support/LiveScene.h"
#include "weapons/Rifle_Switch.h"

namespace {

using eng::desktop::OverlayWidget;
using eng::desktop::Rect;
using eng::desktop::UiFrame;

struct Window {
  float w, h;
};
constexpr Window kWindows[] = {{800, 450}, {1280, 720}, {1024, 768}, {2340, 1080}};
constexpr int kScales[] = {70, 80, 90, 100, 110, 120, 130, 140, 150};  // what the UI-scale setting offers

constexpr float kSlack = 0.5f;  // canvas units: rounding in the scene files

bool overlaps(const Rect& a, const Rect& b) {
  const Rect i = a.intersect(b);
  return i.w() > kSlack && i.h() > kSlack;
}
bool inside(const Rect& inner, const Rect& outer) {
  return inner.x0 >= outer.x0 - kSlack && inner.y0 >= outer.y0 - kSlack && inner.x1 <= outer.x1 + kSlack &&
         inner.y1 <= outer.y1 + kSlack;
}
std::string str(const Rect& r) {
  return "[" + std::to_string(static_cast<int>(r.x0)) + "," + std::to_string(static_cast<int>(r.y0)) + " - " +
         std::to_string(static_cast<int>(r.x1)) + "," + std::to_string(static_cast<int>(r.y1)) + "]";
}

// Something a player sees as a thing of its own: a text, a control, a picture, a filled box, or
// where a camera draws. Full-screen panels are backgrounds, and what a covering panel hides
// is not seen.
struct Shown {
  std::string name;
  Rect rect;
  int item = -1;  // -1: one of the desktop's own
  bool control = false, picture = false;
  bool plate = false;  // a plain filled box that texts stand on (the HUD's counters)
};

bool ancestor(const UiFrame& f, int a, int b) {
  for (int p = f.items[b].parent; p >= 0; p = f.items[p].parent)
    if (p == a) return true;
  return false;
}

std::vector<Shown> shown_items(const UiFrame& f, const eng::Object* viewport) {
  std::vector<Shown> out;
  for (int i = 0; i < static_cast<int>(f.items.size()); ++i) {
    const eng::desktop::UiItem& it = f.items[i];
    if (f.cover >= 0 && i < f.cover) continue;
    if (eng::desktop::is_full_screen(*it.layout)) continue;
    if (!(it.text || it.button || it.image || it.fill.a > 0 || it.object == viewport)) continue;
    const Rect r = it.rect.intersect(it.clip);
    if (r.empty()) continue;  // scrolled out of its list
    const bool plate = it.fill.a > 0 && !it.text && !it.button && !it.image && it.end == i + 1;
    out.push_back({it.object->path(), r, i, it.button != nullptr, it.image && !it.button, plate});
  }
  return out;
}

// Checks one frame as drawn; "" when it holds, else what is wrong (the first few faults).
std::string faults(const UiFrame& f, const eng::Object* viewport, const std::vector<OverlayWidget>& desk) {
  std::vector<std::string> bad;
  const Rect canvas{0, f.bottom_strip, f.width, f.height};
  std::vector<Shown> all = shown_items(f, viewport);
  for (const Shown& s : all) {
    const eng::desktop::UiItem& it = f.items[s.item];
    // (In a scroll view only what shows of it counts: its rect is cut to the view.)
    if (!inside(s.rect, canvas)) bad.push_back(s.name + " " + str(s.rect) + " is off the canvas " + str(canvas));
    if (it.text && it.text->size > it.rect.h() + kSlack)
      bad.push_back(s.name + ": text of size " + std::to_string(it.text->size) + " in a box " +
                    std::to_string(it.rect.h()) + " high");
  }
  // The desktop's controls and lines (its plain boxes are backgrounds or the banner's strip).
  for (const OverlayWidget& w : desk)
    if (w.action != OverlayWidget::kNone || !w.text.empty()) {
      const bool in_strip = w.rect.y1 <= f.bottom_strip + kSlack;
      if (!in_strip && !inside(w.rect, canvas)) bad.push_back("the desktop's '" + w.text + "' is off the canvas");
      all.push_back({"the desktop's '" + w.text + "'", w.rect, -1, w.action != OverlayWidget::kNone, false});
    }
  for (size_t a = 0; a < all.size(); ++a)
    for (size_t b = a + 1; b < all.size(); ++b) {
      const Shown &x = all[a], &y = all[b];
      if (!overlaps(x.rect, y.rect)) continue;
      if (x.item >= 0 && y.item >= 0 && (ancestor(f, x.item, y.item) || ancestor(f, y.item, x.item))) continue;
      // Something standing on a plate, within it.
      if ((x.plate && inside(y.rect, x.rect)) || (y.plate && inside(x.rect, y.rect))) continue;
      // A picture on a control, within it (a lock on a locked rifle's button).
      if ((x.picture && y.control && x.item >= 0 && y.item >= 0 && inside(x.rect, y.rect)) ||
          (y.picture && x.control && x.item >= 0 && y.item >= 0 && inside(y.rect, x.rect)))
        continue;
      bad.push_back(x.name + " " + str(x.rect) + " overlaps " + y.name + " " + str(y.rect));
    }
  std::string text;
  for (size_t i = 0; i < bad.size() && i < 4; ++i) text += "\n  " + bad[i];
  if (bad.size() > 4) text += "\n  ... " + std::to_string(bad.size() - 4) + " more";
  return text;
}

struct State {
  const char* name;
  std::function<void(eng::Engine&)> set;
};

class Screens {
 public:
  Screens() : overlays(game::exports().look.overlays), guide(game::exports().look.hud) {}

  void check(const char* scene, const std::vector<State>& states) {
    eng::Engine& e = live.engine();
    auto* ads = dynamic_cast<eng::LocalAds*>(&e.services().ads());
    ASSERT_NE(ads, nullptr);
    const eng::desktop::DesktopPrefs prefs;
    int checked = 0;
    for (const State& s : states) {
      s.set(e);
      guide.update(e, 0, true);
      const eng::Camera* cam = eng::Camera::main_camera(e);
      const eng::Object* viewport = cam ? cam->viewport.get() : nullptr;
      for (const Window& win : kWindows)
        for (int scale : kScales) {
          const UiFrame f = eng::desktop::layout_ui(e, win.w, win.h, scale / 100.0f, overlays.bottom_strip(e, ads));
          std::vector<OverlayWidget> desk = overlays.widgets(e, ads, f, prefs);
          for (OverlayWidget& w : guide.widgets(e, f)) desk.push_back(std::move(w));
          const std::string fault = faults(f, viewport, desk);
          EXPECT_EQ(fault, "") << scene << ", " << s.name << ", " << win.w << "x" << win.h << " at " << scale << "%";
          ++checked;
        }
    }
    EXPECT_GT(checked, 0);
  }

  testing_support::LiveScene live;
  eng::desktop::Overlays overlays;
  eng::desktop::Guide guide;  // the level's number as it starts, the reward's lines
};

void only(eng::Engine& e, const std::string& panel, const std::vector<std::string>& panels) {
  for (const std::string& p : panels) e.find_path("Canvas/" + p).get()->set_active(p == panel);
}

TEST(PanelLayout, EveryMenuPanelFitsEveryScaleAndWindow) {
  Screens s;
  ASSERT_TRUE(s.live.launch_menu());
  const std::vector<std::string> panels = {"MainPanel",           "QuitPanel", "WeaponSelectionPanel",
                                           "RifleSelectionPanel", "DealPanel", "LevelSelectionPanel",
                                           "LoadingPanel"};
  auto menu = [](eng::Engine& e) { return e.find_first<MainMenu>(); };
  std::vector<State> states;
  for (const std::string& p : panels)
    if (p != "RifleSelectionPanel" && p != "LevelSelectionPanel")
      states.push_back({p.c_str(), [&, p](eng::Engine& e) { only(e, p, panels); }});
  // The shop with each rifle on show: a locked one offers Buy, an owned one Select.
  for (const char* rifle : {"Rifle1", "Rifle2", "Rifle3", "Rifle4"})
    states.push_back({rifle, [&, rifle, menu](eng::Engine& e) {
                        only(e, "RifleSelectionPanel", panels);
                        menu(e)->butonsarg(rifle);
                      }});
  // The level list at its start, middle and end, every level marked won.
  for (float at : {0.0f, 0.5f, 1.0f})
    states.push_back({"LevelSelectionPanel", [&, at, menu](eng::Engine& e) {
                        only(e, "LevelSelectionPanel", panels);
                        for (eng::ObjectRef mark : menu(e)->wonMarks) mark.get()->set_active(true);
                        menu(e)->levelChange.get()->horizontal_position = at;
                      }});
  s.check("menu", states);
}

TEST(PanelLayout, EveryLevelPanelFitsEveryScaleAndWindow) {
  Screens s;
  ASSERT_TRUE(s.live.launch_level(20, 1));  // the fullest roster, the rifle set in hand
  s.live.frames(2);
  auto gm = [](eng::Engine& e) { return e.find_first<GameManager>(); };
  auto show = [](eng::Engine& e, const char* path, bool on) { e.find_path(path).get()->set_active(on); };
  const std::vector<State> states = {
      {"the HUD with the rifle", [](eng::Engine&) {}},
      // The first wave comes 20 s in: the level's number is long gone.
      {"the HUD with the enemy-wave banner",
       [&](eng::Engine& e) {
         s.guide.update(e, eng::desktop::Guide::kBannerSeconds, true);
         show(e, "Canvas/EnemyWave", true);
       }},
      {"the HUD with the sniper",
       [&](eng::Engine& e) {
         show(e, "Canvas/EnemyWave", false);
         e.find_first<Switch_Weapon>()->SwitchWeapon();
       }},
      {"paused", [&](eng::Engine& e) { gm(e)->butonarg("Pause"); }},
      {"won",
       [&](eng::Engine& e) {
         gm(e)->butonarg("Resume");
         show(e, "Canvas/Gameplay", false);
         show(e, "Canvas/LevelComplete", true);
       }},
      {"lost",
       [&](eng::Engine& e) {
         show(e, "Canvas/LevelComplete", false);
         show(e, "Canvas/LevelFailed", true);
       }},
      {"a civilian shot",
       [&](eng::Engine& e) {
         show(e, "Canvas/LevelFailed", false);
         show(e, "Canvas/CivilianShot", true);
       }},
      {"loading", [&](eng::Engine& e) { show(e, "Canvas/Loading", true); }},
  };
  s.check("level 20", states);
}

// The desktop's own dialogs and cards, open over the menu: each control and line within the
// canvas, none over another.
TEST(PanelLayout, TheDesktopsDialogsAndCardsFitEveryScaleAndWindow) {
  struct Open {
    const char* what;
    std::function<void(eng::desktop::Overlays&, eng::LocalAds&, eng::desktop::Guide&)> open;
  };
  const Open opened[] = {
      {"the settings", [](eng::desktop::Overlays& o, eng::LocalAds&, eng::desktop::Guide&) { o.settings.open = true; }},
      {"the remove-ads question",
       [](eng::desktop::Overlays& o, eng::LocalAds&, eng::desktop::Guide&) {
         o.settings.open = true;
         o.settings.confirming_remove_ads = true;
       }},
      {"an interstitial",
       [](eng::desktop::Overlays&, eng::LocalAds& a, eng::desktop::Guide&) { a.show_interstitial(); }},
      {"a rewarded video",
       [](eng::desktop::Overlays&, eng::LocalAds& a, eng::desktop::Guide&) { a.show_rewarded_video(0); }},
      {"the first-time hint", [](eng::desktop::Overlays&, eng::LocalAds&, eng::desktop::Guide& g) { g.show_hint(); }},
  };
  for (const Open& o : opened) {
    testing_support::LiveScene live;
    ASSERT_TRUE(live.launch_menu());
    eng::Engine& e = live.engine();
    auto* ads = dynamic_cast<eng::LocalAds*>(&e.services().ads());
    // The rewarded card as a reward the game pays for comes up at once; the interstitial once
    // the player's first minutes are over.
    eng::OverlayNames names = game::exports().look.overlays;
    names.asked_rewards.push_back(0);
    eng::desktop::Overlays overlays(names);
    eng::desktop::Guide guide(game::exports().look.hud);
    overlays.update(ads, eng::desktop::layout_ui(e, 1920, 1080), eng::desktop::AdPresenter::kFirstInterstitialAfter);
    o.open(overlays, *ads, guide);
    const eng::desktop::DesktopPrefs prefs;
    for (const Window& win : kWindows)
      for (int scale : kScales) {
        SCOPED_TRACE(std::string(o.what) + ", " + std::to_string(static_cast<int>(win.w)) + "x" +
                     std::to_string(static_cast<int>(win.h)) + " at " + std::to_string(scale) + "%");
        const UiFrame f = eng::desktop::layout_ui(e, win.w, win.h, scale / 100.0f, overlays.bottom_strip(e, ads));
        overlays.update(ads, f, 0.1f);
        const Rect screen{0, 0, f.width, f.height};
        std::vector<OverlayWidget> parts;
        std::vector<OverlayWidget> shown = overlays.widgets(e, ads, f, prefs);
        for (OverlayWidget& w : guide.widgets(e, f)) shown.push_back(std::move(w));
        for (const OverlayWidget& w : shown) {
          EXPECT_TRUE(inside(w.rect, screen)) << "'" << w.text << "' " << str(w.rect) << " off " << str(screen);
          // A filled shade over the whole screen hides what lies under it.
          if (w.fill.a > 0 && inside(screen, w.rect)) parts.clear();
          if (!w.text.empty() || w.action != OverlayWidget::kNone) parts.push_back(w);
        }
        for (size_t a = 0; a < parts.size(); ++a)
          for (size_t b = a + 1; b < parts.size(); ++b)
            EXPECT_FALSE(overlaps(parts[a].rect, parts[b].rect))
                << "'" << parts[a].text << "' " << str(parts[a].rect) << " and '" << parts[b].text << "' "
                << str(parts[b].rect);
      }
  }
}

}  // namespace
