#pragma once
// The game in a web page: the desktop front end in the page's canvas (OpenGL ES 3.0, which is
// WebGL2 there), with what a phone's browser asks for besides.
//
// - The frame is the browser's frame callback (requestAnimationFrame) instead of a loop; it
//   runs the desktop's pass of the loop, so the frame time is measured and clamped as there.
// - The canvas gets the CSS size the page gives it times the render scale's pixel ratio
//   (RenderScale.h), followed at every frame: rotation, resizes, full screen.
// - The page hidden (a tab switch, the phone locked) or turned to portrait is the window's
//   focus loss: held fingers let go and a level being played pauses.
// - The data folder lives in the page's memory; after every frame that changed it, the page's
//   script stores what changed in IndexedDB in one transaction (FolderMirror.h).
// - Web pages open in a new tab, after the same http/https filter as the desktop's opener.
//
// page/shooter-page.js is the other half: it downloads the files under a progress bar, fills
// the data folder from IndexedDB before the game starts, keeps the game to one tab, asks for
// full screen and a landscape lock on the first tap, and starts the sound there.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/automation/Runner.h"
#include "platform/core/Engine.h"
#include "platform/exports/GameExports.h"

namespace eng::web {

struct PageOptions {
  std::filesystem::path data_dir = "/data";    // as the page's script filled it
  std::filesystem::path fonts_dir = "/fonts";  // packaged with the page
  std::filesystem::path sounds_dir;            // the game's sounds; empty: silent
  std::filesystem::path textures_dir;          // the materials' textures; empty: surfaces plain
};

class Page {
 public:
  Page(Engine& e, const GameExports& game, PageOptions options);
  ~Page();
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // Before the game starts: what the data folder holds now is what the storage holds.
  void adopt_data_folder();
  // The canvas's WebGL2 context, the renderer and the sound. False with `err` when there is
  // no WebGL2 to be had.
  bool open(std::string& err);
  // The script's commands from the browser's console (shooter.run in the page's script), run
  // by `runner`, whose trace goes to the console: what the page's tests read the game by.
  void use_console(automation::Runner& runner);
  // After the launch frame: hands the frames to the browser and returns. From then on the
  // page's script reaches this page (one a program) through the calls in Page.cpp.
  void run();

  void attention_lost();
  void storage_failed();
  int run_script(const std::string& script);
  // Where a shown control is on the page, in CSS pixels (Desktop::locate).
  bool locate(const std::string& name, float& css_x, float& css_y);
  Engine& engine() const;
  // Frames played so far, the render scale's pixel ratio and the canvas's size in pixels.
  struct Stats {
    long frames = 0;
    float ratio = 1;
    int width = 0, height = 0;
  };
  Stats stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Shows on the page, in place of the game, why it could not start.
void show_failure(const std::string& why);

// Opens an http or https address in a new browsing context with no way back to this one
// (noopener); false for any other address.
bool open_in_new_tab(const std::string& address);

}  // namespace eng::web
