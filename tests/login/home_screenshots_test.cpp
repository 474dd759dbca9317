// Headless pictures of the home tab, the quest-gift popup, the own profile and another player's detail, from the
// fixture player document, written under the build folder (render/home_*.png) to be looked at.
#include <gtest/gtest.h>

#include "engine/sdl_renderer.h"
#include "engine/sprite_frames.h"
#include "home_fixture.h"

namespace hometest {
namespace {

class HomeScreenshots : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    renderer = engine::SdlRenderer::createOffscreen(640, 960);
    ASSERT_NE(renderer, nullptr);
    engine::director().setRenderer(renderer.get());
    frame->seams.BagLayerEnter = {};
    frame->seams.GameEnteringFinish = {};
    self()["logon_days"] = 3;
    self()["pay_cash_count"] = 0;
    self()["exp"] = 1800;
    setQuests(json::array({{{"id", 10001}}, {{"id", 10002}}, {{"id", 10005}}, {{"id", 20001}}, {{"id", 50001}},
                           {{"id", 60001}}}));
  }
  void TearDown() override {
    engine::director().setRenderer(nullptr);
    HomeTest::TearDown();
  }
  void shoot(const std::string& name) {
    const std::string path = uitest::renderDir() + "/home_" + name + ".png";
    ASSERT_TRUE(renderer->saveScreenshot(path)) << path;
  }
  std::unique_ptr<engine::SdlRenderer> renderer;
};

TEST_F(HomeScreenshots, HomeGiftProfileAndDetail) {
  registry = std::vector<ActivityBanner>{{"act_banner_1.png", "act_title_1.png", [] {}},
                                         {"act_banner_2.png", "act_title_2.png", [] {}}};
  frame->InitGameUi();
  run(9.5);
  ASSERT_TRUE(frame->UI_LAYER->isVisible());
  shoot("tab");

  home.onClickMainGift();
  run(0.2);
  shoot("gift_popup");
  popups()->removeAllChildren();

  self()["sign_msg"] = "Steel before silver.";
  self()["title"] = 105;
  self()["prestige"] = 340;
  profile.PlayerInfoLayerEnter();
  run(0.2);
  shoot("profile");
  popups()->removeAllChildren();

  detail.Enter({{"id", 200777},
                {"name", "Mirela"},
                {"level", 45},
                {"role", 2},
                {"sex", 2},
                {"union", "Ash Wardens"},
                {"title", 103},
                {"shield", 0},
                {"equip", json::array({{{"id", 1}, {"prop_id", 200100}, {"attr", {{"str", 17}}}, {"strengthen", 3}},
                                       {{"id", 2}, {"prop_id", 200101}, {"attr", {{"str", 54}}}, {"strengthen", 0}}})},
                {"hero", json::array()},
                {"wing", {{"lv", 12}}}});
  run(0.2);
  shoot("detail");
}

}  // namespace
}  // namespace hometest
