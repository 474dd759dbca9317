// The VIP benefit and gifts and the newbie days: the benefit's button and marker by VIP level, its claim, the
// gifts' level gate, confirmation, shortage and purchase (counted toward the daily spend), and today's line.
#include "events/charge/vip/vip_panel.h"

#include <gtest/gtest.h>

#include "core/player/user_info.h"
#include "events/charge/charge_fixture.h"
#include "ui/toolkit/text_helpers.h"

namespace {

using chargetest::ChargeTest;
using nlohmann::json;

// Checks three VIP-related panels against the player record: the level benefit and the gift shop,
// which share one panel object and scroll area, and the newbie days, which have their own. The
// tests write the level, claims or days into the record before opening, because the rows are
// filled from it then. Presses are followed through to the request, the reply and the changed
// record, or to the point where a gate stops them.
class VipPanelTest : public ChargeTest {
 protected:
  VipPanel& vip() { return shared.vip; }
  engine::Node* scroll() { return vip().mActVipScroll; }
};

TEST_F(VipPanelTest, Vip0HasADisabledBenefitAndNoMarker) {
  open(ACT_KIND_VIP_FREE);
  EXPECT_TRUE(vip().mActVip->isVisible());
  EXPECT_FALSE(vip().mActVipReward->isEnabled());
  EXPECT_EQ(eventstest::named(*scroll(), "vipYours"), nullptr);
  EXPECT_NE(eventstest::named(*scroll(), "vipRow1"), nullptr);
}

TEST_F(VipPanelTest, TheBenefitClaimDisablesItsButtonAndRemovesTheDot) {
  self()["vip"] = 2;
  self()["vip_benefit"] = 0;
  start();
  ASSERT_TRUE(dot(ACT_KIND_VIP_FREE));
  open(ACT_KIND_VIP_FREE);
  // The marker is searched for inside row 2 only, so one placed in another level's row would fail
  // the test.
  EXPECT_NE(eventstest::named(*eventstest::named(*scroll(), "vipRow2"), "vipYours"), nullptr);
  ASSERT_TRUE(vip().mActVipReward->isEnabled());
  tap(vip().mActVipReward);
  EXPECT_EQ(lastInterface(), "activity/vip");
  ok({{"items", json::array()}, {"benefit", 1}});
  EXPECT_EQ(self()["vip_benefit"], 1);
  EXPECT_FALSE(vip().mActVipReward->isEnabled());
  EXPECT_FALSE(dot(ACT_KIND_VIP_FREE));
}

TEST_F(VipPanelTest, AVip3PlayerBuysTheGiftsUpToLevel3) {
  self()["vip"] = 3;
  open(ACT_KIND_VIP_GIFT);
  EXPECT_FALSE(vip().mActVipReward->isVisible());
  // Finds the button by name on each call instead of keeping a pointer, so the checks after the
  // purchase read the button that is in the list at that time.
  auto buy = [this](int id) {
    return dynamic_cast<engine::Button*>(eventstest::named(*scroll(), "vipGiftBuy" + std::to_string(id)));
  };
  // Taken before both presses: the single post counted later belongs to gift 4, which proves that
  // the refused press on gift 5 sent nothing.
  const size_t before = posts();
  // Rows 4 and 5 lie below the view: their presses go straight to the handler.
  vip().SendVipGiftReward(*buy(5));
  // Gift 5 asks for VIP 4 and the player has 3, so the message names 4 and no confirmation opens.
  // Gift 4 passes the gate at level 3.
  EXPECT_TRUE(uitest::labelWithText(*scene, formatTextOf(text("GAL_vip_desc3"), "4")));
  EXPECT_EQ(popupCount(), 0u);
  vip().SendVipGiftReward(*buy(4));
  ASSERT_EQ(popupCount(), 1u);
  tap(uitest::buttonTitled(*popups(), text("button_ok")));
  EXPECT_EQ(posts(), before + 1);
  EXPECT_EQ(lastInterface(), "shop/buyvipgift");
  EXPECT_EQ(lastItem("id"), "4");
  ok({{"items", json::array()}, {"id", 4}, {"cash", 300}});
  EXPECT_EQ(self()["vip_gift"], json::array({4}));
  // 1000 - 300 = 700, with the 300 taken from the reply; the same amount is reported once as
  // spending.
  EXPECT_EQ(userInfo->getCash(), 700);
  EXPECT_EQ(spends, std::vector<double>{300});
  EXPECT_EQ(title(buy(4)), text("button_buyyet"));
  EXPECT_FALSE(buy(4)->isEnabled());
}

// A bought-gift list that is missing or null is made an empty list in the player record when the gifts fill.
TEST_F(VipPanelTest, AMissingOrNullGiftListIsMadeEmpty) {
  self()["vip_gift"] = nullptr;
  open(ACT_KIND_VIP_GIFT);
  EXPECT_EQ(self()["vip_gift"], json::array());
  self().erase("vip_gift");
  open(ACT_KIND_VIP_GIFT);
  EXPECT_EQ(self()["vip_gift"], json::array());
}

TEST_F(VipPanelTest, TooLittleCurrencyShowsTheShortageAfterTheConfirmation) {
  // VIP 9 is far above what gift 2 asks for, so only the currency of 10 can stop this purchase.
  self()["vip"] = 9;
  self()["cash"] = 10;
  open(ACT_KIND_VIP_GIFT);
  const size_t before = posts();
  tap(eventstest::named(*scroll(), "vipGiftBuy2"));
  tap(uitest::buttonTitled(*popups(), text("button_ok")));
  EXPECT_EQ(shortages, std::vector<std::string>{"cash"});
  // The shortage is found before anything is sent, even though the purchase was confirmed.
  EXPECT_EQ(posts(), before);
}

TEST_F(VipPanelTest, TheNewbieDaysPickOutToday) {
  self()["regdays"] = 8;
  open(ACT_KIND_NEW);
  NewbiePanel& n = shared.newbie;
  ASSERT_TRUE(n.mActNew->isVisible());
  auto* last = dynamic_cast<engine::Label*>(eventstest::named(*n.mActNewDesc2, "newDay8"));
  auto* first = dynamic_cast<engine::Label*>(eventstest::named(*n.mActNewDesc2, "newDay1"));
  // Either cast gives null if the label is missing or of another type, so both are checked before
  // their colours are read.
  ASSERT_TRUE(last && first);
  EXPECT_EQ(last->getColor(), (engine::Color3{255, 165, 40}));
  EXPECT_EQ(first->getColor(), COLOR_GREEN);
  EXPECT_EQ(n.mActNewCurrent->getString(), formatTextOf(text("GAL_freshmanActCur"), "8"));
}

}  // namespace
