/*
 * Turns the state of the ads, settings, notes and loading bars into one flat list of widgets, and
 * leads a press back through such a list to the action under it. `update` moves the clocks and
 * remembers which end panel was on screen; `widgets` changes nothing and works from that state.
 * Later entries lie on top, so `press` builds the list anew and searches it from the back. `run`
 * then carries out the action that was hit, and its result says whether the preferences changed.
 * `AdPause` stands apart and ties the game's pause to a card being shown.
 */
#include "platform/frontend/view/Overlays.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/Object.h"
#include "platform/core/Type.h"
#include "platform/frontend/view/OverlayParts.h"

namespace eng::desktop {

using namespace overlay;

namespace {

// Rounds up, so a wait of 5 s at age 3.2 reads "2", and "0" appears only once the wait is over; an
// age past the total is held at 0.
std::string seconds_left(float total, float age) {
  return std::to_string(static_cast<int>(std::ceil(std::max(0.0f, total - age))));
}

bool named(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// `names` is moved from first, so the other members are built from `names_`; this relies on
// `names_` being declared ahead of them in the class.
Overlays::Overlays(OverlayNames names)
    : names_(std::move(names)),
      end_hides_{names_.level_ends, names_.alerts},
      presenter_(names_.asked_rewards),
      notes_(names_.locked_hint),
      loading_(names_.loading) {}

bool Overlays::in_menu(const Engine& e) const {
  return std::find(names_.menu_scenes.begin(), names_.menu_scenes.end(), e.scene_index()) != names_.menu_scenes.end();
}

bool Overlays::shows_settings_button(const UiFrame& ui) const {
  return ui.cover >= 0 && named(names_.settings_hosts, ui.items[ui.cover].object->name());
}

// Stays unbound when no type is named, when the type or its operation is not registered, or when
// the scene holds no such component.
Binding Overlays::remove_ads_binding(const Engine& e) const {
  Binding b;
  const TypeInfo* type = names_.remove_ads.type.empty() ? nullptr : Registry::get().find(names_.remove_ads.type);
  const OpInfo* op = type ? type->op(names_.remove_ads.op) : nullptr;
  if (Component* target = op ? e.find_first(*type) : nullptr) {
    b.target = ref_of(target);
    b.op = op;
  }
  return b;
}

ObjectRef Overlays::end_shown(const UiFrame& ui) const {
  for (const UiItem& it : ui.items)
    if (named(names_.level_ends, it.object->name())) return it.object->ref();
  return {};
}

AdMoment Overlays::moment(const UiFrame& ui) const {
  AdMoment m;
  m.end = end_shown(ui);
  // The end panel's own buttons (Restart, Next, Main Menu) ask as they leave, and their request
  // is seen here only once the next scene is built: it still belongs to the end just left.
  const bool shown = static_cast<bool>(m.end);
  if (!shown) m.end = end_before_;
  // If the remembered panel no longer resolves, `won` keeps its default.
  if (const Object* end = m.end.get()) m.won = end->name() == names_.won_end;
  // `shown` keeps a panel that is only remembered from counting as on top; a negative `cover` is
  // no index, so it is tested before `items` is read.
  m.end_on_top = shown && ui.cover >= 0 && ui.items[ui.cover].object->ref() == m.end;
  m.hush = card_up_ || (ui.cover >= 0 && named(names_.hush_panels, ui.items[ui.cover].object->name()));
  return m;
}

// The order matters: `card_up_` is set before `moment` reads it for `hush`, and `end_before_` is
// overwritten only after `moment` has used the old value. An end panel that disappears is thus
// reported for one more update and then forgotten.
void Overlays::update(LocalAds* ads, const UiFrame& ui, float dt, bool card_up) {
  card_up_ = card_up;
  notes_.update(ui, dt);
  presenter_.unattended = unattended;
  const AdMoment now = moment(ui);
  presenter_.update(ads, now, dt);
  end_before_ = end_shown(ui);
  loading_.update(ui, dt);
}

bool Overlays::blocks_input(const LocalAds*) const { return settings.open || presenter_.card_shown(); }

// Fills the strip height the layout left free, or `kBannerHeight` when it left none. The ad is at
// most 1000 units wide and keeps 10 units free on either side of a narrower canvas.
void Overlays::banner(std::vector<OverlayWidget>& out, const UiFrame& ui) const {
  // The strip below the scene's UI, the ad in the middle of it.
  const float W = ui.width, h = ui.bottom_strip > 0 ? ui.bottom_strip : kBannerHeight, mid = h / 2;
  out.push_back(panel({0, 0, W, h}, {0.06f, 0.07f, 0.09f, 1}));
  const Rect ad = centred(W / 2, mid, std::min(1000.0f, W - 20), h);
  out.push_back(panel(ad, {0.96f, 0.96f, 0.9f, 1}));
  out.push_back(label(centred(ad.cx() - ad.w() * 0.12f, mid, ad.w() * 0.7f, h * 0.85f),
                      "Shooter Pro: twenty levels, no ads", 34, {0.1f, 0.1f, 0.1f, 1}));
  OverlayWidget tag = label(centred(ad.cx() + ad.w() * 0.4f, mid, ad.w() * 0.14f, h * 0.6f), "AD", 30, kWhite, true);
  tag.fill = {0.85f, 0.55f, 0.1f, 1};
  out.push_back(tag);
  // With no text it counts in `press` as a box and not as a bare label, so it stops presses
  // although it has no fill.
  OverlayWidget swallow;  // the strip takes its own presses
  swallow.rect = {0, 0, W, h};
  out.push_back(swallow);
}

namespace {

// Where a list that slides stands: a thumb on a track along its bottom edge.
void scroll_bars(std::vector<OverlayWidget>& out, const UiFrame& ui) {
  for (int i = 0; i < static_cast<int>(ui.items.size()); ++i) {
    if (!ui.items[i].scroll || !ui.owned_by_cover(i)) continue;
    const float overhang = scroll_overhang(ui, i);
    if (overhang <= 0) continue;
    const Rect& r = ui.items[i].rect;
    const Rect track{r.x0, r.y0 - 34, r.x1, r.y0 - 20};
    OverlayWidget bar = panel(track, {0.2f, 0.24f, 0.3f, 1});
    bar.takes_presses = false;
    out.push_back(bar);
    // The thumb's share of the track is the visible share of the list: 900 units shown with 300
    // overhanging give a thumb of 675 on a track of 900. The 225 left over are its travel, so
    // position 0.5 puts it 112.5 from the left.
    const float w = track.w() * r.w() / (r.w() + overhang);
    const float x = track.x0 + (track.w() - w) * std::clamp(ui.items[i].scroll->horizontal_position, 0.0f, 1.0f);
    bar.rect = {x, track.y0, x + w, track.y1};
    bar.fill = kSoft;
    out.push_back(bar);
  }
}

}  // namespace

// The offer of a video, under the won level's own buttons.
void Overlays::offer(std::vector<OverlayWidget>& out, const UiFrame& ui) const {
  const AdMoment now = moment(ui);
  if (!presenter_.offer_shown(now)) return;
  const Rect& r = ui.items[ui.find(now.end.get())].rect;
  // Quieter than the level's own buttons: an offer, not the way on.
  OverlayWidget offer = button(centred(r.cx(), r.cy() - 390, 440, 122), "Watch a video", OverlayWidget::kWatchVideo,
                               {0.3f, 0.26f, 0.4f, 1});
  offer.text_size = 40;
  out.push_back(offer);
}

void Overlays::cards(std::vector<OverlayWidget>& out, const UiFrame& ui) const {
  const AdPresenter& p = presenter_;
  if (!p.card_shown()) return;
  const Dialog d(ui, 1300, 780);
  // The shade spans the canvas and has a fill, so a press that misses the card's button stops here
  // and reaches nothing beneath.
  out.push_back(panel({0, 0, ui.width, ui.height}, kShade));
  if (p.interstitial_shown()) {
    out.push_back(panel(d.at(0, 0, 1300, 780), {0.12f, 0.2f, 0.3f, 1}));
    out.push_back(label(d.at(-520, 340, 200, 50), "AD", d.size(34), kGold, true));
    out.push_back(label(d.at(0, 190, 1200, 150), "Shooter Pro", d.size(110), kWhite, true));
    out.push_back(label(d.at(0, 50, 1200, 90), "Every level unlocked. The sniper from the start.", d.size(46), kSoft));
    out.push_back(label(d.at(0, -60, 1200, 90), "A house ad: nothing is sold here.", d.size(38), kSoft));
    // Until the card is closable its button is disabled: `press` still takes a hit on it but runs
    // nothing.
    const bool closable = p.interstitial_closable();
    out.push_back(
        button(d.at(0, -260, 460, 130),
               closable ? "Close" : "Close in " + seconds_left(kInterstitialClosableAfter, p.interstitial_age()),
               OverlayWidget::kCloseInterstitial, closable ? kGo : kGrey, closable));
    return;
  }
  const bool done = p.rewarded_over();
  out.push_back(panel(d.at(0, 0, 1300, 780), {0.2f, 0.14f, 0.3f, 1}));
  OverlayWidget track = panel(d.at(0, -60, 1000, 40), {0.3f, 0.3f, 0.38f, 1});
  OverlayWidget bar = panel(d.at(0, -60, 992, 32), kGold);
  bar.progress = std::clamp(p.rewarded_age() / kRewardedLength, 0.0f, 1.0f);
  // A paying video keeps its Close disabled until it is over; the other card's button works from
  // the start and only changes its caption and colour.
  if (p.rewarded_pays()) {
    out.push_back(label(d.at(0, 230, 1200, 110), "Rewarded video", d.size(72), kWhite, true));
    out.push_back(track);
    out.push_back(bar);
    out.push_back(label(d.at(0, 60, 1200, 90),
                        done ? "Reward earned!" : "Reward in " + seconds_left(kRewardedLength, p.rewarded_age()) + " s",
                        d.size(56), done ? kGold : kSoft, true));
    out.push_back(button(d.at(0, -260, 460, 130), "Close", OverlayWidget::kCloseRewarded, done ? kGo : kGrey, done));
    return;
  }
  // Taken by choice and paid for by nothing: an ad like the others, promising nothing, left at will.
  out.push_back(label(d.at(-520, 340, 200, 50), "AD", d.size(34), kGold, true));
  out.push_back(label(d.at(0, 200, 1200, 150), "Shooter Pro", d.size(110), kWhite, true));
  out.push_back(label(d.at(0, 70, 1200, 80),
                      done ? "Thanks for watching!" : "Twenty levels, the sniper from the start.", d.size(46), kSoft));
  out.push_back(track);
  out.push_back(bar);
  out.push_back(
      button(d.at(0, -260, 460, 130), done ? "Close" : "Skip", OverlayWidget::kCloseRewarded, done ? kGo : kGrey));
}

// Pieces are pushed from the bottom up. The ad cards come last, so that their shade also covers
// the settings panel and takes the presses meant for it.
std::vector<OverlayWidget> Overlays::widgets(const Engine& e, const LocalAds* ads, const UiFrame& ui,
                                             const DesktopPrefs& prefs) const {
  std::vector<OverlayWidget> out;
  loading_.widgets(out, ui);
  if (banner_shown(e, ads)) banner(out, ui);
  scroll_bars(out, ui);
  notes_.widgets(out, ui);
  offer(out, ui);
  if (shows_settings_button(ui) && !settings.open && !presenter_.card_shown() && !card_up_)
    out.push_back(button({30, ui.height - 300, 310, ui.height - 170}, "Settings", OverlayWidget::kOpenSettings, kGrey));
  // Finding the remove-ads button's target walks the scene: only while the panel shows it.
  if (settings.open) settings.widgets(out, ui, prefs, {ads && remove_ads_binding(e).bound(), ads && ads->removed()});
  cards(out, ui);
  return out;
}

// True only when a step reports a changed setting; the other actions return false even though they
// change what is shown.
bool Overlays::run(const OverlayWidget& w, float px, float py, const Engine& e, LocalAds* ads, const UiFrame& ui,
                   DesktopPrefs& prefs) {
  switch (w.action) {
    case OverlayWidget::kCloseInterstitial:
      presenter_.close_interstitial(ads);
      return false;
    case OverlayWidget::kCloseRewarded:
      presenter_.close_rewarded();
      return false;
    case OverlayWidget::kWatchVideo:
      presenter_.watch();
      return false;
    case OverlayWidget::kOpenSettings:
      settings.open = true;
      return false;
    case OverlayWidget::kConfirmRemoveAds: {
      settings.confirming_remove_ads = false;
      const Binding b = remove_ads_binding(e);
      // The line is worked out before the call, while the target is still as the player found it,
      // since the operation may change the scene. It is recorded only if the call succeeded; a
      // line that is not empty also implies that `recorder` is set.
      std::string line = recorder ? recorder->line_for(e, b) : "";
      if (b.call() && !line.empty()) recorder->line(std::move(line));
      return false;
    }
    case OverlayWidget::kSettingDown:
    case OverlayWidget::kSettingUp:
      return settings.step(w, prefs);
    default:
      // The settings panel gets the window point, not the canvas one. A held slider sets its value
      // on release, so no change is reported here.
      settings.press(w, px, py, ui, prefs);
      return false;
  }
}

bool Overlays::press(float px, float py, const Engine& e, LocalAds* ads, const UiFrame& ui, DesktopPrefs& prefs,
                     bool& prefs_changed) {
  float x, y;
  ui.to_canvas(px, py, x, y);
  // This list is a separate copy, so `it` stays valid while `run` opens or closes a panel or card.
  const std::vector<OverlayWidget> all = widgets(e, ads, ui, prefs);
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (!it->takes_presses || !it->rect.contains(x, y)) continue;
    if (it->action == OverlayWidget::kNone) {
      if (it->fill.a > 0 || it->text.empty()) return true;  // a card or strip: taken, nothing to do
      continue;
    }
    // `run` stands to the left of `||` so that it is called even when `prefs_changed` is already
    // true, and an earlier true is kept.
    if (it->enabled) prefs_changed = run(*it, px, py, e, ads, ui, prefs) || prefs_changed;
    return true;
  }
  // Nothing lay under the point, but an open settings panel or ad card still keeps the press from
  // the scene.
  return blocks_input(ads);
}

void AdPause::update(bool card_shown, Controls& controls) {
  if (card_shown) {
    // Only a true result is stored, so later frames of the same card cannot lose the hold. A level
    // that was not in play leaves it false and is not resumed afterwards.
    if (controls.pause_if_playing()) holding_ = true;
  } else if (holding_) {
    holding_ = false;
    controls.resume();
  }
}

}  // namespace eng::desktop
