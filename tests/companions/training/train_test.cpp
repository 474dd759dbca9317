// Companion training: caps and prices by kind, the proposal's shape and text, the VIP-gated kinds, the spend
// named by the reply (only the document's currency fields), save and cancel with their confirmations, and the
// companion fixed at the opening.
#include <gtest/gtest.h>

#include "companions/growth_fixture.h"
#include "companions/training/hero_train_layer.h"
#include "core/player/user_attr.h"

namespace {

using companiontest::GrowthTest;
using nlohmann::json;

TEST(TrainRules, CapsAndPricesFollowTheLevel) {
  const json row = {{"power", 10}, {"power_incr", 2}, {"brain", 6}, {"brain_incr", 1.5},
                    {"agile", 8},  {"agile_incr", 0}, {"stamina", 12}};
  struct Case {
    int k;
    double level;
    double cap;
  };
  for (const Case& c : {Case{0, 40, 10 + 40 * 32}, Case{1, 40, 6 + 40 * 31.5}, Case{2, 1, 8 + 30},
                        Case{3, 20, 12 + 20 * 30}})
    EXPECT_EQ(trainCap(row, c.k, c.level), c.cap) << c.k << " at " << c.level;
  struct Price {
    int kind;
    double level;
    std::string field;
    double amount;
  };
  for (const Price& p : {Price{1, 40, "gold", 20000}, Price{1, 15, "gold", 7500}, Price{2, 40, "cash", 20},
                         Price{3, 40, "cash", 60}, Price{4, 99, "cash", 200}}) {
    const TrainPrice got = trainPrice(p.kind, p.level);
    EXPECT_EQ(got.field, p.field) << p.kind;
    EXPECT_EQ(got.amount, p.amount) << p.kind;
  }
}

TEST(TrainRules, TheProposalIsAGainALossOrNeither) {
  using A = std::array<double, 4>;
  struct Case {
    A proposal;
    ProposalShape shape;
  };
  const A current = {10, 10, 10, 10};
  for (const Case& c : {Case{{11, 12, 13, 14}, ProposalShape::PureGain}, Case{{11, 10, 10, 10}, ProposalShape::PureGain},
                        Case{{9, 8, 10, 10}, ProposalShape::PureLoss}, Case{{11, 9, 10, 10}, ProposalShape::Mixed},
                        Case{current, ProposalShape::Mixed}})
    EXPECT_EQ(proposalShape(current, c.proposal), c.shape);
  EXPECT_EQ(proposalText(12, 10), "12(+2)");
  EXPECT_EQ(proposalText(7, 10), "7(-3)");
  EXPECT_EQ(proposalText(10, 10), "10");
  // The companions' growth carries fractions: whole points, and the change between what is shown.
  EXPECT_EQ(proposalText(117.9, 108.9), "118(+9)");
  EXPECT_EQ(proposalText(108.4, 108.9), "109");
}

class Training : public GrowthTest {
 protected:
  HeroTrainLayer* open() {
    showFirst();
    press(page().mHeroButtonTrain);
    return top<HeroTrainLayer>();
  }
  engine::Node* kind(HeroTrainLayer& p, int k) { return p.kindButtons[static_cast<size_t>(k - 1)]; }
  json trained(double str, double in, double agi, double sta) {
    return ok({{"use_type", "gold"}, {"use_num", 16000}, {"attr", {{"str", str}, {"int", in}, {"agi", agi}, {"sta", sta}}}});
  }
};

TEST_F(Training, ATrainingSpendsWhatTheReplyNamesAndShowsTheProposal) {
  HeroTrainLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->companion().id, 11);
  const double gold = self()["gold"].get<double>();
  press(kind(*popup, 1));
  EXPECT_EQ(lastInterface(), "hire/ctrain");
  EXPECT_EQ(lastItem("hero"), "11");
  EXPECT_EQ(lastItem("type"), "1");
  answer(trained(5, 0, 0, 0));
  EXPECT_EQ(self()["gold"].get<double>(), gold - 16000) << "the reply's amount, not the table's 32 x 500";
  EXPECT_TRUE(popup->pending());
  EXPECT_TRUE(showing(popup->btSave));
  EXPECT_FALSE(showing(popup->kindButtons[0]));
  EXPECT_EQ(popup->rightValues[0]->getString(), proposalText(popup->current()[0] + 5, popup->current()[0]));
  EXPECT_EQ(popup->rightValues[0]->getColor(), COLOR_GREEN);
  EXPECT_EQ(popup->rightValues[1]->getColor(), COLOR_WHITE);
  EXPECT_EQ((*hero(11))["attr"]["str"], 0) << "only a save changes the record";
}

TEST_F(Training, AReplyNamingAFieldOutsideTheCurrenciesChangesNothingThere) {
  HeroTrainLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  const json before = self();
  press(kind(*popup, 1));
  answer(ok({{"use_type", "level"}, {"use_num", 30}, {"attr", {{"str", 1}, {"int", 0}, {"agi", 0}, {"sta", 0}}}}));
  EXPECT_EQ(self()["level"], before["level"]);
  EXPECT_EQ(self()["gold"], before["gold"]);
  EXPECT_TRUE(popup->pending()) << "the proposal still shows";
}

TEST_F(Training, RefusalsSendNothingAndLeaveTheDocument) {
  HeroTrainLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  const size_t sent = posts();
  self()["cash"] = 19;
  press(kind(*popup, 2));
  EXPECT_EQ(shortages, std::vector<std::string>{"cash"});
  self()["gold"] = 32 * 500 - 1;
  press(kind(*popup, 1));
  EXPECT_EQ(shortages, (std::vector<std::string>{"cash", "gold"}));
  EXPECT_EQ(posts(), sent);
  // VIP 3 trains up to kind 2: kind 3 offers the VIP level that opens it.
  const size_t popups = popupCount();
  press(kind(*popup, 3));
  EXPECT_EQ(popupCount(), popups + 1);
  EXPECT_EQ(posts(), sent);
}

TEST_F(Training, EveryValueAtItsCapGivesTwoNotes) {
  const double level = self()["level"].get<double>();
  for (const char* key : kTrainKeys) (*hero(11))["attr"][key] = level * 30;
  HeroTrainLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  for (engine::Label* cap : popup->leftCaps) EXPECT_TRUE(cap->isVisible());
  const size_t sent = posts();
  press(kind(*popup, 1));
  EXPECT_EQ(posts(), sent);
  EXPECT_TRUE(noted("GHL_train_4"));
  EXPECT_TRUE(noted("GHL_train_5"));
}

TEST_F(Training, SaveAndCancelAskOnlyWhenThePlayerWouldLoseSomething) {
  struct Case {
    json attr;
    bool saveAsks;
    bool cancelAsks;
  };
  const Case cases[] = {{{{"str", 3}, {"int", 1}, {"agi", 0}, {"sta", 0}}, false, true},
                        {{{"str", 0}, {"int", 0}, {"agi", 0}, {"sta", 0}}, false, false}};
  for (const Case& c : cases) {
    HeroTrainLayer* popup = open();
    ASSERT_NE(popup, nullptr);
    press(kind(*popup, 1));
    answer(ok({{"use_type", "gold"}, {"use_num", 1}, {"attr", c.attr}}));
    const size_t popups = popupCount();
    press(popup->btCancel);
    EXPECT_EQ(popupCount(), popups + (c.cancelAsks ? 1 : 0)) << c.attr.dump();
    if (c.cancelAsks) {
      EXPECT_TRUE(popup->pending()) << "asked, not yet discarded";
      closeTopPopupOnBack();
      frame_();
    } else {
      EXPECT_FALSE(popup->pending());
    }
    closeTopPopupOnBack();
    frame_();
  }
}

TEST_F(Training, ALossAsksBeforeTheSaveAndTheSaveRecomputesTheCompanion) {
  (*hero(11))["attr"] = {{"str", 10}, {"int", 10}, {"agi", 10}, {"sta", 10}};
  HeroTrainLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  press(kind(*popup, 1));
  answer(ok({{"use_type", "gold"}, {"use_num", 1}, {"attr", {{"str", 4}, {"int", 10}, {"agi", 10}, {"sta", 10}}}}));
  const size_t sent = posts();
  const size_t popups = popupCount();
  press(popup->btSave);
  EXPECT_EQ(posts(), sent) << "a pure loss asks first";
  EXPECT_EQ(popupCount(), popups + 1);
  press(existingPopupLayer()->findDescendant("popup_ok"));
  EXPECT_EQ(lastInterface(), "hire/csave");
  EXPECT_EQ(lastItem("hero"), "11");
  const double strBefore = userAttr->getHeroAttrTable(11)->value("str");
  answer(ok({{"attr", {{"str", 4}, {"int", 10}, {"agi", 10}, {"sta", 10}}}}));
  EXPECT_EQ((*hero(11))["attr"]["str"], 4);
  EXPECT_FALSE(popup->pending());
  EXPECT_EQ(userAttr->getHeroAttrTable(11)->value("str"), strBefore - 6);
  EXPECT_EQ(popup->leftValues[0]->getString(), jsonx::numberText(popup->current()[0]));
}

}  // namespace
