// The forge and the special forge: opening from the smelting popup, the purchase against melt points, free and
// paid refreshes at one price, the "no offer" state, and the special forge's costs, question and results.
#include <gtest/gtest.h>

#include "core/data/constants.h"
#include "engine/scene/test_input.h"
#include "engine/widgets/label.h"
#include "workshop/smelt/smelt_fixture.h"

namespace {

using nlohmann::json;
using namespace smelttest;
namespace ti = engine::test_input;

// Builds a shop offer from an equipment record: it carries a cost and lacks the strengthen field,
// which the forge is expected to fill in with 0.
json offer(double id, double cost, int propId = equipId(1, 2)) {
  json e = equip(id, propId, 1);
  e.erase("strengthen");
  e["cost"] = cost;
  return e;
}
// The info part of a shop reply. The default id 1 matches the shop openForge asks for; another id
// makes a reply the forge must ignore.
json shop(json list, int shopId = 1) { return {{"id", shopId}, {"list", std::move(list)}}; }

class ForgeTest : public SmeltTest {
 protected:
  // The forge buttons sit on the smelting popup, so it has to be open before a test presses one.
  void SetUp() override {
    SmeltTest::SetUp();
    frame->seams.EquipMeltLayerEnter();
    frame_();
  }
  EquipForgeLayer& forge() { return smelt.forge; }
  // Goes through the real button and request, then answers with the given info. It does not check
  // that the forge opened, because some tests pass replies that must open nothing. A failed ASSERT
  // here leaves this helper but not the calling test.
  void openForge(json info, int freeRefreshes) {
    press(melt().mButtonMakeNormal);
    ASSERT_EQ(lastInterface(), "shop/info");
    EXPECT_EQ(lastItem("id"), "1");
    answer(ok({{"info", std::move(info)}, {"refresh_num", freeRefreshes}}));
  }
  void pressOk() { press(ti::findInScene("popup_ok")); }
  // Reads the melt points at the time of the call, so call it after changing them. A cost of 100
  // with 99 points gives the two texts around 100(99).
  std::string costLine(double cost) {
    return text("GEFL_makeNeedForge") + jsonx::numberText(cost) + "(" + text("GEFL_currentForge") +
           jsonx::numberText(fusion()) + ")";
  }
};

TEST_F(ForgeTest, AShopReplyOfAnotherShopOrANullListOpensNothing) {
  for (const json& info : {shop(json::array({offer(900, 10)}), 2), json{{"id", 1}, {"list", nullptr}}}) {
    openForge(info, 2);
    EXPECT_FALSE(forge().isOpen()) << info.dump();
  }
}

TEST_F(ForgeTest, TheOfferShowsItsCostInRedUntilAffordableAndGainsAStrengthenOfZero) {
  // One point short of the cost of 100, so the line starts red; the refreshed offer at 60 is
  // affordable with the same 99 points and turns it green.
  self()["fusion"] = 99;
  openForge(shop(json::array({offer(900, 100)})), 2);
  ASSERT_TRUE(forge().isOpen());
  EXPECT_EQ(forge().offer()["strengthen"], 0);
  EXPECT_EQ(forge().mForgeCost->getString(), costLine(100));
  EXPECT_EQ(forge().mForgeCost->getColor(), COLOR_RED);
  EXPECT_EQ(forge().mForgeFreeTimes->getString(), text("GEFL_refreshTime") + "2");
  // Free refreshes are left, so the request goes out without a question and can be answered at
  // once.
  press(forge().mButtonRefresh);
  answer(ok({{"info", shop(json::array({offer(901, 60)}))}}));
  EXPECT_EQ(forge().mForgeCost->getColor(), COLOR_GREEN);
}

TEST_F(ForgeTest, APurchaseNeedsTheCostInMeltPointsAndExactlyEnoughIsEnough) {
  self()["fusion"] = 99;
  openForge(shop(json::array({offer(900, 100)})), 0);
  const size_t before = posts();
  press(forge().mButtonMake);
  EXPECT_EQ(posts(), before);
  EXPECT_TRUE(noted("GEFL_makeFail_3"));
  // The points change under the open popup without a redraw, so the purchase must read them when
  // the button is pressed.
  self()["fusion"] = 100;
  press(forge().mButtonMake);
  ASSERT_EQ(lastInterface(), "shop/buy");
  EXPECT_EQ(lastItem("itemid"), "900");
  // The bought record has an id of its own, 777 instead of the offer's 900, and no cost: the bag
  // must take the record from the reply, not the offer.
  json bought = offer(777, 100);
  bought.erase("cost");
  answer(ok({{"item", json::array({{{"prop_id", equipId(1, 2)}, {"num", 1}, {"obj", bought}}})},
             {"newinfo", shop(json::array({offer(901, 300)}))}}));
  // The reply names no new balance, so 100 - 100 = 0 can come only from the client.
  EXPECT_EQ(fusion(), 0) << "the client's own subtraction of the cost";
  EXPECT_NE(bagRecord(777), nullptr);
  EXPECT_EQ(preTasks, std::vector<int>{10});
  EXPECT_EQ(forge().offer()["id"], 901);
  EXPECT_EQ(forge().mForgeCost->getString(), costLine(300));
}

TEST_F(ForgeTest, RefusedPurchasesKeepTheOfferAndTwoCodesAddTheirNote) {
  self()["fusion"] = 500;
  openForge(shop(json::array({offer(900, 100)})), 0);
  struct Case {
    int code;
    const char* note;
  };
  // The third code has no note of its own; for it the loop checks just that offer and points stay.
  // The points remain 500, so each press can afford the 100 and sends a request.
  for (const Case& c : std::vector<Case>{{1103, "GEFL_makeFail_1"}, {1003, "GEFL_makeFail_2"}, {7, nullptr}}) {
    press(forge().mButtonMake);
    answer(refused(c.code));
    if (c.note) {
      EXPECT_TRUE(noted(c.note)) << c.code;
    }
    EXPECT_EQ(forge().offer()["id"], 900);
    EXPECT_EQ(fusion(), 500);
  }
}

// Before, a reply without an offer list left the old offer on show and its Buy button sending a stale id.
TEST_F(ForgeTest, WithoutAnOfferItShowsNoOfferAndBuyIsDisabled) {
  // Enough for three purchases at 100 each, so no pass can fail for lack of points.
  self()["fusion"] = 500;
  // The list may be absent, null or empty; after a purchase all three must count as no offer.
  const std::vector<json> emptyLists = {json::object(), json{{"list", nullptr}}, json{{"list", json::array()}}};
  for (const json& newinfo : emptyLists) {
    // Each pass opens the forge afresh from the smelting popup. On the first pass this runs on a
    // forge that was never opened.
    forge().EquipForgeLayerExit();
    openForge(shop(json::array({offer(900, 100)})), 0);
    press(forge().mButtonMake);
    answer(ok({{"item", json::array()}, {"newinfo", newinfo}}));
    EXPECT_TRUE(forge().offer().is_null()) << newinfo.dump();
    EXPECT_FALSE(forge().mButtonMake->isEnabled());
    // rfind from position 0 tests for a prefix, so the rest of the line is left open.
    EXPECT_EQ(forge().mForgeCost->getString().rfind(text("GEFL_noOffer"), 0), 0u);
    const size_t before = posts();
    // The button is disabled, so the handler is called directly to show that it refuses by itself
    // as well.
    forge().onForgeBuyBtnClick(*forge().mButtonMake);
    EXPECT_EQ(posts(), before);
  }
  forge().EquipForgeLayerExit();
  // Unlike a null list, which opens nothing, an empty one is a valid reply.
  openForge(shop(json::array()), 0);
  ASSERT_TRUE(forge().isOpen()) << "an empty list opens the forge without an offer";
  EXPECT_FALSE(forge().mButtonMake->isEnabled());
}

// One price for a paid refresh: the test before asking and the client's subtraction after the reply.
TEST_F(ForgeTest, TwoFreeRefreshesThenOnePriceForTheTestAndTheSubtraction) {
  // Exactly one paid refresh, so a price that differed between the test and the subtraction would
  // show as a refusal or a remainder.
  userInfo->setCash(kForgeRefreshCash);
  openForge(shop(json::array({offer(900, 100)})), 2);
  for (int left : {1, 0}) {
    press(forge().mButtonRefresh);
    ASSERT_EQ(lastInterface(), "shop/refresh");
    answer(ok({{"info", shop(json::array({offer(910 + left, 100)}))}}));
    // The refresh replies carry no refresh_num, so the client counts down by itself: 2, 1, 0.
    EXPECT_EQ(forge().mForgeFreeTimes->getString(), text("GEFL_refreshTime") + std::to_string(left));
  }
  EXPECT_EQ(userInfo->getCash(), kForgeRefreshCash);
  const size_t before = posts();
  press(forge().mButtonRefresh);
  EXPECT_EQ(posts(), before) << "the paid refresh asks first";
  pressOk();
  ASSERT_EQ(lastInterface(), "shop/refresh");
  answer(ok({{"info", shop(json::array({offer(920, 100)}))}}));
  EXPECT_EQ(userInfo->getCash(), 0);
  EXPECT_EQ(forge().offer()["id"], 920);
  // Cash is now 0, so this press reports the shortage.
  press(forge().mButtonRefresh);
  EXPECT_EQ(shortages, std::vector<std::string>{"cash"});
}

TEST_F(ForgeTest, ARefreshReplyOfAnotherShopOrANullListChangesNothing) {
  openForge(shop(json::array({offer(900, 100)})), 2);
  // A rejected reply must not use up a free refresh either: the count is still 2 after both
  // passes.
  for (const json& info : {shop(json::array({offer(901, 1)}), 2), json{{"id", 1}, {"list", nullptr}}}) {
    press(forge().mButtonRefresh);
    answer(ok({{"info", info}}));
    EXPECT_EQ(forge().offer()["id"], 900);
    EXPECT_EQ(forge().freeRefreshes(), 2);
  }
}

TEST_F(ForgeTest, ClosingRewritesTheMeltValueLine) {
  openForge(shop(json::array({offer(900, 100)})), 0);
  // Changed while the forge is open, so the smelting popup's line is out of date until closing
  // rewrites it.
  self()["fusion"] = 1234;
  press(forge().mButtonClose);
  EXPECT_FALSE(forge().isOpen());
  EXPECT_EQ(melt().mMeltValue->getString(), text("GEFL_currentForge") + "1234");
}

TEST(SpecialForgeRules, TheCostsAreTestedMeltPointsFirst) {
  struct Case {
    double fusion, prestige;
    forge::MakeShortage shortage;
  };
  // The costs are 8000 melt points and 1000 prestige, and exact amounts suffice. With both short,
  // as in 7999 and 0, the melt points are the shortage reported.
  for (const Case& c : std::vector<Case>{{7999, 5000, forge::MakeShortage::Fusion},
                                         {7999, 0, forge::MakeShortage::Fusion},
                                         {8000, 999, forge::MakeShortage::Prestige},
                                         {8000, 1000, forge::MakeShortage::None}})
    EXPECT_EQ(forge::makeShortage(c.fusion, c.prestige), c.shortage) << c.fusion << " " << c.prestige;
}

TEST(SpecialForgeRules, TwoGlyphBonusesAskOneWayOneOrNoneTheOther) {
  EXPECT_STREQ(forge::makeQuestion({{"glyph", {{"hp", 0.03}, {"damage", 0.03}}}}), "speForge_desc5");
  EXPECT_STREQ(forge::makeQuestion({{"glyph", {{"hp", 0.03}}}}), "speForge_desc6");
  // A null glyph and a missing one both count as no bonus and must not throw.
  EXPECT_STREQ(forge::makeQuestion({{"glyph", nullptr}}), "speForge_desc6");
  EXPECT_STREQ(forge::makeQuestion(json::object()), "speForge_desc6");
}

class SpecialForgeTest : public ForgeTest {
 protected:
  SpecialForgeLayer& special() { return smelt.special; }
  // The number of entries in glyph decides which question a make asks, so callers pass one or two
  // bonuses.
  static json specialOffer(double id, json glyph) {
    json e = equip(id, equipId(1, 8), 4);
    e["glyph"] = std::move(glyph);
    e["glyph_level"] = 1;
    return e;
  }
  // This reply is a bare array of offers, without the info wrapper of the normal forge. Offer 1
  // has two glyph bonuses and offer 2 has one.
  void openSpecial() {
    press(melt().mButtonMakeSpe);
    ASSERT_EQ(lastInterface(), "equip/makeinfo");
    answer(ok(json::array({specialOffer(1, {{"hp", 0.03}, {"damage", 0.03}}), specialOffer(2, {{"hp", 0.03}})})));
    ASSERT_TRUE(special().isOpen());
  }
};

TEST_F(SpecialForgeTest, AShortMakeNotesAndSendsNothingAndThePopupStays) {
  self()["fusion"] = 7999;
  self()["prestige"] = 5000;
  openSpecial();
  press(ti::findInScene("speForgeMake1"));
  // Counted after the question has opened, so the comparison covers the confirmation alone: the
  // shortage is found there, before any request.
  const size_t before = posts();
  pressOk();
  EXPECT_EQ(posts(), before);
  EXPECT_EQ(shortages, std::vector<std::string>{"fusion"});
  EXPECT_TRUE(special().isOpen());
}

TEST_F(SpecialForgeTest, AMakeAddsTheItemOpensItsDetailAndClosesBothPopups) {
  self()["fusion"] = 9000;
  self()["prestige"] = 1500;
  openSpecial();
  EXPECT_EQ(special().mSpecialForgePrestige->getString(), text("speForge_desc1") + "1500");
  // The handler counts from 0 while the button names count from 1, so 1 here means the second
  // offer, id 2.
  special().onMakeClick(1);
  pressOk();
  ASSERT_EQ(lastInterface(), "equip/make");
  EXPECT_EQ(lastItem("id"), "2");
  EXPECT_EQ(lastItem("prop_id"), std::to_string(equipId(1, 8)));
  json made = specialOffer(555, {{"hp", 0.03}});
  answer(ok(json::array({{{"prop_id", equipId(1, 8)}, {"num", 1}, {"obj", made}}})));
  EXPECT_NE(bagRecord(555), nullptr);
  EXPECT_EQ(details, std::vector<double>{555});
  // 9000 - 8000 melt points, and below 1500 - 1000 prestige; the reply carries neither balance.
  EXPECT_EQ(fusion(), 1000);
  EXPECT_EQ(jsonx::numberOr(self(), "prestige", 0), 500);
  EXPECT_FALSE(special().isOpen());
  EXPECT_FALSE(melt().isOpen());
  EXPECT_TRUE(noted("speForge_desc3"));
}

// A gain list with a broken entry is no make the bag could show: neither the item nor its price is applied.
TEST_F(SpecialForgeTest, AMakeWhoseGainsAreBrokenAppliesNeitherTheItemNorItsPrice) {
  self()["fusion"] = 9000;
  self()["prestige"] = 1500;
  openSpecial();
  special().onMakeClick(0);
  pressOk();
  ASSERT_EQ(lastInterface(), "equip/make");
  const json before = data();
  // The first entry is sound and the second has a text where the prop id belongs. The list must be
  // rejected as a whole, not applied up to the broken entry.
  answer(ok(json::array({{{"prop_id", equipId(1, 8)}, {"num", 1}, {"obj", specialOffer(556, {{"hp", 0.03}})}},
                         {{"prop_id", "x"}, {"num", 1}}})));
  EXPECT_EQ(data()["bag_equip"], before["bag_equip"]);
  EXPECT_EQ(fusion(), 9000);
  EXPECT_EQ(jsonx::numberOr(self(), "prestige", 0), 1500);
  EXPECT_TRUE(details.empty()) << "no detail of an item the bag lacks";
}

TEST_F(SpecialForgeTest, ARefusedMakeNotesClosesBothAndKeepsTheCurrencies) {
  self()["fusion"] = 9000;
  self()["prestige"] = 1500;
  openSpecial();
  press(ti::findInScene("speForgeMake1"));
  pressOk();
  answer(refused());
  EXPECT_TRUE(noted("speForge_desc2"));
  // Refusal by the server closes both popups, whereas a shortage found by the client leaves them
  // open; in both cases nothing is paid.
  EXPECT_EQ(fusion(), 9000);
  EXPECT_FALSE(special().isOpen());
  EXPECT_FALSE(melt().isOpen());
}

// A list of offers longer than any the server makes is cut at the cap instead of being built whole.
TEST_F(SpecialForgeTest, AnOfferListPastTheCapShowsTheCap) {
  // openSpecial answers with two offers, so this test presses the button and replies itself.
  press(melt().mButtonMakeSpe);
  json offers = json::array();
  for (int i = 0; i < 3000; ++i) offers.push_back(specialOffer(i + 1, {{"hp", 0.03}}));
  answer(ok(offers));
  ASSERT_TRUE(special().isOpen());
  EXPECT_EQ(special().offers().size(), kSpecialForgeOfferCap);
  EXPECT_NE(ti::findInScene("speForgeMake" + std::to_string(kSpecialForgeOfferCap)), nullptr);
  // Looks for the row just past the cap, to show that the rows were cut and not merely the stored
  // list.
  EXPECT_EQ(ti::findInScene("speForgeMake" + std::to_string(kSpecialForgeOfferCap + 1)), nullptr);
}

// Collects the labels depth first, the starting node included. The pointers belong to the tree and
// last no longer than it does.
void collectLabels(const engine::Node& node, std::vector<const engine::Label*>& out) {
  if (const auto* label = dynamic_cast<const engine::Label*>(&node)) out.push_back(label);
  for (const auto& child : node.getChildren()) collectLabels(*child, out);
}

// An offer is no item of the player's yet: its row reads as an offer (no score, no star line, the name in the red
// items' colour) and names its place in yellow.
TEST_F(SpecialForgeTest, TheRowsShowTheOfferWithoutScoreOrStarLineAndTheirPlaceInYellow) {
  openSpecial();
  for (const char* name : {"speForgeMake1", "speForgeMake2"}) {
    SCOPED_TRACE(name);
    engine::Node* make = ti::findInScene(name);
    ASSERT_NE(make, nullptr);
    ASSERT_NE(make->getParent(), nullptr);
    std::vector<const engine::Label*> labels;
    // Starts from the make button's parent, so the labels come from that button's surroundings and
    // not from the whole popup.
    collectLabels(*make->getParent(), labels);
    bool place = false;
    bool redName = false;
    for (const engine::Label* label : labels) {
      const std::string& s = label->getString();
      EXPECT_EQ(s.find(text("EH_equipScore")), std::string::npos) << s;
      EXPECT_EQ(s.find(text("EH_GlyphStar")), std::string::npos) << s;
      if (s == text("equip_place_1")) {
        place = true;
        EXPECT_EQ(label->getColor(), COLOR_YELLOW);
      }
      if (label->getColor() == equipColorForQuality(5)) redName = true;
    }
    // The colour check in the loop runs only if the place label turns up, so the flags are tested
    // afterwards; without them a missing label would pass unnoticed.
    EXPECT_TRUE(place) << "the place label";
    EXPECT_TRUE(redName) << "the name line in the red items' colour";
  }
}

}  // namespace
