// The desktop's own overlays: ad cards that wait before they can be closed and clear only the
// ad service's flags, how often an interstitial is shown, the banner's place, the loading bar's
// clock, and the settings panel stepping its values into the preference store.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "DesktopFixture.h"
#include "platform/frontend/view/OverlayFocus.h"
#include "platform/frontend/view/Overlays.h"
#include "platform/prefs/Prefs.h"

namespace {

using namespace desktop_fixture;
using eng::desktop::Overlays;
using eng::desktop::OverlayWidget;
using eng::desktop::Rect;

// A rewarded video the player asks for himself.
constexpr int32_t Scene_kAsked = 7;

// A stand-in for the menu: its RemoveAds is what the settings' entry is bound to.
inline eng::LocalAds* g_ads = nullptr;
class AdsOwner : public eng::Component {
 public:
  void RemoveAds() {
    g_calls.push_back("RemoveAds");
    if (g_ads) g_ads->remove_ads();
  }
  static void describe(eng::TypeBuilder<AdsOwner>& t) { t.op("RemoveAds", &AdsOwner::RemoveAds); }
};
ENG_COMPONENT(AdsOwner);

eng::OverlayNames names(std::vector<int> menu) {
  eng::OverlayNames n;
  n.menu_scenes = std::move(menu);
  n.settings_hosts = {"Main"};
  n.loading = {{"Loading", 3}};
  n.remove_ads = {"AdsOwner", "RemoveAds"};
  n.level_ends = {"End", "Won"};
  n.won_end = "Won";
  n.asked_rewards = {Scene_kAsked};
  n.locked_hint = "Level {} is locked";
  n.hush_panels = {"Question"};
  return n;
}

struct Scene {
  eng::Engine e;
  eng::Prefs prefs;
  eng::LocalAds ads{prefs};
  eng::desktop::DesktopPrefs settings;
  Overlays overlays;
  eng::Object* loading;
  eng::Object* canvas;
  eng::Object* main;
  static constexpr int32_t kAsked = Scene_kAsked;
  // An engine with no scene loaded reads build index -1: that stands for the menu here.
  explicit Scene(std::vector<int> menu = {-1}, bool with_owner = true) : overlays(names(std::move(menu))) {
    g_calls.clear();
    g_ads = &ads;
    canvas = &widget(e, "Canvas", {}, {0, 0, 1920, 1080});
    if (with_owner) canvas->add<AdsOwner>();
    main = &widget(e, "Main", canvas->ref(), {0, 0, 1920, 1080, 0.5f, 0.5f, "#14202eff"});
    loading = &widget(e, "Loading", canvas->ref(), {0, 0, 1920, 1080, 0.5f, 0.5f, "#000000ff"});
    loading->set_active(false);
  }
  ~Scene() { g_ads = nullptr; }
  eng::desktop::UiFrame ui() { return eng::desktop::layout_ui(e, 1920, 1080); }
  void run(float seconds, float dt = 0.1f) {
    for (float t = 0; t < seconds - 1e-4f; t += dt) overlays.update(&ads, ui(), dt);
  }
  std::vector<OverlayWidget> widgets() { return overlays.widgets(e, &ads, ui(), settings); }
  const OverlayWidget* find(OverlayWidget::Action a, int row = 0) {
    static std::vector<OverlayWidget> keep;
    keep = widgets();
    for (auto& w : keep)
      if (w.action == a && w.row == row) return &w;
    return nullptr;
  }
  bool press_widget(OverlayWidget::Action a, int row = 0) {
    const OverlayWidget* w = find(a, row);
    if (!w) return false;
    auto f = ui();
    auto r = f.to_window(w->rect);
    bool changed = false;
    return overlays.press(r.cx(), r.cy(), e, &ads, f, settings, changed);
  }
};

// The player's first minutes go by without an interstitial: the tests that want one start there.
constexpr float kFirstMinutes = eng::desktop::AdPresenter::kFirstInterstitialAfter;
constexpr float kGap = eng::desktop::AdPresenter::kCardGap;

TEST(DesktopOverlays, CardsOpenWhenPendingAndCloseOnlyWhenAllowed) {
  struct Case {
    const char* what;
    bool interstitial;
    float wait;
    bool closes;
  };
  const Case cases[] = {{"interstitial, too early", true, 1.5f, false},
                        {"interstitial, after its wait", true, 2.1f, true},
                        {"paid rewarded, mid video", false, 4.5f, false},
                        {"paid rewarded, video over", false, 5.1f, true}};
  for (const Case& c : cases) {
    Scene s;
    s.run(kFirstMinutes, 1);
    if (c.interstitial) s.ads.show_interstitial();
    else s.ads.show_rewarded_video(Scene::kAsked);
    s.run(0.1f);
    EXPECT_TRUE(s.overlays.blocks_input(&s.ads)) << c.what;
    s.run(c.wait);
    const auto close = c.interstitial ? OverlayWidget::kCloseInterstitial : OverlayWidget::kCloseRewarded;
    ASSERT_NE(s.find(close), nullptr) << c.what;
    EXPECT_EQ(s.find(close)->enabled, c.closes) << c.what;
    EXPECT_TRUE(s.press_widget(close)) << "a press on the card is always taken: " << c.what;
    EXPECT_EQ(s.overlays.card_shown(), !c.closes) << c.what;
    EXPECT_EQ(s.overlays.blocks_input(&s.ads), !c.closes) << c.what;
    if (c.interstitial) {
      EXPECT_EQ(s.ads.interstitial_pending, !c.closes) << c.what;
    }
  }
}

// A rewarded video nothing pays for is an offer on the won level's panel, never a card by
// itself: the card comes up when the player taps "Watch a video", promises nothing, and is left
// at will. One video per won level; no offer on a lost level's panel or anywhere else.
TEST(DesktopOverlays, AnUnpaidRewardedVideoIsAnOfferTheWonPanelMakes) {
  struct Case {
    const char* what;
    const char* panel;  // the end panel shown, "" for none
    bool offered;
    bool by_esc;
  };
  const Case cases[] = {{"the won level's panel, Skip", "Won", true, false},
                        {"the won level's panel, Esc", "Won", true, true},
                        {"the lost level's panel", "End", false, false},
                        {"no level's end", "", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    if (*c.panel) widget(s.e, c.panel, s.canvas->ref(), {0, 0, 1920, 1080, 0.5f, 0.5f, "#0b3d1fe6"});
    s.ads.show_rewarded_video(0);
    s.run(0.1f);
    EXPECT_FALSE(s.overlays.card_shown()) << "nobody asked for it yet";
    EXPECT_FALSE(s.ads.rewarded_pending) << "a request is taken, not kept";
    ASSERT_EQ(s.find(OverlayWidget::kWatchVideo) != nullptr, c.offered);
    if (!c.offered) continue;
    s.ads.show_rewarded_video(0);  // the won level asks again a moment later: still one offer
    s.run(0.1f);
    ASSERT_TRUE(s.press_widget(OverlayWidget::kWatchVideo));
    s.run(0.1f);
    ASSERT_TRUE(s.overlays.card_shown());
    EXPECT_EQ(s.overlays.presenter().cards_shown(), 1);
    bool promise = false;
    for (const OverlayWidget& w : s.widgets()) promise = promise || w.text.find("Reward") != std::string::npos;
    EXPECT_FALSE(promise);
    const OverlayWidget* skip = s.find(OverlayWidget::kCloseRewarded);
    ASSERT_NE(skip, nullptr);
    EXPECT_TRUE(skip->enabled);
    EXPECT_EQ(skip->text, "Skip");
    if (c.by_esc) {
      EXPECT_TRUE(s.overlays.back(&s.ads));
    } else {
      s.press_widget(OverlayWidget::kCloseRewarded);
    }
    EXPECT_FALSE(s.overlays.card_shown());
    s.ads.show_rewarded_video(0);
    s.run(0.1f);
    EXPECT_EQ(s.find(OverlayWidget::kWatchVideo), nullptr) << "one video per won level";
  }
}

// The presenter's policy, on its own clock: no interstitial in the first minutes, none within
// kGap of the last card of any kind, none over a question or a card of the front end's own, one
// per level's end. Every request still reaches the ad service (its calls are what a scripted
// run traces); a request not shown is dropped, not kept for later.
TEST(DesktopOverlays, InterstitialsAsPhonePlayersAcceptThem) {
  Scene s;
  eng::Object& end = widget(s.e, "End", s.canvas->ref(), {0, 0, 1920, 1080, 0.5f, 0.5f, "#3d0b0be6"});
  end.set_active(false);
  eng::Object& question = widget(s.e, "Question", s.canvas->ref(), {0, 0, 1920, 1080, 0.5f, 0.5f, "#000000cc"});
  question.set_active(false);
  int shown = 0;
  // A request, a frame to show it, and the card closed as soon as it can be.
  auto request = [&](bool card_up = false) {
    s.ads.show_interstitial();
    s.overlays.update(&s.ads, s.ui(), 0.1f, card_up);
    if (!s.overlays.card_shown()) return false;
    ++shown;
    s.run(Overlays::kInterstitialClosableAfter);
    EXPECT_TRUE(s.press_widget(OverlayWidget::kCloseInterstitial));
    s.run(0.1f);
    EXPECT_FALSE(s.overlays.card_shown());
    return true;
  };
  EXPECT_FALSE(request()) << "the very first request";
  s.run(kFirstMinutes - 10, 1);
  EXPECT_FALSE(request()) << "still in the first minutes";
  EXPECT_FALSE(s.ads.interstitial_pending);
  s.run(10, 1);
  question.set_active(true);
  EXPECT_FALSE(request()) << "in front of the quit question";
  question.set_active(false);
  EXPECT_FALSE(request(true)) << "over the game-won card";
  EXPECT_TRUE(request()) << "the first minutes over";
  s.run(kGap - 10, 1);
  EXPECT_FALSE(request()) << "less than the gap after it";
  s.run(10, 1);
  EXPECT_TRUE(request()) << "the gap after the last one";

  // A video watched on a won level counts as a card: the interstitial of "Next" right after it
  // would be two in a row.
  s.run(kGap, 1);
  eng::Object& won = widget(s.e, "Won", s.canvas->ref(), {0, 0, 1920, 1080, 0.5f, 0.5f, "#0b3d1fe6"});
  s.ads.show_rewarded_video(0);
  s.run(0.1f);
  ASSERT_TRUE(s.press_widget(OverlayWidget::kWatchVideo));
  s.run(Overlays::kRewardedLength + 0.1f);
  ASSERT_TRUE(s.press_widget(OverlayWidget::kCloseRewarded));
  won.set_active(false);
  EXPECT_FALSE(request()) << "right after the video";

  end.set_active(true);  // the level is lost: every hit asks again
  s.run(kGap, 1);
  EXPECT_TRUE(request()) << "the level's end";
  for (int k = 0; k < 3; ++k) {
    s.run(kGap, 1);
    EXPECT_FALSE(request()) << "the same end, " << k + 1 << " gaps on";
  }
  // A restart: a new level, and in time its own end panel.
  end.set_active(false);
  widget(s.e, "End", s.canvas->ref(), {0, 0, 1920, 1080, 0.5f, 0.5f, "#3d0b0be6"});
  s.run(0.1f);
  EXPECT_TRUE(request()) << "the next level's end";
  EXPECT_EQ(shown, 4);
  EXPECT_EQ(s.overlays.presenter().cards_shown(), 5) << "the four and the video";
}

TEST(DesktopOverlays, WithNobodyToCloseThemCardsCloseThemselves) {
  Scene s;
  s.overlays.unattended = true;
  s.run(kFirstMinutes, 1);
  s.ads.show_interstitial();
  s.run(1.9f);
  EXPECT_TRUE(s.overlays.card_shown());
  s.run(0.3f);
  EXPECT_FALSE(s.overlays.card_shown());
  EXPECT_FALSE(s.ads.interstitial_pending);
  s.ads.show_rewarded_video(Scene::kAsked);
  s.run(4.8f);
  EXPECT_TRUE(s.overlays.card_shown());
  s.run(0.4f);
  EXPECT_FALSE(s.overlays.card_shown());
}

TEST(DesktopOverlays, BannerOnlyInTheMenuAndNeverAfterRemoveAds) {
  struct Case {
    const char* what;
    std::vector<int> menu;
    bool remove;
    bool banner;
  };
  const Case cases[] = {{"menu", {-1}, false, true}, {"a level", {0, 1}, false, false}, {"removed", {-1}, true, false}};
  for (const Case& c : cases) {
    Scene s(c.menu);
    s.ads.show_banner();
    if (c.remove) s.ads.remove_ads();
    s.ads.show_banner();
    bool has = false;
    for (auto& w : s.widgets()) has = has || w.text == "AD";
    EXPECT_EQ(has, c.banner) << c.what;
  }
}

TEST(DesktopOverlays, LoadingBarRunsFromWhenItsPanelAppears) {
  Scene s;
  auto bar = [&]() {
    for (auto& w : s.widgets())
      if (w.progress >= 0) return w.progress;
    return -1.0f;
  };
  s.run(1);
  EXPECT_EQ(bar(), -1) << "no panel, no bar";
  s.loading->set_active(true);
  s.run(0.1f);
  s.run(1.5f);
  EXPECT_NEAR(bar(), 0.5f, 0.04f);
  s.run(3);
  EXPECT_FLOAT_EQ(bar(), 1);
  s.loading->set_active(false);
  s.run(0.1f);
  s.loading->set_active(true);
  s.run(0.1f);
  EXPECT_NEAR(bar(), 0, 0.04f) << "shown again: a new wait";
}

TEST(DesktopOverlays, SettingsOpenFromTheMenuAndStepTheirValues) {
  Scene s;
  ASSERT_TRUE(s.press_widget(OverlayWidget::kOpenSettings));
  EXPECT_TRUE(s.overlays.blocks_input(&s.ads));
  s.press_widget(OverlayWidget::kSettingUp, 0);
  s.press_widget(OverlayWidget::kSettingUp, 0);
  s.press_widget(OverlayWidget::kSettingDown, 3);
  s.press_widget(OverlayWidget::kSettingUp, 2);
  EXPECT_FLOAT_EQ(s.settings.look_sensitivity, 1.2f);
  EXPECT_EQ(s.settings.effects_volume, 90);
  EXPECT_TRUE(s.settings.invert_look);
  s.press_widget(OverlayWidget::kCloseSettings);
  EXPECT_FALSE(s.overlays.blocks_input(&s.ads));
  s.loading->set_active(true);  // covers the menu panel: no settings button over it
  EXPECT_EQ(s.find(OverlayWidget::kOpenSettings), nullptr);
}

bool shows_banner(const std::vector<OverlayWidget>& widgets) {
  for (const auto& w : widgets)
    if (w.text == "AD") return true;
  return false;
}

// The UI scale changes the whole layout, the settings panel with it: its slider shows the value
// under the pointer while held, and the setting changes only when it is let go.
TEST(DesktopOverlays, TheUiScaleSliderSetsItsValueWhenLetGo) {
  Scene s;
  ASSERT_TRUE(s.press_widget(OverlayWidget::kOpenSettings));
  const auto rows = eng::desktop::setting_rows(s.settings);
  int row = -1;
  for (size_t k = 0; k < rows.size(); ++k)
    if (rows[k].label == "UI scale") row = static_cast<int>(k);
  ASSERT_GE(row, 0);
  const OverlayWidget* slider = s.find(OverlayWidget::kSettingSlider, row);
  ASSERT_NE(slider, nullptr);
  EXPECT_FLOAT_EQ(slider->progress, 0.375f);  // 100 of 70 to 150
  const auto f = s.ui();
  const Rect track = f.to_window(slider->rect);
  auto at = [&](float fraction) { return track.x0 + track.w() * fraction; };
  bool changed = false;
  ASSERT_TRUE(s.overlays.press(at(0.3f), track.cy(), s.e, &s.ads, f, s.settings, changed));
  EXPECT_FALSE(changed);
  EXPECT_TRUE(s.overlays.sliding());
  // Dragged to three quarters of the track, and off it vertically: the slider follows along x.
  EXPECT_TRUE(s.overlays.drag(at(0.76f), track.cy() + 300, f));
  EXPECT_EQ(s.settings.ui_scale, 100) << "nothing changes under the pointer";
  bool shows = false;
  for (const OverlayWidget& w : s.widgets()) shows = shows || w.text == "130%";
  EXPECT_TRUE(shows) << "the value it will take is shown";
  EXPECT_TRUE(s.overlays.release(at(0.76f), track.cy(), f, s.settings));
  EXPECT_EQ(s.settings.ui_scale, 130);
  EXPECT_FALSE(s.overlays.sliding());
  EXPECT_FALSE(s.overlays.drag(at(0.1f), track.cy(), f)) << "let go: moves are the scene's again";
  EXPECT_FALSE(s.overlays.release(at(0.1f), track.cy(), f, s.settings));
  EXPECT_EQ(s.settings.ui_scale, 130);
  // Beyond either end it holds to the range.
  s.overlays.press(at(0.5f), track.cy(), s.e, &s.ads, f, s.settings, changed);
  s.overlays.release(track.x1 + 500, track.cy(), f, s.settings);
  EXPECT_EQ(s.settings.ui_scale, 150);
}

TEST(DesktopOverlays, RemoveAdsInTheSettingsAsksFirstThenCallsItsBinding) {
  Scene s;
  eng::desktop::Recorder recorder;
  s.overlays.recorder = &recorder;
  s.ads.show_banner();
  ASSERT_TRUE(s.press_widget(OverlayWidget::kOpenSettings));
  ASSERT_NE(s.find(OverlayWidget::kRemoveAds), nullptr);
  EXPECT_EQ(s.find(OverlayWidget::kRemoveAds)->text, "Remove ads");

  ASSERT_TRUE(s.press_widget(OverlayWidget::kRemoveAds));
  EXPECT_TRUE(s.overlays.settings.confirming_remove_ads);
  EXPECT_TRUE(g_calls.empty()) << "nothing happens before the answer";
  EXPECT_TRUE(s.press_widget(OverlayWidget::kSettingUp, 0)) << "the question takes the presses meant for the rows";
  EXPECT_FLOAT_EQ(s.settings.look_sensitivity, 1.0f);
  ASSERT_TRUE(s.press_widget(OverlayWidget::kKeepAds));
  EXPECT_FALSE(s.overlays.settings.confirming_remove_ads);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_TRUE(shows_banner(s.widgets()));

  ASSERT_TRUE(s.press_widget(OverlayWidget::kRemoveAds));
  ASSERT_TRUE(s.press_widget(OverlayWidget::kConfirmRemoveAds));
  EXPECT_EQ(g_calls, std::vector<std::string>{"RemoveAds"});
  EXPECT_TRUE(s.ads.removed());
  EXPECT_FALSE(shows_banner(s.widgets())) << "the banner goes at once";
  EXPECT_NE(recorder.text().find("call AdsOwner.RemoveAds\n"), std::string::npos) << recorder.text();
  ASSERT_NE(s.find(OverlayWidget::kRemoveAds), nullptr);
  EXPECT_EQ(s.find(OverlayWidget::kRemoveAds)->text, "Ads removed");
  EXPECT_FALSE(s.find(OverlayWidget::kRemoveAds)->enabled);
  s.press_widget(OverlayWidget::kRemoveAds);
  EXPECT_FALSE(s.overlays.settings.confirming_remove_ads) << "nothing left to remove";
}

TEST(DesktopOverlays, EscClosesTheQuestionBeforeTheSettings) {
  Scene s;
  s.press_widget(OverlayWidget::kOpenSettings);
  s.press_widget(OverlayWidget::kRemoveAds);
  EXPECT_TRUE(s.overlays.back(&s.ads));
  EXPECT_FALSE(s.overlays.settings.confirming_remove_ads);
  EXPECT_TRUE(s.overlays.settings.open);
  EXPECT_TRUE(s.overlays.back(&s.ads));
  EXPECT_FALSE(s.overlays.settings.open);
  EXPECT_TRUE(g_calls.empty());
}

TEST(DesktopOverlays, NoRemoveAdsEntryWithNothingToCall) {
  Scene s({-1}, false);
  s.press_widget(OverlayWidget::kOpenSettings);
  ASSERT_NE(s.find(OverlayWidget::kCloseSettings), nullptr);
  EXPECT_EQ(s.find(OverlayWidget::kRemoveAds), nullptr);
}

// The largest UI scale leaves a canvas of 1280x720 units on a 16:9 window: the settings and their
// question must still be on it whole, down to Done.
TEST(DesktopOverlays, SettingsFitTheCanvasAtEveryUiScale) {
  for (float ui_scale : {0.7f, 1.0f, 1.5f}) {
    for (bool confirming : {false, true}) {
      SCOPED_TRACE(std::to_string(ui_scale) + (confirming ? " asking" : ""));
      Scene s;
      s.overlays.settings.open = true;
      s.overlays.settings.confirming_remove_ads = confirming;
      const auto ui = eng::desktop::layout_ui(s.e, 1920, 1080, ui_scale);
      int buttons = 0;
      for (const OverlayWidget& w : s.overlays.widgets(s.e, &s.ads, ui, s.settings)) {
        if (w.action == OverlayWidget::kNone) continue;
        ++buttons;
        EXPECT_TRUE(w.rect.x0 >= 0 && w.rect.y0 >= 0 && w.rect.x1 <= ui.width && w.rect.y1 <= ui.height) << w.text;
      }
      // Two per stepped row, the UI scale's slider, Remove ads, Done; the answers.
      const int rows = static_cast<int>(eng::desktop::setting_rows(s.settings).size());
      EXPECT_EQ(buttons, 2 * (rows - 1) + 1 + 2 + (confirming ? 2 : 0));
    }
  }
}

// The menu's panel with a list of levels: a 400-unit view over 1200 units of content, the first
// level open, the second locked (its caption a child text, as a level button's is).
struct Levels {
  eng::Object* list;
  eng::Object* locked;
  explicit Levels(Scene& s) {
    list = &widget(s.e, "List", s.main->ref(), {0, 0, 400, 200});  // canvas 760..1160 x 440..640
    list->add<eng::ScrollView>();
    eng::Object& content = widget(s.e, "Content", list->ref(), {600, 0, 1200, 200, 0, 0.5f});
    widget(s.e, "Level1", content.ref(), {200, 0, 400, 200, 0, 0.5f}).add<eng::Button>();
    locked = &widget(s.e, "Level2", content.ref(), {600, 0, 400, 200, 0, 0.5f});
    locked->add<eng::Button>().interactable = false;
    widget(s.e, "Label", locked->ref(), {0, 0, 400, 150}).add<eng::Text>().text = "2";
  }
  eng::ScrollView& view() { return *list->get<eng::ScrollView>(); }
};

const OverlayWidget* with_text(const std::vector<OverlayWidget>& shown, const std::string& text) {
  for (const OverlayWidget& w : shown)
    if (w.text == text) return &w;
  return nullptr;
}

// The plain bars drawn under a list: the track first, then the thumb.
std::vector<Rect> bars_under(const std::vector<OverlayWidget>& shown, float list_bottom) {
  std::vector<Rect> out;
  for (const OverlayWidget& w : shown)
    if (w.text.empty() && w.fill.a > 0 && w.rect.y1 <= list_bottom && w.rect.y0 > list_bottom - 50)
      out.push_back(w.rect);
  return out;
}

// The thumb's width is the share of the content in view, its place the list's position, and
// neither bar takes a press.
TEST(DesktopOverlays, AScrollBarUnderAListShowsWhereItStands) {
  Scene s;
  Levels l(s);
  for (float position : {0.0f, 0.5f, 1.0f}) {
    SCOPED_TRACE(position);
    l.view().horizontal_position = position;
    const std::vector<Rect> bars = bars_under(s.widgets(), 440);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_FLOAT_EQ(bars[0].x0, 760);
    EXPECT_FLOAT_EQ(bars[0].x1, 1160);
    EXPECT_NEAR(bars[1].w(), 400.0f / 3, 1e-3);
    EXPECT_NEAR(bars[1].x0, 760 + (400 - 400.0f / 3) * position, 1e-3);
    bool changed = false;
    const auto f = s.ui();
    const Rect thumb = f.to_window(bars[1]);
    EXPECT_FALSE(s.overlays.press(thumb.cx(), thumb.cy(), s.e, &s.ads, f, s.settings, changed));
  }
  s.e.find_path("Canvas/Main/List/Content")->get<eng::RectLayout>()->width = 400;
  EXPECT_TRUE(bars_under(s.widgets(), 440).empty()) << "a list that fits has nothing to show";
  s.e.find_path("Canvas/Main/List/Content")->get<eng::RectLayout>()->width = 1200;
  s.loading->set_active(true);
  EXPECT_TRUE(bars_under(s.widgets(), 440).empty()) << "nor one under another panel";
}

// The note names the refused button by its caption, sits under the list without hiding it or
// taking presses, and goes after a while, or at once when the button is no longer shown.
TEST(DesktopOverlays, ARefusedTapIsToldUnderItsListForAWhile) {
  struct Case {
    const char* what;
    float wait;
    bool cover;  // the loading panel comes over the list meanwhile
    bool shown;
  };
  const Case cases[] = {{"just after", 0.1f, false, true},
                        {"almost gone", Overlays::kNoteSeconds - 0.2f, false, true},
                        {"its time over", Overlays::kNoteSeconds + 0.1f, false, false},
                        {"its panel covered", 0.1f, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    Levels l(s);
    EXPECT_EQ(with_text(s.widgets(), "Level 2 is locked"), nullptr);
    s.overlays.refused(*l.locked);
    s.loading->set_active(c.cover);
    s.run(c.wait);
    s.loading->set_active(false);
    const std::vector<OverlayWidget> shown = s.widgets();
    const OverlayWidget* note = with_text(shown, "Level 2 is locked");
    ASSERT_EQ(note != nullptr, c.shown);
    if (!note) continue;
    EXPECT_LE(note->rect.y1, 440 - 34) << "under the list and its scroll bar";
    const auto f = s.ui();
    const Rect r = f.to_window(note->rect);
    bool changed = false;
    EXPECT_FALSE(s.overlays.press(r.cx(), r.cy(), s.e, &s.ads, f, s.settings, changed));
  }
}

TEST(DesktopOverlays, NoNoteWhereTheGameGivesNone) {
  Scene s;
  Levels l(s);
  eng::OverlayNames n = names({-1});
  n.locked_hint.clear();
  Overlays quiet(n);
  const size_t before = quiet.widgets(s.e, &s.ads, s.ui(), s.settings).size();
  quiet.refused(*l.locked);
  quiet.update(&s.ads, s.ui(), 0.1f);
  EXPECT_EQ(quiet.widgets(s.e, &s.ads, s.ui(), s.settings).size(), before);
}

TEST(DesktopPrefsStore, KeptUnderTheirOwnKeysWithinRange) {
  eng::Prefs p;
  p.set_int("Coins", 5);
  eng::desktop::DesktopPrefs d;
  d.look_sensitivity = 2.5f;
  d.invert_look = true;
  d.frame_cap = 60;
  d.quality = 2;
  d.music_volume = 30;
  d.write(p);
  eng::desktop::DesktopPrefs back = eng::desktop::DesktopPrefs::read(p);
  EXPECT_FLOAT_EQ(back.look_sensitivity, 2.5f);
  EXPECT_TRUE(back.invert_look);
  EXPECT_EQ(back.frame_cap, 60);
  EXPECT_EQ(back.quality, 2);
  EXPECT_EQ(back.music_volume, 30);
  EXPECT_EQ(eng::desktop::DesktopPrefs::read(eng::Prefs{}).music_volume, 80) << "unset: under the menus' clicks";
  EXPECT_EQ(back.ui_scale, 100);
  EXPECT_EQ(p.get_int("Coins"), 5);
  p.set_int("desktop.ui_scale", 9000);  // a hand-edited file
  p.set_int("desktop.effects_volume", -4);
  p.set_int("desktop.quality", 7);
  p.set_int("desktop.music_volume", 400);
  back = eng::desktop::DesktopPrefs::read(p);
  EXPECT_EQ(back.ui_scale, 150);
  EXPECT_EQ(back.effects_volume, 0);
  EXPECT_EQ(back.quality, eng::desktop::DesktopPrefs::kAuto);
  EXPECT_EQ(back.music_volume, 100);
  // The music's row steps by tenths of its range, held to it.
  eng::desktop::DesktopPrefs m;
  const auto rows = eng::desktop::setting_rows(m);
  ASSERT_EQ(rows.back().label, "Music volume");
  const int music_row = static_cast<int>(rows.size()) - 1;
  for (int i = 0; i < 3; ++i) eng::desktop::step_setting(m, music_row, 1);
  EXPECT_EQ(m.music_volume, 100);
  for (int i = 0; i < 4; ++i) eng::desktop::step_setting(m, music_row, -1);
  EXPECT_EQ(m.music_volume, 60);
  EXPECT_EQ(eng::desktop::setting_rows(m).back().value, "60%");

  struct Step {
    int row, dir, times;
    float look;
    int cap;
    int quality;
  };
  const int q = eng::desktop::DesktopPrefs::kDefaultQuality;
  for (const Step& s :
       {Step{0, -1, 30, 0.1f, 0, q}, Step{5, 1, 2, 1, 60, q}, Step{5, 1, 9, 1, 144, q}, Step{5, -1, 9, 1, 0, q},
        Step{7, 1, 5, 1, 0, eng::desktop::DesktopPrefs::kAuto}, Step{7, -1, 5, 1, 0, 0}}) {
    eng::desktop::DesktopPrefs x;
    for (int i = 0; i < s.times; ++i) eng::desktop::step_setting(x, s.row, s.dir);
    EXPECT_FLOAT_EQ(x.look_sensitivity, s.look) << s.row;
    EXPECT_EQ(x.frame_cap, s.cap) << s.row;
    EXPECT_EQ(x.quality, s.quality) << s.row;
  }
}

// A note of the front end's own (the store page that did not open) shows low on the screen,
// over whatever panel is up, for a few seconds, taking no press from what lies under it.
TEST(DesktopOverlays, ANoteOfItsOwnShowsForAWhile) {
  Scene s;
  s.overlays.say("The store page could not be opened.");
  s.run(0.1f);
  const std::vector<OverlayWidget> shown = s.widgets();  // the note points into it
  const OverlayWidget* note = with_text(shown, "The store page could not be opened.");
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->takes_presses);
  EXPECT_LT(note->rect.cy(), s.ui().height / 3) << "low on the screen";
  s.run(eng::desktop::Notes::kSayingSeconds - 0.3f);
  EXPECT_NE(with_text(s.widgets(), "The store page could not be opened."), nullptr);
  s.run(0.4f);
  EXPECT_EQ(with_text(s.widgets(), "The store page could not be opened."), nullptr);
}

// Nothing of the desktop's own shows through a card of the guide: no Settings button over the
// first-time hint, nor under an ad card.
TEST(DesktopOverlays, NoSettingsButtonThroughACard) {
  Scene s;
  s.run(kFirstMinutes, 1);
  ASSERT_NE(s.find(OverlayWidget::kOpenSettings), nullptr) << "over the menu's main panel";
  s.overlays.update(&s.ads, s.ui(), 0.1f, true);  // the guide's card is up
  EXPECT_EQ(s.find(OverlayWidget::kOpenSettings), nullptr);
  s.overlays.update(&s.ads, s.ui(), 0.1f, false);
  s.ads.show_interstitial();
  s.run(0.1f);
  ASSERT_TRUE(s.overlays.card_shown());
  EXPECT_EQ(s.find(OverlayWidget::kOpenSettings), nullptr);
}

}  // namespace

namespace {

using PadFocusKey = std::tuple<int, int, std::string>;  // a control by action, row and text

// Every control the d-pad's focus can reach from none, moving any way any number of times.
std::map<PadFocusKey, eng::desktop::OverlayFocus> pad_reach(const std::vector<OverlayWidget>& ws) {
  std::map<PadFocusKey, eng::desktop::OverlayFocus> seen;
  std::vector<eng::desktop::OverlayFocus> todo{{}};
  while (!todo.empty()) {
    const eng::desktop::OverlayFocus from = todo.back();
    todo.pop_back();
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      eng::desktop::OverlayFocus f = from;
      if (!f.move(ws, dx, dy)) continue;
      const OverlayWidget* w = f.focused(ws);
      if (!w) {
        ADD_FAILURE() << "a move landed on nothing";
        continue;
      }
      if (seen.emplace(PadFocusKey{w->action, w->row, w->text}, f).second) todo.push_back(f);
    }
  }
  return seen;
}

}  // namespace

// A gamepad alone in the settings: its focus reaches every row's controls, the "+" it is on
// steps that setting when pressed, and with the question over the panel only the question's
// answers can take it.
TEST(DesktopOverlays, APadsFocusReachesEverySettingAndNothingUnderACard) {
  Scene s;
  s.ads.show_banner();
  ASSERT_TRUE(s.press_widget(OverlayWidget::kOpenSettings));
  const std::vector<OverlayWidget> ws = s.widgets();
  const auto reached = pad_reach(ws);
  int controls = 0;
  for (const OverlayWidget& w : ws) {
    if (w.action == OverlayWidget::kNone) continue;
    ++controls;
    EXPECT_TRUE(reached.count({w.action, w.row, w.text})) << "unreachable: " << w.action << " row " << w.row;
  }
  EXPECT_GE(controls, 10);
  const auto plus = reached.find({OverlayWidget::kSettingUp, 0, "+"});
  ASSERT_NE(plus, reached.end());
  const OverlayWidget* w = plus->second.focused(ws);
  ASSERT_NE(w, nullptr);
  const auto f = s.ui();
  const Rect r = f.to_window(w->rect);
  bool changed = false;
  ASSERT_TRUE(s.overlays.press(r.cx(), r.cy(), s.e, &s.ads, f, s.settings, changed));
  EXPECT_TRUE(changed);
  EXPECT_FLOAT_EQ(s.settings.look_sensitivity, 1.1f);

  ASSERT_TRUE(s.press_widget(OverlayWidget::kRemoveAds));
  std::set<int> answers;
  for (const auto& [key, focus] : pad_reach(s.widgets())) answers.insert(std::get<0>(key));
  EXPECT_EQ(answers, (std::set<int>{OverlayWidget::kConfirmRemoveAds, OverlayWidget::kKeepAds}));
}

// Over an ad card the pad reaches the card's Close once it can be closed, and nothing under it
// (the menu's Settings button).
TEST(DesktopOverlays, APadsFocusOverAnAdCardIsOnItsCloseOnly) {
  Scene s;
  s.run(kFirstMinutes, 1);
  ASSERT_NE(s.find(OverlayWidget::kOpenSettings), nullptr);
  s.ads.show_interstitial();
  s.run(0.1f);
  EXPECT_TRUE(pad_reach(s.widgets()).empty()) << "nothing to take the focus before the card can be closed";
  s.run(2.1f);
  std::set<int> reached;
  for (const auto& [key, focus] : pad_reach(s.widgets())) reached.insert(std::get<0>(key));
  EXPECT_EQ(reached, std::set<int>{OverlayWidget::kCloseInterstitial});
}
