// Reference pictures of the mastery popup: the draw tab, a ten-draw's reveal, the fusion tab and the exchange tab,
// drawn offscreen at 640x960.
#include <gtest/gtest.h>

#include <memory>

#include "companions/mastery/mastery_fixture.h"
#include "engine/render/sdl_renderer.h"
#include "engine/scene/director.h"
#include "engine/widgets/color_layer.h"
#include "support/reference_image.h"

namespace {

using masterytest::tome;
using nlohmann::json;

// Draws the mastery popup offscreen and compares four pictures with stored references. SetUp gives
// the director the renderer once the fixture stands, and each shot runs the scene briefly before
// comparing. The one test takes a single popup through all its tabs, so each picture depends on
// the taps and the reply before it.
class MasteryScreenshots : public masterytest::MasteryTest {
 protected:
  void SetUp() override {
    MasteryTest::SetUp();
    renderer = engine::SdlRenderer::createOffscreen(640, 960);
    ASSERT_NE(renderer, nullptr);
    engine::director().setRenderer(renderer.get());
    scene->addChild(std::make_unique<engine::ColorLayer>(engine::Color4{20, 22, 40, 255}, CommonSize), -10);
  }
  void TearDown() override {
    // The director was given a raw pointer, so it must let go before the renderer member is
    // destroyed.
    engine::director().setRenderer(nullptr);
    MasteryTest::TearDown();
  }
  void shoot(const std::string& path) {
    run(0.2);
    engine::director().stepFrame(0);
    EXPECT_TRUE(testing_support::matchesReference(*renderer, path));
  }
  std::unique_ptr<engine::SdlRenderer> renderer;
};

TEST_F(MasteryScreenshots, TheDrawTabARevealTheFusionAndTheExchange) {
  SkillMasteryLayer* m = open();
  shoot("companions/mastery/mastery_popup");
  tap(m->btRight);
  tap(m->btOk);
  json display = json::array();
  // The ten tomes repeat four kinds, since both terms depend on i modulo 4: i = 5 gives tome(1, 2,
  // 4), as i = 1 does.
  for (int i = 0; i < 10; ++i) display.push_back({{"prop_id", tome(1, 1 + i % 4, 1 + (i * 3) % 4)}});
  answer({{"use_type", "cash"}, {"use_num", 1500}, {"item", json::array()}, {"display", display}});
  run(1.5);
  shoot("companions/mastery/mastery_reveal");
  tap(m->mButtonMerger);
  tap(m->btMergeLv[1]);
  shoot("companions/mastery/mastery_fusion");
  tap(m->mButtonExchange);
  shoot("companions/mastery/mastery_exchange");
}

}  // namespace
