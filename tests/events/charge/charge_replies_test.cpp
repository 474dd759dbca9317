// Every claim reply of the activity tab's panels with one field it reads absent, null or of the wrong type: a
// field the claim cannot be shown without leaves the player document and the activity registry exactly as they
// were (no bit set, no dot gone, no currency moved); any other field keeps only its own value. (The event panels'
// replies have their table in ../event_panels_replies_test.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/charge/blessing/wishes_layer.h"
#include "events/charge/charge_fixture.h"
#include "events/charge/first/prepaid_gift_layer.h"
#include "events/charge/lifetime/lifetime_card_layer.h"
#include "events/charge/turntable/zhuan_panel.h"
#include "support/reply_builders.h"
#include "support/reply_cases.h"

namespace {

using chargetest::ChargeTest;
using nlohmann::json;

class ChargeRepliesTest : public ChargeTest {
 protected:
  // Reaches the concrete panel class, whose button members the cases press directly. It gives null
  // when the kind has no panel or its object is of another type, so the cases call it after open.
  template <class T>
  T* panelObject(ActKind kind) {
    ActivityPanel* p = registry.panel(registry.position(kind));
    return p ? dynamic_cast<T*>(p->object.get()) : nullptr;
  }
  // Gathers copies of everything a claim may touch, so that two snapshots can be compared. A bag
  // or activity block that is absent reads as null, so one that a broken reply creates shows up as
  // a difference too.
  json state() {
    return {{"self", self()},
            {"props", data().value("bag_prop", json())},
            {"equip", data().value("bag_equip", json())},
            {"block", data().value("activity", json())},
            {"activities", registry.Activity_ActArr}};
  }
};

TEST_F(ChargeRepliesTest, AFieldMissingFromAClaimReplyKeepsWhatTheDocumentHolds) {
  // These values open the gates of the claims below and must be in place before start(). VIP 4
  // with benefit 0 leaves the VIP benefit unclaimed, and level 20 passes the level 15 that free
  // card 2 asks for.
  self()["vip"] = 4;
  self()["vip_benefit"] = 0;
  self()["level"] = 20;
  // Card 1 is already taken, so a claim of card 2 adds to a list that has content to lose.
  self()["free_card"] = json::array({1});
  // 16 is bit 4 alone, the first tier's bit, so the first row is the one that can be claimed.
  self()["firstpay"] = 16;
  start();
  using testing_support::RequestFields;
  // Each case gives the request's route, the steps that send it, a complete reply, the fields the
  // claim cannot do without, and the other fields paired with a reader of the value they must
  // keep. The last slot, filled for the lifetime card, checks what appears on screen.
  const std::vector<RequestFields> cases = {
      {"activity/conpayaward",
       [this] {
         // The fixture has two days charged and bit 0 set, so row 2 is the row open to a claim.
         open(ACT_KIND_CONPAY);
         tap(button(ACT_KIND_CONPAY, "claimRow2"));
       },
       {{"items", testing_support::propGain(501, 100700, 1)}, {"days", 2}},
       {"items", "days"},
       {},
       {}},
      {"activity/dailypayaward",
       [this] {
         open(ACT_KIND_DAILY);
         // The panel gets its own answer before the claim is pressed; a spend of 100 reaches row
         // 1's price of 50.
         ok({{"accpay", 100}});
         tap(button(ACT_KIND_DAILY, "claimRow1"));
       },
       {{"items", testing_support::propGain(502, 100700, 1)}, {"idx", 1}},
       {"items", "idx"},
       {},
       {}},
      {"activity/vip",
       [this] {
         // The reply's benefit lands in vip_benefit, so without it the items still arrive and the
         // old flag stays.
         open(ACT_KIND_VIP_FREE);
         tap(shared.vip.mActVipReward);
       },
       {{"items", testing_support::propGain(503, 100700, 1)}, {"benefit", 1}},
       {"items"},
       {{"benefit", [this] { return self()["vip_benefit"]; }}},
       {}},
      {"shop/buyvipgift",
       [this] {
         open(ACT_KIND_VIP_GIFT);
         // Gift 2 belongs to VIP level 1, which VIP 4 covers, so the press asks for confirmation;
         // the request follows the popup's OK button.
         tap(eventstest::named(*shared.vip.mActVipScroll, "vipGiftBuy2"));
         tap(uitest::buttonTitled(*popups(), text("button_ok")));
       },
       {{"items", testing_support::propGain(504, 100700, 1)}, {"id", 2}, {"cash", 100}},
       {"items", "cash"},
       {},
       {}},
      {"activity/freecard",
       [this] {
         open(ACT_KIND_FREE);
         tap(button(ACT_KIND_FREE, "freeClaim2"));
       },
       {{"items", testing_support::propGain(505, 100700, 1)}, {"id", 2}},
       {"items", "id"},
       {},
       {}},
      {"activity/boxblessingaward",
       [this] {
         open(ACT_KIND_WISHES);
         // The fixture's awardId of 2 opens day 2, which is index 1 in the zero-based key buttons.
         tap(panelObject<WishesLayer>(ACT_KIND_WISHES)->btGetKey[1]);
       },
       {{"items", testing_support::propGain(506, 100700, 1)}},
       {"items"},
       {},
       {}},
      {"activity/lottery",
       [this] {
         (*registry.info(ACT_KIND_ZHUAN))["left"] = 9;  // each round from the same record
         (*registry.info(ACT_KIND_ZHUAN))["count"] = 1;
         // The reply moves left from 9 to 8 and count from 1 to 2, so a value that was kept can be
         // told from one that was taken over. Its item is the fixture's third prize, 100 * 3 =
         // 300.
         open(ACT_KIND_ZHUAN);
         tap(panelObject<ZhuanPanel>(ACT_KIND_ZHUAN)->btZhuanpan1);
       },
       {{"item", json::array({{{"prop_id", 100002}, {"num", 300}}})}, {"idx", 3}, {"left", 8}, {"count", 2}},
       {"item"},
       {{"left", [this] { return registry.info(ACT_KIND_ZHUAN)->at("left"); }},
        {"count", [this] { return registry.info(ACT_KIND_ZHUAN)->at("count"); }}},
       {}},
      {"activity/rewardLifeVipCard",
       [this] {
         data()["activity"]["life_vip_card"] = 0;  // each round with today's currency not yet taken
         open(ACT_KIND_LIFETIME);
         // This first answer describes an active card with today's cash not yet taken, the state
         // the claim button needs.
         ok({{"actived", 1}, {"pay", 900}, {"rewarded", 0}});
         tap(panelObject<LifetimeCardLayer>(ACT_KIND_LIFETIME)->btGetGold);
       },
       {{"cash", 100}},
       {"cash"},
       {},
       [this] {
         // Some time has to pass before the label is searched for in the scene.
         run(0.05);
         // The note names the amount taken.
         return uitest::labelWithText(*scene, lan.MultiLan("CL_ChargeSucceed_2") + "100") != nullptr;
       }},
      {"activity/rewardFirstPay",
       [this] {
         open(ACT_KIND_FIRST);
         tap(panelObject<PrepaidGiftLayer>(ACT_KIND_FIRST)->cells.front()->buttonclike);
       },
       {{"items", testing_support::propGain(507, 100700, 1)}},
       {"items"},
       {},
       {}},
      {"activity/exchange",
       [this] {
         // An exchange both gives and takes: items holds what is gained and use what is handed in,
         // so neither may be applied without the other.
         open(ACT_KIND_EXC);
         tap(exchange->mActExcButton);
       },
       {{"items", testing_support::propGain(508, 100001, 20)}, {"use", json::array({{{"prop_id", 100300}, {"num", 2}}})}},
       {"items", "use"},
       {},
       {}},
  };
  // The state goes in as a function, not a value, so that the table can take a fresh snapshot
  // around each reply; the remaining callbacks let it watch requests, answer them and advance
  // time.
  testing_support::runReplyTable(testing_support::requestCases(cases, [this] { return state(); }),
                                 {[this] { return posts(); }, [this] { return lastInterface(); },
                                  [this](const json& payload) { ok(payload); }, [this] { run(10); }});
}

}  // namespace
