// Every claim and purchase reply of the activity tab's panels with its panel left before the reply came (the back
// button's reset, the other panel opened, the panel left and opened afresh): the player document and the activity
// registry follow the server all the same, and no panel that was left is shown or fetched again for the reply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/charge/blessing/wishes_layer.h"
#include "events/charge/charge_fixture.h"
#include "events/charge/first/prepaid_gift_layer.h"
#include "events/charge/lifetime/lifetime_card_layer.h"
#include "events/charge/turntable/zhuan_panel.h"
#include "events/event_panels_fixture.h"
#include "support/closed_screen_table.h"
#include "support/reply_builders.h"

namespace {

using nlohmann::json;

// Drives the real activity tab: a case opens a panel, sends its request, leaves, and only then
// lets the reply in. The helpers below serve both halves, the taps before leaving and the checks
// on the registry after it.
class EventsClosedScreenTest : public eventstest::WithEventPanels<chargetest::ChargeTest> {
 protected:
  // The kind's row tapped on the list (the tab opened first when it is not).
  void show(ActKind kind) { chargetest::ChargeTest::open(kind); }
  // The qualified call reaches ChargeTest's version past any member of the same name in between.
  // Called with no argument it answers with an empty object, a success that carries no data.
  void ok(const json& data = json::object()) { chargetest::ChargeTest::ok(data); }
  // False both for a hidden panel and for a kind that has no panel node, so an EXPECT_FALSE on it
  // doesn't prove that the panel was ever built.
  bool onShow(ActKind kind) {
    engine::Node* panel = panelOf(kind);
    return panel && panel->isVisible();
  }
  // The kind's record in the registry (an empty one, failing the test, when there is none).
  json& info(ActKind kind) {
    json* record = registry.info(kind);
    if (record) return *record;
    // ADD_FAILURE marks the test failed but lets it run on, so the caller still needs something
    // valid to read or write.
    ADD_FAILURE() << "no record of kind " << static_cast<int>(kind);
    // Static because the caller gets a reference that must outlive this call; it is emptied each
    // time so that fields written after one missed lookup don't show up in the next.
    static json none;
    none = json::object();
    return none;
  }
};

// All cases run on one fixture and one player document, so what a case changes is still there for
// the later ones. Several expected values build on earlier cases, and moving, adding or removing a
// case can change them.
TEST_F(EventsClosedScreenTest, EveryReplyReachesTheDocumentWithItsPanelLeft) {
  self()["vip"] = 4;
  self()["vip_benefit"] = 0;
  self()["level"] = 20;
  // Card 1 is already taken, so the free card case claims card 2 and expects the list to grow to
  // [1, 2] rather than be replaced.
  self()["free_card"] = json::array({1});
  self()["firstpay"] = 16;
  // The same 600 is the key that the activity/rewardAccPay case later expects under "reward".
  data()["activity"]["accpay"]["accpay"] = 600;
  start();
  const json saleOffer = eventstest::saleOffer(12, 2, 20);
  const json huntInfo = eventstest::huntState();
  // The ordinary way out, back to the list. Two cases open a panel instead: the second one moves
  // to another kind, and the gem workshop is opened afresh.
  auto leave = [this] { tab.resetActLayer(); };
  using testing_support::ClosedScreenCase;
  // Each entry holds the interface the press must send, the steps that lead to it, the way of
  // leaving, the reply's data and the checks on the document. A panel that asks the server for its
  // state on opening gets that answer inside the steps, so the request left pending is the claim
  // or purchase itself.
  const std::vector<ClosedScreenCase> cases = {
      {"activity/conpayaward",
       [this] {
         show(ACT_KIND_CONPAY);
         tap(button(ACT_KIND_CONPAY, "claimRow2"));
       },
       leave,
       {{"items", testing_support::propGain(501, 100700, 1)}, {"days", 2}},
       [this] { EXPECT_EQ(self()["conpay_reward"], 3) << "day 2 marked claimed"; }},
      {"activity/actconpayaward",
       [this] {
         show(ACT_KIND_CONPAY_TEMP);
         tap(button(ACT_KIND_CONPAY_TEMP, "claimRow1"));
       },
       [this] { show(ACT_KIND_CONPAY); },
       {{"items", testing_support::propGain(502, 100700, 1)}, {"days", 1}},
       [this] {
         EXPECT_EQ(self()["actconpay_reward"], 1) << "the day of the kind the claim was sent for";
         // The 3 comes from the case before; this claim must leave it as it was although that
         // kind's panel is the one showing when the reply lands.
         EXPECT_EQ(self()["conpay_reward"], 3) << "not the kind on show";
       }},
      {"activity/dailypayaward",
       [this] {
         show(ACT_KIND_DAILY);
         // Answers the request made by opening the panel; the claim on the next line is a second
         // request, and that is the one left unanswered.
         ok({{"accpay", 100}});
         tap(button(ACT_KIND_DAILY, "claimRow1"));
       },
       leave,
       {{"items", testing_support::propGain(503, 100700, 1)}, {"idx", 1}},
       [this] { EXPECT_EQ(info(ACT_KIND_DAILY)["accpay_reward"], 1); }},
      {"activity/vip",
       [this] {
         show(ACT_KIND_VIP_FREE);
         tap(shared.vip.mActVipReward);
       },
       leave,
       {{"items", testing_support::propGain(504, 100013, 2)}, {"benefit", 1}},
       [this] {
         EXPECT_EQ(self()["vip_benefit"], 1);
         EXPECT_EQ(amountOf(100013), 2);
       }},
      {"shop/buyvipgift",
       [this] {
         // Cash is set afresh in each case that checks it, so that the result doesn't depend on
         // what earlier cases spent.
         self()["cash"] = 1000;
         show(ACT_KIND_VIP_GIFT);
         tap(eventstest::named(*shared.vip.mActVipScroll, "vipGiftBuy2"));
         // The gift's own button only brings up a question; the purchase is sent once its OK
         // button is tapped.
         tap(uitest::buttonTitled(*popups(), text("button_ok")));
       },
       leave,
       {{"items", testing_support::propGain(505, 100700, 1)}, {"id", 2}, {"cash", 100}},
       [this] {
         EXPECT_EQ(self()["vip_gift"], json::array({2}));
         // Here the reply's "cash" is the amount to take: 1000 - 100 = 900. In the lifetime card's
         // reward the same key is an amount to add.
         EXPECT_EQ(self()["cash"], 900);
       }},
      {"activity/freecard",
       [this] {
         show(ACT_KIND_FREE);
         tap(button(ACT_KIND_FREE, "freeClaim2"));
       },
       leave,
       {{"items", testing_support::propGain(506, 100700, 1)}, {"id", 2}},
       [this] {
         EXPECT_EQ(self()["free_card"], json::array({1, 2}));
       }},
      {"activity/boxblessingaward",
       [this] {
         show(ACT_KIND_WISHES);
         // The array counts from 0, so index 1 is the button of day 2.
         tap(panelObject<WishesLayer>(ACT_KIND_WISHES)->btGetKey[1]);
       },
       leave,
       {{"items", testing_support::propGain(507, 100011, 1)}},
       [this] {
         EXPECT_EQ(data()["activity"]["daily_boxBlessing"]["awardId"], 0);
         EXPECT_EQ(amountOf(100011), 1);
       }},
      {"activity/lottery",
       [this] {
         info(ACT_KIND_ZHUAN)["left"] = 9;
         info(ACT_KIND_ZHUAN)["count"] = 1;
         show(ACT_KIND_ZHUAN);
         tap(panelObject<ZhuanPanel>(ACT_KIND_ZHUAN)->btZhuanpan1);
       },
       leave,
       {{"item", json::array({{{"prop_id", 100002}, {"num", 300}}})}, {"idx", 3}, {"left", 8}, {"count", 2}},
       [this] {
         EXPECT_EQ(info(ACT_KIND_ZHUAN)["left"], 8);
         // 152300 is the gold held before any spin; the 300 of prop 100002 is added to the gold.
         EXPECT_EQ(self()["gold"], 152300 + 300);
         EXPECT_FALSE(onShow(ACT_KIND_ZHUAN)) << "the turn's end redraws no panel that was left";
       }},
      {"activity/lotteryTen",
       [this] {
         // The case before left 8 spins, and the wheel refuses ten spins on the device when fewer
         // than ten are left, so no request would go out without this.
         info(ACT_KIND_ZHUAN)["left"] = 10;
         show(ACT_KIND_ZHUAN);
         tap(panelObject<ZhuanPanel>(ACT_KIND_ZHUAN)->btZhuanpan10);
       },
       leave,
       {{"items", json::array({{{"prop_id", 100002}, {"num", 1000}}})}, {"idx", 2}, {"left", 0}, {"count", 12}},
       [this] {
         EXPECT_EQ(info(ACT_KIND_ZHUAN)["left"], 0);
         // Includes the 300 won by the single spin of the case before: 152300 + 300 + 1000 =
         // 153600.
         EXPECT_EQ(self()["gold"], 152300 + 300 + 1000);
       }},
      {"activity/activeLifeVipCard",
       [this] {
         self()["cash"] = 1000;
         show(ACT_KIND_LIFETIME);
         ok({{"actived", 0}, {"pay", 900}, {"rewarded", 0}});
         tap(panelObject<LifetimeCardLayer>(ACT_KIND_LIFETIME)->btMackCard);
       },
       leave, json::object(),
       [this] {
         EXPECT_EQ(data()["activity"]["has_life_vip_card"], 1);
         // The reply is an empty object, so the price taken has to come from the client's own
         // constant.
         EXPECT_EQ(self()["cash"], 1000 - kLifeCardPrice);
       }},
      {"activity/rewardLifeVipCard",
       [this] {
         self()["cash"] = 10;
         show(ACT_KIND_LIFETIME);
         // This opening answer reports the card as active and its reward as not yet taken, the
         // state in which the reward button is pressed.
         ok({{"actived", 1}, {"pay", 900}, {"rewarded", 0}});
         tap(panelObject<LifetimeCardLayer>(ACT_KIND_LIFETIME)->btGetGold);
       },
       leave,
       {{"cash", 100}},
       [this] {
         EXPECT_EQ(data()["activity"]["life_vip_card"], 1);
         // The reply's "cash" is a gain here: 10 + 100 = 110.
         EXPECT_EQ(self()["cash"], 110);
       }},
      {"activity/rewardFirstPay",
       [this] {
         show(ACT_KIND_FIRST);
         // The reply brings only the items and doesn't say which reward was claimed, so the "105"
         // checked below must be known from the claim that was sent. The two cases that follow
         // work the same way with "300" and "600".
         tap(panelObject<PrepaidGiftLayer>(ACT_KIND_FIRST)->cells.front()->buttonclike);
       },
       leave,
       {{"items", testing_support::propGain(508, 100700, 1)}},
       [this] { EXPECT_EQ(self()["firstpay_extra"]["105"], 1); }},
      {"activity/rewardNServerPay",
       [this] {
         show(ACT_KIND_PAY);
         tap(panelObject<PrepaidGiftLayer>(ACT_KIND_PAY)->cells.front()->buttonclike);
       },
       leave,
       {{"items", testing_support::propGain(509, 100700, 1)}},
       [this] { EXPECT_EQ(info(ACT_KIND_PAY)["reward"]["300"], 1); }},
      {"activity/rewardAccPay",
       [this] {
         show(ACT_KIND_PAY_TEMP);
         tap(panelObject<PrepaidGiftLayer>(ACT_KIND_PAY_TEMP)->cells.front()->buttonclike);
       },
       leave,
       {{"items", testing_support::propGain(510, 100700, 1)}},
       [this] { EXPECT_EQ(info(ACT_KIND_PAY_TEMP)["reward"]["600"], 1); }},
      {"activity/exchange",
       [this] {
         show(ACT_KIND_EXC);
         tap(exchange->mActExcButton);
       },
       leave,
       {{"items", testing_support::propGain(511, 100004, 20)},
        {"use", json::array({{{"prop_id", 100300}, {"num", 2}}})}},
       [this] {
         // The reply's "use" list takes 2 of this prop and leaves none, while "items" brings in
         // the 20 of the other.
         EXPECT_EQ(amountOf(100300), 0);
         EXPECT_EQ(amountOf(100004), 20);
         EXPECT_FALSE(onShow(ACT_KIND_EXC));
       }},

      {"activity/makeStone",
       [this] {
         self()["cash"] = 100;
         // Yellow level 4 in two stacks.
         data()["bag_prop"].push_back({{"id", 21}, {"prop_id", 101404}, {"amount", 1}});
         data()["bag_prop"].push_back({{"id", 26}, {"prop_id", 101404}, {"amount", 2}});
         show(ACT_KIND_JEWEL);
         auto* workshop = panelObject<JewelManiaLayer>(ACT_KIND_JEWEL);
         // The pick is made with the bag's own record of stack 26, the one that holds two gems,
         // and not with the single gem of stack 21.
         for (const json& s : data()["bag_prop"])
           if (s["id"] == 26) workshop->onClickChoseJewel(s);
         tap(workshop->node("btChoseYellow"));
         tap(workshop->node("btCraft"));
       },
       // Left and opened again: the panel forgets its picks.
       [this] { show(ACT_KIND_JEWEL); },
       {{"cost_cash", 10},
        {"newStone",
         json::array({{{"prop_id", 101405}, {"num", 1}, {"obj", {{"id", 40}, {"prop_id", 101405}, {"amount", 1}}}}})}},
       [this] {
         // The reply names the cost and the new stone but not the gems used, so these must be
         // known from the time of the press, the reopened panel having dropped its picks. Of the 1
         // + 2 gems held, two go and one is left.
         EXPECT_EQ(amountOf(101404), 1) << "both gems from the picked stack";
         EXPECT_EQ(amountOf(101405), 1);
         EXPECT_EQ(self()["cash"], 90);
       }},
      {"activity/buyIndianaJones",
       [this, huntInfo] {
         self()["cash"] = 100;
         show(ACT_KIND_FIND);
         ok(huntInfo);
         tap(panelObject<LostTreasureLayer>(ACT_KIND_FIND)->node("btHunt1"));
         // Without this wait the panel would be left before the request was sent, and there would
         // be no pending reply to test.
         run(1);  // the hunt leaves 0.65 s after its tap
       },
       leave,
       {{"cost_cash", 20},
        {"normal_items", testing_support::propGain(513, 100010, 1)},
        {"got_adv_id", 0},
        {"adv_items", json::array()},
        {"new_adv_id", 1},
        {"free_used_today", 1}},
       [this] {
         EXPECT_EQ(self()["cash"], 80);
         EXPECT_EQ(amountOf(100010), 1);
       }},
      {"activity/buyLimitPurchase",
       [this, saleOffer] {
         self()["cash"] = 100;
         show(ACT_KIND_FLASH);
         // The list holds this one offer, so the cell at index 0 in the next step is certain to be
         // its own.
         ok({{"info", json::array({saleOffer})}});
         tap(panelObject<FlashSaleLayer>(ACT_KIND_FLASH)->cells().at(0)->nodeAs<engine::Button>("buttonclike"));
       },
       leave,
       {{"items", testing_support::propGain(512, 100012, 3)}, {"cost_cash", 20}},
       [this] {
         EXPECT_EQ(self()["cash"], 80);
         EXPECT_EQ(amountOf(100012), 3);
         // A panel that fetched its list again after the reply would have put a newer interface
         // name here.
         EXPECT_EQ(lastInterface(), "activity/buyLimitPurchase") << "the sale that was left fetches nothing";
         EXPECT_FALSE(onShow(ACT_KIND_FLASH));
       }},
      {"activity/getexp",
       [this] {
         show(ACT_KIND_LEVEL);
         // The time lies three hours, 10800 seconds, before 1000000.
         ok({{"world_level", 40}, {"get_time", 1000000 - 3 * 3600}});
         tap(eventstest::named(*panelOf(ACT_KIND_LEVEL), "mActLevelButton1"));
       },
       leave,
       {{"expinfo", {{"exp", 50}, {"level", 20}, {"levelup", 0}}}, {"use_type", "gold"}, {"use_num", 0}},
       [this] {
         EXPECT_EQ(levelInfos.size(), 1u);
         EXPECT_EQ(lastInterface(), "activity/getexp") << "the panel that was left fetches nothing";
         EXPECT_FALSE(onShow(ACT_KIND_LEVEL));
       }},
  };
  // The hooks give the table the request count, the last interface, the reply and the passing of
  // time. Ten seconds outlast the wheel's turn, which the turntable's tests find finished after
  // 4.2, so a redraw at its end would have happened by then.
  testing_support::runClosedScreenTable(cases, {[this] { return posts(); },
                                                [this] { return lastInterface(); },
                                                [this](const json& payload) { ok(payload); },
                                                [this] { run(10); }});
}

}  // namespace
