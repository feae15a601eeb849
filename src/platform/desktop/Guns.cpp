// Guns: the shop's models on their stands and the weapon in hand, drawn by its own camera,
// kicked back while it fires.
#include <algorithm>
#include <cmath>

#include "platform/desktop/RendererImpl.h"

namespace eng::desktop {

// Whether `name` is `base` followed by digits (when numbered); the number is the variant.
bool gun_name(const std::string& name, const GunModel& g, int& variant) {
  // The name must start with the base; what follows decides the match. An unnumbered model takes
  // the exact name only and reports variant 1.
  if (name.compare(0, g.name.size(), g.name) != 0) return false;
  std::string rest = name.substr(g.name.size());
  if (!g.numbered) {
    variant = 1;
    return rest.empty();
  }
  // An empty rest would make stoi throw, and three digits at most keep the number well inside int.
  // With the base "Gun", "Gun12" gives variant 12, while "Gun", "Gun1a" and "Gun1234" do not
  // match.
  if (rest.empty() || rest.size() > 3 ||
      !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  variant = std::stoi(rest);
  return true;
}

// Builds the gun from boxes in its own space, with z along the barrel. The kick is applied inside
// the scale, so it shrinks with the gun: 0.035 at a scale of 0.8 slides it back 0.028 and tips it
// by 0.035 * 60 = 2.1 degrees.
void Renderer::Impl::gun(const M4& at, GunStyle style, int variant, float kick, float scale_by) {
  static const Color3 kFinish[4] = {
      {0.2f, 0.2f, 0.22f}, {0.55f, 0.45f, 0.3f}, {0.3f, 0.36f, 0.2f}, {0.3f, 0.35f, 0.43f}};
  // Variants count from 1 and the four finishes repeat, so 1 and 5 share the first. The max keeps
  // variant 0 from giving a negative index.
  const Color3 body = kFinish[std::max(0, variant - 1) % 4], metal{0.07f, 0.07f, 0.08f};
  M4 b = at * scale(Vec3{1, 1, 1} * scale_by) * translate({0, 0, -kick}) * rot_x(-kick * 60);
  if (style == GunStyle::Sniper) {
    const Color3 wood{0.24f, 0.26f, 0.2f};
    box(b, {0, 0, 0.1f}, {0.065f, 0.09f, 0.5f}, wood);
    box(b, {0, 0.02f, 0.6f}, {0.025f, 0.025f, 0.52f}, metal);
    // The cylinder stands along y, so it is scaled first and then turned by 90 to lie along the
    // barrel, its 0.3 height becoming length.
    draw_mesh(Mesh::Cylinder, b * translate({0, 0.09f, 0.12f}) * rot_x(90) * scale({0.07f, 0.3f, 0.07f}), metal);
    box(b, {0, -0.03f, -0.26f}, {0.06f, 0.11f, 0.26f}, wood);
    box(b, {0.05f, 0.03f, 0}, {0.05f, 0.02f, 0.02f}, metal);
    box(b, {0, -0.09f, -0.02f}, {0.045f, 0.11f, 0.05f}, metal);
    return;
  }
  box(b, {0, 0, 0.12f}, {0.07f, 0.1f, 0.42f}, body);
  box(b, {0, 0.005f, 0.33f}, {0.078f, 0.08f, 0.18f}, tint(body, 1.2f));
  box(b, {0, 0.02f, 0.46f}, {0.03f, 0.03f, 0.28f}, metal);
  box(b * translate({0, -0.11f, 0.16f}) * rot_x(12), {0, 0, 0}, {0.05f, 0.15f, 0.07f}, metal);
  box(b * translate({0, -0.09f, -0.02f}) * rot_x(-15), {0, 0, 0}, {0.045f, 0.11f, 0.05f}, metal);
  box(b, {0, -0.02f, -0.2f}, {0.06f, 0.09f, 0.2f}, body);
  box(b, {0, 0.07f, 0.1f}, {0.02f, 0.04f, 0.05f}, metal);
}

void Renderer::Impl::weapons(const Engine& e, const Camera& main) {
  std::vector<ObjectRef> nodes;
  main.object().active_nodes(nodes);
  for (ObjectRef n : nodes) {
    const Object* o = n.get();
    if (!o) continue;
    int variant = 1;
    for (const GunModel& g : look.guns) {
      if (!gun_name(o->name(), g, variant)) continue;
      // An animator on the gun or on a parent below the camera's object can report firing, and the
      // kick then swings between 0.006 and 0.03. A child effect that is showing raises it to
      // 0.035, above that swing.
      float kick = 0;
      for (const Object* p = o; p && p != &main.object(); p = p->parent().get())
        if (auto* a = p->get<Animator>(); a && a->current_state_name() == look.firing_state)
          kick = 0.03f * (0.6f + 0.4f * std::sin(static_cast<float>(now) * 70));
      for (ObjectRef c : o->children())
        if (const Object* child = c.get(); child && child->active_self())
          if (auto* fx = child->get<ParticleEffect>(); fx && fx->showing()) kick = std::max(kick, 0.035f);
      gun(pose_of(*o), g.style, variant, kick, 0.8f);
    }
    // Close to the eye: a small flash fills enough of the view.
    if (auto* fx = o->get<ParticleEffect>(); fx && fx->enabled && fx->showing()) flash(*fx, 0.45f);
  }
  (void)e;
}

}  // namespace eng::desktop
