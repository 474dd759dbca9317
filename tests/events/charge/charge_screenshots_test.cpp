// Pictures of the charge activities' panels, compared with their references under
// tests/reference/events/charge/<group>/.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/sdl_renderer.h"
#include "engine/scene/director.h"
#include "events/charge/charge_fixture.h"
#include "support/reference_image.h"

namespace {

using nlohmann::json;

// Draws the charge panels one after another in a single run on an offscreen 640 by 960 renderer
// and compares each with its stored picture. The renderer goes to the shared director once the
// base fixture is set up. The director gets only a raw pointer to an object this fixture owns, so
// the pointer is cleared before the base teardown and the renderer's own destruction.
class ChargeScreenshots : public chargetest::ChargeTest {
 protected:
  void SetUp() override {
    ChargeTest::SetUp();
    renderer = engine::SdlRenderer::createOffscreen(640, 960);
    ASSERT_NE(renderer, nullptr);
    engine::director().setRenderer(renderer.get());
  }
  void TearDown() override {
    engine::director().setRenderer(nullptr);
    ChargeTest::TearDown();
  }
  // Lets 0.2 seconds pass, then steps a frame of zero length so no more time goes by before the
  // comparison. A mismatch is only an EXPECT, so the remaining panels are still compared.
  void shoot(const std::string& name) {
    run(0.2);
    engine::director().stepFrame(0);
    EXPECT_TRUE(testing_support::matchesReference(*renderer, "events/charge/" + name));
  }
  std::unique_ptr<engine::SdlRenderer> renderer;
};

TEST_F(ChargeScreenshots, EveryPanel) {
  self()["firstpay"] = 20;
  self()["firstpay_extra"] = {{"105", 1}};
  self()["vip"] = 3;
  self()["regdays"] = 3;
  start(3000000);
  open(ACT_KIND_CONPAY);
  shoot("continuous/continuous_charge");
  open(ACT_KIND_DAILY);
  // Opening this panel sends a request for the amount spent; it is answered before the picture is
  // taken.
  ok({{"accpay", 100}});
  shoot("continuous/daily_spend");
  open(ACT_KIND_FIRST);
  shoot("first/first_charge");
  open(ACT_KIND_PAY);
  shoot("first/accumulated_charge");
  open(ACT_KIND_LIFETIME);
  ok({{"actived", 0}, {"pay", 900}, {"rewarded", 0}});
  shoot("lifetime/lifetime_card");
  open(ACT_KIND_FREE);
  shoot("free/free_card");
  open(ACT_KIND_VIP_FREE);
  shoot("vip/vip_benefit");
  open(ACT_KIND_VIP_GIFT);
  shoot("vip/vip_gifts");
  open(ACT_KIND_NEW);
  shoot("vip/newbie_days");
  open(ACT_KIND_WISHES);
  shoot("blessing/three_day_blessing");
  open(ACT_KIND_ZHUAN);
  run(0.3);  // the wheel's opening timeline ends
  shoot("turntable/turntable");
}

}  // namespace
