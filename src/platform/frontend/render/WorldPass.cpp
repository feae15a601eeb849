// The frame: its scene description built and drawn, the UI over it. The world pass: the
// description's batches uploaded, the level's fixed boxes rebuilt into their batch when they
// change, the shadow map, the lit batches in their order, the sky with its sun, the effects and
// the debug lines.
#include <algorithm>
#include <cmath>

#include "platform/frontend/render/RendererImpl.h"

namespace eng::desktop {
namespace {

// Low reads no shadow map: the cells a shadow's edge crosses are cut down to this (metres).
constexpr float kFinestCell = 0.3f;

// The weapon in hand takes the nearest sliver of the depth range and the world the rest: drawn
// first, the weapon hides the world behind it from the shading, and never sinks into a wall.
constexpr double kHeldDepth = 0.04;

M4 view_projection(const ViewPoint& v, float aspect, float near_plane, float far_plane) {
  return perspective(std::clamp(v.field_of_view, 1.0f, 170.0f), aspect, near_plane, far_plane) *
         view_of(v.at, v.rotation);
}

}  // namespace

void Renderer::draw(const Engine& e, const DrawState& s) {
  impl_->builder.build(e, s.ui, std::max(1, s.width), std::max(1, s.height), impl_->scene);
  impl_->footsteps.insert(impl_->footsteps.end(), impl_->scene.footsteps.begin(), impl_->scene.footsteps.end());
  draw(impl_->scene, s);
}

void Renderer::draw(const SceneDescription& scene, const DrawState& s) {
  Impl& d = *impl_;
  const int w = std::max(1, s.width), h = std::max(1, s.height);
  d.offscreen = s.offscreen;
  if (s.offscreen) d.ensure_target(w, h);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Meshes wind counter-clockwise in the engine's left-handed axes; the view's mirror to
  // OpenGL's right-handed ones turns that clockwise on screen.
  glFrontFace(GL_CW);
  if (scene.world) d.world(scene, w, h, s);
  else {
    glBindFramebuffer(GL_FRAMEBUFFER, s.offscreen ? d.fbo : 0);
    glViewport(0, 0, w, h);
    glClearColor(0.08f, 0.1f, 0.13f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (s.ui) d.draw_ui(s);
  d.flush_ui(w, h);
  glBindVertexArray(0);
}

// The world into the description's area: its batches uploaded (and the level's rebuilt when
// its boxes changed), the shadow map, then the passes.
void Renderer::Impl::world(const SceneDescription& d, int w, int h, const DrawState& s) {
  const Rect& area = d.area;
  const int vx = static_cast<int>(std::lround(area.x0)), vy = static_cast<int>(std::lround(h - area.y1));
  const int vw = std::max(1, static_cast<int>(std::lround(area.w()))),
            vh = std::max(1, static_cast<int>(std::lround(area.h())));
  const float aspect = static_cast<float>(vw) / static_cast<float>(vh);
  prepare_world(d, aspect);
  // At a render scale under 1 the 3D goes to a smaller frame of its own, drawn up to the whole
  // before the UI, which is drawn at every pixel: text stays sharp whatever the scale.
  const GLuint frame = s.offscreen ? fbo : 0;
  const float k = std::clamp(s.world_scale, 0.25f, 1.0f);
  const bool scaled = k < 0.999f;
  if (scaled) {
    ensure_world(std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * k))),
                 std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * k))));
    glBindFramebuffer(GL_FRAMEBUFFER, world_fbo);
    glViewport(0, 0, world_w, world_h);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, frame);
    glViewport(0, 0, w, h);
  }
  // A view over the land leaves no sky under the horizon (see sky()): a pixel that slips
  // between two boxes there takes the colour of the sky low down, not the dark round a view.
  const bool whole = vx == 0 && vy == 0 && vw == w && vh == h;
  const Rgb under = whole && static_ranges.land.count ? mixed(horizon, below, 0.5f) : Rgb{0.08f, 0.1f, 0.13f};
  glClearColor(under.r, under.g, under.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (scaled) {
    const float kx = static_cast<float>(world_w) / static_cast<float>(w),
                ky = static_cast<float>(world_h) / static_cast<float>(h);
    glViewport(static_cast<int>(std::lround(static_cast<float>(vx) * kx)),
               static_cast<int>(std::lround(static_cast<float>(vy) * ky)),
               std::max(1, static_cast<int>(std::lround(static_cast<float>(vw) * kx))),
               std::max(1, static_cast<int>(std::lround(static_cast<float>(vh) * ky))));
  } else {
    glViewport(vx, vy, vw, vh);
  }
  draw_world(d);
  // The sky last, behind everything by its depth: only the pixels the world left are shaded
  // (software OpenGL is bound by how many pixels it shades).
  sky(d.eye, aspect);
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  draw_fx(d.fx_smoke, viewproj, eye, fog_density, false);
  draw_fx(d.fx_light, viewproj, eye, fog_density, true);
  if (d.held_view) {
    depth_range(0, kHeldDepth);
    draw_fx(d.fx_held, held_viewproj, d.hand.at, 0, true);
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  depth_range(0, 1);
  if (s.debug) lines(s.debug->lines());
  if (scaled) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, world_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frame);
    glBlitFramebuffer(0, 0, world_w, world_h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, frame);
  }
  glViewport(0, 0, w, h);
}

void Renderer::Impl::prepare_world(const SceneDescription& d, float aspect) {
  eye = d.eye.at;
  cam_right = d.eye.right();
  cam_up = d.eye.up();
  sun = d.sun;
  // The light, sky and haze of the level's place.
  sun_col = d.light.sun;
  sky_col = d.light.sky;
  ground_col = d.light.ground;
  horizon = d.light.horizon;
  zenith = d.light.zenith;
  below = d.light.below;
  fog_density = d.light.haze;
  flash = d.flash;
  view_aspect = aspect;
  viewproj = view_projection(d.eye, aspect, std::max(0.05f, d.eye.near_plane), 700);
  if (d.held_view) held_viewproj = view_projection(d.hand, aspect, 0.02f, 20);
  if (d.static_signature != static_signature) {
    rebuild_static(d.boxes, d.static_signature);
    fit_shadow();
  } else if (static_built_low != (quality == Quality::Low)) {
    // Low's batch differs (checkered floors, finer edged cells): built again under the same sun.
    rebuild_static(d.boxes, d.static_signature);
  }
  // The weapon takes the sun as it falls where the player stands; its spent cases keep theirs.
  held = d.held;
  for (uint32_t k = 0; k < d.held_weapon && k < held.v.size(); ++k) held.v[k].sun = eye_in_sun ? 1.0f : 0.0f;
  upload(dyn_vao, dyn_vbo, dyn_ibo, d.dyn);
  upload(held_vao, held_vbo, held_ibo, held);
  shadow_pass(static_cast<GLsizei>(d.dyn.i.size()));
}

// Which program draws what. Low: all in flat colours, the sun as baked. Medium: the level's
// boxes textured and its floors in flat colours, each reading the shadow map only in the cells a
// shadow's edge crosses; figures and the weapon textured and shadowed. High: all textured and
// shadowed by a map the figures cast into too.
// The scenery behind the play: only the parts the view looks into, then the land.
void Renderer::Impl::draw_scenery(const SceneDescription&,
                                  const std::function<void(const StaticWorldMesh::Range&)>& draw) const {
  for (const StaticWorldMesh::Range& r : scenery_draws(static_ranges, viewproj)) draw(r);
}

void Renderer::Impl::draw_world(const SceneDescription& d) {
  struct Way {
    LitProgram program;
    bool baked;
  };
  const int q = static_cast<int>(quality);
  const Way kBoxesBaked[3] = {{kLitFlat, true}, {kLitTextured, true}, {kLitSoftShadowed, false}},
            kBoxesEdged[3] = {{kLitFlat, true}, {kLitShadowed, false}, {kLitSoftShadowed, false}},
            kFloorsBaked[3] = {{kLitFlat, true}, {kLitFlat, true}, {kLitSoftShadowed, false}},
            kFloorsEdged[3] = {{kLitFlat, true}, {kLitFlatShadowed, false}, {kLitSoftShadowed, false}},
            kFigures[3] = {{kLitFlat, true}, {kLitShadowed, false}, {kLitSoftShadowed, false}},
            // The scenery and its land: far, hazy and baked, textured at High alone.
      kScenery[3] = {{kLitFlat, true}, {kLitFlat, true}, {kLitTextured, true}},
            // The weapon in hand takes the sun as it falls where the player stands.
      kHeld[3] = {{kLitFlat, true}, {kLitTextured, true}, {kLitSoftShadowed, false}};
  if (d.held_view && !held.empty()) {
    depth_range(0, kHeldDepth);
    use_lit(kHeld[q].program, held_viewproj, d.hand.at, 0, kHeld[q].baked);
    draw_lit(held_vao, static_cast<GLsizei>(held.i.size()));
  }
  depth_range(kHeldDepth, 1);
  auto draw_static = [&](const StaticWorldMesh::Range& r, Way way) {
    if (!r.count) return;
    use_lit(way.program, viewproj, eye, fog_density, way.baked);
    draw_lit(static_vao, static_cast<GLsizei>(r.count), r.first);
  };
  draw_static(static_ranges.walls_baked, kBoxesBaked[q]);
  draw_static(static_ranges.walls_edged, kBoxesEdged[q]);
  draw_static(static_ranges.tops_baked, kBoxesBaked[q]);
  draw_static(static_ranges.tops_edged, kBoxesEdged[q]);
  use_lit(kFigures[q].program, viewproj, eye, fog_density, kFigures[q].baked);
  draw_lit(dyn_vao, static_cast<GLsizei>(d.dyn.i.size()));
  draw_scenery(d, [&](const StaticWorldMesh::Range& r) { draw_static(r, kScenery[q]); });
  draw_static(static_ranges.floors_baked, kFloorsBaked[q]);
  draw_static(static_ranges.floors_edged, kFloorsEdged[q]);
  glDepthFunc(GL_LEQUAL);
}

void Renderer::Impl::rebuild_static(const std::vector<StaticBox>& boxes, uint64_t signature) {
  static_signature = signature;
  const bool low = quality == Quality::Low;
  static_built_low = low;
  StaticWorldMesh m = build_static_world(boxes, eye, sun, low, low ? kFinestCell : 0);
  glBindVertexArray(static_vao);
  glBindBuffer(GL_ARRAY_BUFFER, static_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.lit.v.size() * sizeof(LitVertex)), m.lit.v.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.lit.i.size() * sizeof(uint32_t)), m.lit.i.data(),
               GL_STATIC_DRAW);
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
  static_ranges = std::move(m);
  static_ranges.lit = {};
  static_ranges.casters = {};
  static_ranges.caster_i = {};
}

void Renderer::Impl::sky(const ViewPoint& view, float aspect) {
  const GLuint p = programs.sky;
  glUseProgram(p);
  glBindVertexArray(empty_vao);
  const Quat q = view.rotation;
  const Vec3 f = q * Vec3{0, 0, 1}, r = q * Vec3{1, 0, 0}, u = q * Vec3{0, 1, 0};
  const float t = std::tan(deg2rad(std::clamp(view.field_of_view, 1.0f, 170.0f)) / 2);
  glUniform3f(glGetUniformLocation(p, "u_fwd"), f.x, f.y, f.z);
  glUniform3f(glGetUniformLocation(p, "u_right"), r.x, r.y, r.z);
  glUniform3f(glGetUniformLocation(p, "u_up"), u.x, u.y, u.z);
  glUniform2f(glGetUniformLocation(p, "u_tan"), t * aspect, t);
  glUniform3f(glGetUniformLocation(p, "u_sun_dir"), sun.x, sun.y, sun.z);
  glUniform3f(glGetUniformLocation(p, "u_horizon"), horizon.r, horizon.g, horizon.b);
  glUniform3f(glGetUniformLocation(p, "u_zenith"), zenith.r, zenith.g, zenith.b);
  glUniform3f(glGetUniformLocation(p, "u_below"), below.r, below.g, below.b);
  glUniform2i(glGetUniformLocation(p, "u_cells"), kSkyCellsX, kSkyCellsY);
  // With land round the level to the horizon, nothing shows the sky more than 3 degrees below it
  // (the land's edge is hundreds of metres off, past every wall and roof the eye stands on).
  glUniform1f(glGetUniformLocation(p, "u_covered"), static_ranges.land.count ? -0.0523f : -2.0f);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDrawArrays(GL_TRIANGLES, 0, kSkyCellsX * kSkyCellsY * 6);
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  // The sun's disc, where the sky shows: its own small quad, so only the pixels round it pay.
  constexpr float kFar = 600;
  fx_sky.clear();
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
