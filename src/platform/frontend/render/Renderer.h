#pragma once
// The OpenGL renderer: the level's fixed boxes as one textured batch with ambient occlusion baked
// in, lit by a sun that casts shadows over the play area, the sky and its sun, characters as
// jointed figures posed by their animators and their walk, the weapon in hand, the effects the
// frame's feedback asks for (impacts, sparks, tracers, casings, the muzzle's light), then the UI
// and the desktop's overlays. It draws straight into the window; a frame meant for a screenshot
// is drawn into an offscreen frame first and copied to the window, so the picture is exactly the
// frame shown. Needs a current OpenGL 3.3 core context; no GL type appears here.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/exports/Look.h"
#include "platform/frontend/view/HudFeedback.h"
#include "platform/frontend/view/Overlays.h"
#include "platform/frontend/view/SceneDescription.h"
#include "platform/frontend/view/UiLayout.h"

namespace eng::desktop {

// Rays, lines and spheres the game asks for, kept for one frame.
class DebugLines : public DebugDraw {
 public:
  struct Line {
    Vec3 a, b;
    DebugColor c;
  };
  void ray(Vec3 from, Vec3 dir, DebugColor c) override { lines_.push_back({from, from + dir, c}); }
  void line(Vec3 a, Vec3 b, DebugColor c) override { lines_.push_back({a, b, c}); }
  void sphere(Vec3 centre, float radius, DebugColor c) override;
  void clear() { lines_.clear(); }
  const std::vector<Line>& lines() const { return lines_; }

 private:
  std::vector<Line> lines_;
};

struct DrawState {
  int width = 0, height = 0;  // drawable pixels
  const UiFrame* ui = nullptr;
  const std::vector<OverlayWidget>* overlays = nullptr;
  const Object* hovered = nullptr;                 // the button under the pointer
  const Object* held = nullptr;                    // the button a pointer holds down
  const Object* focused = nullptr;                 // the button a gamepad's focus is on: ringed
  const OverlayWidget* focused_overlay = nullptr;  // or the front end's own control it is on
  bool crosshair = false;
  // What the last frames did to the player (hit markers, the damage flash, low health, the
  // reload cue), over the HUD; null when no level is in play.
  const HudEffects* hud = nullptr;
  const Object* pulsing = nullptr;    // a control that pulses (the reload control of an empty magazine)
  float pulse = 0;                    // its pulse, 0..1
  const DebugLines* debug = nullptr;  // null when the debug view is off
  std::string debug_text;
  // Into the offscreen frame, to be read back (a screenshot). A software renderer pays a
  // whole-screen copy for it, so ordinary frames go straight to the window.
  bool offscreen = false;
  // The share of the frame's pixels the 3D is drawn at (the page's render scale); the UI is
  // drawn at all of them.
  float world_scale = 1;
};

class Renderer {
 public:
  explicit Renderer(SceneLook look);
  ~Renderer();
  // `texture_dir`: the materials' textures (empty: every surface plain).
  bool init(const std::string& font_dir, const std::filesystem::path& texture_dir, std::string& err);
  // What the world costs to shade; takes effect at the next frame.
  void set_quality(Quality q);
  // The frame of `e`: its scene description built (view/SceneBuilder.h), then drawn.
  void draw(const Engine& e, const DrawState& s);
  // A frame from its description alone.
  void draw(const SceneDescription& scene, const DrawState& s);
  // Copies a frame drawn offscreen to the window's framebuffer (size in pixels).
  void present(int window_w, int window_h);
  // The last frame drawn offscreen, rows top first, RGBA.
  bool read(std::vector<uint8_t>& rgba, int& w, int& h);
  bool write_png(const std::string& file, std::string& err);
  // Waits until every command sent has been drawn (the frame-rate benchmark times whole frames).
  void finish();
  // The footsteps of the figures drawn since the last call (their strides follow the ground
  // they cover), for the front end to play.
  std::vector<Footstep> take_footsteps();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng::desktop
