/*
 * Flattens the engine's active widgets into one list of rectangles and answers pointer questions
 * from it. layout_ui fixes the scale and the canvas, then a single Walker goes depth first through
 * the roots, passing position, clip, slide and dimming down by value and appending items to the
 * shared frame. A parent is appended before its children, so list order is drawing order, a
 * subtree is one run of indices, and the hit tests search from the back. Items hold raw pointers
 * into the scene, so a frame is usable only while those objects live.
 */
#include "platform/frontend/view/UiLayout.h"

#include <algorithm>

#include "platform/core/Object.h"

namespace eng::desktop {

// Rects that do not overlap give crossed edges, not a zero rect: empty() reports them and
// contains() accepts no point in them.
Rect Rect::intersect(const Rect& o) const {
  return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

namespace {
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool parse_color(std::string_view text, Rgba& out) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
  float c[4] = {1, 1, 1, 1};
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    int hi = hex_digit(text[i + 1]), lo = hex_digit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    // Digit pairs start at index 1, so i / 2 is the channel: "#ff8000" gives 1, 128/255 and 0, and
    // alpha keeps its 1.
    c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

bool is_full_screen(const RectLayout& r) { return r.width >= kRefWidth && r.height >= kRefHeight; }

void UiFrame::to_canvas(float px, float py, float& x, float& y) const {
  x = px / scale;
  y = (window_h - py) / scale;
}

Rect UiFrame::to_window(const Rect& r) const {
  return {r.x0 * scale, window_h - r.y1 * scale, r.x1 * scale, window_h - r.y0 * scale};
}

int UiFrame::find(const Object* o) const {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].object == o) return static_cast<int>(i);
  return -1;
}

namespace {

// A shown button that can be pressed, on `o` or below it.
bool offers_control(const Object& o) {
  if (!o.active_self()) return false;
  if (const Button* b = o.get<Button>(); b && b->enabled && b->interactable) return true;
  for (ObjectRef c : o.children())
    if (const Object* child = c.get(); child && offers_control(*child)) return true;
  return false;
}

bool named(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

struct Walker {
  UiFrame& f;
  bool time_stands_still;
  const EndHides* hides;
  bool end_shown = false;

  void visit(Object& o, int parent, Rect parent_rect, Rect clip, float slide, bool dimmed) {
    if (!o.active_self()) return;
    if (hides && end_shown && named(hides->alerts, o.name())) return;
    // The flag lasts for the whole walk, so an end under one root also hides alerts under later
    // roots; alerts visited earlier stay.
    if (hides && named(hides->ends, o.name())) end_shown = true;
    int self = -1;
    RectLayout* layout = o.get<RectLayout>();
    // A covering panel with nothing to press waits on game time (a loading screen, say). Over a
    // frozen game it would wait for ever and take every press meanwhile, with the controls that
    // go on (resume, the level's end) hidden under it: it stays out until time runs again.
    if (layout && layout->enabled && time_stands_still && is_full_screen(*layout) && !offers_control(o)) {
      Rgba fill{0, 0, 0, 0};
      if (parse_color(layout->color, fill) && fill.a > 0) return;
    }
    if (layout && layout->enabled) {
      UiItem it;
      it.object = &o;
      it.layout = layout;
      if (is_full_screen(*layout)) {
        it.rect = {parent_rect.x0 + layout->x, parent_rect.y0 + layout->y, parent_rect.x1 + layout->x,
                   parent_rect.y1 + layout->y};
      } else {
        // The anchor picks a point of the parent and the rect is centred on it: in a parent
        // spanning 0 to 1920, anchor 1, x -100 and width 160 give a centre of 1820 and edges 1740
        // and 1900.
        float ax = parent_rect.x0 + layout->anchor_x * parent_rect.w() + layout->x + slide;
        float ay = parent_rect.y0 + layout->anchor_y * parent_rect.h() + layout->y;
        it.rect = {ax - layout->width / 2, ay - layout->height / 2, ax + layout->width / 2, ay + layout->height / 2};
      }
      it.clip = clip;
      it.parent = parent;
      if (auto* b = o.get<Button>(); b && b->enabled) {
        it.button = b;
        dimmed = dimmed || !b->interactable;
      }
      it.dimmed = dimmed;
      if (auto* t = o.get<Text>(); t && t->enabled) it.text = t;
      if (auto* i = o.get<Image>(); i && i->enabled) it.image = i;
      if (auto* s = o.get<ScrollView>(); s && s->enabled) it.scroll = s;
      Rgba fill{0, 0, 0, 0};
      if (parse_color(layout->color, fill)) it.fill = fill;
      else it.fill = {0, 0, 0, 0};
      it.covers = is_full_screen(*layout) && it.fill.a > 0;
      // Kept as an index because the children's push_back can reallocate the vector, which would
      // leave a reference dangling.
      self = static_cast<int>(f.items.size());
      f.items.push_back(it);
      if (it.covers) f.cover = self;
      parent = self;
      parent_rect = it.rect;
      // The nearest laid-out item uses up the slide; its descendants move with it through
      // parent_rect. An object without a layout passes the slide on unchanged.
      slide = 0;
      // Narrowed only after the item stored its own clip, so a scroll view clips its content and
      // not itself.
      if (it.scroll) clip = clip.intersect(it.rect);
    }
    for (ObjectRef c : o.children()) {
      Object* child = c.get();
      if (!child) continue;
      float child_slide = slide;
      if (self >= 0 && f.items[self].scroll) {
        // The content slides left as the position goes from 0 to 1, by what it overhangs.
        if (RectLayout* cl = child->get<RectLayout>()) {
          // Content 3000 wide in a view of 1200 overhangs by 1800, so position 0.5 shifts it by
          // -900. Content that fits does not move.
          float overhang = std::max(0.0f, cl->width - parent_rect.w());
          float pos = std::clamp(f.items[self].scroll->horizontal_position, 0.0f, 1.0f);
          child_slide = -pos * overhang;
        }
      }
      visit(*child, parent, parent_rect, clip, child_slide, dimmed);
    }
    if (self >= 0) f.items[self].end = static_cast<int>(f.items.size());
  }
};

bool shown(const UiFrame& f, int i, float x, float y) {
  const UiItem& it = f.items[i];
  return it.rect.contains(x, y) && it.clip.contains(x, y);
}

}  // namespace

UiFrame layout_ui(const Engine& e, float window_w, float window_h, float ui_scale, float bottom_strip,
                  const EndHides* hides) {
  UiFrame f;
  f.window_w = std::max(1.0f, window_w);
  f.window_h = std::max(1.0f, window_h);
  // The smaller ratio keeps the whole reference screen visible at ui_scale 1: a 2560x1080 window
  // gives min(1.33, 1) = 1 and a canvas of 2560x1080.
  f.scale = std::min(f.window_w / kRefWidth, f.window_h / kRefHeight) * std::clamp(ui_scale, 0.25f, 4.0f);
  f.width = f.window_w / f.scale;
  f.height = f.window_h / f.scale;
  f.bottom_strip = std::clamp(bottom_strip, 0.0f, f.height / 2);
  Rect canvas{0, f.bottom_strip, f.width, f.height};
  Walker w{f, e.time_scale() == 0, hides};
  for (ObjectRef r : e.roots())
    if (Object* o = r.get()) w.visit(*o, -1, canvas, canvas, 0, false);
  return f;
}

// Only buttons stop the search, so an image drawn over a button does not shield it from the
// pointer.
int button_at(const UiFrame& f, float px, float py) {
  float x, y;
  f.to_canvas(px, py, x, y);
  for (int i = static_cast<int>(f.items.size()) - 1; i >= 0; --i)
    if (f.items[i].button && f.owned_by_cover(i) && shown(f, i, x, y)) return i;
  return -1;
}

int scroll_view_at(const UiFrame& f, float px, float py) {
  float x, y;
  f.to_canvas(px, py, x, y);
  for (int i = static_cast<int>(f.items.size()) - 1; i >= 0; --i)
    if (f.items[i].scroll && f.owned_by_cover(i) && shown(f, i, x, y)) return i;
  return -1;
}

// An object scrolled wholly out of its clip counts as not shown; window_rect is written only on
// success.
bool viewport_rect(const UiFrame& f, const Object* viewport, Rect& window_rect) {
  const int i = viewport ? f.find(viewport) : -1;
  if (i < 0 || !f.owned_by_cover(i)) return false;
  const Rect r = f.items[i].rect.intersect(f.items[i].clip);
  if (r.empty()) return false;
  window_rect = f.to_window(r);
  return true;
}

bool free_at(const UiFrame& f, float px, float py) { return f.cover < 0 && button_at(f, px, py) < 0; }

float scroll_overhang(const UiFrame& f, int scroll_item) {
  const UiItem& view = f.items[scroll_item];
  float most = 0;
  // The range also holds deeper descendants; the parent test keeps to the items laid out directly
  // in the view.
  for (int i = scroll_item + 1; i < view.end; ++i)
    if (f.items[i].parent == scroll_item) most = std::max(most, f.items[i].rect.w() - view.rect.w());
  return most;
}

}  // namespace eng::desktop
