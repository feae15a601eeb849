// The renderer's set-up (programs, buffers, textures, fonts, the offscreen frame and the shadow
// map), the light's programs, and the frame read back for a screenshot. A frame's passes in their
// order are in WorldPass.cpp, drawn from the scene description (view/SceneBuilder.h); the UI's
// batch is filled in UiPass.cpp.
#include "platform/frontend/render/Renderer.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/frontend/render/RendererImpl.h"

namespace eng::desktop {
namespace {

// Shadow maps by quality (none at Low).
constexpr int kShadowSize[3] = {0, 1536, 2048};

// Records a LitVertex layout in the vertex array. The array remembers the buffer names, not their
// contents, so this runs once at set-up and upload() may refill the buffers later. The attribute
// numbers 0 to 5 must agree with the inputs of the lit programs.
void lit_attributes(GLuint vao, GLuint vbo, GLuint ibo) {
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  const GLsizei stride = sizeof(LitVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(LitVertex, p)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(LitVertex, n)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(LitVertex, uv)));
  glEnableVertexAttribArray(3);
  // Normalised: a colour byte of 255 reaches the program as 1.0.
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(LitVertex, c)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(LitVertex, layer)));
  glEnableVertexAttribArray(5);
  glVertexAttribPointer(5, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(LitVertex, sun)));
}

// A name the program does not use gives -1, which glUniform calls ignore, so one caller can set
// the same uniforms on different program variants. The set3 helpers write to the program in use,
// so glUseProgram(p) must come first.
GLint uniform(GLuint p, const char* name) { return glGetUniformLocation(p, name); }
void set3(GLuint p, const char* name, Vec3 v) { glUniform3f(uniform(p, name), v.x, v.y, v.z); }
void set3(GLuint p, const char* name, Rgb c) { glUniform3f(uniform(p, name), c.r, c.g, c.b); }

}  // namespace

// Draws three circles about the centre, in the XY, XZ and YZ planes, as 24 lines each: 72 lines a
// sphere. The last segment ends at k = 24, a full turn, which closes the circle.
void DebugLines::sphere(Vec3 c, float r, DebugColor col) {
  constexpr int kSegments = 24;
  for (int axis = 0; axis < 3; ++axis)
    for (int i = 0; i < kSegments; ++i) {
      auto at = [&](int k) {
        float a = 2 * kPi * static_cast<float>(k) / kSegments;
        float u = std::cos(a) * r, v = std::sin(a) * r;
        return axis == 0 ? c + Vec3{u, v, 0} : axis == 1 ? c + Vec3{u, 0, v} : c + Vec3{0, u, v};
      };
      lines_.push_back({at(i), at(i + 1), col});
    }
}

// Needs a current OpenGL context, and `texture_dir` already stored by Renderer::init. A false
// return leaves the objects made so far in place, with `err` filled by the step that failed.
bool Renderer::Impl::init(const std::string& font_dir, std::string& err) {
  if (!programs.build(err)) return false;

  glGenVertexArrays(1, &static_vao);
  glGenBuffers(1, &static_vbo);
  glGenBuffers(1, &static_ibo);
  lit_attributes(static_vao, static_vbo, static_ibo);
  // The same layout over separate buffers, so refilling one batch leaves the geometry of the
  // others alone.
  glGenVertexArrays(1, &dyn_vao);
  glGenBuffers(1, &dyn_vbo);
  glGenBuffers(1, &dyn_ibo);
  lit_attributes(dyn_vao, dyn_vbo, dyn_ibo);
  glGenVertexArrays(1, &held_vao);
  glGenBuffers(1, &held_vbo);
  glGenBuffers(1, &held_ibo);
  lit_attributes(held_vao, held_vbo, held_ibo);

  glGenVertexArrays(1, &caster_vao);
  glBindVertexArray(caster_vao);
  glGenBuffers(1, &caster_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, caster_vbo);
  glGenBuffers(1, &caster_ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, caster_ibo);
  glEnableVertexAttribArray(0);
  // Casters carry positions only, 12 bytes a vertex, as the depth pass needs nothing else.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);

  glGenVertexArrays(1, &fx_vao);
  glBindVertexArray(fx_vao);
  glGenBuffers(1, &fx_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, fx_vbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FxVertex), reinterpret_cast<void*>(offsetof(FxVertex, p)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(FxVertex), reinterpret_cast<void*>(offsetof(FxVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(FxVertex), reinterpret_cast<void*>(offsetof(FxVertex, c)));

  glGenVertexArrays(1, &line_vao);
  glBindVertexArray(line_vao);
  glGenBuffers(1, &line_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, line_vbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  // Two triples of floats make a line vertex of 24 bytes; the second triple starts at byte 12.
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));

  glGenVertexArrays(1, &ui_vao);
  glBindVertexArray(ui_vao);
  glGenBuffers(1, &ui_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
  // The offsets below are counted in floats: 2 at 0, 2 at 2, 4 at 4 and 1 at 8. Reordering the
  // members of UiVertex means changing them here as well.
  const GLsizei stride = sizeof(UiVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
  // A core profile refuses to draw without a vertex array bound, even when a draw reads no
  // attributes.
  glGenVertexArrays(1, &empty_vao);
  glBindVertexArray(0);

  materials.load(texture_dir);
  // The pictures lie beside the texture folder: for a/textures they are read from a/pictures.
  if (!texture_dir.empty()) pictures.load(texture_dir.parent_path() / "pictures");
  if (!load_fonts(font_dir, err)) return false;
  // Applies the quality already stored, which brings the materials and the shadow map into line
  // with it. Renderer::set_quality would skip this, as the value has not changed.
  set_quality(quality);
  return true;
}

bool Renderer::Impl::load_fonts(const std::string& font_dir, std::string& err) {
  const char* files[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
  for (int k = 0; k < 2; ++k) {
    if (!fonts[k].load(font_dir + "/" + files[k], 96, err)) return false;
    glGenTextures(1, &font_tex[k]);
    glBindTexture(GL_TEXTURE_2D, font_tex[k]);
    // The atlas has one byte a texel and tightly packed rows, while OpenGL by default expects rows
    // to start on multiples of four bytes. The default is put back after the loop for later
    // uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, fonts[k].atlas_width(), fonts[k].atlas_height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 fonts[k].atlas().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  return true;
}

namespace {

// A frame to draw into: a colour texture and a depth buffer of w x h, made again on a new size.
void make_target(GLuint& fbo, GLuint& color, GLuint& depth, int& fw, int& fh, int w, int h) {
  // An unchanged size keeps the frame and its contents, and binds nothing. A new size drops all
  // three objects and leaves the new framebuffer bound, so callers must bind the one they want
  // themselves.
  if (fbo && w == fw && h == fh) return;
  if (fbo) {
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &color);
    glDeleteRenderbuffers(1, &depth);
  }
  fw = w;
  fh = h;
  glGenTextures(1, &color);
  glBindTexture(GL_TEXTURE_2D, color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The texture has a single level; the default minifying filter expects mipmaps and would leave
  // it incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
}

}  // namespace

// This is the frame that present() copies to the window and read() takes pixels from.
void Renderer::Impl::ensure_target(int w, int h) { make_target(fbo, fbo_color, fbo_depth, fbo_w, fbo_h, w, h); }

void Renderer::Impl::ensure_world(int w, int h) {
  make_target(world_fbo, world_color, world_depth, world_w, world_h, w, h);
}

// A size of 0 still makes a 1 x 1 map, but `shadow_size` stays 0, which is how shadow_pass() knows
// there is nothing to draw.
void Renderer::Impl::ensure_shadow_map(int size) {
  if (size == shadow_size) return;
  if (shadow_fbo) {
    glDeleteFramebuffers(1, &shadow_fbo);
    glDeleteTextures(1, &shadow_tex);
    shadow_fbo = shadow_tex = 0;
  }
  shadow_size = size;
  // The new map is empty, so even a level whose shadows are drawn once has to draw them again.
  shadows_stale = true;
  // Low samples it too (as lit everywhere), so it always has one.
  const int texels = std::max(size, 1);
  glGenTextures(1, &shadow_tex);
  glBindTexture(GL_TEXTURE_2D, shadow_tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, texels, texels, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  // Compared in the sampler, and filtered: four comparisons blended give soft edges for one lookup.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  // A lookup gives 1 where the compared depth is at or before the stored one. A map cleared to the
  // far depth therefore reads as lit.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadow_fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex, 0);
  const GLenum none = GL_NONE;
  // The framebuffer has depth and no colour, so drawing to and reading from colour are switched
  // off; desktop OpenGL 3.3 may otherwise call it incomplete.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  glViewport(0, 0, texels, texels);
  glClear(GL_DEPTH_BUFFER_BIT);  // lit everywhere until the level's casters are drawn
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::Impl::set_quality(Quality q) {
  quality = q;
  shadows_stale = true;
  materials.set_quality(q);
  // The quality's number indexes the size table, so the order of the Quality values and the table
  // must match.
  ensure_shadow_map(kShadowSize[static_cast<int>(q)]);
}

// The sun over the level: an orthographic view along its rays, fitted round the boxes that cast
// shadows, so the whole play area shares one map at its finest.
void Renderer::Impl::fit_shadow() {
  // A minimum above the maximum means an empty box: no casters, and the previous matrices stay.
  if (caster_min.x > caster_max.x) return;
  const Quat q = Quat::look_rotation(-sun);
  const Vec3 centre = (caster_min + caster_max) * 0.5f;
  // Half the box's diagonal plus one, so the view point lies outside the box whichever way the sun
  // stands. A box of 40 x 10 x 30 has a diagonal of about 51, giving a reach of 26.5 and, for a
  // unit `sun`, a view point 36.5 from the centre.
  const float reach = length(caster_max - caster_min) * 0.5f + 1;
  const M4 view = view_of(centre + sun * (reach + 10), q);
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  // The three bits of k choose a corner: k = 5 takes the maximum x, the minimum y and the maximum
  // z. The eight corners seen from the sun give the extent to cover.
  for (int k = 0; k < 8; ++k) {
    const Vec3 c{k & 1 ? caster_max.x : caster_min.x, k & 2 ? caster_max.y : caster_min.y,
                 k & 4 ? caster_max.z : caster_min.z};
    const Vec3 v = apply(view, c);
    const float a[3] = {v.x, v.y, v.z};
    for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], a[i]), hi[i] = std::max(hi[i], a[i]);
  }
  // A margin of texels all round, so that the map's edge (what lies beyond it reads) stays lit.
  const float margin = (hi[0] - lo[0]) * 0.01f + 0.5f;
  // The view looks down negative z, so the nearest corner has the largest z and the signs swap:
  // corners from -62 to -11 give a near plane of 10 and a far plane of 63.
  const M4 proj = ortho(lo[0] - margin, hi[0] + margin, lo[1] - margin, hi[1] + margin, -hi[2] - 1, -lo[2] + 1);
  shadow_vp = proj * view;
  M4 bias;  // clip space to texture space
  // Halves and shifts each axis, so that -1 to 1 becomes 0 to 1, for depth as well as for the two
  // map coordinates.
  bias.m[0] = bias.m[5] = bias.m[10] = 0.5f;
  bias.m[12] = bias.m[13] = bias.m[14] = 0.5f;
  shadow_tex_mat = bias * shadow_vp;
  // The width of one texel in the world, which use_lit() turns into its lift. A span of 100 has a
  // margin of 1.5, so at 2048 texels it is 103 / 2048, about 0.05. It follows the map size at the
  // time of this call.
  shadow_texel_world = (hi[0] - lo[0] + 2 * margin) / static_cast<float>(std::max(shadow_size, 1));
}

// Medium draws the level's shadows once, when the level appears (its figures show theirs as
// soft patches on the ground); High draws them every frame with the figures in them.
void Renderer::Impl::shadow_pass(GLsizei figures) {
  // `figures` counts indices from the start of the dynamic buffer, so that batch must be uploaded
  // with its figures first before this runs. The shadow framebuffer and its viewport stay set
  // afterwards; the next pass has to bind its own.
  if (quality == Quality::Low || !shadow_size) return;
  const bool figures_cast = quality == Quality::High;
  if (!figures_cast && !shadows_stale) return;
  glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
  glViewport(0, 0, shadow_size, shadow_size);
  glClear(GL_DEPTH_BUFFER_BIT);
  glUseProgram(programs.depth);
  glUniformMatrix4fv(uniform(programs.depth, "u_viewproj"), 1, GL_FALSE, shadow_vp.m);
  // The back faces: a face turned to the sun never shadows itself, whatever the map's precision.
  glCullFace(GL_FRONT);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depths away from the sun, more so on steep faces, to keep rounding from
  // speckling surfaces with their own shadow.
  glPolygonOffset(1.5f, 2.0f);
  if (caster_count) {
    glBindVertexArray(caster_vao);
    glDrawElements(GL_TRIANGLES, caster_count, GL_UNSIGNED_INT, nullptr);
  }
  if (figures_cast && figures) {
    glBindVertexArray(dyn_vao);
    glDrawElements(GL_TRIANGLES, figures, GL_UNSIGNED_INT, nullptr);
  }
  // Later passes count on back-face culling and no depth offset.
  glDisable(GL_POLYGON_OFFSET_FILL);
  glCullFace(GL_BACK);
  shadows_stale = false;
}

// Selects a lit program and gives it the light, haze, flash and textures of the draws that follow.
// Uniforms belong to their program, so switching to another variant means calling this again.
// `from` is the eye that distances are measured from.
void Renderer::Impl::use_lit(LitProgram which, const M4& vp, Vec3 from, float fog, bool baked) {
  const GLuint p = programs.lit[which];
  glUseProgram(p);
  glUniformMatrix4fv(uniform(p, "u_viewproj"), 1, GL_FALSE, vp.m);
  glUniform1f(uniform(p, "u_baked"), baked ? 1.0f : 0.0f);
  set3(p, "u_sun_dir", sun);
  set3(p, "u_sun_col", sun_col);
  set3(p, "u_sky_col", sky_col);
  set3(p, "u_ground_col", ground_col);
  set3(p, "u_eye", from);
  set3(p, "u_fog_col", horizon);
  glUniform1f(uniform(p, "u_fog_density"), fog);
  glUniform4f(uniform(p, "u_flash"), flash.at.x, flash.at.y, flash.at.z, flash.reach);
  set3(p, "u_flash_col", flash.color);
  // The flat variants get no material textures, and the two variants without shadows, below, get
  // no shadow map.
  if (which != kLitFlat && which != kLitFlatShadowed) {
    glUniform1i(uniform(p, "u_materials"), kMaterialUnit);
    glActiveTexture(GL_TEXTURE0 + kMaterialUnit);
    glBindTexture(GL_TEXTURE_2D_ARRAY, materials.texture());
  }
  if (which != kLitFlat && which != kLitTextured) {
    glUniformMatrix4fv(uniform(p, "u_shadow_mat"), 1, GL_FALSE, shadow_tex_mat.m);
    // One and a half texels in world units: texels of 0.05 give a lift of 0.075, so a coarser map
    // gets a larger one.
    glUniform1f(uniform(p, "u_shadow_lift"), shadow_texel_world * 1.5f);
    glUniform1i(uniform(p, "u_shadow"), kShadowUnit);
    const float texel = 1.0f / static_cast<float>(std::max(shadow_size, 1));
    glUniform2f(uniform(p, "u_shadow_texel"), texel, texel);
    glActiveTexture(GL_TEXTURE0 + kShadowUnit);
    glBindTexture(GL_TEXTURE_2D, shadow_tex);
  }
  // Other code binds textures without choosing a unit, and would otherwise replace the material or
  // shadow texture.
  glActiveTexture(GL_TEXTURE0);
}

// Replaces both buffers whole. The vertex array is bound first because the index buffer binding
// belongs to it; otherwise the bind below would change whichever array was current.
void Renderer::Impl::upload(GLuint vao, GLuint vbo, GLuint ibo, const LitBatch& b) {
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.v.size() * sizeof(LitVertex)), b.v.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.i.size() * sizeof(uint32_t)), b.i.data(),
               GL_STREAM_DRAW);
}

void Renderer::Impl::draw_lit(GLuint vao, GLsizei count, uint32_t first) {
  if (!count) return;
  glBindVertexArray(vao);
  // `first` counts indices, and OpenGL wants bytes: index 300 starts at byte 1200.
  glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<uintptr_t>(first) * 4));
}

// Draws unindexed triangles, either added to the picture or blended over it. It sets the blend
// function but not GL_BLEND, which must already be on, and it leaves that function set.
void Renderer::Impl::draw_fx(const FxBatch& b, const M4& vp, Vec3 from, float fog, bool additive) {
  if (b.v.empty()) return;
  glUseProgram(programs.fx);
  glUniformMatrix4fv(uniform(programs.fx, "u_viewproj"), 1, GL_FALSE, vp.m);
  set3(programs.fx, "u_eye", from);
  set3(programs.fx, "u_fog_col", horizon);
  glUniform1f(uniform(programs.fx, "u_fog_density"), fog);
  glUniform1f(uniform(programs.fx, "u_additive"), additive ? 1.0f : 0.0f);
  // Both weigh the new colour by its alpha; additive keeps all of what is behind, so overlapping
  // quads brighten whatever their order.
  glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(fx_vao);
  glBindBuffer(GL_ARRAY_BUFFER, fx_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.v.size() * sizeof(FxVertex)), b.v.data(), GL_STREAM_DRAW);
  glDisable(GL_CULL_FACE);  // quads face the camera whichever way they were wound
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(b.v.size()));
  glEnable(GL_CULL_FACE);
}

// --- The frame --------------------------------------------------------------------------------

Renderer::Renderer(SceneLook look) : impl_(std::make_unique<Impl>(look)) {}
Renderer::~Renderer() = default;

// The folder is stored first, as Impl::init reads it when it loads the materials and pictures.
bool Renderer::init(const std::string& font_dir, const std::filesystem::path& texture_dir, std::string& err) {
  impl_->texture_dir = texture_dir;
  return impl_->init(font_dir, err);
}

// Hands the gathered footsteps over and leaves an empty list, so none is returned twice.
std::vector<Footstep> Renderer::take_footsteps() { return std::exchange(impl_->footsteps, {}); }

// The scene builder is told on each call; the textures and shadow map are reworked only on a real
// change, since that discards the drawn shadows.
void Renderer::set_quality(Quality q) {
  impl_->builder.set_quality(q);
  if (q != impl_->quality) impl_->set_quality(q);
}

// Does nothing until an offscreen frame exists. The frame is stretched to the whole window with
// linear filtering, so a window of another shape distorts it.
void Renderer::present(int window_w, int window_h) {
  Impl& d = *impl_;
  if (!d.fbo || !d.offscreen) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, window_w, window_h);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBlitFramebuffer(0, 0, d.fbo_w, d.fbo_h, 0, 0, window_w, window_h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Copies the frame as tightly packed RGBA, top row first. Without a frame it returns false and
// leaves the arguments as they were.
bool Renderer::read(std::vector<uint8_t>& rgba, int& w, int& h) {
  Impl& d = *impl_;
  if (!d.fbo) return false;
  w = d.fbo_w;
  h = d.fbo_h;
  rgba.resize(static_cast<size_t>(w) * h * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // OpenGL reads bottom row first.
  const size_t row = static_cast<size_t>(w) * 4;
  std::vector<uint8_t> tmp(row);
  // Swaps rows from the outside in: with h = 5 it swaps 0 with 4 and 1 with 3, and the middle row
  // stays.
  for (int y = 0; y < h / 2; ++y) {
    uint8_t* a = rgba.data() + row * y;
    uint8_t* b = rgba.data() + row * (h - 1 - y);
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the frame is opaque
  return true;
}

// Blocks until the graphics driver has carried out all the commands given so far.
void Renderer::finish() { glFinish(); }

bool Renderer::write_png(const std::string& file, std::string& err) {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  if (!read(px, w, h)) {
    err = "no frame has been drawn yet";
    return false;
  }
  // The row stride of w * 4 matches the packing read() produces; a return of 0 means the file was
  // not written.
  if (!stbi_write_png(file.c_str(), w, h, 4, px.data(), w * 4)) {
    err = "cannot write " + file;
    return false;
  }
  return true;
}

}  // namespace eng::desktop
