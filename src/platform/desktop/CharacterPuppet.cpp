// The character puppet: a figure built on a character's hit shapes, posed as the game's look
// says its animator's state stands.
#include <algorithm>
#include <cmath>

#include "platform/desktop/RendererImpl.h"

namespace eng::desktop {

// A character built on its hit shapes, posed by its animator's state: enemies red with a
// helmet and a gun; civilians blue, taller, with a brimmed hat and empty hands.
void Renderer::Impl::character(const Object& root, const Animator& anim, bool civilian) {
  const Pose pose_now = look.pose(anim.current_state_name());
  const float t = static_cast<float>(now);
  const float in_state = static_cast<float>(now - anim.state_entered_at());
  const Quat inv = root.rotation().inverse();
  const Vec3 origin = root.position();

  // The body capsule and the head sphere, in the root's own axes.
  Vec3 body_at{0, 0.9f, 0}, head_at{0, 1.7f, 0};
  float body_r = 0.35f, body_h = 1.6f, head_r = 0.22f;
  bool has_head = false, has_body = false;
  std::vector<ObjectRef> nodes;
  root.active_nodes(nodes);
  for (ObjectRef n : nodes) {
    const Object* o = n.get();
    if (!o) continue;
    for (auto& comp : o->components()) {
      auto* col = dynamic_cast<const Collider*>(comp.get());
      if (!col) continue;
      const Vec3 at = inv * (o->position() + o->rotation() * col->center - origin);
      if (auto* cap = dynamic_cast<const CapsuleCollider*>(col); cap && !has_body) {
        body_at = at;
        body_r = cap->radius;
        body_h = cap->height;
        has_body = true;
      } else if (auto* sph = dynamic_cast<const SphereCollider*>(col); sph && !has_head) {
        head_at = at;
        head_r = sph->radius;
        has_head = true;
      }
    }
  }
  const float body_top = body_at.y + body_h / 2, body_bottom = body_at.y - body_h / 2;
  if (!has_head) head_at = {body_at.x, body_top + 0.2f, body_at.z}, head_r = 0.2f;

  // The pose: the whole figure tilts and bobs; limbs swing about hips and shoulders.
  M4 pose;
  float swing = 0, arm_lift = 0;
  const bool dead = pose_now == Pose::Dead, running = pose_now == Pose::Run, walking = pose_now == Pose::Walk,
             shooting = pose_now == Pose::Shoot;
  if (dead) {
    const float k = std::clamp(in_state / 0.6f, 0.0f, 1.0f);
    pose = translate({0, 0.18f * k, 0}) * rot_x(-88 * k * k);
  } else if (running || walking) {
    const float rate = running ? 11.0f : 6.0f, phase = t * rate;
    swing = std::sin(phase) * (running ? 38.0f : 22.0f);
    pose = translate({0, std::fabs(std::sin(phase)) * (running ? 0.08f : 0.03f), 0}) * rot_x(running ? 8.0f : 2.0f);
  } else if (!shooting) {
    pose = translate({0, std::sin(t * 2) * 0.008f, 0});
  }
  if (shooting && !civilian) arm_lift = 85;
  if (civilian && running) arm_lift = 160;  // hands up: fleeing

  const M4 base = pose_of(root) * pose;
  const Color3 skin{0.86f, 0.7f, 0.56f};
  const Color3 cloth = civilian ? Color3{0.22f, 0.45f, 0.88f} : Color3{0.74f, 0.17f, 0.13f};
  const Color3 legs = civilian ? Color3{0.24f, 0.26f, 0.38f} : Color3{0.26f, 0.2f, 0.17f};

  capsule(base * translate(body_at), body_r, body_h, cloth);
  const float hip = std::max(0.45f, body_bottom + body_r * 0.9f);
  for (int side : {-1, 1}) {
    const float a = swing * static_cast<float>(side);
    box(base * translate({body_at.x + 0.14f * side, hip, body_at.z}) * rot_x(a), {0, -hip / 2, 0}, {0.17f, hip, 0.19f},
        legs);
  }
  const float shoulder = body_top - body_r * 0.7f;
  for (int side : {-1, 1}) {
    const float a = arm_lift > 0 ? -arm_lift : -swing * static_cast<float>(side);
    box(base * translate({body_at.x + (body_r + 0.07f) * side, shoulder, body_at.z}) * rot_x(a), {0, -0.3f, 0},
        {0.12f, 0.62f, 0.13f}, tint(cloth, 0.85f));
  }
  draw_mesh(Mesh::Sphere, base * translate(head_at) * scale(Vec3{1, 1, 1} * (2 * head_r)), skin);
  if (civilian) {
    const Color3 straw{0.9f, 0.78f, 0.36f};
    draw_mesh(Mesh::Cylinder,
              base * translate(head_at + Vec3{0, head_r * 0.7f, 0}) * scale({head_r * 3.4f, 0.035f, head_r * 3.4f}),
              straw);
    draw_mesh(
        Mesh::Cylinder,
        base * translate(head_at + Vec3{0, head_r * 1.2f, 0}) * scale({head_r * 2.0f, head_r * 1.1f, head_r * 2.0f}),
        tint(straw, 0.8f));
  } else {
    const Color3 helmet{0.33f, 0.09f, 0.07f};
    draw_mesh(
        Mesh::Sphere,
        base * translate(head_at + Vec3{0, head_r * 0.35f, 0}) * scale({head_r * 2.3f, head_r * 1.6f, head_r * 2.3f}),
        helmet);
    draw_mesh(Mesh::Cylinder,
              base * translate(head_at + Vec3{0, head_r * 0.2f, 0}) * scale({head_r * 2.6f, 0.03f, head_r * 2.6f}),
              tint(helmet, 0.8f));
    // The gun: aimed forward at the shoulder when shooting, slung low otherwise.
    const float kick = shooting ? std::max(0.0f, std::sin(t * 9)) * 0.05f : 0;
    const M4 g = shooting ? base * translate({body_at.x + 0.2f, shoulder - 0.02f, body_at.z + 0.38f - kick})
                          : base * translate({body_at.x + 0.26f, hip + 0.35f, body_at.z + 0.22f}) * rot_x(35);
    box(g, {0, 0, 0}, {0.08f, 0.1f, 0.7f}, {0.1f, 0.1f, 0.11f});
  }
}

}  // namespace eng::desktop
