// Agents: walking their paths on the mesh each navigation step, and the agent component.
#include <algorithm>
#include <cmath>

#include "platform/data/Describe.h"
#include "platform/nav/Internal.h"

namespace eng {

using nav::flat_distance;
using nav::v3;

// Puts the agent on the mesh at the point nearest to `from`, or marks it off the mesh.
void NavigationWorld::Impl::place(NavMeshAgent& a, Vec3 from) {
  a.mesh_version_ = version;
  a.seen_ = from;
  a.path_.clear();
  a.next_ = 0;
  a.planned_ = false;
  Vec3 at;
  a.poly_ = snap(from, nav::kSnapExtents, at);
  a.warp_ = a.poly_ != 0;
  if (a.poly_) a.pos_ = at;
}

// Walks the agent along its path by speed x dt; true when it moved.
bool NavigationWorld::Impl::follow(NavMeshAgent& a, float dt) {
  float left = a.remaining_distance() - std::max(a.stopping_distance, 0.0f);
  float budget = std::min(std::max(a.speed, 0.0f) * dt, left);
  if (budget <= 0) return false;
  const bool to_end = budget >= left && a.stopping_distance <= 0;
  while (budget > 0 && a.next_ < a.path_.size()) {
    const auto& w = a.path_[a.next_];
    const float len = flat_distance(w.p, a.pos_);
    if (len <= budget) {
      a.pos_ = w.p;
      a.poly_ = w.poly;
      budget -= len;
      ++a.next_;
    } else {
      a.pos_ += (w.p - a.pos_) * (budget / len);
      budget = 0;
    }
  }
  if (to_end || a.next_ >= a.path_.size()) {
    a.pos_ = a.path_.back().p;
    a.poly_ = a.path_.back().poly;
    a.path_.clear();
    a.next_ = 0;
    // A path cut short by the search limits goes on from here.
    if (a.resume_) plan(a);
    return true;
  }
  // Waypoints sit on polygon edges; between them the detail mesh gives the surface height.
  float h;
  if (dtStatusSucceed(query->getPolyHeight(static_cast<dtPolyRef>(a.poly_), v3(a.pos_), &h))) a.pos_.y = h;
  return true;
}

void NavigationWorld::step(double game_dt) {
  if (build_pending_) {
    build_pending_ = false;
    rebuild();
  }
  if (game_dt <= 0 || !impl_->mesh) return;  // frozen: nothing moves, nobody warps
  const float dt = static_cast<float>(game_dt);
  Impl& w = *impl_;
  for (NavMeshAgent* a : agents_) {
    if (!a->alive() || !a->is_active_and_enabled()) continue;
    Object& o = a->object();
    const Vec3 now = o.position();
    if (a->mesh_version_ != w.version || now != a->seen_) {
      // Placed by game code (or a new mesh): stand on the mesh there and re-plan from it.
      bool wanted = a->pending_ || a->has_path();
      w.place(*a, now);
      if (a->poly_ && wanted) w.plan(*a);
    }
    if (!a->poly_) continue;
    const Vec3 from = a->pos_;
    const bool moved = a->has_path() && w.follow(*a, dt);
    if (moved || a->warp_) {
      o.set_position(a->pos_);
      a->seen_ = o.position();
      a->warp_ = false;
    }
    if (moved && a->update_rotation) {
      const Vec3 d = a->pos_ - from;
      if (d.x * d.x + d.z * d.z > 1e-10f) {
        const Vec3 f = o.forward();
        const float have = std::atan2(f.x, f.z);
        const float want = std::atan2(d.x, d.z);
        const float turn = std::remainder(want - have, 2 * kPi);
        const float most = deg2rad(std::max(a->angular_speed, 0.0f)) * dt;
        const float yaw = std::fabs(turn) <= most ? want : have + std::copysign(most, turn);
        o.set_rotation(Quat::axis_angle({0, 1, 0}, yaw));
      }
    }
  }
}

void NavigationWorld::detach(NavMeshAgent* a) { std::erase(agents_, a); }

// --- The agent --------------------------------------------------------------------------

NavMeshAgent::~NavMeshAgent() {
  if (world_) world_->detach(this);
}

void NavMeshAgent::attach() {
  if (world_) return;
  world_ = engine().system<NavigationWorld>();
  if (!world_) return;
  world_->agents_.push_back(this);
  path_.reserve(64);  // most paths; longer ones grow it once
}

void NavMeshAgent::on_start() { attach(); }

bool NavMeshAgent::set_destination(Vec3 target) {
  attach();
  if (!world_) return false;
  NavigationWorld::Impl& w = *world_->impl_;
  const Vec3 now = object().position();
  const bool current = mesh_version_ == w.version && now == seen_ && poly_ != 0;
  // The same point again (AI code re-sets it every frame): the path planned for it still holds.
  if (current && planned_ && target == requested_) return true;
  requested_ = target;
  destination_ = target;
  if (!w.mesh) {
    reset_path();
    pending_ = !w.built;  // kept for the mesh the scene will get
    return pending_;
  }
  if (!current) w.place(*this, now);
  return w.plan(*this);
}

void NavMeshAgent::reset_path() {
  path_.clear();
  next_ = 0;
  pending_ = false;
  resume_ = false;
  planned_ = false;
}

float NavMeshAgent::remaining_distance() const {
  if (!has_path()) return 0;
  return flat_distance(pos_, path_[next_].p) + path_[next_].to_end;
}

void NavMeshAgent::describe(TypeBuilder<NavMeshAgent>& t) {
  t.field("speed", &NavMeshAgent::speed);
  t.field("angular_speed", &NavMeshAgent::angular_speed);
  t.field("stopping_distance", &NavMeshAgent::stopping_distance);
  t.field("radius", &NavMeshAgent::radius);
  t.field("height", &NavMeshAgent::height);
  t.field("update_rotation", &NavMeshAgent::update_rotation);
}
ENG_COMPONENT(NavMeshAgent);

}  // namespace eng
