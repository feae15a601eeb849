/*
 * Keeps the state of what lies over the game's own UI (ad cards, settings, loading bar, refusal
 * note) and turns it into a list of widgets. update runs on each time step and decides which ad
 * requests become cards and how old each card is; widgets only reads that state and lists the
 * parts from back to front. press rebuilds the same list and searches it from the front, so a hit
 * matches what is drawn. A slider grabbed in press follows drag, and its value reaches the
 * preferences only in release. AdPause holds the game paused while a card is up.
 */
#include "platform/desktop/Overlays.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/Object.h"
#include "platform/core/Type.h"
#include "platform/desktop/OverlayParts.h"

namespace eng::desktop {

using namespace overlay;

namespace {

// Rounds up, so the count reads 1 until the time has fully run out: 5 in total at age 4.2 gives
// "1". An age past the total gives "0".
std::string seconds_left(float total, float age) {
  return std::to_string(static_cast<int>(std::ceil(std::max(0.0f, total - age))));
}

}  // namespace

bool Overlays::in_menu(const Engine& e) const {
  return std::find(names_.menu_scenes.begin(), names_.menu_scenes.end(), e.scene_index()) != names_.menu_scenes.end();
}

bool Overlays::shows_settings_button(const UiFrame& ui) const {
  if (ui.cover < 0) return false;
  const std::string& top = ui.items[ui.cover].object->name();
  return std::find(names_.settings_hosts.begin(), names_.settings_hosts.end(), top) != names_.settings_hosts.end();
}

// Looks up type, operation and component in turn, and a miss at any step leaves the binding
// unbound, which hides the button in widgets. It is looked up afresh on each call, so no component
// is held across a scene change.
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

ObjectRef Overlays::level_end(const UiFrame& ui) const {
  for (const UiItem& it : ui.items)
    if (std::find(names_.level_ends.begin(), names_.level_ends.end(), it.object->name()) != names_.level_ends.end())
      return it.object->ref();
  return {};
}

bool Overlays::asked(int32_t reward_id) const {
  return std::find(names_.asked_rewards.begin(), names_.asked_rewards.end(), reward_id) != names_.asked_rewards.end();
}

namespace {
// The first text on an object or below it: a button's caption.
const Text* caption_of(const Object& o) {
  // Depth first: the object's own text wins, then the first child in order whose subtree has one.
  if (const Text* t = o.get<Text>()) return t;
  for (ObjectRef c : o.children())
    if (const Object* child = c.get())
      if (const Text* t = caption_of(*child)) return t;
  return nullptr;
}
}  // namespace

// Starts the note that update ages and widgets draws. Only the first "{}" in the hint is replaced,
// by the button's caption or by nothing when it has none; without a hint there is no note.
void Overlays::refused(const Object& button) {
  if (names_.locked_hint.empty()) return;
  const Text* caption = caption_of(button);
  note_ = names_.locked_hint;
  if (size_t at = note_.find("{}"); at != std::string::npos) note_.replace(at, 2, caption ? caption->text : "");
  refused_ = button.ref();
  note_age_ = 0;
}

void Overlays::update(LocalAds* ads, const UiFrame& ui, float dt) {
  clock_ += dt;
  // A negative age means no note. It ends when its time is up, or early when the tapped button has
  // gone or no longer belongs to the covering panel.
  if (note_age_ >= 0) {
    const int at = ui.find(refused_.get());
    const bool shown = at >= 0 && ui.owned_by_cover(at);
    note_age_ = shown && note_age_ + dt < kNoteSeconds ? note_age_ + dt : -1;
  }
  // The end panel's own buttons (Restart, Next, Main Menu) ask as they leave, and their request
  // is seen here only once the next scene is built: it still belongs to the end just left.
  const ObjectRef shown_end = level_end(ui);
  // The fallback to the previous call's end lasts a single update, because end_before_ takes
  // shown_end, which may be empty, on the next line.
  const ObjectRef end = shown_end != ObjectRef{} ? shown_end : end_before_;
  const bool at_end = end != ObjectRef{};
  end_before_ = shown_end;
  if (ads && ads->interstitial_pending) {
    // A negative age marks a request not yet decided on. It is either dropped by clearing the
    // pending flag or becomes a card at age 0, and later calls only age that card.
    if (interstitial_age_ < 0) {
      // A level asks again on every hit once the player is down, and on the way out: one card
      // a minute, and one for a level's end, are all that is shown of it.
      const bool lately = last_interstitial_ >= 0 && clock_ - last_interstitial_ < kInterstitialGap;
      if (lately || (at_end && end == interstitial_end_)) {
        ads->interstitial_pending = false;
      } else {
        interstitial_age_ = 0;
        last_interstitial_ = clock_;
        // Remembering the end panel stops it from bringing up a second card, even after the gap
        // has passed.
        if (at_end) interstitial_end_ = end;
      }
    } else {
      interstitial_age_ += dt;
    }
    // With nobody there to press Close, the card is closed as soon as the button would allow it.
    if (unattended && interstitial_age_ >= kInterstitialClosableAfter) ads->interstitial_pending = false;
  }
  // The pending flag may have been cleared by a press, by back or just above. Resetting the age
  // here makes the next request go through the decision again.
  if (!ads || !ads->interstitial_pending) interstitial_age_ = -1;
  // The rewarded card waits behind an interstitial shown with it.
  if (ads && ads->rewarded_pending && interstitial_age_ < 0) {
    if (rewarded_age_ < 0) {
      // A reward the player asked for skips the once-per-end rule and does not use it up: only a
      // card nobody asked for sets rewarded_end_.
      const bool is_asked = asked(ads->rewarded_id);
      if (!is_asked && at_end && end == rewarded_end_) {
        ads->rewarded_pending = false;  // the level's end asks once a moment: one is plenty
      } else {
        rewarded_age_ = 0;
        rewarded_asked_ = is_asked;
        if (!is_asked && at_end) rewarded_end_ = end;
      }
    } else {
      rewarded_age_ += dt;
    }
    // Waits for the full length even when the card could be skipped.
    if (unattended && rewarded_age_ >= kRewardedLength) ads->rewarded_pending = false;
  }
  if (!ads || !ads->rewarded_pending) rewarded_age_ = -1;

  // When several loading panels are present, the last match wins. A different panel restarts the
  // age at 0, and no panel at all clears loading_, so the bar starts empty when one returns.
  ObjectRef shown;
  float wait = 0;
  for (const UiItem& it : ui.items)
    for (const LoadingWait& l : names_.loading)
      if (it.object->name() == l.panel) {
        shown = it.object->ref();
        wait = l.seconds;
      }
  if (shown != loading_) {
    loading_ = shown;
    loading_age_ = 0;
  } else if (shown) {
    loading_age_ += dt;
  }
  loading_seconds_ = wait;
}

// A pending request blocks input at once, even before update has decided whether to show a card
// for it.
bool Overlays::blocks_input(const LocalAds* ads) const {
  return settings_open || (ads && (ads->interstitial_pending || ads->rewarded_pending));
}

std::vector<OverlayWidget> Overlays::widgets(const Engine& e, const LocalAds* ads, const UiFrame& ui,
                                             const DesktopPrefs& prefs) const {
  // Order matters: later widgets are drawn over earlier ones, and press meets them first. A
  // backing panel must therefore be added before whatever stands on it.
  std::vector<OverlayWidget> out;
  const float W = ui.width, H = ui.height, cx = W / 2;

  if (loading_ && loading_seconds_ > 0) {
    int i = ui.find(loading_.get());
    if (i >= 0) {
      const Rect& r = ui.items[i].rect;
      OverlayWidget track = panel(centred(r.cx(), r.cy() - 140, 900, 36), {0.2f, 0.24f, 0.3f, 1});
      out.push_back(track);
      // The bar is 8 smaller than its track each way, which leaves a border of 4 all round.
      OverlayWidget bar = panel(centred(r.cx(), r.cy() - 140, 892, 28), kGo);
      bar.progress = std::clamp(loading_age_ / loading_seconds_, 0.0f, 1.0f);
      out.push_back(bar);
    }
  }

  if (banner_shown(e, ads)) {
    // The strip below the scene's UI, the ad in the middle of it.
    const float h = ui.bottom_strip > 0 ? ui.bottom_strip : kBannerHeight, mid = h / 2;
    out.push_back(panel({0, 0, W, h}, {0.06f, 0.07f, 0.09f, 1}));
    const Rect ad = centred(cx, mid, std::min(1000.0f, W - 20), h);
    out.push_back(panel(ad, {0.96f, 0.96f, 0.9f, 1}));
    out.push_back(label(centred(ad.cx() - ad.w() * 0.12f, mid, ad.w() * 0.7f, h * 0.85f),
                        "Shooter Pro: twenty levels, no ads", 34, {0.1f, 0.1f, 0.1f, 1}));
    OverlayWidget tag = label(centred(ad.cx() + ad.w() * 0.4f, mid, ad.w() * 0.14f, h * 0.6f), "AD", 30, kWhite, true);
    tag.fill = {0.85f, 0.55f, 0.1f, 1};
    out.push_back(tag);
    // Added after the ad's parts, so press meets it first; its empty text makes press count it as
    // taken.
    OverlayWidget swallow;  // the strip takes its own presses
    swallow.rect = {0, 0, W, h};
    out.push_back(swallow);
  }

  // Where a list that slides stands: a thumb on a track along its bottom edge.
  for (int i = 0; i < static_cast<int>(ui.items.size()); ++i) {
    // Lists that do not belong to the covering panel get no thumb, since they cannot be slid.
    if (!ui.items[i].scroll || !ui.owned_by_cover(i)) continue;
    const float overhang = scroll_overhang(ui, i);
    if (overhang <= 0) continue;
    const Rect& r = ui.items[i].rect;
    const Rect track{r.x0, r.y0 - 34, r.x1, r.y0 - 20};
    OverlayWidget bar = panel(track, {0.2f, 0.24f, 0.3f, 1});
    // The thumb only shows the position; presses go through to what lies beneath.
    bar.takes_presses = false;
    out.push_back(bar);
    // The thumb takes the visible share of the track. A list 1000 wide with an overhang of 1000
    // gets a thumb of 500, and at position 0.5 it starts 250 along.
    const float w = track.w() * r.w() / (r.w() + overhang);
    const float x = track.x0 + (track.w() - w) * std::clamp(ui.items[i].scroll->horizontal_position, 0.0f, 1.0f);
    bar.rect = {x, track.y0, x + w, track.y1};
    bar.fill = kSoft;
    out.push_back(bar);
  }

  // The note on a refused tap, under what was tapped (under its whole list when it sits in one),
  // kept above the bottom strip.
  if (const int at = note_age_ >= 0 ? ui.find(refused_.get()) : -1; at >= 0 && ui.owned_by_cover(at)) {
    // The walk goes on to the root and keeps overwriting, so the outermost scrolling list decides
    // the place.
    int below = at;
    for (int a = ui.items[at].parent; a >= 0; a = ui.items[a].parent)
      if (ui.items[a].scroll) below = a;
    // The note's top sits 50 under the list, but its bottom stays at least 10 above the strip.
    // With a strip of 100 and the list's lower edge at 150, the first rule gives a centre of 50
    // and the second 160, so 160 is used.
    const float h = 100, y = std::max(ui.bottom_strip + h / 2 + 10, ui.items[below].rect.y0 - 50 - h / 2);
    OverlayWidget note = label(centred(cx, y, std::min(1100.0f, W - 40), h), note_, 40, kWhite, true);
    note.fill = {0.05f, 0.06f, 0.08f, 0.94f};
    note.takes_presses = false;
    out.push_back(note);
  }

  if (shows_settings_button(ui) && !settings_open)
    out.push_back(button({30, H - 260, 310, H - 170}, "Settings", OverlayWidget::kOpenSettings, kGrey));

  if (settings_open) {
    const Dialog d(ui, 1300, 1120);
    out.push_back(panel({0, 0, W, H}, {0, 0, 0, 0.8f}));
    out.push_back(panel(d.at(0, 0, 1200, 1120), kCard));
    out.push_back(label(d.at(0, 470, 1000, 110), "Settings", d.size(80), kWhite, true));
    auto rows = setting_rows(prefs);
    for (size_t k = 0; k < rows.size(); ++k) {
      // Rows are 72 tall and 76 apart. Row 8 ends at -274, just above the Remove ads button, whose
      // top is at -295; a row 9 would overlap it.
      const float y = 370 - 76 * static_cast<float>(k);
      const int row = static_cast<int>(k);
      out.push_back(label(d.at(-230, y, 620, 72), rows[k].label, d.size(46), kSoft));
      if (const auto& slider = rows[k].slider) {
        // While held, the row shows the value under the pointer, which the preferences do not have
        // yet.
        const bool held = slider_row_ == row;
        const int value = held ? slider_.value : slider->value;
        out.push_back(panel(d.at(255, y, 300, 36), {0.2f, 0.24f, 0.3f, 1}));
        OverlayWidget bar = panel(d.at(255, y, 300, 36), held ? kWhite : kGold);
        bar.action = OverlayWidget::kSettingSlider;
        bar.row = row;
        bar.progress = std::clamp(
            static_cast<float>(value - slider->min) / static_cast<float>(slider->max - slider->min), 0.0f, 1.0f);
        out.push_back(bar);
        out.push_back(
            label(d.at(500, y, 150, 72), held ? slider_text(row, value) : rows[k].value, d.size(46), kGold, true));
        // A slider row has no minus and plus buttons.
        continue;
      }
      out.push_back(button(d.at(200, y, 90, 72), "-", OverlayWidget::kSettingDown, kGrey, true, row));
      out.push_back(label(d.at(340, y, 180, 72), rows[k].value, d.size(46), kGold, true));
      out.push_back(button(d.at(480, y, 90, 72), "+", OverlayWidget::kSettingUp, kGrey, true, row));
    }
    // The button is left out when the scene has nothing to call, and greyed once the ads are gone.
    if (ads && remove_ads_binding(e).bound()) {
      const bool removed = ads->removed();
      out.push_back(button(d.at(0, -340, 560, 90), removed ? "Ads removed" : "Remove ads", OverlayWidget::kRemoveAds,
                           kGrey, !removed));
    }
    out.push_back(button(d.at(0, -480, 420, 110), "Done", OverlayWidget::kCloseSettings, kGo));
    // Comes after the settings parts, so its shade covers them and its buttons are met first.
    if (confirming_remove_ads) {
      out.push_back(panel({0, 0, W, H}, kShade));
      out.push_back(panel(d.at(0, 0, 1300, 620), kCard));
      out.push_back(label(d.at(0, 190, 1200, 120), "Remove ads?", d.size(80), kWhite, true));
      out.push_back(
          label(d.at(0, 70, 1200, 80), "No more banners or full-screen ads, now and in every", d.size(44), kSoft));
      out.push_back(label(d.at(0, -20, 1200, 80), "later game. Rewarded videos stay.", d.size(44), kSoft));
      out.push_back(button(d.at(-250, -180, 440, 120), "Remove ads", OverlayWidget::kConfirmRemoveAds, kGo));
      out.push_back(button(d.at(250, -180, 440, 120), "Keep ads", OverlayWidget::kKeepAds, kGrey));
    }
  }

  // The age test holds the card back until update has accepted the request.
  if (ads && ads->interstitial_pending && interstitial_age_ >= 0) {
    const Dialog d(ui, 1300, 780);
    out.push_back(panel({0, 0, W, H}, kShade));
    out.push_back(panel(d.at(0, 0, 1300, 780), {0.12f, 0.2f, 0.3f, 1}));
    out.push_back(label(d.at(-520, 340, 200, 50), "AD", d.size(34), kGold, true));
    out.push_back(label(d.at(0, 190, 1200, 150), "Shooter Pro", d.size(110), kWhite, true));
    out.push_back(label(d.at(0, 50, 1200, 90), "Every level unlocked. The sniper from the start.", d.size(46), kSoft));
    out.push_back(label(d.at(0, -60, 1200, 90), "A house ad: nothing is sold here.", d.size(38), kSoft));
    // Until then the button counts down and is disabled, and press swallows taps on it.
    const bool closable = interstitial_age_ >= kInterstitialClosableAfter;
    out.push_back(button(d.at(0, -260, 460, 130),
                         closable ? "Close" : "Close in " + seconds_left(kInterstitialClosableAfter, interstitial_age_),
                         OverlayWidget::kCloseInterstitial, closable ? kGo : kGrey, closable));
  } else if (ads && ads->rewarded_pending && rewarded_age_ >= 0) {
    const Dialog d(ui, 1300, 780);
    out.push_back(panel({0, 0, W, H}, kShade));
    out.push_back(panel(d.at(0, 0, 1300, 780), {0.2f, 0.14f, 0.3f, 1}));
    const bool done = rewarded_age_ >= kRewardedLength;
    OverlayWidget track = panel(d.at(0, -60, 1000, 40), {0.3f, 0.3f, 0.38f, 1});
    OverlayWidget bar = panel(d.at(0, -60, 992, 32), kGold);
    bar.progress = std::clamp(rewarded_age_ / kRewardedLength, 0.0f, 1.0f);
    // An asked-for video can be closed only once it has run its full length; the other kind offers
    // Skip from the start.
    if (rewarded_asked_) {
      out.push_back(label(d.at(0, 230, 1200, 110), "Rewarded video", d.size(72), kWhite, true));
      out.push_back(track);
      out.push_back(bar);
      out.push_back(label(d.at(0, 60, 1200, 90),
                          done ? "Reward earned!" : "Reward in " + seconds_left(kRewardedLength, rewarded_age_) + " s",
                          d.size(56), done ? kGold : kSoft, true));
      out.push_back(button(d.at(0, -260, 460, 130), "Close", OverlayWidget::kCloseRewarded, done ? kGo : kGrey, done));
    } else {
      // Nobody asked for it and nothing is paid for it: an ad like the others, skipped at will.
      out.push_back(label(d.at(-520, 340, 200, 50), "AD", d.size(34), kGold, true));
      out.push_back(label(d.at(0, 200, 1200, 150), "Shooter Pro", d.size(110), kWhite, true));
      out.push_back(label(d.at(0, 70, 1200, 80), "Twenty levels, the sniper from the start.", d.size(46), kSoft));
      out.push_back(track);
      out.push_back(bar);
      out.push_back(
          button(d.at(0, -260, 460, 130), done ? "Close" : "Skip", OverlayWidget::kCloseRewarded, done ? kGo : kGrey));
    }
  }
  return out;
}

bool Overlays::press(float px, float py, const Engine& e, LocalAds* ads, const UiFrame& ui, DesktopPrefs& prefs,
                     bool& prefs_changed) {
  float x, y;
  ui.to_canvas(px, py, x, y);
  // Built from the present state, so no list has to be kept between drawing and pressing.
  const std::vector<OverlayWidget> all = widgets(e, ads, ui, prefs);
  const bool modal = blocks_input(ads);
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (!it->takes_presses || !it->rect.contains(x, y)) continue;
    if (it->action == OverlayWidget::kNone) {
      // A plain label with no fill lets the press through to the button or card behind it.
      if (it->fill.a > 0 || it->text.empty()) return true;  // a card or strip: taken, nothing to do
      continue;
    }
    // A disabled button still takes the press, so nothing behind it reacts.
    if (!it->enabled) return true;
    switch (it->action) {
      case OverlayWidget::kCloseInterstitial:
        if (ads) ads->interstitial_pending = false;
        break;
      case OverlayWidget::kCloseRewarded:
        if (ads) ads->rewarded_pending = false;
        break;
      case OverlayWidget::kOpenSettings:
        settings_open = true;
        break;
      case OverlayWidget::kCloseSettings:
        settings_open = false;
        // Letting go of the slider here means a later release finds nothing held and writes
        // nothing.
        slider_row_ = -1;
        break;
      case OverlayWidget::kRemoveAds:
        confirming_remove_ads = true;
        break;
      case OverlayWidget::kKeepAds:
        confirming_remove_ads = false;
        break;
      case OverlayWidget::kConfirmRemoveAds: {
        confirming_remove_ads = false;
        const Binding b = remove_ads_binding(e);
        // The script line is made before the call, while the scene is as the player saw it, and
        // written only if the call succeeds. Without a recorder it stays empty, which also guards
        // the use of recorder.
        std::string line = recorder ? recorder->line_for(e, b) : "";
        if (b.call() && !line.empty()) recorder->line(std::move(line));
        break;
      }
      case OverlayWidget::kSettingSlider:
        // A copy: the rows are gone at the end of the line.
        if (const auto slider = setting_rows(prefs)[static_cast<size_t>(it->row)].slider) {
          // Keeping the row, the slider and its track lets drag work without the widget list. The
          // drag call that follows moves the value to the pressed point at once.
          slider_row_ = it->row;
          slider_ = *slider;
          slider_track_ = it->rect;
          drag(px, py, ui);
        }
        break;
      case OverlayWidget::kSettingDown:
      case OverlayWidget::kSettingUp:
        // step_setting stands first so that it always runs; the old flag is only added in, and a
        // change noted earlier survives.
        prefs_changed = step_setting(prefs, it->row, it->action == OverlayWidget::kSettingUp ? 1 : -1) || prefs_changed;
        break;
      default:
        break;
    }
    return true;
  }
  // With a card or the settings open, a press that hits nothing is still taken, so it cannot reach
  // the game.
  return modal;
}

bool Overlays::drag(float px, float py, const UiFrame& ui) {
  if (slider_row_ < 0) return false;
  float x, y;
  ui.to_canvas(px, py, x, y);
  // Pointers past either end of the track count as its end, and the floor of 1 avoids dividing by
  // a zero width.
  const float at = std::clamp((x - slider_track_.x0) / std::max(1.0f, slider_track_.w()), 0.0f, 1.0f);
  // Rounds to the nearest step from min. From 0 to 100 by 5, a point at 0.52 gives 10.4, so 10
  // steps and a value of 50. The clamp matters when the range is not a whole number of steps: 0 to
  // 10 by 4 would end at 12.
  const int steps = static_cast<int>(std::lround(at * static_cast<float>(slider_.max - slider_.min) / slider_.step));
  slider_.value = std::clamp(slider_.min + steps * slider_.step, slider_.min, slider_.max);
  return true;
}

bool Overlays::release(float px, float py, const UiFrame& ui, DesktopPrefs& prefs) {
  if (!drag(px, py, ui)) return false;
  // The value takes in the final pointer position first, then the slider is let go before the
  // setting is written. The result tells the caller whether set_setting reported a change.
  const int row = std::exchange(slider_row_, -1);
  return set_setting(prefs, row, slider_.value);
}

bool Overlays::back(LocalAds* ads) {
  // Undoes one layer per call: cards first, then the confirmation, then the settings beneath it.
  // False means nothing was closed and the caller may use the key.
  if (ads && ads->interstitial_pending && interstitial_age_ >= kInterstitialClosableAfter) {
    ads->interstitial_pending = false;
    return true;
  }
  if (ads && ads->rewarded_pending && rewarded_age_ >= 0 && !rewarded_waits()) {
    ads->rewarded_pending = false;
    return true;
  }
  if (confirming_remove_ads) {
    confirming_remove_ads = false;
    return true;
  }
  if (settings_open) {
    settings_open = false;
    slider_row_ = -1;
    return true;
  }
  return false;
}

void AdPause::update(bool card_shown, Controls& controls) {
  if (card_shown) {
    // holding_ is set only when pause_if_playing reports a pause of its own, so a game that was
    // already paused stays paused after the card goes. Clearing it before resuming makes the
    // resume happen once.
    if (controls.pause_if_playing()) holding_ = true;
  } else if (holding_) {
    holding_ = false;
    controls.resume();
  }
}

}  // namespace eng::desktop
