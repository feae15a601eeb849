#include "platform/web/Page.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "platform/core/Camera.h"
#include "platform/core/Object.h"
#include "platform/frontend/window/Desktop.h"
#include "platform/services/Url.h"
#include "platform/web/FolderMirror.h"
#include "platform/web/RenderScale.h"

namespace {

// The page's script (page/shooter-page.js) sets Module.shooterPage up before the program starts.
// A batch of puts and removes becomes one IndexedDB transaction at the commit.
EM_JS(void, page_store_put, (const char* name, const char* data, int size),
      { Module.shooterPage.storePut(UTF8ToString(name), HEAPU8.slice(data, data + size)); });
EM_JS(void, page_store_remove, (const char* name), { Module.shooterPage.storeRemove(UTF8ToString(name)); });
EM_JS(void, page_store_commit, (), { Module.shooterPage.storeCommit(); });
EM_JS(void, page_first_frame, (), { Module.shooterPage.firstFrame(); });
EM_JS(void, page_ended, (const char* why), { Module.shooterPage.ended(UTF8ToString(why)); });
// The phone's own motor, where the browser offers one; a short buzz stands in for a rumble's strength.
EM_JS(void, page_vibrate, (int ms), {
  if (navigator.vibrate) navigator.vibrate(ms);
});
EM_JS(int, page_open_tab, (const char* address), { return Module.shooterPage.openTab(UTF8ToString(address)) ? 1 : 0; });

constexpr const char* kCanvas = "#canvas";

}  // namespace

namespace eng::web {

namespace {
Page* running = nullptr;  // the page the page's script calls, from run() on
}  // namespace

struct Page::Impl {
  Engine& e;
  PageOptions options;
  desktop::Desktop desk;
  FolderMirror mirror;
  float device_ratio = 1;
  RenderScale scale{1};
  automation::Runner* console = nullptr;
  double last_tick = 0;
  bool ended = false;

  Impl(Engine& eng, const GameExports& game, PageOptions o)
      : e(eng), options(std::move(o)), desk(eng, game), mirror(options.data_dir) {}

  // The canvas's backing store: its CSS size times its ratio (canvas_ratio: the screen's, so that
  // the HUD and every text are sharp); the 3D is drawn at the render scale's share of it.
  void fit_canvas() {
    const float dpr = static_cast<float>(emscripten_get_device_pixel_ratio());
    if (dpr != device_ratio) {  // another screen, or the page zoomed
      device_ratio = dpr;
      scale = RenderScale(dpr);
    }
    double css_w = 0, css_h = 0;
    emscripten_get_element_css_size(kCanvas, &css_w, &css_h);
    const float full = canvas_ratio(device_ratio, scale.ratio());
    const int w = std::max(1, static_cast<int>(std::lround(css_w * full)));
    const int h = std::max(1, static_cast<int>(std::lround(css_h * full)));
    int now_w = 0, now_h = 0;
    emscripten_get_canvas_element_size(kCanvas, &now_w, &now_h);
    if (now_w != w || now_h != h) emscripten_set_canvas_element_size(kCanvas, w, h);
    desk.set_pixel_size(w, h);
    desk.set_world_scale(scale.ratio() / full);
  }

  void store_changes() {
    const FolderChanges c = mirror.changes();
    if (c.empty()) return;
    for (const auto& [name, content] : c.put)
      page_store_put(name.c_str(), content.data(), static_cast<int>(content.size()));
    for (const std::string& name : c.removed) page_store_remove(name.c_str());
    page_store_commit();
  }

  void tick() {
    const double now = emscripten_get_now() / 1000.0;
    if (last_tick > 0) scale.frame(now - last_tick);
    last_tick = now;
    fit_canvas();
    const bool go_on = desk.play_step();
    if (!go_on) finish();
    store_changes();
    std::cout.flush();
  }

  void finish() {
    ended = true;
    emscripten_cancel_main_loop();
    desk.end_play();
    page_ended(e.fatal_error().c_str());
  }

  static void tick_of(void* self) { static_cast<Impl*>(self)->tick(); }
};

Engine& Page::engine() const { return impl_->e; }

Page::Page(Engine& e, const GameExports& game, PageOptions options)
    : impl_(std::make_unique<Impl>(e, game, std::move(options))) {}
Page::~Page() {
  if (running == this) running = nullptr;
}

void Page::adopt_data_folder() { impl_->mirror.assume_stored(); }

bool Page::open(std::string& err) {
  Impl& d = *impl_;
  desktop::WindowOptions w;
  w.gles = true;
  w.host_sized = true;
  w.font_dir = d.options.fonts_dir.string();
  w.textures = d.options.textures_dir;
  d.device_ratio = static_cast<float>(emscripten_get_device_pixel_ratio());
  d.scale = RenderScale(d.device_ratio);
  if (!d.desk.open(w, err)) return false;
  d.fit_canvas();
  d.desk.set_vibration([](float, int ms) { page_vibrate(ms); });
  if (!d.options.sounds_dir.empty()) d.desk.use_sound(d.options.sounds_dir);
  return true;
}

void Page::use_console(automation::Runner& runner) { impl_->console = &runner; }

void Page::run() {
  Impl& d = *impl_;
  running = this;
  d.fit_canvas();
  d.desk.begin_play("");
  d.store_changes();  // what the launch frame saved
  std::cout.flush();
  page_first_frame();
  // 0: at the browser's own pace; 0: main returns, the page goes on.
  emscripten_set_main_loop_arg(&Impl::tick_of, &d, 0, 0);
}

void Page::attention_lost() {
  Impl& d = *impl_;
  if (d.ended) return;
  d.desk.attention_lost();
  d.store_changes();
  std::cout.flush();
}

void Page::storage_failed() { impl_->mirror.forget(); }

int Page::run_script(const std::string& script) {
  Impl& d = *impl_;
  if (!d.console || d.ended) return automation::Runner::kFailed;
  const int status = d.console->run_text(script, std::cerr);
  d.store_changes();
  std::cout.flush();
  return status;
}

bool Page::locate(const std::string& name, float& css_x, float& css_y) {
  Impl& d = *impl_;
  float px = 0, py = 0;
  if (d.ended || !d.desk.locate(name, px, py)) return false;
  double css_w = 0, css_h = 0;
  emscripten_get_element_css_size(kCanvas, &css_w, &css_h);
  int w = 0, h = 0;
  emscripten_get_canvas_element_size(kCanvas, &w, &h);
  if (w <= 0 || h <= 0) return false;
  css_x = px * static_cast<float>(css_w) / static_cast<float>(w);
  css_y = py * static_cast<float>(css_h) / static_cast<float>(h);
  return true;
}

Page::Stats Page::stats() const {
  Stats s;
  s.frames = static_cast<long>(impl_->e.frame_count());
  s.ratio = impl_->scale.ratio();
  emscripten_get_canvas_element_size(kCanvas, &s.width, &s.height);
  return s;
}

void show_failure(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  page_ended(why.c_str());
}

bool open_in_new_tab(const std::string& address) {
  return is_openable_url(address) && page_open_tab(address.c_str()) != 0;
}

}  // namespace eng::web

// --- What the page's script calls -------------------------------------------------------------

namespace {
std::string answer;  // what the calls below return, until the next call
}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void shooter_attention_lost() {
  if (eng::web::running) eng::web::running->attention_lost();
}

EMSCRIPTEN_KEEPALIVE void shooter_storage_failed() {
  if (eng::web::running) eng::web::running->storage_failed();
}

// Script commands (automation.md) between two frames; their trace and answers go to the
// console. The status: 0, or 2 for a line that cannot be run (said on the console).
EMSCRIPTEN_KEEPALIVE int shooter_run(const char* script) {
  return eng::web::running ? eng::web::running->run_script(script) : 1;
}

// "X Y": the centre of a shown control in CSS pixels of the page; "" when none is shown.
EMSCRIPTEN_KEEPALIVE const char* shooter_locate(const char* name) {
  float x = 0, y = 0;
  answer.clear();
  if (eng::web::running && eng::web::running->locate(name, x, y)) answer = std::to_string(x) + " " + std::to_string(y);
  return answer.c_str();
}

// "YAW PITCH" of the main camera in degrees, as the script's `look` takes them; "" without one.
EMSCRIPTEN_KEEPALIVE const char* shooter_view() {
  answer.clear();
  const eng::Camera* c = eng::web::running ? eng::Camera::main_camera(eng::web::running->engine()) : nullptr;
  if (c) {
    const eng::Vec3 a = c->object().rotation().euler_degrees();
    answer = std::to_string(a.y) + " " + std::to_string(-a.x);
  }
  return answer.c_str();
}

// "FRAMES RATIO WIDTH HEIGHT": frames played, the render scale's pixel ratio, the canvas in pixels.
EMSCRIPTEN_KEEPALIVE const char* shooter_stats() {
  answer.clear();
  if (eng::web::running) {
    const eng::web::Page::Stats s = eng::web::running->stats();
    std::ostringstream out;
    out << s.frames << ' ' << s.ratio << ' ' << s.width << ' ' << s.height;
    answer = out.str();
  }
  return answer.c_str();
}

}  // extern "C"
