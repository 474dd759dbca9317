// The first-charge and accumulated-charge panels: each tier's state, the claims that need the server's "ok",
// the claim maps marked once, a missing first-charge map made in the player record, the list starting at the
// top, and the payment refresh's redraw.
#include "events/charge/first/prepaid_gift_layer.h"

#include <gtest/gtest.h>

#include "engine/widgets/scroll_view.h"
#include "events/charge/charge_fixture.h"
#include "items/icon/bag_item.h"
#include "ui/toolkit/text_helpers.h"

namespace {

using chargetest::ChargeTest;
using nlohmann::json;

class PrepaidGiftTest : public ChargeTest {
 protected:
  PrepaidGiftLayer* layer(ActKind kind) {
    ActivityPanel* p = registry.panel(registry.position(kind));
    return p ? dynamic_cast<PrepaidGiftLayer*>(p->object.get()) : nullptr;
  }
  engine::Button* cellButton(ActKind kind, int row) {
    PrepaidGiftLayer* l = layer(kind);
    return l && row >= 1 && static_cast<std::size_t>(row) <= l->cells.size()
               ? l->cells[static_cast<std::size_t>(row) - 1]->buttonclike
               : nullptr;
  }
};

TEST_F(PrepaidGiftTest, OnlyTheChargedPackIsClaimable) {
  self()["firstpay"] = 16;
  start();
  EXPECT_TRUE(dot(ACT_KIND_FIRST));
  open(ACT_KIND_FIRST);
  PrepaidGiftLayer* l = layer(ACT_KIND_FIRST);
  ASSERT_NE(l, nullptr);
  EXPECT_TRUE(l->topNode->isVisible());
  EXPECT_FALSE(l->layertimedesc->isVisible());
  ASSERT_EQ(l->cells.size(), 5u);
  EXPECT_EQ(l->cells[0]->lbPurchases->getString(), formatTextOf(text("awardcelldesc"), "1.99"));
  EXPECT_EQ(title(cellButton(ACT_KIND_FIRST, 1)), text("award_cell_button2"));
  EXPECT_TRUE(cellButton(ACT_KIND_FIRST, 1)->isEnabled());
  for (int row = 2; row <= 5; ++row) {
    EXPECT_EQ(title(cellButton(ACT_KIND_FIRST, row)), text("award_cell_button1")) << row;
    EXPECT_FALSE(cellButton(ACT_KIND_FIRST, row)->isEnabled()) << row;
  }
}

// A tier's item icons are reward icons: a tap hands the item, with its amount, to the item taps' dispatch, which
// opens its detail.
TEST_F(PrepaidGiftTest, ATierIconOpensItsItemsDetail) {
  data()["activity"]["accpay"]["accpay"] = 600;
  for (ActKind kind : {ACT_KIND_FIRST, ACT_KIND_PAY_TEMP}) {
    SCOPED_TRACE(static_cast<int>(kind));
    open(kind);
    std::vector<std::string> taps;
    ctx.factories.itemTap = [&taps](engine::Node& node) {
      auto* icon = dynamic_cast<BagItem*>(&node);
      taps.push_back(icon && icon->itemType == BAG_ITEM_TYPE_GET_AWARD
                         ? jsonx::textOrNumber(icon->itemInfoTable, "prop_id") + "x" +
                               jsonx::textOrNumber(icon->itemInfoTable, "amount")
                         : "no reward icon");
    };
    const std::vector<BagItem*> icons = uitest::nodesOf<BagItem>(*layer(kind)->cells.front()->buttonclike->getParent());
    ASSERT_FALSE(icons.empty());
    tap(icons.front());
    ctx.factories.itemTap = {};
    EXPECT_EQ(taps, (std::vector<std::string>{kind == ACT_KIND_FIRST ? "100003x50" : "100003x10"}));
  }
}

// A tier's item that is no object (a number, a text, null, a list) is drawn as an item of nothing, never read as
// an object; the tier's other items and rows are still drawn.
TEST_F(PrepaidGiftTest, ATierItemThatIsNoObjectIsDrawnEmpty) {
  for (const json& odd : {json(7), json("100003"), json(nullptr), json::array({1, 2})}) {
    SCOPED_TRACE(odd.dump());
    data()["activity"]["accpay"]["award"] =
        json::array({{{"price", 600}, {"items", json::array({odd, {{"id", 100003}, {"num", 10}}})}},
                     {{"price", 900}, {"items", json::array({odd})}}});
    open(ACT_KIND_PAY_TEMP);
    ASSERT_NE(layer(ACT_KIND_PAY_TEMP), nullptr);
    EXPECT_EQ(layer(ACT_KIND_PAY_TEMP)->cells.size(), 2u);
    tab.resetActLayer();
  }
}

TEST_F(PrepaidGiftTest, ANullClaimMapIsMadeEmptyAndTheClaimNeedsTheServersOk) {
  self()["firstpay"] = 16;
  self()["firstpay_extra"] = nullptr;
  open(ACT_KIND_FIRST);
  ASSERT_TRUE(self()["firstpay_extra"].is_object());
  tap(cellButton(ACT_KIND_FIRST, 1));
  EXPECT_EQ(lastInterface(), "activity/rewardFirstPay");
  EXPECT_EQ(lastItem("itemid"), "105");
  // Result 0 without the "ok" changes nothing.
  answer({{"ret", 0}, {"msg", "later"}, {"data", {{"items", json::array()}}}});
  EXPECT_FALSE(self()["firstpay_extra"].contains("105"));
  EXPECT_TRUE(cellButton(ACT_KIND_FIRST, 1)->isEnabled());
  tap(cellButton(ACT_KIND_FIRST, 1));
  ok({{"items", json::array()}});
  EXPECT_EQ(self()["firstpay_extra"], json({{"105", 1}}));
  EXPECT_EQ(title(cellButton(ACT_KIND_FIRST, 1)), text("award_cell_button3"));
  EXPECT_FALSE(cellButton(ACT_KIND_FIRST, 1)->isEnabled());
  EXPECT_FALSE(dot(ACT_KIND_FIRST));
}

TEST_F(PrepaidGiftTest, AnAbsentClaimMapIsMadeToo) {
  self()["firstpay"] = 4;
  self().erase("firstpay_extra");
  open(ACT_KIND_FIRST);
  ASSERT_TRUE(self()["firstpay_extra"].is_object());
  // The 19.99 pack's row is the one claimable (row 3, below the view until the list is dragged).
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(cellButton(ACT_KIND_FIRST, row)->isEnabled(), row == 3) << row;
  layer(ACT_KIND_FIRST)->cells[2]->onClickButton(*cellButton(ACT_KIND_FIRST, 3));
  ASSERT_GT(posts(), 0u);
  EXPECT_EQ(lastItem("itemid"), "103");
}

TEST_F(PrepaidGiftTest, TheNewServerTiersOpenAtTheirPriceAndClaimOnce) {
  open(ACT_KIND_PAY);
  PrepaidGiftLayer* l = layer(ACT_KIND_PAY);
  ASSERT_NE(l, nullptr);
  EXPECT_TRUE(l->layertimedesc->isVisible());
  EXPECT_FALSE(l->lb_desc->isVisible());
  EXPECT_EQ(l->lbActchonghaoliTitle->getString(), lan.KHMultiLan("title_nebigljcz"));
  EXPECT_EQ(l->lbpaydescnum->getString(), "1000");
  ASSERT_EQ(l->cells.size(), 3u);
  EXPECT_TRUE(cellButton(ACT_KIND_PAY, 1)->isEnabled());
  EXPECT_TRUE(cellButton(ACT_KIND_PAY, 2)->isEnabled());  // the price equals the amount charged
  EXPECT_FALSE(cellButton(ACT_KIND_PAY, 3)->isEnabled());
  tap(cellButton(ACT_KIND_PAY, 2));
  tap(cellButton(ACT_KIND_PAY, 2));
  EXPECT_EQ(lastInterface(), "activity/rewardNServerPay");
  EXPECT_EQ(lastItem("price"), "1000");
  const size_t sent = posts();
  ok({{"items", json::array()}});
  EXPECT_EQ(posts(), sent);
  EXPECT_EQ(registry.info(ACT_KIND_PAY)->at("reward"), json({{"1000", 1}}));
  EXPECT_EQ(title(cellButton(ACT_KIND_PAY, 2)), text("award_cell_button3"));
  // Tier 1 is still open: the dot stays until the last claimable tier.
  EXPECT_TRUE(registry.canReward(registry.position(ACT_KIND_PAY)));
  tap(cellButton(ACT_KIND_PAY, 1));
  ok({{"items", json::array()}});
  EXPECT_FALSE(registry.canReward(registry.position(ACT_KIND_PAY)));
  EXPECT_TRUE(registry.entry(registry.position(ACT_KIND_PAY_TEMP)));
}

TEST_F(PrepaidGiftTest, TheOldServerTiersClaimWithTheirOwnRequest) {
  data()["activity"]["accpay"]["accpay"] = 600;
  open(ACT_KIND_PAY_TEMP);
  EXPECT_EQ(layer(ACT_KIND_PAY_TEMP)->lbActchonghaoliTitle->getString(), lan.KHMultiLan("title_bigljcz"));
  tap(cellButton(ACT_KIND_PAY_TEMP, 1));
  EXPECT_EQ(lastInterface(), "activity/rewardAccPay");
  EXPECT_EQ(lastItem("price"), "600");
}

TEST_F(PrepaidGiftTest, AShortTierListStartsAtTheTopOfTheView) {
  open(ACT_KIND_PAY);
  PrepaidGiftLayer* l = layer(ACT_KIND_PAY);
  auto views = uitest::nodesOf<engine::ScrollView>(*l->scrollLayer);
  ASSERT_EQ(views.size(), 1u);
  engine::ScrollView* view = views.front();
  engine::Node* first = eventstest::named(*l->scrollLayer, "awardCell1");
  ASSERT_NE(first, nullptr);
  // Row 1's top meets the view's top.
  EXPECT_FLOAT_EQ(first->getPositionY() + kAwardCellHeight + view->getContentOffset().y, view->getViewSize().height);
}

TEST_F(PrepaidGiftTest, APaymentRefillsTheAccumulatedPanelOnShow) {
  open(ACT_KIND_PAY);
  EXPECT_FALSE(cellButton(ACT_KIND_PAY, 3)->isEnabled());
  registry.paymentRefreshed({{"newserver_pay", {{"count", 3000}}}});
  seams.setPayAct();
  EXPECT_EQ(layer(ACT_KIND_PAY)->lbpaydescnum->getString(), "3000");
  EXPECT_TRUE(cellButton(ACT_KIND_PAY, 3)->isEnabled());
  EXPECT_TRUE(registry.canReward(registry.position(ACT_KIND_PAY)));
}

TEST_F(PrepaidGiftTest, TheAccumulatedDotsFollowAPaymentThatReachedATier) {
  start();
  EXPECT_FALSE(registry.canReward(registry.position(ACT_KIND_PAY_TEMP)));
  registry.info(ACT_KIND_PAY_TEMP)->at("accpay") = 700;
  seams.IsLeijiCanReward();
  EXPECT_TRUE(registry.canReward(registry.position(ACT_KIND_PAY_TEMP)));
}

}  // namespace
