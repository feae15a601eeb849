// The materials' filter by quality step: High blends between mipmap levels, Medium and Low stay
// within the nearest one, so High's sharper distance costs what Medium saves.
#include <gtest/gtest.h>

#include "platform/frontend/render/Textures.h"

namespace {

using eng::desktop::material_min_filter;
using eng::desktop::Quality;

TEST(MaterialTextures, EachQualityStepAsksItsOwnFilter) {
  EXPECT_EQ(material_min_filter(Quality::High), GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(material_min_filter(Quality::Medium), GL_LINEAR_MIPMAP_NEAREST);
  EXPECT_EQ(material_min_filter(Quality::Low), GL_LINEAR_MIPMAP_NEAREST);
  EXPECT_NE(material_min_filter(Quality::Medium), material_min_filter(Quality::High));
}

}  // namespace
