#pragma once
// How the game's things look, as data the game hands the front ends: they draw poses, icons,
// surfaces and guns of their own, and the game says which of its names stands for which.
// Nothing in a front end knows a name of the game.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace eng {

// How a character stands: the front ends pose their figures by this.
enum class Pose {
  Stand,  // at rest, breathing
  Walk,
  Run,    // an armed figure leans in; an unarmed one flees with its hands up
  Shoot,  // aiming its gun
  Dead,   // falls over and lies
};

// Pictures the front ends draw themselves; any other sprite is a plain picture (its colour,
// filled from the left by its fill).
enum class Icon {
  Lock,
  SoundOn,
  SoundOff,
  Scope,  // black all round a clear circle with its reticle; the view behind is the zoomed one
  Coin,   // a gold coin
  // The HUD's counters, each beside its figure.
  Health,     // a white cross on red
  Ammo,       // three cartridges
  Kills,      // a red crosshair
  HeadShots,  // a head in a gold ring
};

// What a surface is made of: the front ends texture it by this, coloured by its paint.
enum class Material : uint8_t {
  Plain,  // the paint's colour alone
  Concrete,
  Brick,
  Plaster,
  Wood,
  Metal,
  Sand,
  Paving,
  Container,  // corrugated container steel
  Sandbag,
  Cloth,
  Asphalt,  // a road's: fine grit, patches, tyre-darkened bands
  Grass,
};
constexpr int kMaterials = static_cast<int>(Material::Grass) + 1;

// How a painted surface is drawn.
struct SurfaceStyle {
  Material material = Material::Plain;
  bool checkered = false;  // a faint checker where the material is not shown, so that distance
                           // and motion read on a wide floor
  bool floor = false;      // drawn after what stands on it, so the pixels it hides are not shaded
};

// The light, sky and haze of a level's place (its Scenery names it): the time of day and the
// weather a theme is played in. Colours "#rrggbb".
struct Atmosphere {
  float sun_height = 38;  // degrees over the horizon
  float sun_turn = 125;   // degrees clockwise from the way the player faces as the level starts
  std::string sun = "#ffebc7", sky = "#6e809e", ground = "#4d4538";        // direct, from above, from below
  std::string horizon = "#bdccdb", zenith = "#3d70c7", below = "#6b6657";  // the sky's; the haze is the horizon's
  float haze = 0.0065f;                                                    // fog density a metre
};

enum class GunStyle { Rifle, Sniper };
// A reload as the player hears it, in seconds from the press: the empty magazine drawn out, the
// full one seated, the bolt let go home, and the end of it. All 0: the gun has no reload to show.
struct ReloadTiming {
  float out = 0, in = 0, bolt = 0, length = 0;
};
// Objects that are drawn as guns: by name, with a trailing number (the variant) if `numbered`.
struct GunModel {
  std::string name;
  bool numbered = false;
  GunStyle style = GunStyle::Rifle;
  ReloadTiming reload;  // of the weapon in hand
};

// What the scene's objects are drawn as.
struct SceneLook {
  std::string civilian_tag;  // characters with this tag are unarmed civilians; the others armed
  std::string bullet_tag;    // drawn as a bright streak
  std::vector<GunModel> guns;
  std::string firing_state;  // a weapon animator's state that kicks the gun back
  // TYPE.FIELD: a flag that is up while the player takes aim through a scope (from the press), and
  // how long the scope takes to come to the eye; the gun in hand is raised to it meanwhile.
  std::string scoping;
  float scope_raise = 0;
  std::map<std::string, Pose> poses;             // by animator state
  std::map<std::string, Icon> icons;             // by image sprite
  std::map<std::string, SurfaceStyle> surfaces;  // by the surface a Paint names
  // By the theme a level's Scenery names: one entry per place the levels are set in.
  std::map<std::string, Atmosphere> themes;

  Pose pose(const std::string& state) const {
    auto it = poses.find(state);
    return it == poses.end() ? Pose::Stand : it->second;
  }
  std::optional<Icon> icon(const std::string& sprite) const {
    auto it = icons.find(sprite);
    return it == icons.end() ? std::nullopt : std::optional<Icon>(it->second);
  }
  const Atmosphere* theme(const std::string& name) const {
    auto it = themes.find(name);
    return it == themes.end() ? nullptr : &it->second;
  }
  SurfaceStyle surface(const std::string& name) const {
    auto it = surfaces.find(name);
    return it == surfaces.end() ? SurfaceStyle{} : it->second;
  }
};

// The scene's own names for the controls that keys press (objects carrying a Button), and
// the words its dispatcher takes for pausing.
struct ControlNames {
  std::vector<std::string> fire, reload, switch_weapon, scope;
  std::vector<std::string> back;  // what a gamepad's B presses where a panel shows one
  std::string pause = "Pause", resume = "Resume";
};

struct LoadingWait {
  std::string panel;  // the panel object's name
  float seconds;      // how long the scene waits while it shows
};

// An operation of the scene's first component of a type, as a control binds it.
struct BoundOp {
  std::string type;
  std::string op;
};

// The scene's names the front ends' own panels (ads, settings, loading bars) go by.
struct OverlayNames {
  std::vector<int> menu_scenes;             // build indices where the banner shows
  std::vector<std::string> settings_hosts;  // the settings button shows while one of these panels is on top
  std::vector<LoadingWait> loading;
  BoundOp remove_ads;  // what a confirmed "Remove ads" in the settings calls; no entry when unset
  // The panels that end a level (won or lost): at most one interstitial is shown while one of
  // them is up, however often the level asks.
  std::vector<std::string> level_ends;
  // Reward ids of the rewarded videos a player asks for himself, for a reward the game pays.
  // Any other rewarded video is an ad like the rest: skippable at once, promising nothing.
  std::vector<int> asked_rewards;
  // What a tap on a button that cannot be pressed now says; "{}" stands for the button's caption.
  std::string locked_hint;
  std::string won_end;                   // of `level_ends`, the won level's: a video is offered on it
  std::vector<std::string> hush_panels;  // questions no ad may come in front of (quitting)
  // While a level's end is shown its alerts are neither drawn (these panels) nor heard (these
  // clips), and each of `end_clips` is heard once for that end however often the level plays it.
  std::vector<std::string> alerts, alert_clips, end_clips;
};

// The kind of place a level is set in: the front ends play its air (wind over a compound's open
// ground, a town's streets, a port's depot of containers).
enum class Place : uint8_t { Compound, Street, Depot };

// A weapon as the HUD follows it: while its fire control is shown it is the one in hand.
struct HudWeapon {
  std::string fire_control;       // the control's object name
  std::string reload_control;     // the control that reloads it
  std::string magazine, reserve;  // TYPE.FIELD of the rounds loaded and of those left to load
};

// What the front ends read of the game to explain the HUD and to answer the player's actions
// (hit markers, the damage flash, the low-health warning, the reload cue, aim assist, the
// level's number, the reward's lines, the first-time hint, the end of the game). Fields are
// named TYPE.FIELD, objects by their path in the scene.
struct HudLook {
  std::string level_scene;  // the scene name levels are played in
  std::string level;        // TYPE.FIELD: the number of the level being played
  int first_level = 1, last_level = 0;
  std::string health, full_health;  // TYPE.FIELD: the player's health and its full value
  std::vector<HudWeapon> weapons;
  std::vector<std::string> enemy_tags;  // colliders of enemies: the crosshair over one slows the view
  std::string complete_panel;           // path of the panel a won level shows
  std::string shown_reward;             // path of the text on it that shows the reward
  std::string paid_reward;              // TYPE.FIELD: what the win pays
  std::string bonus_line;               // what the shown reward adds, in words
  int next_scene = -1;                  // the build index the complete panel's "Next" loads
  std::vector<std::string> first_hint;  // the game's own lines of the first-time hint
  std::vector<std::string> game_won;    // the screen after the last level: its title, then lines
  std::vector<Place> places;            // by level number from first_level on
  std::vector<int> menu_scenes;         // build indices of the menus, where their music plays
};

struct GameLook {
  ControlNames controls;
  SceneLook scene;
  OverlayNames overlays;
  HudLook hud;
};

}  // namespace eng
