// The lifetime card: the state from the server's answer, the make threshold, the make and the daily take with
// their currency changes and dot, the face that survives reopening, and a refused answer that goes back to the
// list rather than leaving the centre empty.
#include "events/charge/lifetime/lifetime_card_layer.h"

#include <gtest/gtest.h>

#include "core/player/user_info.h"
#include "events/charge/charge_fixture.h"
#include "ui/toolkit/text_helpers.h"

namespace {

using chargetest::ChargeTest;
using nlohmann::json;

// Drives the lifetime card through its requests: opening it asks the server for the card's state,
// and the answer decides which buttons show. Each test plays the server by answering the request
// that is out, then checks the buttons together with the player's currency and the activity
// record. Opening must come before any use of the card's widgets, and a press must come before the
// answer meant for it.
class LifetimeTest : public ChargeTest {
 protected:
  // Looks the layer up anew through the registry on each call, and gives null when the kind has no
  // panel or its object is of another type.
  LifetimeCardLayer* card() {
    ActivityPanel* p = registry.panel(registry.position(ACT_KIND_LIFETIME));
    return p ? dynamic_cast<LifetimeCardLayer*>(p->object.get()) : nullptr;
  }
  // A failed ASSERT here leaves only this helper, not the calling test, so the state is then never
  // delivered.
  void openWith(const json& state) {
    open(ACT_KIND_LIFETIME);
    ASSERT_EQ(lastInterface(), "activity/lifeVipCardInfo");
    ok(state);
  }
};

TEST_F(LifetimeTest, TheMakeButtonOpensFrom880Charged) {
  // 880 and 879 sit on either side of the threshold: the first enables the make button, the second
  // leaves it shown but disabled.
  const std::pair<double, bool> cases[] = {{880, true}, {879, false}, {5000, true}, {0, false}};
  for (const auto& [pay, enabled] : cases) {
    openWith({{"actived", 0}, {"pay", pay}, {"rewarded", 0}});
    ASSERT_NE(card(), nullptr);
    EXPECT_TRUE(card()->topNode->isVisible());
    EXPECT_TRUE(card()->btMackCard->isVisible());
    EXPECT_TRUE(card()->btPay->isVisible());
    EXPECT_FALSE(card()->btGetGold->isVisible());
    EXPECT_EQ(card()->btMackCard->isEnabled(), enabled) << pay;
    EXPECT_EQ(card()->lbLifeCardDesc3->getString(), formatTextOf(text("lbLifeCardDesc3"), jsonx::numberText(pay)));
  }
}

TEST_F(LifetimeTest, AMadeCardShowsTheTakeButtonByTheServersAnswer) {
  openWith({{"actived", 1}, {"pay", 2000}, {"rewarded", 1}});
  EXPECT_TRUE(card()->btGetGold->isVisible());
  EXPECT_FALSE(card()->btGetGold->isEnabled());
  EXPECT_FALSE(card()->btMackCard->isVisible());
  EXPECT_FALSE(card()->lbLifeCardDesc3->isVisible());
}

TEST_F(LifetimeTest, MakingTheCardCosts888OnlyWhenAccepted) {
  openWith({{"actived", 0}, {"pay", 900}, {"rewarded", 0}});
  tap(card()->btMackCard);
  EXPECT_EQ(lastInterface(), "activity/activeLifeVipCard");
  answer({{"ret", 1011}, {"msg", "not enough cash"}});
  EXPECT_EQ(userInfo->getCash(), 1000);
  EXPECT_TRUE(card()->btMackCard->isVisible());
  // Counted before the second press, so one more post means the make request alone; fetching the
  // state again after the acceptance would give two.
  const size_t sent = posts();
  tap(card()->btMackCard);
  ok();
  EXPECT_EQ(posts(), sent + 1);  // no new info request
  // 1000 - 888 = 112: the refused first press cost nothing and the accepted one is charged once.
  EXPECT_EQ(userInfo->getCash(), 112);
  EXPECT_EQ(data()["activity"]["has_life_vip_card"], 1);
  EXPECT_TRUE(card()->btGetGold->isVisible());
  EXPECT_FALSE(card()->btMackCard->isVisible());
  EXPECT_TRUE(card()->lbLifeCardDesc3->isVisible());  // until the next filling
  EXPECT_TRUE(registry.canReward(registry.position(ACT_KIND_LIFETIME)));
}

TEST_F(LifetimeTest, TakingTheDailyCurrencyAddsTheRepliesAmountAndRemovesTheDot) {
  // Set before the start so that the dot is already up; the card is made and today's currency not
  // yet taken.
  data()["activity"]["has_life_vip_card"] = 1;
  start();
  ASSERT_TRUE(dot(ACT_KIND_LIFETIME));
  openWith({{"actived", 1}, {"pay", 2000}, {"rewarded", 0}});
  ASSERT_TRUE(card()->btGetGold->isEnabled());
  tap(card()->btGetGold);
  EXPECT_EQ(lastInterface(), "activity/rewardLifeVipCard");
  ok({{"cash", 100}});
  EXPECT_EQ(userInfo->getCash(), 1100);
  EXPECT_FALSE(card()->btGetGold->isEnabled());
  EXPECT_TRUE(noted("CL_ChargeSucceed_2") || uitest::labelWithText(*scene, text("CL_ChargeSucceed_2") + "100"));
  // This field records the daily take, while has_life_vip_card records that the card is made; the
  // dot needs the second without the first.
  EXPECT_EQ(data()["activity"]["life_vip_card"], 1);
  EXPECT_FALSE(dot(ACT_KIND_LIFETIME));
}

TEST_F(LifetimeTest, ARefusedAnswerGoesBackToTheList) {
  open(ACT_KIND_LIFETIME);
  // The list is hidden as soon as the card opens, before any answer, so a refusal has to bring it
  // back.
  EXPECT_FALSE(tab.mActMain->isVisible());
  answer({{"ret", 1099}, {"msg", "broken"}});
  EXPECT_FALSE(card()->topNode->isVisible());
  EXPECT_TRUE(tab.mActMain->isVisible());
  EXPECT_EQ(tab.GameActShowTag, 0);
}

TEST_F(LifetimeTest, TheFlippedFaceSurvivesReopening) {
  openWith({{"actived", 0}, {"pay", 0}, {"rewarded", 0}});
  EXPECT_TRUE(card()->life_card_zheng->isVisible());
  tap(eventstest::named(*card()->topNode, "bt_life_card_fan"));
  EXPECT_FALSE(card()->life_card_zheng->isVisible());
  EXPECT_TRUE(card()->life_card_fan->isVisible());
  tab.resetActLayer();
  // The second opening fetches and fills the state again, and that filling must not turn the card
  // back to its front.
  openWith({{"actived", 0}, {"pay", 0}, {"rewarded", 0}});
  EXPECT_TRUE(card()->life_card_fan->isVisible());
}

TEST_F(LifetimeTest, ThePayButtonOpensTheStoreThatReturnsToTheList) {
  openWith({{"actived", 0}, {"pay", 0}, {"rewarded", 0}});
  tap(card()->btPay);
  ASSERT_EQ(pays.size(), 1u);
  // The store gets a text here, where the continuous-charge panel's button hands it null.
  EXPECT_EQ(pays.back(), "lifetimecard");
}

}  // namespace
