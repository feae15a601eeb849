// The game in a window: the window and its OpenGL context, what is drawn each frame, and what
// follows a frame (the cards' clocks, the feedback, the guide). The input is in Input.cpp, the
// frame pacing in Pacing.cpp, the test hooks in TestHooks.cpp, the benchmark in FrameRate.cpp.
#include "platform/frontend/window/Desktop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/Services.h"
#include "platform/frontend/view/EndSounds.h"
#include "platform/frontend/window/DesktopImpl.h"
#include "platform/prefs/Prefs.h"

#ifndef SHOOTER_FONT_DIR
#define SHOOTER_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace eng::desktop {

namespace {
constexpr const char* kPageNotOpened = "The store page could not be opened: no web browser answered.";
}  // namespace

Desktop::Impl::Impl(Engine& eng, const GameExports& game)
    : e(eng),
      names(game.look),
      level_choice(game.commands.level),
      renderer(names.scene),
      overlays(names.overlays),
      feel(names.hud, names.scene.civilian_tag),
      guide(names.hud) {}

Desktop::Impl::~Impl() {
  set_debug_draw(nullptr);
  for (auto& [id, pad] : pads) SDL_GameControllerClose(pad);
  if (gl) SDL_GL_DeleteContext(gl);
  if (window) SDL_DestroyWindow(window);
  if (sdl_started) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

void Desktop::Impl::drawable(int& w, int& h) const {
  if (host_sized && pixel_w > 0 && pixel_h > 0) {
    w = pixel_w;
    h = pixel_h;
  } else {
    SDL_GL_GetDrawableSize(window, &w, &h);
  }
}

// Window points (what SDL reports for the mouse) to drawable pixels: they differ on high-DPI screens.
void Desktop::Impl::to_pixels(float& x, float& y) const {
  int ww, wh, dw, dh;
  SDL_GetWindowSize(window, &ww, &wh);
  drawable(dw, dh);
  if (ww > 0 && wh > 0) {
    x *= static_cast<float>(dw) / static_cast<float>(ww);
    y *= static_cast<float>(dh) / static_cast<float>(wh);
  }
}

UiFrame Desktop::Impl::layout() const {
  int w, h;
  drawable(w, h);
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window, &ww, &wh);
  return layout_ui(e, static_cast<float>(w), static_cast<float>(h), static_cast<float>(prefs.ui_scale) / 100.0f,
                   overlays.bottom_strip(e, ads()), &overlays.end_hides(),
                   ww > 0 ? static_cast<float>(w) / static_cast<float>(ww) : 1);
}

bool Desktop::Impl::scope_shown(const UiFrame& ui) const {
  for (const UiItem& it : ui.items)
    if (it.image && names.scene.icon(it.image->sprite) == Icon::Scope) return true;
  return false;
}

void Desktop::Impl::make_controls(Recorder* rec) {
  controls = std::make_unique<Controls>(
      e, names.controls, [this] { return layout(); }, rec);
}

void Desktop::Impl::apply_prefs() {
  if (mixer) mixer->set_effects_volume(static_cast<float>(prefs.effects_volume) / 100.0f);
  if (mixer) mixer->set_music_volume(static_cast<float>(prefs.music_volume) / 100.0f);
  renderer.set_quality(static_cast<Quality>(prefs.step(quality_override)));
}

// A level is known by its scene's first object, new with each load.
void Desktop::Impl::govern() {
  const auto now = std::chrono::steady_clock::now();
  const double seconds = drawn_at ? std::chrono::duration<double>(now - *drawn_at).count() : 0;
  drawn_at = now;
  if (quality_override >= 0 || prefs.quality != DesktopPrefs::kAuto) return;
  // A script run as fast as the machine goes (--fast) is no player's frame rate, and its
  // pictures must not hang on how busy the machine is.
  if (!real_speed) return;
  if (auto_quality.step() != prefs.auto_step) auto_quality = AutoQuality(prefs.auto_step);
  uint64_t level = 0;
  if (e.scene_name() == names.hud.level_scene && !e.roots().empty())
    level = static_cast<uint64_t>(e.roots().front().index) << 32 | e.roots().front().gen;
  if (!auto_quality.frame(seconds, level)) return;
  prefs.auto_step = auto_quality.step();
  prefs.write(e.services().prefs());
  apply_prefs();
}

void Desktop::Impl::set_debug(bool on) {
  debug_on = on;
  debug.clear();
  set_debug_draw(on ? &debug : nullptr);
}

void Desktop::Impl::toggle_fullscreen() {
  const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  if (controls) controls->invalidate();
}

void Desktop::Impl::draw(float frame_seconds, bool offscreen) {
  govern();
  int w, h;
  drawable(w, h);
  UiFrame ui = layout();
  std::vector<OverlayWidget> over = front_widgets(ui);
  DrawState s;
  s.width = w;
  s.height = h;
  s.offscreen = offscreen;
  s.world_scale = world_scale;
  s.ui = &ui;
  s.overlays = &over;
  if (controls) {
    if (hover_x >= 0 && !modal())
      if (int b = button_at(ui, hover_x, hover_y); b >= 0) s.hovered = ui.items[b].object;
    s.held = controls->held_button();
    s.focused_overlay = pad_focus.focused(over);
    s.focused = s.focused_overlay ? nullptr : controls->focused();
    // The crosshair while a weapon is in hand and nothing covers the view; the scope draws
    // its own. What the last frames did shows over either.
    const bool in_play = level_in_play();
    s.crosshair = in_play && !scope_shown(ui);
    if (in_play) {
      s.hud = &feel.effects();
      s.pulsing = feel.effects().reload_control;
      s.pulse = feel.effects().cue_alpha;
    }
  }
  if (debug_on) {
    s.debug = &debug;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.1f ms  %.0f fps  %zu objects", frame_seconds * 1000.0f,
                  frame_seconds > 0 ? 1.0f / frame_seconds : 0.0f, e.object_count());
    s.debug_text = buf;
  }
  renderer.draw(e, s);
  renderer.present(w, h);
  SDL_GL_SwapWindow(window);
}

void Desktop::Impl::prefs_changed() {
  prefs.write(e.services().prefs());
  apply_prefs();
  controls->invalidate();
}

// What a frame asked of the speakers and the motors: the front end's own sounds and rumbles.
void Desktop::Impl::play_feedback() {
  for (const Footstep& f : renderer.take_footsteps()) feel.footstep(e, f.at, f.running);
  // What loops under the scene is read once a scene: the level's number holds within it.
  if (const ObjectRef first = e.roots().empty() ? ObjectRef{} : e.roots().front(); mixer && first != air_scene) {
    air_scene = first;
    if (const Air now = air_of(e, names.hud); now != air) {
      air = now;
      mixer->play_loop(Loop::Music, air.music, 1);
      mixer->play_loop(Loop::Ambience, air.ambience, kAmbienceVolume);
      mixer->set_place(air.echoes);
    }
  }
  for (const HudSound& snd : feel.take_sounds())
    if (mixer) mixer->play_placed(snd.clip, snd.volume, snd.where);
  for (const Rumble& r : feel.take_rumbles()) {
    for (auto& [id, pad] : pads)
      SDL_GameControllerRumble(pad, static_cast<Uint16>(r.low * 65535), static_cast<Uint16>(r.high * 65535),
                               static_cast<Uint32>(r.ms));
    if (vibrate) vibrate(std::max(r.low, r.high), r.ms);
  }
}

// After every frame: the cards' clocks, the feedback of the frame, the guide and its hint,
// and (where a person's input is taken) the mouse's mode.
void Desktop::Impl::after_frame(float dt, bool live_input) {
  controls->invalidate();
  feel.update(e, controls->ui(), dt);
  guide.update(e, dt, level_in_play());
  // After the guide, which may have put up a card no ad may cover (the game won).
  overlays.update(ads(), controls->ui(), dt, guide.blocks_input());
  if (page_failed && page_failed()) overlays.say(kPageNotOpened);
  if (guide.hint_due(e, level_in_play(), prefs.first_hint_seen)) {
    // The game's own Pause, so that a recording holds it and nobody is shot while reading.
    hint_paused = controls->pause_if_playing();
    controls->release_all();
    mouse_fires = false;
    guide.show_hint();
  }
  play_feedback();
  if (live_input) follow_mouse_mode();
}

void Desktop::Impl::guide_closed(Guide::Closed c) {
  if (c != Guide::Closed::Hint) return;
  prefs.first_hint_seen = true;
  prefs.write(e.services().prefs());
  controls->invalidate();
  if (std::exchange(hint_paused, false)) controls->pause_toggle();
}

bool Desktop::Impl::back() {
  if (overlays.back(ads())) return true;
  const Guide::Closed c = guide.back();
  guide_closed(c);
  return c != Guide::Closed::None;
}

bool Desktop::Impl::press_overlay(float px, float py) {
  bool changed = false;
  bool taken = overlays.press(px, py, e, ads(), controls->ui(), prefs, changed);
  if (changed) prefs_changed();
  if (taken) return true;
  Guide::Closed closed = Guide::Closed::None;
  taken = guide.press(px, py, e, controls->ui(), closed);
  guide_closed(closed);
  return taken;
}

std::vector<OverlayWidget> Desktop::Impl::front_widgets(const UiFrame& ui) {
  // An ad card or the settings cover everything while shown, the guide's widgets too; else
  // the guide's lie over the banner.
  std::vector<OverlayWidget> over = overlays.widgets(e, ads(), ui, prefs), guided = guide.widgets(e, ui);
  over.insert(overlays.blocks_input(ads()) ? over.begin() : over.end(), guided.begin(), guided.end());
  return over;
}

bool Desktop::Impl::pad_focus_move(int dx, int dy, bool modal) {
  const std::vector<OverlayWidget> ws = front_widgets(controls->ui());
  const OverlayWidget* on = pad_focus.focused(ws);
  // Left and right on a slider step it; up and down leave its row.
  if (on && on->action == OverlayWidget::kSettingSlider && dx != 0) {
    if (step_setting(prefs, on->row, dx)) prefs_changed();
    return true;
  }
  if (!modal && !on) return false;               // the scene's buttons lead
  if (pad_focus.move(ws, dx, -dy)) return true;  // window terms (down positive) to the canvas's
  if (!modal) pad_focus.clear();                 // off the front end's own, back to the scene's
  return modal;
}

bool Desktop::Impl::pad_focus_press() {
  const UiFrame& ui = controls->ui();
  const std::vector<OverlayWidget> ws = front_widgets(ui);
  const OverlayWidget* on = pad_focus.focused(ws);
  // A slider is stepped from side to side: a press at its centre would set it half way.
  if (!on || on->action == OverlayWidget::kSettingSlider) return on != nullptr;
  const Rect r = ui.to_window(on->rect);
  press_overlay(r.cx(), r.cy());
  return true;
}

bool Desktop::Impl::release_overlay(float px, float py) {
  if (!overlays.sliding()) return false;
  if (overlays.release(px, py, controls->ui(), prefs)) prefs_changed();
  return true;
}

Desktop::Desktop(Engine& e, const GameExports& game) : impl_(std::make_unique<Impl>(e, game)) {}
Desktop::~Desktop() = default;

bool Desktop::open(const WindowOptions& w, std::string& err) {
  Impl& d = *impl_;
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches are pointers of their own
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    err = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  d.sdl_started = true;
  // With no display SDL falls back to a driver that shows nothing, and the game would play on
  // unseen for ever. One named in SDL_VIDEODRIVER is what the caller asked for.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && !(asked && std::strstr(asked, driver.c_str()))) {
    err =
        "no display found (DISPLAY and WAYLAND_DISPLAY name none that answers), so the window cannot open; "
        "--headless runs the game without one";
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, w.gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, w.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  d.host_sized = w.host_sized;
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
  if (!w.host_sized) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  if (w.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  d.window = SDL_CreateWindow(w.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(320, w.width),
                              std::max(200, w.height), flags);
  if (!d.window) {
    err = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(d.window, 320, 200);
  d.gl = SDL_GL_CreateContext(d.window);
  if (!d.gl) {
    err = std::string(w.gles ? "cannot get OpenGL ES 3.0: " : "cannot get OpenGL 3.3: ") + SDL_GetError();
    return false;
  }
  d.vsync = w.vsync;
  // A browser paces the frames it asks for itself.
  if (!w.gles) {
    if (w.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!w.vsync) SDL_GL_SetSwapInterval(0);
  }
  d.quality_override = std::clamp(w.quality, -1, 2);
  if (!d.renderer.init(w.font_dir.empty() ? SHOOTER_FONT_DIR : w.font_dir, w.textures, err)) return false;
  d.prefs = DesktopPrefs::read(d.e.services().prefs());
  d.apply_prefs();
  for (int i = 0; i < SDL_NumJoysticks(); ++i) d.open_pad(i);
  d.make_controls(nullptr);
  return true;
}

void Desktop::watch_pages(std::function<bool()> failed) { impl_->page_failed = std::move(failed); }

void Desktop::set_world_scale(float share) { impl_->world_scale = std::clamp(share, 0.25f, 1.0f); }

void Desktop::use_sound(const std::filesystem::path& dir) {
  Impl& d = *impl_;
  std::string err;
  std::unique_ptr<MixerAudio> m = make_mixer_audio(dir, err);
  if (!m) {
    warn("sound is off: " + err);
    return;
  }
  d.mixer = m.get();
  d.e.services().audio().set_backend(std::make_unique<EndSounds>(d.e, d.names.overlays, std::move(m)));
  d.apply_prefs();
}

void Desktop::attention_lost() { impl_->attention_lost(); }

void Desktop::set_pixel_size(int width, int height) {
  Impl& d = *impl_;
  if (width == d.pixel_w && height == d.pixel_h) return;
  d.pixel_w = width;
  d.pixel_h = height;
  d.controls->invalidate();
}

void Desktop::set_vibration(std::function<void(float strength, int ms)> vibrate) {
  impl_->vibrate = std::move(vibrate);
}

bool Desktop::screenshot(const std::string& file, std::string& err) {
  // The frame shown, drawn again where it can be read back: nothing has run in between.
  impl_->draw(impl_->e.frame_time(), true);
  return impl_->renderer.write_png(file, err);
}

}  // namespace eng::desktop
