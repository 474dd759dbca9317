// Reference pictures of the wing screen (main panel, gallery, ranking) and the hero-token screens (the screen with
// its task list, the detail popup, the merge popup), drawn offscreen at 640x960.
#include <gtest/gtest.h>

#include <memory>

#include "companions/wings_fixture.h"
#include "companions/tokens/hero_token_layer.h"
#include "companions/tokens/hero_token_merge_layer.h"
#include "engine/render/sdl_renderer.h"
#include "engine/widgets/color_layer.h"
#include "engine/scene/director.h"
#include "support/reference_image.h"

namespace {

using nlohmann::json;

// Draws the real screens into an offscreen renderer and compares them with stored pictures. The
// fixture owns the renderer while the director holds a bare pointer to it, which sets the order of
// setup and teardown.
class CompanionsScreenshots : public wingstest::WingsTest {
 protected:
  void SetUp() override {
    WingsTest::SetUp();
    renderer = engine::SdlRenderer::createOffscreen(640, 960);
    ASSERT_NE(renderer, nullptr);
    engine::director().setRenderer(renderer.get());
    // What lies under the screens in the game: a dark backdrop.
    scene->addChild(std::make_unique<engine::ColorLayer>(engine::Color4{20, 22, 40, 255}, CommonSize), -10);
  }
  void TearDown() override {
    // The director must let go of the renderer before the fixture destroys it, or it would be left
    // with a dangling pointer.
    engine::director().setRenderer(nullptr);
    WingsTest::TearDown();
  }
  // Time runs first so that the last tap takes effect and short movements settle; the step of 0
  // then draws one frame without moving anything on.
  void shoot(const std::string& path) {
    run(0.2);
    engine::director().stepFrame(0);
    EXPECT_TRUE(testing_support::matchesReference(*renderer, path));
  }
  engine::Node* topPopup() const { return popups()->getChildren().back().get(); }
  std::unique_ptr<engine::SdlRenderer> renderer;
};

TEST_F(CompanionsScreenshots, TheWingScreenItsGalleryAndItsRanking) {
  // Written before the screen opens, so that its first drawing already shows these values.
  data()["wing"] = {{"lv", 23}, {"luck", 45}, {"day_limit", 2}};
  WingLayer* w = openWing();
  shoot("companions/wings/wing_screen");
  tap(w->btTan);
  tap(w->btPicWings[3]);
  shoot("companions/wings/wing_gallery");
  tap(w->btRank);
  json list = json::array();
  const char* names[] = {"Aldric", "Brenna", "Corvin", "Delphine", "Edric"};
  // Fixed rows keep the picture repeatable: the wing levels fall 48, 43, 38, 33, 28, the roles run
  // 1, 2, 3, 1, 2 and the sexes alternate.
  for (int i = 0; i < 5; ++i)
    list.push_back({{"uid", 700 + i}, {"UName", names[i]}, {"role", i % 3 + 1}, {"sex", i % 2 + 1}, {"wing_lv", 48 - 5 * i}});
  answer({{"rank", list}});
  shoot("companions/wings/wing_ranking");
}

TEST_F(CompanionsScreenshots, TheHeroTokenScreenItsDetailAndTheMerge) {
  data()["wing"]["day_limit"] = 2;
  HeroTokenTaskLayer* s = HeroTokenTaskLayer::onMainHeroToken(tokenDeps());
  ASSERT_NE(s, nullptr);
  answer({{"token_infos", json::array({{{"prop_id", 100701}, {"num", 200}, {"total", 200}},
                                       {{"prop_id", 100702}, {"num", 137}, {"total", 400}}})}});
  shoot("companions/tokens/token_screen");
  tap(s->btMerge);
  tap(HeroTokenMergeLayer::of(*topPopup())->grades.btToken[1]);
  shoot("companions/tokens/token_merge");
  // The merge popup lies on top and goes first, then the screen; the short run lets both
  // disappear, so the detail is pictured alone.
  tap(HeroTokenMergeLayer::of(*topPopup())->btnClose);
  tap(s->btnClose);
  run(0.05);
  popups()->addChild(HeroTokenLayer::create(tokenDeps(), data()["bag_prop"][3]));
  shoot("companions/tokens/token_detail");
}

// With no bounty accepted the box says how to take one.
TEST_F(CompanionsScreenshots, TheHeroTokenScreenWithNoBountyAccepted) {
  HeroTokenTaskLayer* s = HeroTokenTaskLayer::onMainHeroToken(tokenDeps());
  ASSERT_NE(s, nullptr);
  answer({{"token_infos", json::array()}});
  shoot("companions/tokens/token_screen_empty");
}

}  // namespace
