/*
 * Moves enemies and civilians along waypoint lists that the path components own and may rebuild
 * between frames. Both walkers set their first destination on start, then each update asks the
 * agent whether it has arrived and, if so, sends it on. destPoint names the node to hand out next,
 * not the one being walked to.
 */
#include "actors/Patrol_AI.h"

#include "platform/core/Object.h"
#include "platform/data/Describe.h"

namespace {
// points() returns a reference, so a missing path needs an empty list that outlives the call.
const std::vector<eng::ObjectRef> kNoPoints;

// A pending path may not have a distance for the new destination yet; without that test one
// arrival could use up several nodes.
bool arrived(const eng::NavMeshAgent& a, float within) { return !a.path_pending() && a.remaining_distance() < within; }
}  // namespace

// --- Patrol_AI ------------------------------------------------------------------------

const std::vector<eng::ObjectRef>& Patrol_AI::points() const {
  const Waypoints_AI* p = path.get();
  return p ? p->waypoints : kNoPoints;
}

void Patrol_AI::on_start() {
  agent = object().get_ref<eng::NavMeshAgent>();
  animator = object().get_ref<eng::Animator>();
  if (eng::Animator* a = animator.get()) {
    isRunning_ = a->parameter("isRunning");
    isShooting_ = a->parameter("isShooting");
  }
  GotoNextPoint();
}

void Patrol_AI::GotoNextPoint() {
  const auto& nodes = points();
  // At or past the end (a path that lost nodes during play), or before the start (a script
  // wrote it): nothing to hand out.
  if (nodes.empty() || destPoint < 0 || destPoint >= static_cast<int32_t>(nodes.size())) return;
  eng::Object* node = nodes[destPoint].get();
  if (eng::NavMeshAgent* a = agent.get(); a && node) a->set_destination(node->position());
  // Advances even if the node is gone, so a dead reference is not retried.
  ++destPoint;
}

void Patrol_AI::on_update() {
  eng::NavMeshAgent* a = agent.get();
  if (!a || !arrived(*a, kArrival)) return;
  eng::Animator* anim = animator.get();
  // destPoint is already one ahead: sending the agent to node 7 leaves it at 8, so 8 > 7 holds on
  // arrival there and shooting starts.
  if (destPoint > kFiringNode) {
    if (eng::Object* p = player.get()) object().look_at(p->position());
    if (anim) {
      anim->set_bool(isShooting_, true);
      anim->set_bool(isRunning_, false);
    }
  } else {
    if (anim) {
      anim->set_bool(isRunning_, true);
      anim->set_bool(isShooting_, false);
    }
    GotoNextPoint();
  }
}

void Patrol_AI::describe(eng::TypeBuilder<Patrol_AI>& t) {
  t.field("destPoint", &Patrol_AI::destPoint);
  t.field("path", &Patrol_AI::path);
  t.field("player", &Patrol_AI::player);
}

// --- Civilian_AI ----------------------------------------------------------------------

const std::vector<eng::ObjectRef>& Civilian_AI::points() const {
  const Waypoints_Civilians* p = path.get();
  return p ? p->waypoints : kNoPoints;
}

void Civilian_AI::on_start() {
  agent = object().get_ref<eng::NavMeshAgent>();
  GotoNextPoint();
}

void Civilian_AI::GotoNextPoint() {
  const auto& nodes = points();
  if (nodes.empty()) return;
  // The path lost nodes, or a script wrote an index outside it.
  if (destPoint < 0 || destPoint >= static_cast<int32_t>(nodes.size())) destPoint = 0;
  eng::Object* node = nodes[destPoint].get();
  if (eng::NavMeshAgent* a = agent.get(); a && node) a->set_destination(node->position());
  // With three nodes the index runs 0, 1, 2, 0; the empty check above keeps the divisor from being
  // zero.
  destPoint = (destPoint + 1) % static_cast<int32_t>(nodes.size());
}

void Civilian_AI::on_update() {
  eng::NavMeshAgent* a = agent.get();
  if (a && arrived(*a, Patrol_AI::kArrival)) GotoNextPoint();
}

void Civilian_AI::describe(eng::TypeBuilder<Civilian_AI>& t) {
  t.field("destPoint", &Civilian_AI::destPoint);
  t.field("path", &Civilian_AI::path);
}

ENG_COMPONENT(Patrol_AI);
ENG_COMPONENT(Civilian_AI);
