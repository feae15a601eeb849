// The block pool under spawned objects: blocks come back only for their own size, and a level
// that makes and ends objects all the time settles on a fixed set of blocks.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "AllocCounter.h"
#include "platform/core/Engine.h"
#include "platform/core/Pool.h"
#include "platform/data/Describe.h"
#include "platform/physics/Physics.h"

namespace {

namespace pool = eng::pool;

#define SKIP_WITHOUT_POOL()                                                       \
  if (!pool::enabled()) GTEST_SKIP() << "sanitizer build: blocks go to the heap"; \
  static_assert(true)

TEST(Pool, AFreedBlockComesBackForItsOwnSizeOnly) {
  SKIP_WITHOUT_POOL();
  struct Case {
    size_t freed, asked;
    bool same_block;
  };
  const Case cases[] = {
      {16, 16, true},     {1, 16, true},      // one class for 1..16 bytes
      {16, 17, false},                        // too small for the next class
      {100, 112, true},   {113, 112, false},  // 113 sits a class above 112
      {1024, 1024, true},
  };
  for (const Case& c : cases) {
    void* freed = pool::allocate(c.freed);
    std::memset(freed, 0xab, c.freed);
    pool::release(freed, c.freed);
    void* got = pool::allocate(c.asked);
    std::memset(got, 0xcd, c.asked);  // the whole request is writable, whichever block it is
    EXPECT_EQ(got == freed, c.same_block) << c.freed << " freed, " << c.asked << " asked";
    pool::release(got, c.asked);
  }
}

TEST(Pool, BlocksLargerThanTheClassesAreNotKept) {
  SKIP_WITHOUT_POOL();
  for (size_t size : {1025, 4096, 1 << 20}) {
    void* p = pool::allocate(size);
    const size_t before = pool::kept_blocks();
    pool::release(p, size);
    EXPECT_EQ(pool::kept_blocks(), before) << size;
  }
}

// A scene's end gives the blocks of its objects back to the heap: another scene's mix of
// sizes must not pile up on top of them.
TEST(Pool, ASceneEndGivesKeptBlocksBack) {
  SKIP_WITHOUT_POOL();
  eng::Engine e;
  for (int i = 0; i < 100; ++i) e.create_object("Crate").get()->add<eng::BoxCollider>();
  e.end_scene();
  EXPECT_EQ(pool::kept_blocks(), 0u);
  void* p = pool::allocate(48);  // still works afterwards
  pool::release(p, 48);
  EXPECT_EQ(pool::kept_blocks(), 1u);
}

// A component bigger than its base, so a base-sized delete would put it in the wrong class.
class Payload : public eng::Component {
 public:
  char bytes[300] = {};
  int hits = 0;
  static void describe(eng::TypeBuilder<Payload>&) {}
};
ENG_COMPONENT(Payload);

// Bullets as a level fires them: an object with a swept trigger sphere and a component of its
// own, made and ended every frame, with a physics world taking their bodies in and out. Once
// the pool holds what eight in flight take, frames go to the heap no more.
TEST(Pool, ObjectsMadeAndEndedEveryFrameSettleOnTheSameBlocks) {
  SKIP_WITHOUT_POOL();
  if (!bench::alloc::active()) GTEST_SKIP() << "allocations are not counted in this build";
  eng::Engine e;
  eng::PhysicsWorld& w = e.add_system<eng::PhysicsWorld>();
  auto ground = e.create_object("Ground");
  ground.get()->add<eng::BoxCollider>().size = {50, 1, 50};
  std::vector<eng::ObjectRef> flying;
  size_t settled = 0;
  bench::alloc::Counts warm;
  for (int frame = 0; frame < 300; ++frame) {
    if (flying.size() == 8) {
      e.destroy(flying.front());
      flying.erase(flying.begin());
    }
    eng::ObjectRef b = e.create_object("Bullet");
    eng::Object* o = b.get();
    o->set_position({0, 2, static_cast<float>(frame % 7)});
    auto& s = o->add<eng::SphereCollider>();
    s.radius = 0.08f;
    s.swept = true;
    s.is_trigger = true;
    Payload& p = o->add<Payload>();
    EXPECT_EQ(p.hits, 0) << "a reused block is a new component";
    p.hits = frame + 1;
    std::memset(p.bytes, frame & 0xff, sizeof p.bytes);
    flying.push_back(b);
    e.frame();
    if (frame == 50) {
      settled = pool::kept_blocks();
      warm = bench::alloc::now();
    }
  }
  const bench::alloc::Counts used = bench::alloc::since(warm);
  EXPECT_EQ(used.news, 0u) << used.new_bytes << " bytes";
  EXPECT_EQ(used.mallocs, 0u) << used.malloc_bytes << " bytes";
  ASSERT_EQ(w.body_count(), 9u);  // the ground and eight in flight
  EXPECT_EQ(pool::kept_blocks(), settled) << "every block a bullet takes comes back to the pool";
  for (eng::ObjectRef r : flying) EXPECT_NE(r.get()->get<Payload>()->hits, 0);
}

}  // namespace
