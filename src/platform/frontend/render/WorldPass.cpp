// The world pass: the level's fixed boxes rebuilt into their batch when they change, the sky
// with its sun, and the debug lines.
#include <algorithm>
#include <cmath>

#include "platform/frontend/render/RendererImpl.h"

namespace eng::desktop {
namespace {

// Low reads no shadow map: the cells a shadow's edge crosses are cut down to this (metres).
constexpr float kFinestCell = 0.3f;

}  // namespace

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
  static_ranges = {m.walls_baked,  m.walls_edged,  m.tops_baked, m.tops_edged, m.floors_baked,
                   m.floors_edged, m.near_scenery, {},           m.land};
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
