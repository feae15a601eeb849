#pragma once
// The OpenGL renderer: the world drawn from its colliders, characters posed by their
// animators, the weapon in hand in a second pass, then the UI and the desktop's overlays.
// It draws straight into the window; a frame meant for a screenshot is drawn into an
// offscreen frame first and copied to the window, so the picture is exactly the frame shown.
// Needs a current OpenGL 3.3 core context; no GL type appears here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/desktop/HudFeedback.h"
#include "platform/desktop/Overlays.h"
#include "platform/desktop/UiLayout.h"
#include "platform/exports/Look.h"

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
  const Object* hovered = nullptr;  // the button under the pointer
  const Object* held = nullptr;     // the button a pointer holds down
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
};

class Renderer {
 public:
  explicit Renderer(SceneLook look);
  ~Renderer();
  bool init(const std::string& font_dir, std::string& err);
  void draw(const Engine& e, const DrawState& s);
  // Copies a frame drawn offscreen to the window's framebuffer (size in pixels).
  void present(int window_w, int window_h);
  // The last frame drawn offscreen, rows top first, RGBA.
  bool read(std::vector<uint8_t>& rgba, int& w, int& h);
  bool write_png(const std::string& file, std::string& err);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng::desktop
