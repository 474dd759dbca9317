// The free cards: the claimed rows greyed, the level and VIP gates told on the press with no request, a null
// claim list started by the first claim, and the dot that follows only the claims a press would make.
#include "events/charge/free/free_card_panel.h"

#include <gtest/gtest.h>

#include "events/charge/charge_fixture.h"

namespace {

using chargetest::ChargeTest;
using nlohmann::json;

class FreeCardTest : public ChargeTest {
 protected:
  engine::Button* claim(int row) { return button(ACT_KIND_FREE, "freeClaim" + std::to_string(row)); }
};

TEST_F(FreeCardTest, ALevel14Vip3PlayerHasNoDotAndTheGatesSendNothing) {
  self()["level"] = 14;
  self()["vip"] = 3;
  self()["free_card"] = json::array({1});
  start();
  EXPECT_FALSE(dot(ACT_KIND_FREE));
  open(ACT_KIND_FREE);
  EXPECT_FALSE(claim(1)->isEnabled());
  EXPECT_EQ(title(claim(1)), text("GAL_collected"));
  ASSERT_TRUE(claim(2)->isEnabled());  // the gate is not drawn
  const size_t before = posts();
  tap(claim(2));
  EXPECT_TRUE(noted("yearcard_need_lv_15"));
  tap(claim(3));
  EXPECT_TRUE(noted("GAL_free_needvip"));
  EXPECT_EQ(posts(), before);
}

TEST_F(FreeCardTest, ANullListShowsThreeClaimableCardsAndTheFirstClaimStartsIt) {
  self()["level"] = 20;
  self()["vip"] = 4;
  self()["free_card"] = nullptr;
  open(ACT_KIND_FREE);
  for (int row = 1; row <= 3; ++row) EXPECT_TRUE(claim(row)->isEnabled()) << row;
  tap(claim(3));
  EXPECT_EQ(lastInterface(), "activity/freecard");
  EXPECT_EQ(lastItem("id"), "3");
  ok({{"items", json::array()}, {"id", 3}});
  EXPECT_EQ(self()["free_card"], json::array({3}));
  EXPECT_FALSE(claim(3)->isEnabled());
  EXPECT_EQ(claim(3)->getBackgroundFrameName(engine::Button::State::Normal), "Event_btn_06.png");
}

TEST_F(FreeCardTest, TheLastCardRemovesTheDot) {
  self()["free_card"] = json::array({1, 2});
  self()["vip"] = 4;
  start();
  ASSERT_TRUE(dot(ACT_KIND_FREE));
  open(ACT_KIND_FREE);
  tap(claim(3));
  ok({{"items", json::array()}, {"id", 3}});
  EXPECT_FALSE(dot(ACT_KIND_FREE));
}

}  // namespace
