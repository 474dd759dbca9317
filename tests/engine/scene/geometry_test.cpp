#include <gtest/gtest.h>

#include "engine/scene/types.h"

namespace engine {
namespace {

TEST(Affine, ComposesAndInverts) {
  Affine move{1, 0, 0, 1, 10, 20};
  Affine scale{2, 0, 0, 3, 0, 0};
  Affine both = move * scale;  // scale first, then move
  EXPECT_EQ(both.apply({1, 1}), Vec2(12, 23));
  Vec2 back = both.inverse().apply({12, 23});
  EXPECT_FLOAT_EQ(back.x, 1);
  EXPECT_FLOAT_EQ(back.y, 1);
}

TEST(Affine, BoundsOfRotatedRect) {
  Affine rot90{0, -1, 1, 0, 0, 0};  // 90 degrees clockwise with y up
  Rect r = rot90.applyRect({0, 0, 10, 20});
  EXPECT_FLOAT_EQ(r.size.width, 20);
  EXPECT_FLOAT_EQ(r.size.height, 10);
}

}  // namespace
}  // namespace engine
