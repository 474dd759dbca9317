// The three-day blessing: the open day's button alone, a take that closes the day and removes the dot, and a
// refused take that leaves the button.
#include "events/charge/blessing/wishes_layer.h"

#include <gtest/gtest.h>

#include "events/charge/charge_fixture.h"

namespace {

using chargetest::ChargeTest;
using nlohmann::json;

class WishesTest : public ChargeTest {
 protected:
  WishesLayer* wishes() {
    ActivityPanel* p = registry.panel(registry.position(ACT_KIND_WISHES));
    return p ? dynamic_cast<WishesLayer*>(p->object.get()) : nullptr;
  }
};

TEST_F(WishesTest, OnlyTheOpenDaysButtonIsEnabledAndATakeClosesIt) {
  start();
  ASSERT_TRUE(dot(ACT_KIND_WISHES));
  open(ACT_KIND_WISHES);
  ASSERT_NE(wishes(), nullptr);
  EXPECT_FALSE(wishes()->btGetKey[0]->isEnabled());
  EXPECT_TRUE(wishes()->btGetKey[1]->isEnabled());
  EXPECT_FALSE(wishes()->btGetKey[2]->isEnabled());
  tap(wishes()->btGetKey[1]);
  EXPECT_EQ(lastInterface(), "activity/boxblessingaward");
  answer({{"ret", 0}, {"msg", "busy"}});
  EXPECT_TRUE(wishes()->btGetKey[1]->isEnabled());
  tap(wishes()->btGetKey[1]);
  ok({{"items", json::array()}});
  EXPECT_FALSE(wishes()->btGetKey[1]->isEnabled());
  EXPECT_EQ(data()["activity"]["daily_boxBlessing"]["awardId"], 0);
  EXPECT_FALSE(dot(ACT_KIND_WISHES));
  tab.resetActLayer();
  tap(showRow(ACT_KIND_WISHES));
  for (engine::Button* b : wishes()->btGetKey) EXPECT_FALSE(b->isEnabled());
}

TEST_F(WishesTest, NoOpenDayDisablesEveryButton) {
  data()["activity"]["daily_boxBlessing"]["awardId"] = 0;
  start();
  EXPECT_FALSE(dot(ACT_KIND_WISHES));
  open(ACT_KIND_WISHES);
  for (engine::Button* b : wishes()->btGetKey) EXPECT_FALSE(b->isEnabled());
  EXPECT_TRUE(wishes()->topNode->isVisible());
}

}  // namespace
