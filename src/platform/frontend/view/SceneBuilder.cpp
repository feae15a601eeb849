// The scene builder's frame: the views, then what it finds in the scene (the level's fixed boxes
// and their signature, figures, props, bullets, guns on show), then the weapon in hand and the
// effects (Guns.cpp, Effects.cpp).
#include "platform/frontend/view/SceneBuilder.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Camera.h"
#include "platform/fx/Paint.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/fx/Scenery.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Widgets.h"

namespace eng::desktop {
namespace {

// Whether `o` is `ancestor` or below it.
bool under(const Object* o, const Object* ancestor) {
  for (; o; o = o->parent().get())
    if (o == ancestor) return true;
  return false;
}

const Rgb kUnpainted{0.58f, 0.58f, 0.6f}, kUnpaintedFloor{0.42f, 0.4f, 0.29f}, kProp{0.5f, 0.55f, 0.62f};

ViewPoint view_point(const Camera& c) {
  const Object& pose = c.object();
  return {pose.position(), pose.rotation(), c.field_of_view, c.near_plane};
}

// Behind the player's right shoulder, as he faces at the level's start, as high and as far round
// as the place's time of day puts it.
Vec3 sun_behind(const Vec3& forward, const Atmosphere& a) {
  const float yaw = std::atan2(forward.x, forward.z) + deg2rad(a.sun_turn), rise = deg2rad(a.sun_height);
  return normalize(Vec3{std::sin(yaw) * std::cos(rise), std::sin(rise), std::cos(yaw) * std::cos(rise)});
}

// An active camera that is not the main one, draws into the whole window and hangs under no
// other camera: the view behind a menu's panels while the main camera's showcase is hidden.
const Camera* backdrop_camera(const Engine& e, const Camera& main) {
  const Camera* found = nullptr;
  e.for_each_object([&](Object& o) {
    auto* c = o.get<Camera>();
    if (c && c != &main && !c->main && c->viewport == ObjectRef{} && c->is_active_and_enabled() &&
        !under(&o, &main.object())) {
      found = c;
      return false;
    }
    return true;
  });
  return found;
}

}  // namespace

float material_tile(Material m) {
  switch (m) {
    case Material::Plain:
      return 2;
    case Material::Concrete:
      return 3;
    case Material::Brick:
      return 2;
    case Material::Plaster:
      return 3;
    case Material::Wood:
      return 1.2f;
    case Material::Metal:
      return 1.5f;
    case Material::Sand:
      return 4;
    case Material::Paving:
      return 4;
    case Material::Container:
      return 2.6f;
    case Material::Sandbag:
      return 1;
    case Material::Cloth:
      return 0.6f;
    case Material::Asphalt:
      return 4;
    case Material::Grass:
      return 3;
  }
  return 2;
}

Rgb paint_rgb(const std::string& text, Rgb fallback) {
  Rgba c{fallback.r, fallback.g, fallback.b, 1};
  if (!parse_color(text, c)) return fallback;
  return {c.r, c.g, c.b};
}

void SceneDescription::clear() {
  world = held_view = backdrop = false;
  boxes.clear();
  figures.clear();
  footsteps.clear();
  dyn.clear();
  held.clear();
  held_weapon = 0;
  fx_smoke.clear();
  fx_light.clear();
  fx_held.clear();
  flash.reach = 0;
  particles = 0;
}

SceneBuilder::SceneBuilder(SceneLook look) : look_(std::move(look)), scoping_(look_.scoping) {}

void SceneBuilder::build(const Engine& e, const UiFrame* ui, int width, int height, SceneDescription& out) {
  out.clear();
  out.now = e.time();
  if (!view(e, ui, width, height, out)) return;
  const Camera* main = Camera::main_camera(e);
  take_feedback(e, out);
  walk_scene(e, main->object(), out);
  if (out.held_view) weapons(e, main->object(), out);
  effects(out);
}

bool SceneBuilder::view(const Engine& e, const UiFrame* ui, int width, int height, SceneDescription& d) const {
  const Camera* main = Camera::main_camera(e);
  const Rect window{0, 0, static_cast<float>(width), static_cast<float>(height)};
  d.area = window;
  if (!main) return false;
  if (main->viewport != ObjectRef{} && !(ui && viewport_rect(*ui, main->viewport.get(), d.area))) {
    // Its showcase is hidden: a backdrop camera, if the scene has one, shows the whole window.
    const Camera* backdrop = backdrop_camera(e, *main);
    if (!backdrop) return false;
    d.area = window;
    d.world = d.backdrop = true;
    d.eye = view_point(*backdrop);
    return true;
  }
  d.world = true;
  d.eye = view_point(*main);
  // The weapon in hand: its own camera (the one drawn after the main one).
  std::vector<ObjectRef> nodes;
  main->object().active_nodes(nodes);
  for (ObjectRef n : nodes)
    if (const Object* o = n.get())
      if (auto* c = o->get<Camera>(); c && c != main && c->is_active_and_enabled() && c->depth > main->depth) {
        d.held_view = true;
        d.hand = view_point(*c);
      }
  return true;
}

SurfaceStyle SceneBuilder::surface_of(const Object& o) const {
  const Paint* paint = o.get<Paint>();
  return paint ? look_.surface(paint->surface) : SurfaceStyle{};
}

void SceneBuilder::walk_scene(const Engine& e, const Object& camera, SceneDescription& d) {
  bullets_.clear();
  showcase_ = nullptr;
  std::vector<ObjectRef> nodes;
  for (ObjectRef r : e.roots())
    if (Object* o = r.get()) o->active_nodes(nodes);
  std::vector<const Object*> characters;
  std::vector<const Animator*> animators;
  std::string_view theme_name;
  uint64_t signature = 1469598103934665603ull;
  auto mix = [&signature](uint64_t v) { signature = (signature ^ v) * 1099511628211ull; };
  const Atmosphere* theme = nullptr;
  for (ObjectRef n : nodes) {
    const Object* o = n.get();
    // The player's own body would fill the view.
    if (!o || under(o, &camera) || o->get<RectLayout>() || under(&camera, o)) continue;
    if (std::any_of(characters.begin(), characters.end(), [o](const Object* c) { return under(o, c); })) continue;
    if (auto* anim = o->get<Animator>(); anim && anim->is_active_and_enabled()) {
      characters.push_back(o);
      animators.push_back(anim);
      continue;
    }
    if (!look_.bullet_tag.empty() && o->tag() == look_.bullet_tag) {
      bullets_.push_back(o);
      continue;
    }
    if (const Scenery* sc = o->get<Scenery>(); sc && sc->enabled) {
      scenery(n, *sc, d);
      if (!theme) theme = look_.theme(sc->theme), theme_name = sc->theme;
      mix(key_of(n));
    }
    for (auto& comp : o->components()) {
      if (auto* c = dynamic_cast<const Collider*>(comp.get()); c && c->enabled && !c->is_trigger) {
        if (c->is_static && c->shape() == Collider::Shape::Box) {
          static_box(*o, *c, d);
          mix(key_of(n));
          mix(reinterpret_cast<uintptr_t>(c));
        } else {
          collider(*c, d);
        }
      } else if (auto* fx = dynamic_cast<const ParticleEffect*>(comp.get()); fx && fx->enabled && fx->showing()) {
        spawn_flash(o->position(), o->forward(), false, d);
      }
    }
    int variant = 1;
    for (const GunModel& g : look_.guns)
      if (gun_name(o->name(), g, variant)) show_gun(*o, g, variant, d);
  }
  // Dressed once the place is known: the enemies wear its uniform.
  for (size_t k = 0; k < characters.size(); ++k) figure(*characters[k], *animators[k], theme_name, d);
  // What no longer stands in the scene (a scene left, a level restarted) is let go.
  scenery_.erase(std::remove_if(scenery_.begin(), scenery_.end(), [](const KeptScenery& k) { return !k.seen; }),
                 scenery_.end());
  for (KeptScenery& k : scenery_) k.seen = false;
  // Floors alternate their shade where no texture shows their distance and their motion.
  mix(quality_ == Quality::Low ? 1 : 2);
  if (signature != signature_) {
    const Atmosphere a = theme ? *theme : Atmosphere{};
    sun_ = sun_behind(camera.forward(), a);
    const SkyLight fallback;
    light_ = {paint_rgb(a.sun, fallback.sun),
              paint_rgb(a.sky, fallback.sky),
              paint_rgb(a.ground, fallback.ground),
              paint_rgb(a.horizon, fallback.horizon),
              paint_rgb(a.zenith, fallback.zenith),
              paint_rgb(a.below, fallback.below),
              a.haze};
  }
  signature_ = signature;
  d.static_signature = signature;
  d.sun = sun_;
  d.light = light_;
  if (!d.backdrop) light_showcase(d);
}

// A Scenery's boxes, in its object's axes, into the level's fixed geometry; worked out once for
// each object that carries one (a menu's view and a level may each have theirs).
void SceneBuilder::scenery(ObjectRef at, const Scenery& sc, SceneDescription& d) {
  const uint64_t key = key_of(at);
  auto kept = std::find_if(scenery_.begin(), scenery_.end(), [key](const KeptScenery& k) { return k.key == key; });
  if (kept == scenery_.end()) {
    kept = scenery_.insert(scenery_.end(), KeptScenery{key, {}, false});
    const Object& o = sc.object();
    struct Finish {
      Rgb color;
      SurfaceStyle style;
    };
    std::vector<Finish> finishes;
    for (const std::string& f : sc.finishes) {
      const size_t space = f.find(' ');
      const SurfaceStyle style = look_.surface(space == std::string::npos ? std::string() : f.substr(space + 1));
      finishes.push_back({paint_rgb(f.substr(0, space), style.floor ? kUnpaintedFloor : kUnpainted), style});
    }
    const Quat turn = o.rotation();
    const std::vector<float>& numbers = sc.numbers();
    for (size_t k = 0; k + Scenery::kStride <= numbers.size(); k += Scenery::kStride) {
      const float* v = &numbers[k];
      StaticBox b;
      b.centre = o.position() + turn * Vec3{v[0], v[1], v[2]};
      b.rotation = turn * Quat::euler({v[7], v[6], 0});
      b.half = Vec3{v[3], v[4], v[5]} * 0.5f;
      const size_t f = static_cast<size_t>(std::max(0.0f, v[8]));
      b.color = f < finishes.size() ? finishes[f].color : kUnpainted;
      if (f < finishes.size()) {
        b.material = finishes[f].style.material;
        b.floor = finishes[f].style.floor;
      }
      b.scenery = true;
      kept->boxes.push_back(b);
    }
  }
  kept->seen = true;
  d.boxes.insert(d.boxes.end(), kept->boxes.begin(), kept->boxes.end());
}

void SceneBuilder::static_box(const Object& o, const Collider& c, SceneDescription& d) const {
  const Paint* paint = o.get<Paint>();
  const SurfaceStyle style = surface_of(o);
  StaticBox b;
  b.centre = o.position() + o.rotation() * c.center;
  b.rotation = o.rotation();
  b.half = static_cast<const BoxCollider&>(c).size * 0.5f;
  b.floor = style.floor;
  b.material = style.material;
  b.color = paint ? paint_rgb(paint->color, b.floor ? kUnpaintedFloor : kUnpainted)
                  : (b.floor ? kUnpaintedFloor : kUnpainted);
  d.boxes.push_back(b);
}

// Everything that is no fixed box: drawn from its collider, a frame at a time.
void SceneBuilder::collider(const Collider& c, SceneDescription& d) const {
  const Object& o = c.object();
  const Paint* paint = o.get<Paint>();
  const SurfaceStyle style = surface_of(o);
  const Rgb col = paint ? paint_rgb(paint->color, kProp) : kProp;
  const float layer = static_cast<float>(style.material), tile = material_tile(style.material);
  const M4 base = pose_of(o) * translate(c.center);
  switch (c.shape()) {
    case Collider::Shape::Box:
      d.dyn.box(base * scale(static_cast<const BoxCollider&>(c).size), col, layer, tile, {0.75f, 1});
      break;
    case Collider::Shape::Sphere: {
      const float r2 = 2 * static_cast<const SphereCollider&>(c).radius;
      d.dyn.prism(base * scale({r2, r2, r2}), col, 10, 0.6f, layer);
      break;
    }
    case Collider::Shape::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      d.dyn.prism(base * scale({2 * cap.radius, cap.height, 2 * cap.radius}), col, 10, 1, layer, {0.75f, 1});
      break;
    }
  }
}

Figure& SceneBuilder::figure_of(const Object& root, double now) {
  auto [it, fresh] = figures_.try_emplace(key_of(root.ref()));
  Figure& f = it->second;
  if (fresh) {
    f.last_at = root.position();
    f.last_time = now;
  }
  f.seen_at = now;
  return f;
}

void SceneBuilder::figure(const Object& root, const Animator& anim, std::string_view theme, SceneDescription& d) {
  const bool civilian = root.tag() == look_.civilian_tag;
  const Pose pose = look_.pose(anim.current_state_name());
  Figure& fig = figure_of(root, d.now);
  const bool moving = pose == Pose::Walk || pose == Pose::Run;
  if (fig.walk(root.position(), d.now, pose, civilian) && moving)
    d.footsteps.push_back({root.position(), pose == Pose::Run});
  const float in_state = static_cast<float>(d.now - anim.state_entered_at());
  d.figures.push_back(pose_figure(root, pose, in_state, civilian, fig, d.now, d.eye.at));
  dress_figure(d.figures.back(), clothes_of(root, civilian, theme), d.dyn);
  // Low and Medium leave the figures out of the sun's shadow map.
  if (quality_ != Quality::High) shade_figure(d.figures.back(), sun_, d.fx_smoke);
}

}  // namespace eng::desktop
