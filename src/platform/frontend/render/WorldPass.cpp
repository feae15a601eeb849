// The world pass: what a frame finds in the scene (the level's fixed boxes, rebuilt into their
// batch when they change; characters; props; bullets; guns on show), the sky with its sun, and
// the debug lines.
#include <algorithm>
#include <cmath>

#include "platform/frontend/render/RendererImpl.h"
#include "platform/fx/Paint.h"
#include "platform/fx/Scenery.h"
#include "platform/ui/Widgets.h"

namespace eng::desktop {
namespace {

// Low reads no shadow map: the cells a shadow's edge crosses are cut down to this (metres).
constexpr float kFinestCell = 0.3f;

// Whether `o` is `ancestor` or below it.
bool under(const Object* o, const Object* ancestor) {
  for (; o; o = o->parent().get())
    if (o == ancestor) return true;
  return false;
}

const Rgb kUnpainted{0.58f, 0.58f, 0.6f}, kUnpaintedFloor{0.42f, 0.4f, 0.29f}, kProp{0.5f, 0.55f, 0.62f};

}  // namespace

Rgb paint_rgb(const std::string& text, Rgb fallback) {
  Rgba c{fallback.r, fallback.g, fallback.b, 1};
  if (!parse_color(text, c)) return fallback;
  return {c.r, c.g, c.b};
}

void FxBatch::sprite(Vec3 p, float radius, Vec3 right, Vec3 up, Rgb c, float alpha, FxShape shape) {
  const Vec3 r = right * radius, u = up * radius;
  const float s = static_cast<float>(shape);
  const FxVertex a{{p.x - r.x - u.x, p.y - r.y - u.y, p.z - r.z - u.z}, {-1, -1, s}, {c.r, c.g, c.b, alpha}},
      b{{p.x + r.x - u.x, p.y + r.y - u.y, p.z + r.z - u.z}, {1, -1, s}, {c.r, c.g, c.b, alpha}},
      cc{{p.x + r.x + u.x, p.y + r.y + u.y, p.z + r.z + u.z}, {1, 1, s}, {c.r, c.g, c.b, alpha}},
      d{{p.x - r.x + u.x, p.y - r.y + u.y, p.z - r.z + u.z}, {-1, 1, s}, {c.r, c.g, c.b, alpha}};
  v.insert(v.end(), {a, b, cc, a, cc, d});
}

void FxBatch::flat(Vec3 centre, Vec3 along, Vec3 across, Rgb c, float alpha) {
  const Vec3 p[4] = {centre - along - across, centre + along - across, centre + along + across,
                     centre - along + across};
  const float uv[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  FxVertex q[4];
  for (int k = 0; k < 4; ++k) q[k] = {{p[k].x, p[k].y, p[k].z}, {uv[k][0], uv[k][1], 0}, {c.r, c.g, c.b, alpha}};
  v.insert(v.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
}

void FxBatch::streak(Vec3 a, Vec3 b, float width, Vec3 eye, Rgb c, float alpha) {
  const Vec3 along = b - a;
  Vec3 side = cross(along, eye - (a + b) * 0.5f);
  if (dot(side, side) < 1e-12f) side = Vec3{width, 0, 0};
  side = normalize(side) * (width * 0.5f);
  const float s = static_cast<float>(kFxStreak);
  const FxVertex p0{{a.x - side.x, a.y - side.y, a.z - side.z}, {-1, 0, s}, {c.r, c.g, c.b, alpha}},
      p1{{a.x + side.x, a.y + side.y, a.z + side.z}, {1, 0, s}, {c.r, c.g, c.b, alpha}},
      p2{{b.x + side.x, b.y + side.y, b.z + side.z}, {1, 1, s}, {c.r, c.g, c.b, alpha}},
      p3{{b.x - side.x, b.y - side.y, b.z - side.z}, {-1, 1, s}, {c.r, c.g, c.b, alpha}};
  v.insert(v.end(), {p0, p1, p2, p0, p2, p3});
}

SurfaceStyle Renderer::Impl::surface_of(const Object& o) const {
  const Paint* paint = o.get<Paint>();
  return paint ? look.surface(paint->surface) : SurfaceStyle{};
}

// Everything that is no fixed box: drawn from its collider, a frame at a time.
void Renderer::Impl::collider(const Collider& c) {
  const Object& o = c.object();
  const Paint* paint = o.get<Paint>();
  const SurfaceStyle style = surface_of(o);
  const Rgb col = paint ? paint_rgb(paint->color, kProp) : kProp;
  const float layer = static_cast<float>(style.material), tile = material_tile(style.material);
  const M4 base = pose_of(o) * translate(c.center);
  switch (c.shape()) {
    case Collider::Shape::Box:
      dyn.box(base * scale(static_cast<const BoxCollider&>(c).size), col, layer, tile, {0.75f, 1});
      break;
    case Collider::Shape::Sphere: {
      const float d = 2 * static_cast<const SphereCollider&>(c).radius;
      dyn.prism(base * scale({d, d, d}), col, 10, 0.6f, layer);
      break;
    }
    case Collider::Shape::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      dyn.prism(base * scale({2 * cap.radius, cap.height, 2 * cap.radius}), col, 10, 1, layer, {0.75f, 1});
      break;
    }
  }
}

void Renderer::Impl::collect(const Engine& e, const Camera& main) {
  dyn.clear();
  held.clear();
  fx_smoke.clear();
  fx_light.clear();
  fx_held.clear();
  fx_sky.clear();
  bullets.clear();
  const Object* cam_obj = &main.object();
  std::vector<ObjectRef> nodes;
  for (ObjectRef r : e.roots())
    if (Object* o = r.get()) o->active_nodes(nodes);
  std::vector<const Object*> characters;
  std::vector<StaticBox> boxes;
  const Atmosphere* theme = nullptr;
  uint64_t signature = 1469598103934665603ull;
  auto mix = [&signature](uint64_t v) { signature = (signature ^ v) * 1099511628211ull; };
  for (ObjectRef n : nodes) {
    const Object* o = n.get();
    if (!o || under(o, cam_obj) || o->get<RectLayout>()) continue;
    // The player's own body would fill the view.
    if (under(cam_obj, o)) continue;
    bool in_character = false;
    for (const Object* c : characters)
      if (under(o, c)) in_character = true;
    if (in_character) continue;
    if (auto* anim = o->get<Animator>(); anim && anim->is_active_and_enabled()) {
      characters.push_back(o);
      character(*o, *anim, o->tag() == look.civilian_tag);
      continue;
    }
    if (!look.bullet_tag.empty() && o->tag() == look.bullet_tag) {
      bullets.push_back(o);
      continue;
    }
    if (const Scenery* sc = o->get<Scenery>(); sc && sc->enabled) {
      scenery(*sc, boxes);
      if (!theme) theme = look.theme(sc->theme);
      mix(key_of(n));
      mix(reinterpret_cast<uintptr_t>(sc));
    }
    for (auto& comp : o->components()) {
      if (auto* c = dynamic_cast<const Collider*>(comp.get()); c && c->enabled && !c->is_trigger) {
        if (c->is_static && c->shape() == Collider::Shape::Box) {
          const Paint* paint = o->get<Paint>();
          const SurfaceStyle style = surface_of(*o);
          StaticBox b;
          b.centre = o->position() + o->rotation() * c->center;
          b.rotation = o->rotation();
          b.half = static_cast<const BoxCollider*>(c)->size * 0.5f;
          b.floor = style.floor;
          b.material = style.material;
          b.color = paint ? paint_rgb(paint->color, b.floor ? kUnpaintedFloor : kUnpainted)
                          : (b.floor ? kUnpaintedFloor : kUnpainted);
          boxes.push_back(b);
          mix(key_of(n));
          mix(reinterpret_cast<uintptr_t>(c));
        } else {
          collider(*c);
        }
      } else if (auto* fx = dynamic_cast<const ParticleEffect*>(comp.get()); fx && fx->enabled && fx->showing()) {
        spawn_flash(o->position(), o->forward(), false);
      }
    }
    int variant = 1;
    for (const GunModel& g : look.guns)
      if (gun_name(o->name(), g, variant)) {
        // Shop display: turned slowly on its stand.
        gun(dyn, pose_of(*o) * rot_y(static_cast<float>(std::fmod(now * 25.0, 360.0))) * scale(Vec3{1, 1, 1} * 2.2f),
            g.style, variant, 0);
      }
  }
  // Floors alternate their shade where no texture shows their distance and their motion.
  mix(quality == Quality::Low ? 1 : 2);
  if (signature != static_signature) {
    atmosphere(theme ? *theme : Atmosphere{});
    aim_sun(main);
    rebuild_static(boxes, signature);
    fit_shadow();
  } else if (static_built_low != (quality == Quality::Low)) {
    // Low's batch differs (checkered floors, finer edged cells): built again under the same sun.
    rebuild_static(boxes, signature);
  }
}

// A Scenery's boxes, in its object's axes, into the level's fixed geometry.
void Renderer::Impl::scenery(const Scenery& sc, std::vector<StaticBox>& out) const {
  const Object& o = sc.object();
  struct Finish {
    Rgb color;
    SurfaceStyle style;
  };
  std::vector<Finish> finishes;
  for (const std::string& f : sc.finishes) {
    const size_t space = f.find(' ');
    const SurfaceStyle style = look.surface(space == std::string::npos ? std::string() : f.substr(space + 1));
    finishes.push_back({paint_rgb(f.substr(0, space), style.floor ? kUnpaintedFloor : kUnpainted), style});
  }
  const Quat turn = o.rotation();
  for (size_t k = 0; k < sc.count(); ++k) {
    const float* v = &sc.boxes[k * Scenery::kStride];
    StaticBox b;
    b.centre = o.position() + turn * Vec3{v[0], v[1], v[2]};
    b.rotation = turn * Quat::euler({v[7], v[6], 0});
    b.half = Vec3{v[3], v[4], v[5]} * 0.5f;
    const size_t f = static_cast<size_t>(std::max(0.0f, v[8]));
    if (f < finishes.size()) {
      b.color = finishes[f].color;
      b.material = finishes[f].style.material;
      b.floor = finishes[f].style.floor;
    } else {
      b.color = kUnpainted;
    }
    b.scenery = true;
    out.push_back(b);
  }
}

void Renderer::Impl::atmosphere(const Atmosphere& a) {
  sun_height = a.sun_height;
  sun_turn = a.sun_turn;
  sun_col = paint_rgb(a.sun, sun_col);
  sky_col = paint_rgb(a.sky, sky_col);
  ground_col = paint_rgb(a.ground, ground_col);
  horizon = paint_rgb(a.horizon, horizon);
  zenith = paint_rgb(a.zenith, zenith);
  below = paint_rgb(a.below, below);
  fog_density = a.haze;
}

void Renderer::Impl::rebuild_static(const std::vector<StaticBox>& boxes, uint64_t signature) {
  static_signature = signature;
  const bool low = quality == Quality::Low;
  static_built_low = low;
  const StaticWorldMesh m = build_static_world(boxes, eye, sun, low, low ? kFinestCell : 0);
  glBindVertexArray(static_vao);
  glBindBuffer(GL_ARRAY_BUFFER, static_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.lit.v.size() * sizeof(LitVertex)), m.lit.v.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.lit.i.size() * sizeof(uint32_t)), m.lit.i.data(),
               GL_STATIC_DRAW);
  static_ranges = {m.walls_baked,  m.walls_edged,  m.tops_baked,   m.tops_edged,
                   m.floors_baked, m.floors_edged, m.near_scenery, {}};
  std::copy(std::begin(m.scenery), std::end(m.scenery), std::begin(static_ranges.scenery));
  glBindVertexArray(caster_vao);
  glBindBuffer(GL_ARRAY_BUFFER, caster_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.casters.size() * sizeof(float)), m.casters.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, caster_ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.caster_i.size() * sizeof(uint32_t)),
               m.caster_i.data(), GL_STATIC_DRAW);
  caster_count = static_cast<GLsizei>(m.caster_i.size());
  glBindVertexArray(0);
  caster_min = m.caster_min;
  caster_max = m.caster_max;
  eye_in_sun = m.eye_in_sun;
  shadows_stale = true;
}

void Renderer::Impl::sky(const Camera& cam, const Object& pose, float aspect) {
  const GLuint p = programs.sky;
  glUseProgram(p);
  glBindVertexArray(empty_vao);
  const Quat q = pose.rotation();
  const Vec3 f = q * Vec3{0, 0, 1}, r = q * Vec3{1, 0, 0}, u = q * Vec3{0, 1, 0};
  const float t = std::tan(deg2rad(std::clamp(cam.field_of_view, 1.0f, 170.0f)) / 2);
  glUniform3f(glGetUniformLocation(p, "u_fwd"), f.x, f.y, f.z);
  glUniform3f(glGetUniformLocation(p, "u_right"), r.x, r.y, r.z);
  glUniform3f(glGetUniformLocation(p, "u_up"), u.x, u.y, u.z);
  glUniform2f(glGetUniformLocation(p, "u_tan"), t * aspect, t);
  glUniform3f(glGetUniformLocation(p, "u_sun_dir"), sun.x, sun.y, sun.z);
  glUniform3f(glGetUniformLocation(p, "u_horizon"), horizon.r, horizon.g, horizon.b);
  glUniform3f(glGetUniformLocation(p, "u_zenith"), zenith.r, zenith.g, zenith.b);
  glUniform3f(glGetUniformLocation(p, "u_below"), below.r, below.g, below.b);
  glUniform2i(glGetUniformLocation(p, "u_cells"), kSkyCellsX, kSkyCellsY);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDrawArrays(GL_TRIANGLES, 0, kSkyCellsX * kSkyCellsY * 6);
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  // The sun's disc, where the sky shows: its own small quad, so only the pixels round it pay.
  constexpr float kFar = 600;
  fx_sky.sprite(eye + sun * kFar, kFar * 0.09f, cam_right, cam_up, {1.0f, 0.95f, 0.82f}, 1, kFxSun);
  glEnable(GL_BLEND);
  draw_fx(fx_sky, viewproj, eye, 0, true);
  glDisable(GL_BLEND);
}

void Renderer::Impl::lines(const std::vector<DebugLines::Line>& l) {
  if (l.empty()) return;
  std::vector<float> v;
  v.reserve(l.size() * 12);
  for (auto& s : l)
    v.insert(v.end(), {s.a.x, s.a.y, s.a.z, s.c.r, s.c.g, s.c.b, s.b.x, s.b.y, s.b.z, s.c.r, s.c.g, s.c.b});
  glUseProgram(programs.line);
  glUniformMatrix4fv(glGetUniformLocation(programs.line, "u_viewproj"), 1, GL_FALSE, viewproj.m);
  glBindVertexArray(line_vao);
  glBindBuffer(GL_ARRAY_BUFFER, line_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(l.size() * 2));
}

}  // namespace eng::desktop
