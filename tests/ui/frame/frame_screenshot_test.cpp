// Headless pictures of the main frame on the home tab and with the home "more" panel out, from the fixture player
// document, compared with tests/reference/ui/frame/.
#include <gtest/gtest.h>

#include "engine/render/sdl_renderer.h"
#include "support/reference_image.h"
#include "frame_fixture.h"
#include "ui/toolkit/time_down.h"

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
    };
    // The server clock runs as on entering the game; the frame connects its label.
    FrameDeps deps = frame->deps();
    deps.timeDown = [this] { return &timeDown; };
    frame->configure(std::move(deps));
    timeDown.InitTimeDownSchedule({{"server_time", 1798316104}, {"server_time_zone", "2026-12-26 20:15:04"}},
                                  engine::director().scheduler());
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
  TimeDown timeDown;
};

TEST_F(FrameScreenshots, HomeTab) {
  frame->seams.BagLayerEnter = {};
  frame->seams.GameEnteringFinish = {};
  frame->InitGameUi();
  // The frame shows once the entering screen has gone; the first marquee strip stands still from 8 s to 12 s.
  run(9.5);
  ASSERT_TRUE(frame->UI_LAYER->isVisible());
  // What the home tab's clock shows is the registry's own writing of the server-zone time.
  auto* clockLabel = dynamic_cast<engine::Label*>(node("mHomeLayerServeTimeNum"));
  ASSERT_NE(clockLabel, nullptr);
  EXPECT_EQ(clockLabel->getString(), formatLocalDateTime(timeDown.serverTimeZone()));
  EXPECT_EQ(clockLabel->getString().rfind("2026-12-26 20:15:", 0), 0u) << clockLabel->getString();
  shoot("home");
  frame->nav.onClickSeeMore();
  run(0.5);
  shoot("home_more");
}

}  // namespace
