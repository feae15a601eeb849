#include "Autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Exports.h"
#include "Human.h"
#include "level/EnemySlots.h"
#include "level/FPS_Health.h"
#include "level/GameManager.h"
#include "menu/MainMenu.h"
#include "platform/anim/Animator.h"
#include "platform/automation/Runner.h"
#include "platform/core/Camera.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/prefs/Prefs.h"
#include "weapons/Raycast_Shooting.h"
#include "weapons/SniperShooting.h"

namespace game {
namespace {

constexpr int kStepFrames = 3;  // how often the bot looks again when idle

// What the shop asks for its rifle `k` (0..3), and whether the player owns it.
int64_t price(int k) { return int64_t{k} * MainMenu::kRiflePrice; }

class Bot {
 public:
  Bot(Game& g, const AutoplayOptions& o, std::ostream& out) : e_(g.engine()), o_(o), out_(out), runner_(e_, sink_) {
    runner_.game = exports().commands;
    if (o_.human)
      human_.emplace(
          e_, [this](const std::string& line) { return cmd(line); }, o_.skill, o_.seed);
  }

  int run() {
    int won = 0, lost = 0;
    int tries = 0;
    bool restarted = false;  // the level is loading again with the same weapon
    for (;;) {
      const int levels = prefs().get_int("Levels");
      if (levels >= slots::kLevels) break;
      const int level = levels + 1;
      if (!restarted && !choose_weapon_and_level(level)) return finish(won, lost, 1);
      restarted = false;
      Outcome r = play_level(level, tries);
      if (failed()) return finish(won, lost, 1);
      if (r.won) {
        ++won;
        tries = 0;
        out_ << "level " << level << ": won in " << eng::format_float(r.seconds) << " s, " << r.head_shots
             << " head shots, coins " << prefs().get_int("Coins") << human_figures(r) << "\n";
        press("Next");
        // The win must have opened the next level; else the bot would win this one for ever.
        if (const int now = prefs().get_int("Levels"); now < level && level < slots::kLevels) {
          out_ << "level " << level + 1 << ": not opened by the win (\"Levels\" is " << now << "); the bot stops\n";
          return finish(won, lost, 1);
        }
      } else {
        ++lost;
        out_ << "level " << level << ": lost in " << eng::format_float(r.seconds) << " s (" << r.reason << ")"
             << human_figures(r) << "\n";
        if (++tries >= o_.max_tries || r.hopeless) {
          for (int l = level + 1; l <= slots::kLevels; ++l) out_ << "level " << l << ": not opened\n";
          return finish(won, lost, 1);
        }
        // Again, as a player would: "Restart" on the failed panel, or on the pause panel
        // when the time ran out with the level still going.
        if (!level_failed_shown()) press("Pause");
        if (!press("Restart")) return finish(won, lost, 1);
        restarted = true;
      }
    }
    return finish(won, lost, 0);
  }

  using Outcome = LevelOutcome;

 private:
  eng::Prefs& prefs() { return e_.services().prefs(); }

  // A scene that could not be built stops the engine for good, and its message is already out:
  // nothing the bot tries afterwards can run, so it stops instead of retrying for ever.
  bool failed() const { return !e_.fatal_error().empty(); }

  bool cmd(const std::string& line) {
    if (failed()) return false;
    std::ostringstream err;
    auto status = runner_.run_text(line, err);
    if (status != eng::automation::Runner::kDone) {
      if (!failed()) std::fprintf(stderr, "autoplay: '%s' failed: %s", line.c_str(), err.str().c_str());
      return false;
    }
    return true;
  }
  void frames(int n) { cmd("frames " + std::to_string(n)); }
  bool press(const std::string& b) { return cmd("button " + b); }
  // Why the level was lost, by the level-failed panel shown; "" while none is.
  std::string level_failed_reason() {
    for (auto [panel, reason] :
         {std::pair{"Canvas/LevelFailed", "shot down"}, {"Canvas/CivilianShot", "shot a civilian"}})
      if (eng::Object* failed = e_.find_path(panel).get(); failed && failed->active_self()) return reason;
    return "";
  }
  bool level_failed_shown() { return !level_failed_reason().empty(); }
  bool in_scene(const char* name) { return e_.scene_name() == name; }

  // The rifle code this pass plays with, buying it first when that is needed and affordable.
  int pick_rifle() {
    auto owned = [&](int k) { return k == 0 || prefs().get_int(MainMenu::ownership_key(k)) == 1; };
    if (o_.rifle == 5) return 5;
    if (o_.rifle >= 1 && o_.rifle <= 4) return o_.rifle;
    int best = 0;
    for (int k = 3; k >= 0; --k)
      if (owned(k) || prefs().get_int("Coins") >= price(k)) {
        best = k;
        break;
      }
    return best + 1;
  }

  bool choose_weapon_and_level(int level) {
    // Wait for the menu (it comes up on level selection after "Next").
    for (int i = 0; i < 600 && !(in_scene("MainMenu") || in_scene("LevelSelection")); ++i) frames(1);
    if (!(in_scene("MainMenu") || in_scene("LevelSelection"))) return false;
    frames(1);
    const int code = pick_rifle();
    if (code == 5) {
      press("Sniper");
    } else {
      press("Play");
      press("Rifle" + std::to_string(code));
      const int k = code - 1;
      if (k > 0 && prefs().get_int(MainMenu::ownership_key(k)) != 1) {
        if (prefs().get_int("Coins") < price(k)) {
          press("Dealback");
          press("Rifle1");  // not affordable yet: the free rifle
        } else {
          press("Buy");
        }
      }
      press("Select");
    }
    return cmd("level " + std::to_string(level));
  }

  // An enemy's head that a shot along the view would hit now, with nothing (no civilian,
  // no other enemy) in between. Dead enemies, lying down, are not targets.
  const eng::Collider* visible_head(eng::Object& enemy, eng::Vec3 eye) {
    eng::Object* head = enemy.find_child("Head").get();
    if (!head || !head->active_in_hierarchy()) return nullptr;
    if (auto* a = enemy.get<eng::Animator>(); a && a->current_state_name() == "Dead") return nullptr;
    auto* c = head->get<eng::Collider>();
    if (!c) return nullptr;
    eng::Vec3 to = c->world_center() - eye;
    eng::RayHit hit;
    if (!eng::raycast(e_, eye, eng::normalize(to), 50, hit)) return nullptr;
    return hit.collider.get() == c ? c : nullptr;
  }

  // Enemies on screen that are not lying dead.
  int enemies_standing() {
    int n = 0;
    for (const auto& slot : slots::kSlots) {
      eng::Object* enemy = e_.find_with_tag(slot.enemy_tag).get();
      if (!enemy) continue;
      auto* a = enemy->get<eng::Animator>();
      n += !(a && a->current_state_name() == "Dead");
    }
    return n;
  }

  bool rifle_in_hand() {
    auto* r = e_.find_first<Raycast_Shooting>();
    return r && r->is_active_and_enabled();
  }

 public:
  // A level entered the scripted way, as a scenario would: the menu's statics set and
  // "Gameplay" loaded, the weapon of `code` in hand. Every weapon of the loadout is used.
  Outcome play_direct(int level, int code, bool sniper_only = false) {
    Outcome r;
    if (!cmd("set MainMenu.currentlevel " + std::to_string(level)) ||
        !cmd("set MainMenu.rifle_code " + std::to_string(code)) || !cmd("load Gameplay")) {
      r.reason = "the level did not load";
      return r;
    }
    return play_level(level, sniper_only, 0);
  }

 private:
  Outcome play_level(int level, int attempt) { return play_level(level, o_.rifle == 5, attempt); }
  Outcome play_level(int level, bool sniper_only, int attempt) {
    Outcome r;
    for (int i = 0; i < 900 && !in_scene("Gameplay"); ++i) frames(1);
    if (!in_scene("Gameplay")) {
      r.reason = "the level did not load";
      return r;
    }
    frames(2);
    if (human_) human_->begin_level(level, attempt);
    const double start = e_.time();
    auto* gm = e_.find_first<GameManager>();
    auto ended = [&](Outcome& o) {
      o.seconds = e_.time() - start;
      if (!human_) return o;
      if (auto* h = e_.find_first<FPS_Health>(); h && h->startHealth > 0)
        o.health = std::max(0, static_cast<int>(std::lround(100 * h->playerHealth / h->startHealth)));
      o.shots = human_->shots();
      o.hits = human_->hits();
      o.civilians_hit = human_->civilians_hit();
      o.longest_wait = human_->longest_wait();
      return o;
    };
    while (!failed() && e_.time() - start < o_.level_seconds) {
      eng::Object* complete = gm ? gm->levelcommpletepanel.get() : nullptr;
      if (complete && complete->active_self()) {
        r.won = true;
        r.head_shots = gm->headShots;
        return ended(r);
      }
      if (const std::string why = level_failed_reason(); !why.empty()) {
        r.reason = why;
        return ended(r);
      }
      reloaded_ = false;
      if (!ready_weapon(sniper_only) && enemies_standing() > 0) {
        r.reason = "out of ammunition: " + std::to_string(enemies_standing()) + " of " +
                   std::to_string(slots::band_of(level).counter_start) + " enemies still standing";
        r.hopeless = true;
        return ended(r);
      }
      if (human_) {
        // A person looks and moves every frame; the reload just made keeps his hands busy.
        if (reloaded_) human_->reloading();
        human_->step();
        frames(1);
      } else if (!shoot_one()) {
        frames(kStepFrames);
      } else {
        frames(1);
      }
    }
    r.reason = "time ran out";
    return ended(r);
  }

  // The human's figures after the bot's own, or nothing for the perfect aim.
  std::string human_figures(const Outcome& r) const {
    if (!human_) return "";
    return ", health " + std::to_string(r.health) + ", shots " + std::to_string(r.shots) + ", hits " +
           std::to_string(r.hits) + ", civilians hit " + std::to_string(r.civilians_hit);
  }

  // Reloads or switches as the displays say; false when no weapon can fire any more.
  bool ready_weapon(bool sniper_only) {
    if (rifle_in_hand()) {
      auto* rifle = e_.find_first<Raycast_Shooting>();
      if (rifle->currentBullets > 0 && rifle->totalBullets >= 0) return true;
      reloaded_ = true;
      if (rifle->totalBullets > 0) return cmd("call Raycast_Shooting.Reload");
      cmd("call Switch_Weapon.SwitchWeapon");
      return !rifle_in_hand() && sniper_can_fire();
    }
    auto* sniper = e_.find_first<SniperShooting>();
    if (!sniper || !sniper->is_active_and_enabled()) return false;
    if (sniper->currentBullets > 0 && sniper->totalBullets >= 0) return true;
    reloaded_ = true;
    if (sniper->totalBullets > 0) return cmd("call SniperShooting.Reload");
    if (sniper_only) return false;
    // The switch may need two presses to reach the rifle set.
    for (int i = 0; i < 2 && !rifle_in_hand(); ++i) cmd("call Switch_Weapon.SwitchWeapon");
    return rifle_in_hand();
  }
  bool sniper_can_fire() {
    auto* s = e_.find_first<SniperShooting>();
    return s && s->is_active_and_enabled() && (s->currentBullets > 0 || s->totalBullets > 0);
  }

  // Aims at the nearest visible enemy head and fires once. False when none is visible.
  bool shoot_one() {
    eng::Camera* cam = eng::Camera::main_camera(e_);
    if (!cam) return false;
    const eng::Vec3 eye = cam->viewport_center();
    std::string best_tag;
    float best = 1e9f;
    for (const auto& slot : slots::kSlots) {
      eng::Object* enemy = e_.find_with_tag(slot.enemy_tag).get();
      if (!enemy) continue;
      const eng::Collider* head = visible_head(*enemy, eye);
      if (!head) continue;
      float d = eng::distance(head->world_center(), eye);
      if (d < best) {
        best = d;
        best_tag = std::string(slot.head_tag);
      }
    }
    if (best_tag.empty()) return false;
    if (!cmd("aim " + best_tag)) return false;
    // The shot goes along the view: fire only if that line meets the head itself.
    eng::RayHit hit;
    if (!eng::raycast(e_, cam->viewport_center(), cam->forward(), 50, hit) || hit.tag != best_tag) return false;
    if (!cmd("fire")) return false;
    if (!rifle_in_hand()) cmd("call SniperShooting.Reload");
    return true;
  }

  int finish(int won, int lost, int status) {
    out_ << "autoplay: " << won << " won, " << lost << " lost\n";
    return status;
  }

  eng::Engine& e_;
  AutoplayOptions o_;
  std::ostream& out_;
  std::ostream sink_{nullptr};  // the trace is not the bot's output: discarded
  eng::automation::Runner runner_;
  std::optional<Human> human_;
  bool reloaded_ = false;  // the last ready_weapon reloaded or switched
};

}  // namespace

LevelOutcome autoplay_level(Game& g, int level, int code) {
  std::ostream none{nullptr};
  Bot bot(g, AutoplayOptions{}, none);
  g.engine().frame();  // the launch
  if (!g.engine().fatal_error().empty()) return {};
  return bot.play_direct(level, code);
}

LevelOutcome autoplay_level_human(Game& g, int level, const AutoplayOptions& o) {
  std::ostream none{nullptr};
  AutoplayOptions h = o;
  h.human = true;
  Bot bot(g, h, none);
  g.engine().frame();  // the launch
  if (!g.engine().fatal_error().empty()) return {};
  auto* menu = g.engine().find_first<MainMenu>();
  const int code = o.rifle ? o.rifle : rifle_for_level(menu ? menu->Cash : std::vector<int32_t>{}, level);
  return bot.play_direct(level, code, o.rifle == 5);
}

int rifle_for_level(const std::vector<int32_t>& cash, int level) {
  int64_t coins = 0;
  int owned = 0;  // the best shop rifle bought so far
  for (int l = 1; l < level && l <= static_cast<int>(cash.size()); ++l) {
    coins += cash[static_cast<size_t>(l) - 1];
    for (int k = 3; k > owned; --k)
      if (coins >= price(k)) {
        coins -= price(k);
        owned = k;
        break;
      }
  }
  return owned + 1;
}

int autoplay(Game& g, const AutoplayOptions& o, std::ostream& out) {
  Bot bot(g, o, out);
  g.engine().frame();  // the launch
  if (!g.engine().fatal_error().empty()) return 1;
  return bot.run();
}

}  // namespace game
