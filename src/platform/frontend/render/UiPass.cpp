// The UI pass: the scene's laid-out widgets (fills, text, pictures and the icons the game's
// look names), the crosshair with the hit markers and the kill over it, the damage flash and
// the low-health rim, the desktop's overlays and the debug text, in one batch.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/frontend/render/RendererImpl.h"
#include "platform/ui/Widgets.h"

namespace eng::desktop {

// Clips on the CPU, so widgets with different clips can share one batch without a scissor change
// between them. It adds either nothing or exactly six vertices, which flush_ui relies on.
void Renderer::Impl::quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Rgba c,
                          UiKind k, const Rect& clip) {
  // Drops what lies outside the clip or merely touches it, and empty or reversed rectangles too.
  // Callers may therefore pass a bar of zero width, and the divisions by span below never meet a
  // zero.
  if (x1 <= clip.x0 || x0 >= clip.x1 || y1 <= clip.y0 || y0 >= clip.y1 || x1 <= x0 || y1 <= y0) return;
  // Cut to the clip, carrying the texture coordinates along.
  auto cut = [](float& a0, float& a1, float& t0, float& t1, float lo, float hi) {
    // Both are taken before either end moves, so the second cut still measures against the full
    // length. A quad from 0 to 100 with coordinates 0 to 1, clipped to 25 to 75, ends with
    // coordinates 0.25 to 0.75.
    const float span = a1 - a0, ts = t1 - t0;
    if (a0 < lo) {
      t0 += (lo - a0) / span * ts;
      a0 = lo;
    }
    if (a1 > hi) {
      t1 -= (a1 - hi) / span * ts;
      a1 = hi;
    }
  };
  cut(x0, x1, u0, u1, clip.x0, clip.x1);
  cut(y0, y1, v0, v1, clip.y0, clip.y1);
  const float kind = static_cast<float>(k);
  UiVertex a{x0, y0, u0, v0, c.r, c.g, c.b, c.a, kind}, b{x1, y0, u1, v0, c.r, c.g, c.b, c.a, kind},
      d{x1, y1, u1, v1, c.r, c.g, c.b, c.a, kind}, e{x0, y1, u0, v1, c.r, c.g, c.b, c.a, kind};
  // Two triangles sharing the diagonal a to d, written out in full because the batch is drawn
  // without indices.
  ui.insert(ui.end(), {a, b, d, a, d, e});
}

// Adds a four-sided shape whose corners must be given in order around it, each with its own
// colour, so that the blend between them makes a gradient. Nothing is clipped here, unlike in
// quad.
void Renderer::Impl::corners(const float (&xy)[8], const Rgba (&c)[4]) {
  const float kind = static_cast<float>(kSolid);
  UiVertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = {xy[2 * i], xy[2 * i + 1], 0, 0, c[i].r, c[i].g, c[i].b, c[i].a, kind};
  ui.insert(ui.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
}

void Renderer::Impl::stroke(float ax, float ay, float bx, float by, float width, Rgba c) {
  const float dx = bx - ax, dy = by - ay, len = std::sqrt(dx * dx + dy * dy);
  // A line without length has no direction, and the division below would fail.
  if (len <= 0) return;
  // Half the width along the line's normal. From (0,0) to (10,0) at width 4 the offset is (0,2),
  // so the corners lie at y 2 and y -2.
  const float nx = -dy / len * width / 2, ny = dx / len * width / 2;
  corners({ax + nx, ay + ny, bx + nx, by + ny, bx - nx, by - ny, ax - nx, ay - ny}, {c, c, c, c});
}

// Layers the effects from the bottom up: the low-health rim, the damage on each edge, the kill,
// the hit, then the cue. Each value doubles as the effect's opacity, and at 0 the effect adds
// nothing.
void Renderer::Impl::hud_effects(const HudEffects& fx, int width, int height) {
  const float w = static_cast<float>(width), h = static_cast<float>(height), cx = w / 2, cy = h / 2;
  // k scales marks and captions with the window's height: 1 up to 720 pixels, 1.5 at 1080. The
  // rims go by the shorter side m instead, so 0.3 of it is 216 pixels in a 1280x720 window.
  const float k = std::max(1.0f, h / 720.0f), m = std::min(w, h);
  const Rect screen{0, 0, w, h};
  // A band along an edge, strongest at the edge and gone `depth` pixels in.
  auto rim = [&](int edge, float depth, Rgba c) {
    // The same colour with no alpha, so the band fades without shifting towards black.
    const Rgba o{c.r, c.g, c.b, 0};
    switch (edge) {
      case HudEffects::kLeft:
        // Corners run from top left clockwise, and the colours follow the same order: c on the
        // window's edge, o on the inner side.
        corners({0, 0, depth, 0, depth, h, 0, h}, {c, o, o, c});
        break;
      case HudEffects::kRight:
        corners({w - depth, 0, w, 0, w, h, w - depth, h}, {o, c, c, o});
        break;
      case HudEffects::kTop:
        corners({0, 0, w, 0, w, depth, 0, depth}, {c, c, o, o});
        break;
      default:
        corners({0, h - depth, w, h - depth, w, h, 0, h}, {o, o, c, c});
        break;
    }
  };
  if (fx.low_health > 0)
    for (int edge = 0; edge < 4; ++edge) rim(edge, 0.3f * m, {0.6f, 0, 0, 0.6f * fx.low_health});
  for (int edge = 0; edge < 4; ++edge)
    if (fx.edge[edge] > 0) rim(edge, 0.16f * m, {0.95f, 0.08f, 0.05f, 0.8f * fx.edge[edge]});

  // Four slanted ticks round the crosshair, over a dark edge so that they read on a bright sky.
  auto ticks = [&](float from, float to, float thick, Rgba c) {
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) {
        // from and to are measured along each axis, so a tick starting at 8 begins about 11.3 from
        // the centre on the diagonal.
        const float ax = cx + sx * from * k, ay = cy + sy * from * k, bx = cx + sx * to * k, by = cy + sy * to * k;
        // The dark stroke goes first and is 2 wider, which leaves 1 showing on either side. Its
        // alpha follows c's, so both fade together.
        stroke(ax, ay, bx, by, (thick + 2) * k, {0, 0, 0, 0.5f * c.a});
        stroke(ax, ay, bx, by, thick * k, c);
      }
  };
  auto caption = [&](const std::string& s, float dy, float size, Rgba c) {
    // The box is centred dy below the crosshair and 600 wide before scaling; text shrinks a longer
    // caption to fit it.
    const Rect r{cx - 300 * k, cy + dy * k - size * k, cx + 300 * k, cy + dy * k + size * k};
    const Rect shadow{r.x0 + 2 * k, r.y0 + 2 * k, r.x1 + 2 * k, r.y1 + 2 * k};
    text(s, shadow, size * k, {0, 0, 0, 0.6f * c.a}, true, screen);
    text(s, r, size * k, c, true, screen);
  };
  if (fx.kill > 0) {
    // It swells a little as it fades.
    ticks(13, 32 + 8 * (1 - fx.kill), 4.5f, {0.95f, 0.15f, 0.1f, fx.kill});
    caption(fx.head_kill ? "HEAD SHOT KILL" : "KILL", 62, 26, {1, 0.3f, 0.25f, fx.kill});
  }
  if (fx.hit > 0) {
    if (fx.head) ticks(10, 26, 4, {1, 0.55f, 0.1f, fx.hit});
    else ticks(8, 19, 2.5f, {1, 1, 1, fx.hit});
  }
  // Centred at 112, below the kill's caption at 62, so that both can show at once.
  if (!fx.cue.empty()) caption(fx.cue, 112, 40, {1, 0.72f, 0.1f, fx.cue_alpha});
}

// Draws one line centred in r: it measures the string, shrinks it if it is too wide, measures
// again, then lays out the glyphs and sends each through quad, which clips it.
void Renderer::Impl::text(std::string_view s, const Rect& r, float size_px, Rgba c, bool bold, const Rect& clip) {
  if (s.empty() || size_px <= 0.5f) return;
  const Font& f = fonts[bold ? 1 : 0];
  float k = size_px / f.baked_height();
  const float width = f.layout(s, k, 0, 0, nullptr);
  // A string 200 wide in a rectangle 100 wide has its scale multiplied by 96/200. Only the width
  // is fitted; height is left to the clip.
  if (width > r.w() * 0.96f && width > 0) k *= r.w() * 0.96f / width;  // shrink to fit, never overflow
  const float w = f.layout(s, k, 0, 0, nullptr);
  // y runs down, so the baseline sits below the centre. With an ascent of 30 and a descent of -10
  // at scale 1 it is 10 lower, and the glyphs span 20 either way.
  const float baseline = r.cy() + (f.ascent() + f.descent()) / 2 * k;
  std::vector<Font::Quad> qs;
  f.layout(s, k, r.cx() - w / 2, baseline, &qs);
  // The kind must agree with the font picked above, since the glyph coordinates hold only for that
  // font's texture.
  for (const Font::Quad& q : qs) quad(q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1, c, bold ? kBold : kText, clip);
}

void Renderer::Impl::lock(float cx, float cy, float s, Rgba c, const Rect& clip) {
  // Window pixels run down: the body below, the shackle over it.
  const Rgba gold{0.93f * c.r, 0.72f * c.g, 0.25f * c.b, c.a}, dark{0.2f, 0.15f, 0.05f, c.a};
  // The parts are fractions of s round the centre, so one size scales the whole lock. c tints the
  // gold, while the keyhole takes only its alpha and must come last to show on the body.
  rect({cx - s * 0.32f, cy - s * 0.08f, cx + s * 0.32f, cy + s * 0.38f}, gold, clip);
  rect({cx - s * 0.24f, cy - s * 0.36f, cx - s * 0.14f, cy - s * 0.08f}, gold, clip);
  rect({cx + s * 0.14f, cy - s * 0.36f, cx + s * 0.24f, cy - s * 0.08f}, gold, clip);
  rect({cx - s * 0.24f, cy - s * 0.38f, cx + s * 0.24f, cy - s * 0.28f}, gold, clip);
  rect({cx - s * 0.04f, cy + s * 0.04f, cx + s * 0.04f, cy + s * 0.22f}, dark, clip);
}

// Flat, bold shapes over a dark edge, so that each reads at a glance on a bright sky or a dark wall.
void Renderer::Impl::hud_icon(Icon icon, float cx, float cy, float s, float a, const Rect& clip) {
  // Every colour carries a, so the icon fades as one.
  const Rgba edge{0, 0, 0, 0.55f * a}, white{1, 1, 1, a}, red{0.9f, 0.2f, 0.17f, a}, gold{1, 0.8f, 0.25f, a},
      brass{0.95f, 0.72f, 0.3f, a}, tip{0.75f, 0.45f, 0.2f, a};
  auto disc = [&](float x, float y, float r, Rgba c) {
    // The coordinates run from -1 to 1 across the square, with the centre at 0. As quad cuts them
    // along with the edges, a clipped disc keeps its curve.
    quad(x - r, y - r, x + r, y + r, -1, -1, 1, 1, c, kDisc, clip);
  };
  switch (icon) {
    case Icon::Health: {
      const float R = s * 0.46f, t = s * 0.13f, l = s * 0.3f;
      // The edge reaches 0.46 + 0.04 = 0.5 of s, so the icon just fills its square.
      disc(cx, cy, R + s * 0.04f, edge);
      disc(cx, cy, R, red);
      rect({cx - l, cy - t, cx + l, cy + t}, white, clip);
      rect({cx - t, cy - l, cx + t, cy + l}, white, clip);
      break;
    }
    case Icon::Ammo:
      // Window pixels run down: each cartridge's tip is at its top.
      for (int k = -1; k <= 1; ++k) {
        // At s 100 the three cartridges stand 27 apart and are 20 wide, leaving 7 between them, of
        // which the dark edges take 2 on each side.
        const float x = cx + k * s * 0.27f, w = s * 0.1f, top = cy - s * 0.42f, body = cy - s * 0.16f,
                    base = cy + s * 0.42f;
        rect({x - w - 2, top - 2, x + w + 2, base + 2}, edge, clip);
        rect({x - w * 0.6f, top, x + w * 0.6f, body}, tip, clip);
        rect({x - w, body, x + w, base}, brass, clip);
        rect({x - w, base - s * 0.07f, x + w, base}, {0.7f, 0.5f, 0.2f, a}, clip);
      }
      break;
    case Icon::Kills: {
      const float R = s * 0.36f, t = s * 0.07f;
      disc(cx, cy, R + t + s * 0.04f, edge);
      disc(cx, cy, R + t, red);
      // The ring is made by covering: at s 100 a red disc of radius 43 under a dark one of 29
      // leaves a band 14 wide. The order of these discs matters.
      disc(cx, cy, R - t, {0.1f, 0.1f, 0.12f, 0.9f * a});
      rect({cx - t * 0.7f, cy - s * 0.48f, cx + t * 0.7f, cy - s * 0.12f}, red, clip);
      rect({cx - t * 0.7f, cy + s * 0.12f, cx + t * 0.7f, cy + s * 0.48f}, red, clip);
      rect({cx - s * 0.48f, cy - t * 0.7f, cx - s * 0.12f, cy + t * 0.7f}, red, clip);
      rect({cx + s * 0.12f, cy - t * 0.7f, cx + s * 0.48f, cy + t * 0.7f}, red, clip);
      disc(cx, cy, t, red);
      break;
    }
    // Takes every icon without a case of its own; image sends HeadShots here.
    default: {  // a head and shoulders in a gold ring
      const float R = s * 0.46f;
      disc(cx, cy, R + s * 0.04f, edge);
      disc(cx, cy, R, gold);
      disc(cx, cy, R * 0.82f, {0.12f, 0.1f, 0.08f, 0.92f * a});
      disc(cx, cy - s * 0.1f, s * 0.16f, gold);
      rect({cx - s * 0.22f, cy + s * 0.1f, cx + s * 0.22f, cy + s * 0.3f}, gold, clip);
      break;
    }
  }
}

// Tries the name as a packed picture first, then as an icon of the look, and otherwise fills a
// plain rectangle. A picture file therefore wins over an icon of the same name. it.image must be
// set.
void Renderer::Impl::image(const UiItem& it, const Rect& r, Rgba c, const Rect& clip) {
  if (const PictureAtlas::Place* p = pictures.find(it.image->sprite)) {
    // On a control that is shut, the picture greys and carries a lock: it reads as locked at a glance.
    quad(r.x0, r.y0, r.x1, r.y1, p->u0, p->v0, p->u1, p->v1, it.dimmed ? Rgba{1, 1, 1, c.a} : c,
         it.dimmed ? kPictureShut : kPicture, clip);
    if (it.dimmed) {
      // In a 200x100 picture s is 50: the dark disc has a radius of 27.5 and the lock a size of
      // 40, both centred.
      const float s = std::min(r.w(), r.h()) * 0.5f;
      rect({r.cx() - s * 0.55f, r.cy() - s * 0.55f, r.cx() + s * 0.55f, r.cy() + s * 0.55f}, {0, 0, 0, 0.45f}, clip,
           kDisc);
      lock(r.cx(), r.cy(), s * 0.8f, {1, 1, 1, 1}, clip);
    }
    return;
  }
  // May hold no icon. An empty optional equals none of the values tested below, so an unknown name
  // falls through to the plain fill.
  const std::optional<Icon> icon = look.icon(it.image->sprite);
  const float s = std::min(r.w(), r.h());
  if (icon == Icon::Scope) {
    // Black all round a clear circle, with the reticle across it.
    const float R = std::min(r.w(), r.h()) * 0.46f, cx = r.cx(), cy = r.cy();
    // Coordinates are in units of R from the centre, so the circle stays round in any rectangle.
    // At 400x200, R is 92 and they run to about 2.17 across and 1.09 down.
    quad(r.x0, r.y0, r.x1, r.y1, (r.x0 - cx) / R, (r.y0 - cy) / R, (r.x1 - cx) / R, (r.y1 - cy) / R, {0, 0, 0, 1},
         kScope, clip);
    const Rgba ink{0, 0, 0, 0.9f};
    rect({cx - R, cy - 1, cx + R, cy + 1}, ink, clip);
    rect({cx - 1, cy - R, cx + 1, cy + R}, ink, clip);
    // Thick bars from 0.3 R out to the rim on the left, the right and below; above, the thin line
    // stands alone.
    rect({cx - R, cy - 3, cx - R * 0.3f, cy + 3}, ink, clip);
    rect({cx + R * 0.3f, cy - 3, cx + R, cy + 3}, ink, clip);
    rect({cx - 3, cy + R * 0.3f, cx + 3, cy + R}, ink, clip);
    for (int k = 1; k <= 4; ++k) {
      // With R at 100 the marks fall 6, 12, 18 and 24 below the centre, all short of the thick bar
      // that begins at 30.
      const float y = cy + R * 0.06f * static_cast<float>(k);
      rect({cx - 6, y - 1, cx + 6, y + 1}, ink, clip);
    }
    rect({cx - 2.5f, cy - 2.5f, cx + 2.5f, cy + 2.5f}, {0.9f, 0.1f, 0.1f, 1}, clip);
    return;
  }
  if (icon == Icon::Coin) {
    // Both golds are multiplied by c, so a tint or the dimming of a shut control reaches the coin.
    const Rgba rim_c{0.72f * c.r, 0.5f * c.g, 0.1f * c.b, c.a}, face{1.0f * c.r, 0.82f * c.g, 0.28f * c.b, c.a};
    const float R = s * 0.44f, cx = r.cx(), cy = r.cy(), F = R * 0.78f;
    quad(cx - R, cy - R, cx + R, cy + R, -1, -1, 1, 1, rim_c, kDisc, clip);
    quad(cx - F, cy - F, cx + F, cy + F, -1, -1, 1, 1, face, kDisc, clip);
    rect({cx - R * 0.13f, cy - R * 0.46f, cx + R * 0.13f, cy + R * 0.46f}, rim_c, clip);
    return;
  }
  if (icon == Icon::Lock) {
    lock(r.cx(), r.cy(), s, c, clip);
    return;
  }
  if (icon == Icon::Health || icon == Icon::Ammo || icon == Icon::Kills || icon == Icon::HeadShots) {
    // Only the alpha is passed on: these icons keep their own colours whatever the tint.
    hud_icon(*icon, r.cx(), r.cy(), s, c.a, clip);
    return;
  }
  if (icon == Icon::SoundOn || icon == Icon::SoundOff) {
    const bool off = icon == Icon::SoundOff;
    // The speaker is shifted left to leave room for the cross or the waves, which are drawn as
    // text on its right.
    const float cx = r.cx() - s * 0.12f, cy = r.cy();
    rect({cx - s * 0.26f, cy - s * 0.12f, cx - s * 0.1f, cy + s * 0.12f}, c, clip);
    rect({cx - s * 0.1f, cy - s * 0.24f, cx + s * 0.02f, cy + s * 0.24f}, c, clip);
    if (off)
      text("\xE2\x9C\x95", {cx + s * 0.05f, cy - s * 0.25f, cx + s * 0.45f, cy + s * 0.25f}, s * 0.45f,
           {0.95f, 0.3f, 0.3f, c.a}, true, clip);
    else text(")))", {cx + s * 0.05f, cy - s * 0.25f, cx + s * 0.45f, cy + s * 0.25f}, s * 0.42f, c, true, clip);
    return;
  }
  // A plain picture: its colour, filled from the left (the health bar).
  const float fill = std::clamp(it.image->fill, 0.0f, 1.0f);
  rect({r.x0, r.y0, r.x0 + r.w() * fill, r.y1}, c, clip);
}

// A gamepad's focus: a bright ring just outside the button, dark-edged so it reads on any colour.
void Renderer::Impl::focus_ring(const Rect& r, float t, const Rect& clip) {
  const Rgba dark{0, 0, 0, 0.6f}, bright{1.0f, 0.85f, 0.2f, 1};
  // Dark first, bright over it. At t 4 the dark band runs from 6 outside the button to 2 inside,
  // and the bright one from 4 outside to its edge, so 2 of dark show on both sides.
  for (const auto& [pad, width, c] : {std::tuple{t * 1.5f, t * 2.0f, dark}, std::tuple{t, t, bright}}) {
    const Rect o{r.x0 - pad, r.y0 - pad, r.x1 + pad, r.y1 + pad};
    rect({o.x0, o.y0, o.x1, o.y0 + width}, c, clip);
    rect({o.x0, o.y1 - width, o.x1, o.y1}, c, clip);
    rect({o.x0, o.y0, o.x0 + width, o.y1}, c, clip);
    rect({o.x1 - width, o.y0, o.x1, o.y1}, c, clip);
  }
}

// Fills the batch from back to front: the widgets in their list's order, the crosshair, the
// effects, the overlays, the debug text. With no depth test, that order alone decides what covers
// what. s.ui must be set, as the overlays use its scale too; drawing waits for flush_ui.
void Renderer::Impl::draw_ui(const DrawState& s) {
  const UiFrame& f = *s.ui;
  for (const UiItem& it : f.items) {
    const Rect r = f.to_window(it.rect), clip = f.to_window(it.clip);
    Rgba fill = it.fill;
    const float dim = it.dimmed ? 0.5f : 1.0f;
    if (it.button && !it.dimmed) {
      // Held wins over hovered, so a pressed button darkens even under the pointer. The lighter
      // step can pass 1, hence the caps: 0.9 * 1.18 becomes 1.
      const float k = it.object == s.held ? 0.78f : it.object == s.hovered ? 1.18f : 1.0f;
      fill.r = std::min(1.0f, fill.r * k);
      fill.g = std::min(1.0f, fill.g * k);
      fill.b = std::min(1.0f, fill.b * k);
      if (it.object == s.pulsing) {
        // Towards amber and opaque with the pulse: the control that helps now.
        const float p = 0.7f * std::clamp(s.pulse, 0.0f, 1.0f);
        // At most 0.7 of the way, so some of the button's own colour stays. At full pulse a red of
        // 0.25 becomes 0.74 and an alpha of 0.5 becomes 0.85.
        fill = {fill.r + (0.95f - fill.r) * p, fill.g + (0.62f - fill.g) * p, fill.b + (0.1f - fill.b) * p,
                fill.a + (1 - fill.a) * p};
      }
    }
    fill = {fill.r * dim, fill.g * dim, fill.b * dim, fill.a * (it.dimmed ? 0.8f : 1.0f)};
    if (fill.a > 0) rect(r, fill, clip);
    if (it.image) {
      Rgba c{1, 1, 1, 1};
      parse_color(it.image->color, c);
      image(it, r, {c.r * dim, c.g * dim, c.b * dim, c.a}, clip);
    }
    if (it.text) {
      Rgba c{1, 1, 1, 1};
      parse_color(it.text->color, c);
      // Shut text fades by its alpha alone, where fills and images are darkened.
      if (it.dimmed) c.a *= 0.55f;
      text(it.text->text, r, it.text->size * f.scale, c, it.text->bold, clip);
    }
    // Comes after the widget's own image and text, but a later widget can still cover it. The ring
    // is 8 units thick at the frame's scale and never under 3 pixels.
    if (it.object == s.focused) focus_ring(r, std::max(3.0f, 8 * f.scale), clip);
  }
  const Rect screen{0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
  if (s.crosshair) {
    const float cx = s.width / 2.0f, cy = s.height / 2.0f, g = 6, l = 12;
    const Rgba shade{0, 0, 0, 0.55f}, white{1, 1, 1, 0.95f};
    // The first pass lays each arm in shade, grown by 1.5 pixels on every side, and the second
    // lays the white over it. The left arm is white from 18 to 6 pixels off the centre, over shade
    // from 19.5 to 4.5.
    for (int pass = 0; pass < 2; ++pass) {
      const float o = pass == 0 ? 1.5f : 0.0f;
      const Rgba c = pass == 0 ? shade : white;
      rect({cx - g - l - o, cy - 1 - o, cx - g + o, cy + 1 + o}, c, screen);
      rect({cx + g - o, cy - 1 - o, cx + g + l + o, cy + 1 + o}, c, screen);
      rect({cx - 1 - o, cy - g - l - o, cx + 1 + o, cy - g + o}, c, screen);
      rect({cx - 1 - o, cy + g - o, cx + 1 + o, cy + g + l + o}, c, screen);
    }
    rect({cx - 1, cy - 1, cx + 1, cy + 1}, white, screen);
  }
  if (s.hud) hud_effects(*s.hud, s.width, s.height);
  if (s.overlays)
    for (const OverlayWidget& w : *s.overlays) {
      const Rect r = f.to_window(w.rect);
      Rgba fill = w.fill;
      if (!w.enabled) fill = {fill.r * 0.7f, fill.g * 0.7f, fill.b * 0.7f, fill.a};
      if (fill.a > 0) {
        Rect bar = r;
        // A negative progress means the widget is no bar, and its whole rectangle is filled.
        // Otherwise 0.25 of a 200 pixel widget fills 50 from the left.
        if (w.progress >= 0) bar.x1 = r.x0 + r.w() * std::clamp(w.progress, 0.0f, 1.0f);
        rect(bar, fill, screen);
      }
      if (!w.text.empty()) {
        Rgba c = w.text_color;
        if (!w.enabled) c.a *= 0.6f;
        text(w.text, r, w.text_size * f.scale, c, w.bold, screen);
      }
      // Compared by address: focused_overlay must point into this very list, as a copy of the
      // widget would never match.
      if (&w == s.focused_overlay) focus_ring(r, std::max(3.0f, 8 * f.scale), screen);
    }
  if (!s.debug_text.empty()) {
    const float h = 30;
    // A fixed panel of 360x39 pixels, whatever the frame's scale; longer text is shrunk to its
    // width.
    rect({8, 8, 8 + 12 * h, 8 + h * 1.3f}, {0, 0, 0, 0.6f}, screen);
    text(s.debug_text, {8, 8, 8 + 12 * h, 8 + h * 1.3f}, h * 0.8f, {0.6f, 1, 0.6f, 1}, false, screen);
  }
}

// Uploads the batch, draws it and empties it. The caller sets up blending and turns the depth test
// off beforehand.
void Renderer::Impl::flush_ui(int w, int h) {
  if (ui.empty()) return;
  // ui_program_of's result indexes this array, so the order here must match its numbers.
  const GLuint progs[3] = {programs.ui_solid, programs.ui, programs.ui_picture};
  for (GLuint p : progs) {
    // Uniforms belong to a program and are set on the one in use, so each must be made current in
    // turn.
    glUseProgram(p);
    glUniform2f(glGetUniformLocation(p, "u_size"), static_cast<float>(w), static_cast<float>(h));
  }
  glUseProgram(programs.ui);
  // The sampler numbers 0, 1 and 2 name the texture units bound below and must change together
  // with them.
  glUniform1i(glGetUniformLocation(programs.ui, "u_font"), 0);
  glUniform1i(glGetUniformLocation(programs.ui, "u_bold"), 1);
  glUseProgram(programs.ui_picture);
  glUniform1i(glGetUniformLocation(programs.ui_picture, "u_pictures"), 2);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, font_tex[0]);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, font_tex[1]);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, pictures.texture());
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(ui_vao);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui.size() * sizeof(UiVertex)), ui.data(), GL_STREAM_DRAW);
  // In order, each run of quads of one program in one draw.
  constexpr size_t kQuad = 6;
  // Quads are not sorted by program, because blending depends on their order. A fill, three glyphs
  // and another fill make three draws of 6, 18 and 6 vertices. Only the first vertex of each six
  // is looked at, so whatever adds to ui must add whole quads of one kind.
  for (size_t from = 0; from < ui.size();) {
    const int prog = ui_program_of(ui[from].kind);
    size_t to = from + kQuad;
    while (to < ui.size() && ui_program_of(ui[to].kind) == prog) to += kQuad;
    to = std::min(to, ui.size());
    glUseProgram(progs[prog]);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(from), static_cast<GLsizei>(to - from));
    from = to;
  }
  // Without this the next frame would draw these quads again. The vector keeps its memory for
  // reuse.
  ui.clear();
}

}  // namespace eng::desktop
