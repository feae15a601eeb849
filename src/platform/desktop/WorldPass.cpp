// The world pass: the scene's colliders as boxes, spheres and capsules in their paint, floors
// after what stands on them, bullets and muzzle flashes, the sky behind it all, debug lines.
#include <algorithm>
#include <cmath>

#include "platform/desktop/RendererImpl.h"
#include "platform/fx/Paint.h"
#include "platform/ui/Widgets.h"

namespace eng::desktop {
namespace {

// Whether `o` is `ancestor` or below it.
bool under(const Object* o, const Object* ancestor) {
  // Climbs the parents until it meets `ancestor` or runs past the root. A null `o` gives false.
  for (; o; o = o->parent().get())
    if (o == ancestor) return true;
  return false;
}

}  // namespace

// Prepares everything draw_mesh takes for granted: the mesh program, mesh_vao and the uniforms
// shared by a whole pass. It must run again after sky() or lines(), which bind their own. viewproj
// is kept because lines() uses it later.
void Renderer::Impl::begin_pass(const Camera& cam, const Object& pose, float aspect, float near_plane, float far_plane,
                                float fog_density) {
  eye = pose.position();
  // The view applies first, then the projection. The clamp keeps the tangent of the half angle
  // away from 0 and from infinity, whatever the camera's field of view says.
  viewproj = perspective(std::clamp(cam.field_of_view, 1.0f, 170.0f), aspect, near_plane, far_plane) *
             view_of(eye, pose.rotation());
  glUseProgram(programs.mesh);
  glBindVertexArray(mesh_vao);
  glUniformMatrix4fv(u_viewproj, 1, GL_FALSE, viewproj.m);
  glUniform3f(u_sun, sun.x, sun.y, sun.z);
  glUniform3f(u_eye, eye.x, eye.y, eye.z);
  glUniform3f(u_fog, fog.x, fog.y, fog.z);
  glUniform1f(u_fog_density, fog_density);
}

// Uses only the camera's rotation, so the sky stays put as the camera moves. Runs after world() so
// the depth test can reject the covered pixels.
void Renderer::Impl::sky(const Camera& cam, const Object& pose, float aspect) {
  glUseProgram(programs.sky);
  glBindVertexArray(empty_vao);
  const Quat q = pose.rotation();
  const Vec3 f = q * Vec3{0, 0, 1}, r = q * Vec3{1, 0, 0}, u = q * Vec3{0, 1, 0};
  // The same clamp as in begin_pass, or the sky would not line up with the world. At 90 degrees
  // and an aspect of 16:9, t is 1 and u_tan is (1.78, 1).
  const float t = std::tan(deg2rad(std::clamp(cam.field_of_view, 1.0f, 170.0f)) / 2);
  glUniform3f(glGetUniformLocation(programs.sky, "u_fwd"), f.x, f.y, f.z);
  glUniform3f(glGetUniformLocation(programs.sky, "u_right"), r.x, r.y, r.z);
  glUniform3f(glGetUniformLocation(programs.sky, "u_up"), u.x, u.y, u.z);
  glUniform2f(glGetUniformLocation(programs.sky, "u_tan"), t * aspect, t);
  glUniform3f(glGetUniformLocation(programs.sky, "u_sun"), sun.x, sun.y, sun.z);
  glUniform3f(glGetUniformLocation(programs.sky, "u_fog"), fog.x, fog.y, fog.z);
  glUniform2i(glGetUniformLocation(programs.sky, "u_cells"), kSkyCellsX, kSkyCellsY);
  glDepthMask(GL_FALSE);
  // The grid's triangles wind counter-clockwise on screen while draw() makes clockwise the front,
  // so culling would drop the whole sky.
  glDisable(GL_CULL_FACE);
  glDrawArrays(GL_TRIANGLES, 0, kSkyCellsX * kSkyCellsY * 6);
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
}

SurfaceStyle Renderer::Impl::surface_of(const Object& o) const {
  const Paint* paint = o.get<Paint>();
  return paint ? look.surface(paint->surface) : SurfaceStyle{};
}

// Draws a collider at its own centre offset within its object's pose. `static_look` affects only
// the fallback colour of boxes; spheres and capsules have a fixed grey.
void Renderer::Impl::collider(const Collider& c, bool static_look) {
  const Object& o = c.object();
  const M4 base = pose_of(o) * translate(c.center);
  switch (c.shape()) {
    case Collider::Shape::Box: {
      const Vec3 size = static_cast<const BoxCollider&>(c).size;
      const bool checkered = surface_of(o).checkered;
      Color3 col = !static_look ? Color3{0.5f, 0.55f, 0.62f}
                   : checkered  ? Color3{0.42f, 0.4f, 0.29f}
                                : Color3{0.58f, 0.58f, 0.6f};
      // The fallback colour is loaded first and replaced only if the paint's colour parses, so an
      // unreadable one leaves the box in its default.
      if (const Paint* paint = o.get<Paint>()) {
        Rgba painted{col.r, col.g, col.b, 1};
        if (parse_color(paint->color, painted)) col = {painted.r, painted.g, painted.b};
      }
      draw_mesh(Mesh::Cube, base * scale(size), col, checkered ? Shading::Checkered : Shading::Lit);
      break;
    }
    case Collider::Shape::Sphere: {
      const float r = static_cast<const SphereCollider&>(c).radius;
      // The scale is the diameter: a radius of 0.5 leaves the mesh at its own size.
      draw_mesh(Mesh::Sphere, base * scale(Vec3{1, 1, 1} * (2 * r)), {0.55f, 0.55f, 0.58f});
      break;
    }
    case Collider::Shape::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      capsule(base, cap.radius, cap.height, {0.55f, 0.55f, 0.58f});
      break;
    }
  }
}

void Renderer::Impl::flash(const ParticleEffect& fx, float size) {
  Rgba c{1, 0.82f, 0.48f, 1};
  parse_color(fx.color, c);
  const Color3 col{c.r, c.g, c.b};
  const M4 b = pose_of(fx.object()) * scale(Vec3{1, 1, 1} * size);
  // Turns the star quickly enough to look different in each frame: at 1 s the angle is 997 mod 90
  // = 7. The remainder is taken in double, before the cast, so the angle stays precise as the
  // clock grows.
  const float spin = static_cast<float>(std::fmod(now * 997.0, 90.0));
  draw_mesh(Mesh::Sphere, b * scale(Vec3{1, 1, 1} * 0.09f), {1, 1, 0.85f}, Shading::Glowing);
  for (int k = 0; k < 2; ++k)
    draw_mesh(Mesh::Cube, b * rot_z(spin + 45.0f * k) * translate({0, 0, 0.05f}) * scale({0.24f, 0.03f, 0.1f}), col,
              Shading::Glowing);
  draw_mesh(Mesh::Cube, b * translate({0, 0, 0.1f}) * scale({0.04f, 0.04f, 0.22f}), col, Shading::Glowing);
}

// Sorts each active object into one case: skipped, character, bullet, or a plain object whose
// components are drawn one by one. Needs begin_pass to have run for the same camera.
void Renderer::Impl::world(const Engine& e, const Camera& main) {
  const Object* cam_obj = &main.object();
  std::vector<ObjectRef> nodes;
  for (ObjectRef r : e.roots())
    if (Object* o = r.get()) o->active_nodes(nodes);
  std::vector<const Object*> characters;
  std::vector<const Collider*> floors;
  for (ObjectRef n : nodes) {
    const Object* o = n.get();
    // Whatever hangs below the camera is left to weapons(), and objects with a RectLayout belong
    // to the UI.
    if (!o || under(o, cam_obj) || o->get<RectLayout>()) continue;
    // The player's own body would fill the view.
    if (under(cam_obj, o)) continue;
    // character() has already drawn the whole figure, so its parts must not appear again as bare
    // colliders. This relies on a character coming before its parts in `nodes`.
    bool in_character = false;
    for (const Object* c : characters)
      if (under(o, c)) in_character = true;
    if (in_character) continue;
    // An object whose Animator is disabled falls through and is drawn from its colliders.
    if (auto* anim = o->get<Animator>(); anim && anim->is_active_and_enabled()) {
      characters.push_back(o);
      character(*o, *anim, o->tag() == look.civilian_tag);
      continue;
    }
    // Without the check for empty, a look with no bullet tag would turn objects with an empty tag
    // into streaks. The streak is 1.4 long and centred 0.7 back, so its front end sits at the
    // bullet.
    if (!look.bullet_tag.empty() && o->tag() == look.bullet_tag) {
      // A bright streak trailing behind the bullet along its flight.
      draw_mesh(Mesh::Cube, pose_of(*o) * translate({0, 0, -0.7f}) * scale({0.05f, 0.05f, 1.4f}), {1, 0.86f, 0.4f},
                Shading::Glowing);
      continue;
    }
    for (auto& comp : o->components()) {
      if (auto* c = dynamic_cast<const Collider*>(comp.get()); c && c->enabled && !c->is_trigger) {
        // Floors are only collected here and drawn after the loop.
        if (surface_of(*o).floor) floors.push_back(c);
        else collider(*c, c->is_static);
      } else if (auto* fx = dynamic_cast<const ParticleEffect*>(comp.get()); fx && fx->enabled && fx->showing())
        flash(*fx, 1);
    }
    int variant = 1;
    // A displayed gun is drawn in addition to the object's own colliders. It turns 25 degrees a
    // second, a full turn in 14.4 seconds.
    for (const GunModel& g : look.guns)
      if (gun_name(o->name(), g, variant)) {
        // Shop display: turned slowly on its stand.
        gun(pose_of(*o) * rot_y(static_cast<float>(std::fmod(now * 25.0, 360.0))), g.style, variant, 0, 2.2f);
      }
  }
  // Floors last: what stands on them has set the depth, so the pixels they hide are not shaded.
  for (const Collider* c : floors) collider(*c, c->is_static);
}

// Each line becomes 12 floats, two ends of position and colour, in the layout line_vao expects. An
// empty list returns before touching any OpenGL state.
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
  // The buffer gets new storage on each call, so the number of lines may change freely from frame
  // to frame.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(l.size() * 2));
}

}  // namespace eng::desktop
