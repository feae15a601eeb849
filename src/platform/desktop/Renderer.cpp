// The renderer's set-up (programs, meshes, fonts, the offscreen frame), a frame's passes in
// their order, and the frame read back for a screenshot. The passes are in WorldPass.cpp,
// CharacterPuppet.cpp, Guns.cpp and UiPass.cpp.
#include "platform/desktop/Renderer.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/desktop/RendererImpl.h"

namespace eng::desktop {

// Draws three circles of 24 chords each, 72 lines in all: axis 0 in the xy plane, axis 1 in xz,
// axis 2 in yz. The last chord runs from k = 23 to k = 24, a full turn, which closes the circle.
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

// Needs a current OpenGL context. The programs come first because the uniform locations are asked
// of the linked mesh program. The first program or font that fails ends the set-up with false, its
// message in `err`.
bool Renderer::Impl::init(const std::string& font_dir, std::string& err) {
  if (!programs.build(err)) return false;
  u_model = glGetUniformLocation(programs.mesh, "u_model");
  u_viewproj = glGetUniformLocation(programs.mesh, "u_viewproj");
  u_normal = glGetUniformLocation(programs.mesh, "u_normal");
  u_color = glGetUniformLocation(programs.mesh, "u_color");
  u_sun = glGetUniformLocation(programs.mesh, "u_sun");
  u_eye = glGetUniformLocation(programs.mesh, "u_eye");
  u_fog = glGetUniformLocation(programs.mesh, "u_fog");
  u_fog_density = glGetUniformLocation(programs.mesh, "u_fog_density");
  u_mode = glGetUniformLocation(programs.mesh, "u_mode");

  // The three shapes go into one builder and so share one vertex and one index buffer; each
  // MeshRange remembers which stretch of the indices is its own. draw_mesh passes no base vertex,
  // so the indices must count from the start of the shared vertex buffer.
  MeshBuilder b;
  meshes[static_cast<int>(Mesh::Cube)] = build_cube(b);
  meshes[static_cast<int>(Mesh::Sphere)] = build_sphere(b);
  meshes[static_cast<int>(Mesh::Cylinder)] = build_cylinder(b);
  glGenVertexArrays(1, &mesh_vao);
  glBindVertexArray(mesh_vao);
  glGenBuffers(1, &mesh_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, mesh_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.v.size() * sizeof(Vertex)), b.v.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &mesh_ibo);
  // The index buffer binding is stored in the bound vertex array, so this must happen while
  // mesh_vao is bound. draw_mesh relies on it and never binds the buffer itself.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh_ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.i.size() * sizeof(uint32_t)), b.i.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(3 * sizeof(float)));

  // A line vertex is six floats, position then colour, 24 bytes apart. The attribute pointers
  // remember line_vbo although it has no storage yet; lines() fills it when there is something to
  // draw.
  glGenVertexArrays(1, &line_vao);
  glBindVertexArray(line_vao);
  glGenBuffers(1, &line_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, line_vbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));

  glGenVertexArrays(1, &ui_vao);
  glBindVertexArray(ui_vao);
  glGenBuffers(1, &ui_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
  // The offsets follow UiVertex's nine floats: position at byte 0, uv at 8, colour at 16 and kind
  // at 32, with a stride of 36. Reordering its fields means changing these pointers and the
  // locations in the UI vertex shader together.
  const GLsizei stride = sizeof(UiVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
  // The sky is drawn without any vertex attributes, but a core profile still demands a bound
  // vertex array for a draw call.
  glGenVertexArrays(1, &empty_vao);
  glBindVertexArray(0);

  const char* files[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
  for (int k = 0; k < 2; ++k) {
    if (!fonts[k].load(font_dir + "/" + files[k], 96, err)) return false;
    glGenTextures(1, &font_tex[k]);
    glBindTexture(GL_TEXTURE_2D, font_tex[k]);
    // Atlas rows are one byte per pixel with no padding. Under the default alignment of 4, a width
    // of 510 would be read as 512 bytes a row and the glyphs would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, fonts[k].atlas_width(), fonts[k].atlas_height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 fonts[k].atlas().data());
    // No mipmaps are uploaded, and the default minifying filter needs them: without this the
    // texture would be incomplete and could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  return true;
}

// Keeps the offscreen frame while the size stays the same and rebuilds it otherwise, which loses
// the old picture. Only a rebuild leaves the framebuffer bound, so the caller has to bind it
// itself.
void Renderer::Impl::ensure_target(int w, int h) {
  if (fbo && w == fbo_w && h == fbo_h) return;
  if (fbo) {
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &fbo_color);
    glDeleteRenderbuffers(1, &fbo_depth);
  }
  fbo_w = w;
  fbo_h = h;
  glGenTextures(1, &fbo_color);
  glBindTexture(GL_TEXTURE_2D, fbo_color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glGenRenderbuffers(1, &fbo_depth);
  glBindRenderbuffer(GL_RENDERBUFFER, fbo_depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fbo_color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, fbo_depth);
}

// Works only between a begin_pass and the next change of program or vertex array, since it sets
// the mesh program's uniforms and draws from mesh_vao. Normals get a matrix of their own because
// the model matrix often scales unevenly.
void Renderer::Impl::draw_mesh(Mesh m, const M4& model, Color3 c, Shading shading) {
  float nm[9];
  normal_matrix(model, nm);
  glUniformMatrix4fv(u_model, 1, GL_FALSE, model.m);
  glUniformMatrix3fv(u_normal, 1, GL_FALSE, nm);
  glUniform4f(u_color, c.r, c.g, c.b, 1);
  glUniform1i(u_mode, static_cast<GLint>(shading));
  const MeshRange& r = meshes[static_cast<int>(m)];
  // `first` counts indices while OpenGL wants a byte offset: a first of 36 becomes 144.
  glDrawElements(GL_TRIANGLES, r.count, GL_UNSIGNED_INT, reinterpret_cast<void*>(r.first * sizeof(uint32_t)));
}

// --- The frame --------------------------------------------------------------------------------

Renderer::Renderer(SceneLook look) : impl_(std::make_unique<Impl>()) { impl_->look = std::move(look); }
// Defined here, where Impl is a complete type; unique_ptr could not delete it from the header.
Renderer::~Renderer() = default;

bool Renderer::init(const std::string& font_dir, std::string& err) { return impl_->init(font_dir, err); }

// Sets the OpenGL state it depends on at the start of each frame, so nothing left over from the
// previous frame's UI blending matters. Without a usable main camera the world is skipped and the
// UI is still drawn.
void Renderer::draw(const Engine& e, const DrawState& s) {
  Impl& d = *impl_;
  // A window with no area still gets a 1x1 frame, which keeps the target's size valid and the
  // aspect ratio free of a division by zero.
  const int w = std::max(1, s.width), h = std::max(1, s.height);
  d.offscreen = s.offscreen;
  // Comes before the bind below because it may replace d.fbo.
  if (s.offscreen) d.ensure_target(w, h);
  d.now = e.time();
  glBindFramebuffer(GL_FRAMEBUFFER, s.offscreen ? d.fbo : 0);
  glViewport(0, 0, w, h);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Meshes wind counter-clockwise in the engine's left-handed axes; the view's mirror to
  // OpenGL's right-handed ones turns that clockwise on screen.
  glFrontFace(GL_CW);
  // This colour stays visible wherever no camera draws: around a camera confined to a UI rect, or
  // everywhere when there is none. The viewport does not limit glClear.
  glClearColor(0.08f, 0.1f, 0.13f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const Camera* main = Camera::main_camera(e);
  // A camera bound to a UI object draws into its rect, and not at all while it is not shown.
  Rect area{0, 0, static_cast<float>(w), static_cast<float>(h)};
  if (main && main->viewport != ObjectRef{} && !(s.ui && viewport_rect(*s.ui, main->viewport.get(), area)))
    main = nullptr;
  if (main) {
    // UI rects measure y down from the top, the viewport up from the bottom. In a 720 pixel frame,
    // a rect from y 100 to 300 gets vy = 720 - 300 = 420.
    const int vx = static_cast<int>(std::lround(area.x0)), vy = static_cast<int>(std::lround(h - area.y1));
    const int vw = std::max(1, static_cast<int>(std::lround(area.w()))),
              vh = std::max(1, static_cast<int>(std::lround(area.h())));
    glViewport(vx, vy, vw, vh);
    const float aspect = static_cast<float>(vw) / static_cast<float>(vh);
    const Object& pose = main->object();
    // The fog hides the far plane: at distance 100 it covers 1 - exp(-0.65²), about 34%, and at
    // 700 practically everything. The lower bound on the near plane keeps a camera set to 0 from
    // breaking the projection.
    d.begin_pass(*main, pose, aspect, std::max(0.05f, main->near_plane), 700, 0.0065f);
    d.world(e, *main);
    // The sky last, behind everything by its depth: only the pixels the world left are shaded
    // (software OpenGL is bound by how many pixels it shades).
    d.sky(*main, pose, aspect);
    // sky() leaves its own program and the empty vertex array bound; this puts the mesh program
    // and mesh_vao back.
    d.begin_pass(*main, pose, aspect, std::max(0.05f, main->near_plane), 700, 0.0065f);
    if (s.debug) d.lines(s.debug->lines());
    // The weapon in hand: its own camera (the one drawn after the main one), fresh depth, so
    // it never sinks into a wall.
    const Camera* weapon = nullptr;
    // Only active, enabled cameras with a greater depth than the main one qualify. If several do,
    // the last in node order wins, not the deepest.
    std::vector<ObjectRef> nodes;
    pose.active_nodes(nodes);
    for (ObjectRef n : nodes)
      if (const Object* o = n.get())
        if (auto* c = o->get<Camera>(); c && c != main && c->is_active_and_enabled() && c->depth > main->depth)
          weapon = c;
    if (weapon) {
      glClear(GL_DEPTH_BUFFER_BIT);
      // A fog density of 0 makes the shader's fog share 1 - exp(0) = 0, so the weapon keeps its
      // plain colours.
      d.begin_pass(*weapon, weapon->object(), aspect, 0.02f, 20, 0);
      d.weapons(e, *main);
    }
    glViewport(0, 0, w, h);
  }

  // The UI is layered by draw order alone. With the depth test on, its quads could lose to the
  // world's depth, and with culling on, to their winding.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (s.ui) d.draw_ui(s);
  d.flush_ui(w, h);
  glBindVertexArray(0);
}

// Does nothing after a frame drawn straight to the window, which is already there. A window of
// another size gets the picture stretched to fit.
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

// Returns the latest offscreen frame, even if later frames went straight to the window. Before the
// first one it returns false and leaves the outputs untouched.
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
  // Swaps rows from the outside in. With h = 5, rows 0 and 4 then 1 and 3 change places, and the
  // middle row stays.
  for (int y = 0; y < h / 2; ++y) {
    uint8_t* a = rgba.data() + row * y;
    uint8_t* b = rgba.data() + row * (h - 1 - y);
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  // Blending writes alpha too: a half transparent UI pixel over an opaque one leaves 0.5 x 0.5 + 1
  // x 0.5 = 0.75, which would show as see-through in the PNG.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the frame is opaque
  return true;
}

bool Renderer::write_png(const std::string& file, std::string& err) {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  if (!read(px, w, h)) {
    err = "no frame has been drawn yet";
    return false;
  }
  // The last argument is the length of a row in bytes; stb returns 0 on failure.
  if (!stbi_write_png(file.c_str(), w, h, 4, px.data(), w * 4)) {
    err = "cannot write " + file;
    return false;
  }
  return true;
}

}  // namespace eng::desktop
