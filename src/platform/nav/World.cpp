// The navigation world: its life with its engine's scenes, and where each scene's mesh comes
// from (the one kept from the last build, a baked file, or Recast).
#include <algorithm>
#include <string>

#include "platform/core/Log.h"
#include "platform/nav/BakedFile.h"
#include "platform/nav/Geometry.h"
#include "platform/nav/Internal.h"
#include "platform/nav/Recipe.h"

namespace eng {

NavigationWorld::NavigationWorld(Engine& e, NavBuildSettings settings) : impl_(std::make_unique<Impl>()), engine_(e) {
  impl_->settings = settings;
}

NavigationWorld::~NavigationWorld() {
  for (NavMeshAgent* a : agents_) a->world_ = nullptr;
}

void NavigationWorld::set_geometry_source(GeometrySource source) { impl_->source = std::move(source); }

bool NavigationWorld::has_mesh() const { return impl_->mesh != nullptr; }
int NavigationWorld::polygon_count() const { return impl_->polygons; }
NavMeshOrigin NavigationWorld::mesh_origin() const { return impl_->origin; }

void NavigationWorld::set_baked_dir(std::filesystem::path dir) {
  impl_->baked_dir = std::move(dir);
  impl_->refused.clear();
}

bool NavigationWorld::save_baked(const std::filesystem::path& dir, std::filesystem::path& written,
                                 std::string& err) const {
  const Impl::Built& b = impl_->last;
  // The kept copy is the current mesh whenever there is one: every build that gives a mesh keeps it.
  if (!impl_->mesh || b.data.empty()) {
    err = "navigation: no mesh to bake";
    return false;
  }
  return nav::write_baked(dir, b.key, b.data, written, err);
}

// The mesh is built at the first step of a new scene rather than when its file is read: the
// scene's start-ups (the level controller switching on the chosen level's group) decide
// which geometry is there to walk on.
void NavigationWorld::scene_built() { build_pending_ = true; }

void NavigationWorld::scene_ended() {
  build_pending_ = false;
  impl_->mesh.reset();
  impl_->query.reset();
  impl_->polygons = 0;
  impl_->built = false;
  impl_->origin = NavMeshOrigin::None;
  ++impl_->version;
}

bool NavigationWorld::rebuild() {
  impl_->build(engine_);
  // Agents walking or waiting re-plan on the new mesh at once, so none reads as pending.
  for (NavMeshAgent* a : agents_) {
    if (!a->alive()) continue;
    bool wanted = a->pending_ || a->has_path();
    if (!has_mesh()) {
      a->reset_path();
      continue;
    }
    impl_->place(*a, a->object().position());
    if (wanted) impl_->plan(*a);
  }
  return has_mesh();
}

// --- Where the mesh comes from -------------------------------------------------------------

bool NavigationWorld::Impl::build(const Engine& e) {
  mesh.reset();
  query.reset();
  polygons = 0;
  ++version;
  built = true;
  origin = NavMeshOrigin::None;

  nav::Geometry geo = nav::gather(e, source);
  if (geo.tris.empty()) return false;
  const NavBuildSettings& s = settings;
  if (!last.data.empty() && last.settings == s && last.verts == geo.verts && last.tris == geo.tris) {
    if (!copy_to_mesh(last.data)) return false;
    polygons = last.polygons;
    origin = NavMeshOrigin::Reused;
    return true;
  }
  last = Built{s, geo.verts, geo.tris, {}, 0, 0};
  const nav::Recipe r = nav::recipe(s, geo);
  last.key = r.key;

  // Baked ahead of time from the same input, the mesh is the same bytes a build would make.
  if (std::vector<unsigned char> baked; !baked_dir.empty() && read_baked(r.key, baked)) {
    if (copy_to_mesh(baked)) {
      polygons = static_cast<const dtNavMesh&>(*mesh).getTile(0)->header->polyCount;
      last.data = std::move(baked);
      last.polygons = polygons;
      origin = NavMeshOrigin::Baked;
      return true;
    }
    refused.push_back(r.key);
    warn("navigation: baked mesh " + nav::baked_file(baked_dir, r.key).string() +
         " was refused by Detour; building the mesh instead");
  }

  if constexpr (!nav::kCanBuild) {
    warn("navigation: no usable baked mesh " + nav::baked_file(baked_dir, r.key).string() +
         " for this level, and this build cannot build one (tools/navbake bakes them)");
    return false;
  } else {
    std::vector<unsigned char> tile;
    int count = 0;
    if (!nav::build_tile(s, r, geo, tile, count) || !copy_to_mesh(tile)) return false;
    polygons = count;
    last.data = std::move(tile);
    last.polygons = polygons;
    origin = NavMeshOrigin::Built;
    return true;
  }
}

// Detour works in its tile's data (the links are written into it), so it gets a copy.
bool NavigationWorld::Impl::copy_to_mesh(const std::vector<unsigned char>& data) {
  auto* copy = static_cast<unsigned char*>(dtAlloc(data.size(), DT_ALLOC_PERM));
  if (!copy) return false;
  std::copy(data.begin(), data.end(), copy);
  return make_mesh(copy, static_cast<int>(data.size()));
}

// The mesh data of the baked file for `key`. No file is the quiet case (a geometry nobody
// baked, or one changed since); a file that is there but unusable is reported once, and the
// mesh is built instead.
bool NavigationWorld::Impl::read_baked(uint64_t key, std::vector<unsigned char>& data) {
  if (std::find(refused.begin(), refused.end(), key) != refused.end()) return false;
  const std::filesystem::path file = nav::baked_file(baked_dir, key);
  std::string why;
  switch (nav::read_baked(file, key, data, why)) {
    case nav::BakedRead::Read:
      return true;
    case nav::BakedRead::Missing:
      return false;
    case nav::BakedRead::Unusable:
      break;
  }
  refused.push_back(key);
  warn("navigation: baked mesh " + file.string() + " " + why + "; building the mesh instead");
  return false;
}

// Takes `data` (dtAlloc'd) over, whether or not it succeeds.
bool NavigationWorld::Impl::make_mesh(unsigned char* data, int size) {
  std::unique_ptr<dtNavMesh, nav::DetourDeleter> made(dtAllocNavMesh());
  if (!made || dtStatusFailed(made->init(data, size, DT_TILE_FREE_DATA))) {
    dtFree(data);  // still ours when init fails
    return false;
  }
  std::unique_ptr<dtNavMeshQuery, nav::DetourDeleter> q(dtAllocNavMeshQuery());
  if (!q || dtStatusFailed(q->init(made.get(), nav::kMaxNodes))) return false;
  mesh = std::move(made);
  query = std::move(q);
  return true;
}

}  // namespace eng
