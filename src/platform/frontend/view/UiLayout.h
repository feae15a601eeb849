#pragma once
// The UI as the window shows it: every shown widget's rectangle, in drawing order, and what a
// pointer at a window point would touch. Layout only; drawing is the renderer's business, so
// this part runs (and is tested) without a window.
//
// Canvas units are reference pixels (1920x1080 is the reference screen), y up, origin at the
// bottom left of the window. The canvas is the window divided by one uniform scale, so on a
// wider window the canvas is wider than the reference and corner-anchored widgets stay in
// their corners. A rect the size of the whole reference screen (a full-screen panel) stretches
// to its parent, so panels cover any window shape. A strip along the bottom may be kept out of
// the canvas the panels stretch over (a banner's): nothing the scene lays out reaches into it.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/ui/Widgets.h"

namespace eng::desktop {

constexpr float kRefWidth = 1920, kRefHeight = 1080;

struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float w() const { return x1 - x0; }
  float h() const { return y1 - y0; }
  float cx() const { return (x0 + x1) * 0.5f; }
  float cy() const { return (y0 + y1) * 0.5f; }
  // A point of the canvas (y up) on this rect, as a pointer's hit: in window pixels (y down) a rect
  // spans [left, right) x [top, bottom), so an edge two rects share reaches exactly one of them.
  bool contains(float x, float y) const { return x >= x0 && x < x1 && y > y0 && y <= y1; }
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  Rect intersect(const Rect& o) const;
  bool operator==(const Rect&) const = default;
};

struct Rgba {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Rgba&) const = default;
};
// "#rrggbb" or "#rrggbbaa"; false (and `out` untouched) for anything else, "" included.
bool parse_color(std::string_view text, Rgba& out);

struct UiItem {
  Object* object = nullptr;
  RectLayout* layout = nullptr;
  Rect rect;        // canvas units
  Rect clip;        // what of it may show (scroll views clip their content)
  int parent = -1;  // the nearest laid-out ancestor's index
  int end = 0;      // one past the last item of its subtree
  Button* button = nullptr;
  Text* text = nullptr;
  Image* image = nullptr;
  ScrollView* scroll = nullptr;
  Rgba fill;  // the layout's colour; alpha 0 when it has none
  // A filled full-screen panel: it takes all input while shown. One with nothing to press is
  // left out of the layout while game time stands still: it waits on game time, and must not
  // hide the controls that go on meanwhile.
  bool covers = false;
  bool dimmed = false;  // on or under a button that cannot be pressed now
};

struct UiFrame {
  std::vector<UiItem> items;                     // drawing order: parents before children, later on top
  float scale = 1;                               // window pixels per canvas unit
  float width = kRefWidth, height = kRefHeight;  // the canvas, in canvas units
  float window_w = kRefWidth, window_h = kRefHeight;
  float bottom_strip = 0;  // canvas units kept free at the bottom edge
  int cover = -1;          // the top-most covering item, or -1

  // Window pixels (origin top left, y down) to canvas units, and back.
  void to_canvas(float px, float py, float& x, float& y) const;
  Rect to_window(const Rect& r) const;  // y down: y0 is the top edge
  bool owned_by_cover(int item) const { return cover < 0 || (item >= cover && item < items[cover].end); }
  int find(const Object* o) const;  // the item of an object, or -1
};

// Panels a level's end hides: while one of `ends` is shown, none of `alerts` drawn after it is
// (the end stays on top of everything that is not its own).
struct EndHides {
  std::vector<std::string> ends, alerts;
};

// Lays out every active widget of the engine's scene for a window of that size. `ui_scale`
// enlarges (above 1) or shrinks the whole UI; `bottom_strip` canvas units along the bottom edge
// are left to the caller.
UiFrame layout_ui(const Engine& e, float window_w, float window_h, float ui_scale = 1, float bottom_strip = 0,
                  const EndHides* hides = nullptr);

// Where a camera that draws into a UI object draws now, in window pixels (y down): false while
// the object is not shown or a covering panel lies over it.
bool viewport_rect(const UiFrame& f, const Object* viewport, Rect& window_rect);

// Whether a rect covers the reference screen, and so stretches to its parent.
bool is_full_screen(const RectLayout& r);

// The item of the top-most shown button under a window point that the current cover (if
// any) owns, or -1. A button that cannot be pressed still catches the pointer.
int button_at(const UiFrame& f, float px, float py);
// The top-most scroll view under the point (within the cover), or -1.
int scroll_view_at(const UiFrame& f, float px, float py);
// Free screen: no button under the point and no covering panel shown. Drags there turn the view.
bool free_at(const UiFrame& f, float px, float py);

// How far a scroll view's content slides: 0 at position 0, the overhang at position 1.
float scroll_overhang(const UiFrame& f, int scroll_item);

}  // namespace eng::desktop
