#pragma once
// A shops fixture drawn offscreen at 640x960, so its pictures can be compared with their references under
// tests/reference/<folder>/.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/sdl_renderer.h"
#include "engine/scene/director.h"
#include "support/reference_image.h"

namespace shopstest {

template <typename Base>
class Screenshots : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    renderer = engine::SdlRenderer::createOffscreen(640, 960);
    ASSERT_NE(renderer, nullptr);
    engine::director().setRenderer(renderer.get());
  }
  void TearDown() override {
    engine::director().setRenderer(nullptr);
    Base::TearDown();
  }
  // A short settle, one drawn frame, and the comparison with tests/reference/<path>.png.
  void shoot(const std::string& path) {
    this->run(0.2);
    engine::director().stepFrame(0);
    EXPECT_TRUE(testing_support::matchesReference(*renderer, path));
  }
  std::unique_ptr<engine::SdlRenderer> renderer;
};

}  // namespace shopstest
