// Headless pictures of the main frame on the home tab and with the home "more" panel out, from the fixture player
// document, compared with tests/reference/ui/frame/.
#include <gtest/gtest.h>

#include "engine/render/sdl_renderer.h"
#include "support/reference_image.h"
#include "frame_fixture.h"

namespace {

class FrameScreenshots : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    renderer = engine::SdlRenderer::createOffscreen(640, 960);
    ASSERT_NE(renderer, nullptr);
    engine::director().setRenderer(renderer.get());
    // The home tab's summary, filled from the player record as the home tab does when it is entered.
    frame->seams.HomeEnter = [this] {
      const auto& self = *userInfo->userSelfInfo();
      set("mHomeUserName", self["name"].get<std::string>());
      set("mHomeUserLevel", "Lv:" + jsonx::numberText(self["level"].get<double>()));
      set("mHomeVipLevel", jsonx::numberText(self["vip"].get<double>()));
      set("mHomeUserFightnum", "23,480");
      set("mHomeUserExp", "1200/3000");
      set("mHomeUserSilver", "152,300");
      set("mHomeUserGold", "860");
      set("mHomeLayerServeTimeNum", "2026-12-26 20:15:04");
    };
  }
  void TearDown() override {
    engine::director().setRenderer(nullptr);
    FrameTest::TearDown();
  }
  void set(const std::string& name, const std::string& text) {
    if (auto* l = dynamic_cast<engine::Label*>(node(name))) l->setString(text);
  }
  void shoot(const std::string& name) {
    EXPECT_TRUE(testing_support::matchesReference(*renderer, "ui/frame/" + name));
  }
  std::unique_ptr<engine::SdlRenderer> renderer;
};

TEST_F(FrameScreenshots, HomeTab) {
  frame->seams.BagLayerEnter = {};
  frame->seams.GameEnteringFinish = {};
  frame->InitGameUi();
  // The frame shows once the entering screen has gone; the first marquee strip stands still from 8 s to 12 s.
  run(9.5);
  ASSERT_TRUE(frame->UI_LAYER->isVisible());
  shoot("home");
  frame->nav.onClickSeeMore();
  run(0.5);
  shoot("home_more");
}

}  // namespace
