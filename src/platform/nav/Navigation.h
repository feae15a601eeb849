#pragma once
// Navigation: a mesh built at scene load from the scene's static level geometry, path
// queries on it, and agents that walk their paths on game time. Recast and Detour do the
// work inside this folder; nothing outside it sees their headers. Inside, by concept:
// Geometry (what a mesh is built from), Recipe (the Recast configuration, the key of a
// geometry and the build), BakedFile (the file a mesh is baked into), World (the world's life
// with its scenes, and where each mesh comes from), Queries and Agents.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"

namespace eng {

class NavMeshAgent;

// Where the mesh of the current scene came from.
enum class NavMeshOrigin {
  None,    // no mesh
  Built,   // Recast built it
  Reused,  // the mesh last built from the same geometry, kept in memory
  Baked,   // read from a baked file of the same geometry
};

// How the mesh is baked. Distances in world units, angles in degrees.
struct NavBuildSettings {
  float cell_size = 0.2f;  // horizontal voxel; 0.2 keeps the agent radius exact (two cells)
  float cell_height = 0.1f;
  float agent_radius = 0.4f;
  float agent_height = 1.8f;
  float agent_climb = 0.4f;  // highest step walked up
  float max_slope = 45;
  bool operator==(const NavBuildSettings&) const = default;
};

// The navigation phase of the frame, one per engine (Engine::add_system<NavigationWorld>()).
// Builds the mesh when a scene has been built (or on rebuild()), from the solid boxes its
// geometry source finds in its engine's scene.
class NavigationWorld : public FrameSystem {
 public:
  static constexpr Phase kPhase = Phase::Navigation;
  explicit NavigationWorld(Engine& e, NavBuildSettings settings = {});
  ~NavigationWorld() override;
  // Appends the level's solid geometry in the engine's scene to `out`. Navigation knows no
  // colliders: whoever puts the engine together wires it to the physics world's static
  // colliders (eng::static_boxes). Without one, a build finds nothing to walk on.
  using GeometrySource = std::function<void(const Engine&, std::vector<OrientedBox>& out)>;
  void set_geometry_source(GeometrySource source);
  NavigationWorld(const NavigationWorld&) = delete;
  NavigationWorld& operator=(const NavigationWorld&) = delete;
  void step(double game_dt) override;
  void scene_built() override;
  void scene_ended() override;

  // Builds the mesh from its engine's scene as it is now (scenes built in code have
  // no scene_built()). True when there is a mesh afterwards. Agents re-plan on the new mesh;
  // without one they drop their paths.
  bool rebuild();
  // Nearest point on the mesh within `search` units horizontally (twice that vertically);
  // false when none.
  bool nearest_point(Vec3 p, Vec3& out, float search = 5) const;
  // Straight path (its corners) from `from` to `to`, both snapped to the mesh; empty when
  // either is off the mesh or `to` cannot be reached.
  std::vector<Vec3> find_path(Vec3 from, Vec3 to) const;
  bool has_mesh() const;
  int polygon_count() const;
  NavMeshOrigin mesh_origin() const;

  // Meshes baked ahead of time: a folder of files, one per geometry, each named by the key of
  // what its mesh is made from (the settings, the exact triangles, the format). A build looks
  // there first and takes the file whole, the same bytes Recast would make. No file for the
  // key means a build, quietly; a file that is there but unusable (cut short, damaged, another
  // geometry's) is reported once, naming it, and the mesh is built instead. Empty: always build.
  void set_baked_dir(std::filesystem::path dir);
  // Writes the current mesh into `dir` (made if missing) as the file a later build of the same
  // geometry takes; written beside it and renamed into place. `written` is its path. False
  // with `err` when there is no mesh or the file cannot be written.
  bool save_baked(const std::filesystem::path& dir, std::filesystem::path& written, std::string& err) const;

  struct Impl;

 private:
  bool build_pending_ = false;
  friend class NavMeshAgent;
  void detach(NavMeshAgent* a);
  std::unique_ptr<Impl> impl_;
  std::vector<NavMeshAgent*> agents_;
  Engine& engine_;
};

// Walks the mesh towards a destination. Each navigation phase it follows the straight path
// (the corners of the shortest way through the mesh) at `speed`, standing on the mesh surface,
// and turns towards its way at `angular_speed` without waiting for the turn. Agents do not
// avoid each other (DetourCrowd's steering costs several frames' worth of budget for a level's
// crowd); the mesh is baked for one agent size (NavBuildSettings), and `radius`/`height` are
// kept for scene data.
class NavMeshAgent : public Component {
 public:
  float speed = 3.5f;           // units per second along the path, over the ground plan
  float angular_speed = 360;    // degrees per second the body turns (about y) towards its way
  float stopping_distance = 0;  // stops this short of the destination, measured along the path
  float radius = 0.4f;
  float height = 1.8f;
  bool update_rotation = true;  // face the direction of travel while moving

  // Plans a path at once (path_pending() is false afterwards). A destination off the mesh is
  // replaced by the nearest point on it, an unreachable one by the nearest reachable point.
  // False when nothing on the mesh is near the destination, or the agent stands too far from
  // the mesh to be put on it; the agent then stays where it is. Set before the scene's mesh
  // is built, the destination is kept (true, pending) and planned when it is; after a build
  // that found nothing to walk on, false.
  bool set_destination(Vec3 target);
  // Where the current path ends (the snapped or nearest reachable point); before planning,
  // the point as asked.
  Vec3 destination() const { return destination_; }
  // True while a destination waits for a mesh to plan on.
  bool path_pending() const { return pending_; }
  // Distance left along the path, over the ground plan (a ramp counts its run); 0 once there
  // (or with no path). An agent held back by `stopping_distance` reads that distance.
  float remaining_distance() const;
  bool has_path() const { return next_ < path_.size(); }
  // Drops the path; the agent stands still.
  void reset_path();
  void on_start() override;
  ~NavMeshAgent() override;

  static void describe(TypeBuilder<NavMeshAgent>& t);

 private:
  friend struct NavigationWorld::Impl;
  friend class NavigationWorld;
  struct Waypoint {
    Vec3 p;
    float to_end = 0;   // path length (over the ground plan) from here to the last waypoint
    uint64_t poly = 0;  // the mesh polygon the leg from here to the next waypoint lies in
  };

  void attach();

  NavigationWorld* world_ = nullptr;
  Vec3 requested_;  // the destination as asked, before snapping
  Vec3 destination_;
  bool pending_ = false;
  bool planned_ = false;  // the path was planned for `requested_` on the current mesh
  bool resume_ = false;   // the path was cut short by a search limit: plan on from its end
  bool warp_ = false;     // pos_ was found off the object's position: put the object there
  // A vertex at every polygon crossing, so each leg lies in one polygon; capacity is kept
  // between paths so re-planning does not allocate.
  std::vector<Waypoint> path_;
  size_t next_ = 0;            // the waypoint walked towards
  Vec3 pos_;                   // where the agent stands on the mesh
  Vec3 seen_;                  // the object's position as we last left it; another means it was moved
  uint64_t poly_ = 0;          // the polygon under pos_; 0 when off the mesh
  uint32_t mesh_version_ = 0;  // the mesh pos_ and path_ refer to; 0 before placement
};

}  // namespace eng
