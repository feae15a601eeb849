#pragma once
// A shooting range: the view camera at the origin with both weapons under it, one enemy
// health component per slot (so every slot's class has its instance), a target ahead whose
// tag a test sets, a civilian to the right, a loose crate behind, the level controller with
// the head-shot sound, and the four ammunition texts.
#include <string>
#include <vector>

#include "level/Health_Civilian.h"
#include "weapons/Raycast_Shooting.h"
#include "weapons/SniperShooting.h"
#include "weapons/WeaponScene.h"

namespace weapons_test {

// The slots as the hit colliders and health classes name them, written out here rather than
// taken from the game's own table, so a wrong row there cannot hide.
struct SlotRow {
  std::string key, head, body, health;
};
inline const std::vector<SlotRow> kSlotRows = {
    {"1", "Head", "Body", "Health_AI"},        {"2", "Head1", "Body1", "Health_AI1"},
    {"3", "Head2", "Body2", "Health_AI2"},     {"4", "Head3", "Body3", "Health_AI3"},
    {"5", "Head4", "Body4", "Health_AI4"},     {"6", "Head5", "Body5", "Health_AI5"},
    {"7", "Head6", "Body6", "Health_AI6"},     {"8", "Head7", "Body7", "Health_AI7"},
    {"9", "Head8", "Body8", "Health_AI8"},     {"10", "Head9", "Body9", "Health_AI9"},
    {"11", "Head10", "Body10", "Health_AI10"}, {"12", "Head11", "Body11", "Health_AI11"},
    {"13", "Head12", "Body12", "Health_AI12"}, {"14", "Head13", "Body13", "Health_AI13"},
    {"15", "Head14", "Body14", "Health_AI14"}, {"1a", "Head1a", "Body1a", "Health_AI1a"},
    {"1b", "Head1b", "Body1b", "Health_AI1b"}, {"1c", "Head1c", "Body1c", "Health_AI1c"},
    {"1d", "Head1d", "Body1d", "Health_AI1d"}, {"1e", "Head1e", "Body1e", "Health_AI1e"},
};
inline const SlotRow& row_of(const std::string& key) {
  for (const SlotRow& r : kSlotRows)
    if (r.key == key) return r;
  ADD_FAILURE() << "no slot " << key;
  return kSlotRows.front();
}
// The health of a slot's enemy: the static of its health class.
inline int32_t& health_of(const std::string& key) { return static_of<int32_t>(row_of(key).health, "currentHealth"); }

inline json shooting_range() {
  auto sound = [](const std::string& name, const std::string& clip) {
    return object(name, {{{"type", "AudioSource"}, {"clip", clip}}});
  };
  auto text = [](const std::string& name) { return object(name, {{{"type", "Text"}}}); };

  json anchors = json::array();
  for (int L = 1; L <= 20; ++L) anchors.push_back("Anchor");
  json gm = object("GameManager", {{{"type", "GameManager"},
                                    {"headshotsound", "Sounds/HeadShot"},
                                    {"Level_number", anchors},
                                    {"Player_postion", anchors},
                                    {"enemycounter", 20}}});
  // Tagged as enemies so the controller sees every slot occupied and never completes.
  json enemies = json::array();
  for (const SlotRow& row : kSlotRows)
    enemies.push_back(with(object("Enemy" + row.key, {{{"type", row.health}}}), "tag", "Enemy" + row.key));

  json rc = {{"type", "Raycast_Shooting"},
             {"bulletCount", "Hud/RifleMagazine"},
             {"totalBulletCount", "Hud/RifleReserve"},
             {"reload", "reload"}};
  json models = json::array();
  for (int m = 1; m <= 4; ++m) {
    const std::string k = m == 1 ? "" : std::to_string(m - 1);
    const std::string path = "View/Rifle/Model" + std::to_string(m);
    rc["rifle" + std::to_string(m)] = path;
    rc["gunSound" + k] = "rifle" + std::to_string(m) + "_fire";
    rc["muzzleFlash" + k] = path + "/Flash";
    models.push_back(with(object("Model" + std::to_string(m), {}, {object("Flash", {{{"type", "ParticleEffect"}}})}),
                          "active", m == 1));
  }
  json rifle = object(
      "Rifle", {rc, {{"type", "AudioSource"}}, {{"type", "Animator"}, {"controller", "animators/rifle.json"}}}, models);
  json sniper = object("Sniper", {{{"type", "SniperShooting"},
                                   {"sniperfire", "Sounds/SniperFire"},
                                   {"bulletCount", "Hud/SniperMagazine"},
                                   {"totalBulletCount", "Hud/SniperReserve"}}});
  json view = object("View", {{{"type", "Camera"}, {"main", true}}}, {rifle, sniper});

  return json::array(
      {object("Anchor"), gm, object("Sounds", {}, {sound("HeadShot", "headshot"), sound("SniperFire", "sniper_fire")}),
       object("Enemies", {}, enemies), view,
       with(object("Target", {{{"type", "SphereCollider"}, {"radius", 0.5}}}), "position", vec(0, 0, 10)),
       with(object("Civilian", {{{"type", "BoxCollider"}}, {{"type", "Health_Civilian"}, {"currentHealth", 100}}}),
            "position", vec(10, 0, 0)),
       with(object("Crate", {{{"type", "BoxCollider"}}, {{"type", "Rigidbody"}, {"use_gravity", false}}}), "position",
            vec(0, 0, -10)),
       object("Hud", {},
              {text("RifleMagazine"), text("RifleReserve"), text("SniperMagazine"), text("SniperReserve")})});
}

enum class Gun { Rifle, Sniper };
inline const char* name_of(Gun g) { return g == Gun::Rifle ? "rifle" : "sniper"; }

// The range, launched, with shortcuts to its parts.
struct Range {
  WeaponScene s;
  Raycast_Shooting* rifle = nullptr;
  SniperShooting* sniper = nullptr;

  [[nodiscard]] bool launch(json objects = shooting_range()) {
    s.write("animators/rifle.json", rifle_controller());
    if (!s.launch(objects)) return false;
    rifle = s.get<Raycast_Shooting>("View/Rifle");
    sniper = s.get<SniperShooting>("View/Sniper");
    if (!rifle || !sniper) return false;
    // Plenty of sniper bullets, so a test can fire it again and again without reloading.
    sniper->currentBullets = 1000;
    return true;
  }

  weapons::FiringWeapon& weapon(Gun g) {
    return g == Gun::Rifle ? static_cast<weapons::FiringWeapon&>(*rifle) : *sniper;
  }
  int32_t& final_count(Gun g) { return g == Gun::Rifle ? Raycast_Shooting::finalCount : SniperShooting::finalCount; }
  float bullets(Gun g) { return g == Gun::Rifle ? rifle->currentBullets : sniper->currentBullets; }
  // The firing sound a hit makes: the rifle's first model, or the sniper's.
  static std::string fire_sound(Gun g) { return g == Gun::Rifle ? "sound: rifle1_fire" : "sound: sniper_fire"; }

  void aim(const std::string& path) { s.at("View")->look_at(s.at(path)->position()); }
  // Fires once; the trace lines the shot wrote.
  std::vector<std::string> fire(Gun g) {
    s.take();
    if (g == Gun::Rifle) rifle->FiringMethod();
    else sniper->FiringMethod();
    return s.take();
  }
  // Tags `path` and fires at it.
  std::vector<std::string> shoot(Gun g, const std::string& path, const std::string& tag) {
    s.at(path)->set_tag(tag);
    aim(path);
    return fire(g);
  }
  std::vector<int32_t> healths() {
    std::vector<int32_t> h;
    for (const SlotRow& row : kSlotRows) h.push_back(health_of(row.key));
    return h;
  }
  int32_t civilian_health() { return s.get<Health_Civilian>("Civilian")->currentHealth; }
};

}  // namespace weapons_test
