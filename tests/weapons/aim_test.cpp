// The scripted `aim TAG` turns the view to the centre of the collider in the world, which is not
// where its node stands when the collider is offset on it (a head above a body's node): a shot
// fired after it goes through the collider.
#include <gtest/gtest.h>

#include <cmath>

#include "Exports.h"
#include "platform/core/Camera.h"
#include "platform/physics/Physics.h"
#include "weapons/WeaponScene.h"

namespace {

using namespace weapons_test;

TEST(AimCommand, LooksAtTheCollidersWorldCentreNotItsNode) {
  struct Case {
    const char* what;
    float yaw;         // of the target's node
    eng::Vec3 centre;  // of its collider, in the world
  };
  // The node stands 10 ahead; the collider sits 3 to its side and 1 up, in the node's own axes.
  const Case cases[] = {{"the node unturned", 0, {3, 1, 10}}, {"the node turned about", 180, {-3, 1, 10}}};
  for (const Case& c : cases) {
    WeaponScene s;
    json view = object("View", {{{"type", "Camera"}, {"main", true}, {"field_of_view", 60}}});
    json target =
        object("Post", {{{"type", "BoxCollider"}, {"center", vec(3, 1, 0)}, {"size", vec(0.4f, 0.4f, 0.4f)}}});
    target["tag"] = "Target";
    target["position"] = vec(0, 0, 10);
    target["rotation"] = vec(0, c.yaw, 0);
    ASSERT_TRUE(s.launch(json::array({view, target})));
    s.frames(1);
    std::string err;
    ASSERT_TRUE(game::exports().commands.aim(s.engine(), "Target", err)) << err;
    const eng::Camera* cam = eng::Camera::main_camera(s.engine());
    ASSERT_NE(cam, nullptr);
    const eng::Vec3 f = cam->forward();
    const eng::Vec3 to = c.centre;  // the camera stands at the origin
    const float len = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
    EXPECT_NEAR(f.x, to.x / len, 1e-3) << c.what;
    EXPECT_NEAR(f.y, to.y / len, 1e-3) << c.what;
    EXPECT_NEAR(f.z, to.z / len, 1e-3) << c.what;
    eng::RayHit hit;
    ASSERT_TRUE(eng::raycast(s.engine(), cam->viewport_center(), f, 50, hit)) << c.what;
    EXPECT_EQ(hit.tag, "Target") << c.what;
  }
}

}  // namespace
