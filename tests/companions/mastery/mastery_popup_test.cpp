// The mastery popup: its frame and tabs, the draw tab's offers, confirmation, reply and reveal, the fusion tab's
// slots, chance line, warning, lock while a fusion is out and its reply, and the exchange tab.
#include <gtest/gtest.h>

#include "companions/mastery/mastery_fixture.h"
#include "companions/mastery/skill_exchange_cell.h"
#include "engine/widgets/sprite.h"
#include "items/icon/bag_item.h"
#include "ui/toolkit/text_helpers.h"

namespace {

using masterytest::MasteryTest;
using masterytest::tome;
using nlohmann::json;

// Plays the mastery popup through its three tabs against the recorded requests and hooks of the
// fixture. A draw goes from a button, through the confirmation when it costs diamonds, to a reply
// that changes the document and starts a timed reveal. A fusion locks its slots, spins, sends, and
// unlocks on the reply; an exchange trades points for a tome. Timed steps only move on when a test
// calls run, so the checks before and after it see different stages.
class MasteryPopupTest : public MasteryTest {
 protected:
  // The shown tome pictures of the reveal, in order.
  std::vector<engine::Sprite*> revealed(SkillMasteryLayer* m) {
    std::vector<engine::Sprite*> out;
    // Pictures still waiting for their turn are collected too, so the size gives how many were
    // made and isVisible tells which have appeared.
    for (const auto& c : m->showBookLayer->getChildren())
      if (auto* s = dynamic_cast<engine::Sprite*>(c.get())) out.push_back(s);
    return out;
  }
  SkillMasteryLayer* openFusion() {
    SkillMasteryLayer* m = open();
    tap(m->mButtonMerger);
    return m;
  }
};

TEST_F(MasteryPopupTest, OpensOnTheDrawTabWithTheFreeDrawMarked) {
  SkillMasteryLayer* m = open();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->leRankTittle->getString(), lan.KHMultiLan("title_goumaimj"));
  EXPECT_FALSE(m->mButtonBuy->isEnabled());
  EXPECT_TRUE(m->mButtonMerger->isEnabled());
  EXPECT_TRUE(m->buySkillLayer->isVisible());
  EXPECT_FALSE(m->mergerSkillLayer->isVisible());
  EXPECT_FALSE(m->tanLayer->isVisible());
  EXPECT_FALSE(m->effectLayer->isVisible());
  // With free_book at 0 the single draw costs nothing, and with skill_book at 0 the ten-draw has
  // its first price of 1500.
  EXPECT_EQ(m->lbMoneyNumLeft->getString(), "0");
  EXPECT_EQ(m->lbMoneyNumRight->getString(), "1500");
  EXPECT_EQ(m->btLeft->getTitle(), t("skill_desc20"));
  EXPECT_EQ(hooks, (std::vector<std::string>{"mark on btLeft", "mark on mSkillMasterBtn"}));
  tap(m->btHelp);
  EXPECT_TRUE(hooked("help skillmaster"));
}

TEST_F(MasteryPopupTest, AFreeSingleDrawRaisesOnlyItsCounter) {
  SkillMasteryLayer* m = open();
  hooks.clear();
  tap(m->btLeft);
  EXPECT_FALSE(m->tanLayer->isVisible());
  ASSERT_EQ(lastInterface(), "skill/lottery");
  EXPECT_EQ(lastItem("type"), "1");
  EXPECT_TRUE(m->bookLayer->isVisible());
  EXPECT_EQ(m->lb_bookLayer->getString(), t("skill_desc28"));
  // item is what enters the bag and display is what the reveal shows; the two lists are
  // independent, and other tests send one of them empty.
  answer({{"item", json::array({gainOf(tome(1, 1, 1), 1, 90)})}, {"display", json::array({{{"prop_id", tome(1, 1, 1)}}})}});
  EXPECT_EQ(self()["free_book"], 1);
  // The ten-draw's discount was not taken and stays.
  EXPECT_EQ(self()["skill_book"], 0);
  // free_book is now 1, so the next single draw costs 280, while the ten-draw keeps 1500 because
  // skill_book is still 0.
  EXPECT_EQ(m->lbMoneyNumLeft->getString(), "280");
  EXPECT_EQ(m->btLeft->getTitle(), t("skill_desc19"));
  EXPECT_EQ(m->lbMoneyNumRight->getString(), "1500");
  EXPECT_EQ(self()["cash"], 3000);
  EXPECT_EQ(amountOf(tome(1, 1, 1)), 1);
  // The document's side first (it holds whether or not the popup stands), then the popup's own button.
  EXPECT_EQ(hooks, (std::vector<std::string>{"step 32", "event Skill_Mastery_Draw", "mark off mSkillMasterBtn",
                                             "freeMastry", "pre 14", "main 32", "mark off btLeft"}));
  run(0.05);
  ASSERT_EQ(revealed(m).size(), 1u);
  EXPECT_TRUE(revealed(m)[0]->isVisible());
}

TEST_F(MasteryPopupTest, ATenDrawConfirmsPaysAndRaisesOnlyItsCounter) {
  // Uses up the free single draw beforehand, so its counter can be seen to stay at 1 when the
  // ten-draw is paid.
  self()["free_book"] = 1;
  SkillMasteryLayer* m = open();
  tap(m->btRight);
  ASSERT_TRUE(m->tanLayer->isVisible());
  EXPECT_EQ(m->lbDesc->getString(), formatTextOf(t("skill_desc24"), 1500) + t("skill_desc25"));
  const size_t before = posts();
  tap(m->btCancel);
  EXPECT_FALSE(m->tanLayer->isVisible());
  EXPECT_EQ(posts(), before);
  tap(m->btRight);
  tap(m->btOk);
  ASSERT_EQ(lastInterface(), "skill/lottery");
  EXPECT_EQ(lastItem("type"), "2");
  json display = json::array();
  // i % 4 cycles through skills 1 to 4, giving ten level 1 tomes, several of them repeated;
  // repeats still get a picture each.
  for (int i = 0; i < 10; ++i) display.push_back({{"prop_id", tome(1, 1 + i % 4, 1)}});
  answer({{"use_type", "cash"}, {"use_num", 1500}, {"item", json::array()}, {"display", display}});
  // 3000 - 1500 leaves 1500, and the raised counter moves the price to 2500. The confirmation then
  // drops the skill_desc25 part that stood with the first price.
  EXPECT_EQ(self()["cash"], 1500);
  EXPECT_EQ(self()["skill_book"], 1);
  EXPECT_EQ(self()["free_book"], 1);
  EXPECT_EQ(m->lbMoneyNumRight->getString(), "2500");
  tap(m->btRight);
  EXPECT_EQ(m->lbDesc->getString(), formatTextOf(t("skill_desc24"), 2500));
  // The pictures appear one after another: all ten exist early on, but the last is still hidden
  // here and is out after about a second and a half.
  run(0.1);
  const auto books = revealed(m);
  ASSERT_EQ(books.size(), 10u);
  EXPECT_TRUE(books[0]->isVisible());
  EXPECT_FALSE(books[9]->isVisible());
  run(1.4);
  EXPECT_TRUE(books[9]->isVisible());
  EXPECT_FALSE(m->effectLayer->isVisible());
}

TEST_F(MasteryPopupTest, TooFewDiamondsKeepTheConfirmationOpen) {
  self()["free_book"] = 1;
  // One diamond below the price of 280. The refusal leaves the panel open, so the same btOk works
  // once the balance is exactly 280.
  self()["cash"] = 279;
  SkillMasteryLayer* m = open();
  tap(m->btLeft);
  EXPECT_EQ(m->lbDesc->getString(), formatTextOf(t("skill_desc24"), 280));
  const size_t before = posts();
  tap(m->btOk);
  EXPECT_TRUE(hooked("cash short"));
  EXPECT_TRUE(m->tanLayer->isVisible());
  EXPECT_EQ(posts(), before);
  self()["cash"] = 280;
  tap(m->btOk);
  EXPECT_EQ(lastInterface(), "skill/lottery");
}

TEST_F(MasteryPopupTest, ARefusedDrawChangesNothing) {
  SkillMasteryLayer* m = open();
  tap(m->btLeft);
  // The refused reply must not use up the free draw: free_book stays 0. The layer for the books
  // remains, only without pictures.
  answer(json::object(), 1402);
  EXPECT_EQ(self()["free_book"], 0);
  EXPECT_TRUE(m->bookLayer->isVisible());
  EXPECT_TRUE(revealed(m).empty());
}

TEST_F(MasteryPopupTest, TheRevealShowsOnlyTheEntriesThatExist) {
  struct Case {
    const char* what;
    json display;
    size_t shown;
    bool highlight;
  } cases[] = {
      {"three of ten", json::array({{{"prop_id", tome(1, 1, 1)}}, {{"prop_id", tome(1, 2, 1)}}, {{"prop_id", 1}}}), 3, false},
      {"null", nullptr, 0, false},
      {"empty", json::array(), 0, false},
      {"not a list", json::object({{"prop_id", 5}}), 0, false},
      {"eleventh without a row", [] {
         // The first ten entries become pictures and the eleventh feeds the highlight panel. An
         // eleventh id without a static row gives no panel, yet the ten pictures still show.
         json d = json::array();
         for (int i = 0; i < 11; ++i) d.push_back({{"prop_id", i < 10 ? tome(1, 1, 1) : 987654}});
         return d;
       }(), 10, false},
      {"eleventh with a row", [] {
         json d = json::array();
         for (int i = 0; i < 11; ++i) d.push_back({{"prop_id", tome(1, 1, i < 10 ? 1 : 5)}});
         return d;
       }(), 10, true},
  };
  for (const Case& c : cases) {
    // Each round pays 2500, so the document is set back first; with the 500 left from 3000 the
    // next round would stop at the diamond test and send nothing.
    self()["free_book"] = 1;
    self()["skill_book"] = 1;
    self()["cash"] = 3000;
    SkillMasteryLayer* m = open();
    tap(m->btRight);
    tap(m->btOk);
    answer({{"use_type", "cash"}, {"use_num", 2500}, {"item", json::array()}, {"display", c.display}});
    run(1.6);
    EXPECT_EQ(revealed(m).size(), c.shown) << c.what;
    EXPECT_EQ(m->effectLayer->isVisible(), c.highlight) << c.what;
    if (c.highlight) {
      EXPECT_EQ(m->lbEffectTitle->getString(), t("skill_desc35"));
      // The highlight panel hides by itself after a while, without a tap.
      run(2.2);
      EXPECT_FALSE(m->effectLayer->isVisible());
    }
    tap(m->btClose);
    // Lets the closed popup leave the layer before the next round opens another.
    run(0.05);
  }
}

TEST_F(MasteryPopupTest, ATomeWithoutAStaticRowShowsTheUnknownItem) {
  SkillMasteryLayer* m = open();
  tap(m->btLeft);
  answer({{"item", json::array()}, {"display", json::array({{{"prop_id", 987654}}})}});
  run(0.05);
  ASSERT_EQ(revealed(m).size(), 1u);
  EXPECT_EQ(revealed(m)[0]->getSpriteFrameName(), kUnknownItemFrame);
}

TEST_F(MasteryPopupTest, FusionSlotsChanceLineAndTakeOff) {
  SkillMasteryLayer* m = openFusion();
  EXPECT_TRUE(m->mergerSkillLayer->isVisible());
  EXPECT_FALSE(m->btMergeLv[0]->isEnabled());
  // The tab starts on level 1 and the bag has only level 2 tomes, so no slot is filled and fusing
  // gives just the note.
  EXPECT_EQ(m->merge_count, 0);
  EXPECT_EQ(m->lbMergeDesc->getString(), t("skill_desc33") + "0%");
  tap(m->btFuse);
  EXPECT_TRUE(notedKey("skill_desc32"));
  tap(m->btMergeLv[1]);
  EXPECT_EQ(m->BookLevel, 2);
  EXPECT_FALSE(m->btMergeLv[1]->isEnabled());
  EXPECT_TRUE(m->btMergeLv[0]->isEnabled());
  // Each stack fills one slot whatever its amount: the three stacks hold 1 + 2 + 1 = 4 tomes but
  // give 3 slots. Each filled slot adds 20%, hence 60%, and 40% after one is taken off.
  EXPECT_EQ(m->merge_count, 3);
  EXPECT_EQ(m->lbMergeDesc->getString(), t("skill_desc33") + "60%");
  EXPECT_TRUE(m->bookIcoArr[2]->isVisible());
  EXPECT_FALSE(m->bookIcoArr[3]->isVisible());
  tap(m->btSprite[0]);
  tap(m->btSprite[4]);  // an empty slot takes no tap
  EXPECT_EQ(m->merge_count, 2);
  EXPECT_EQ(m->lbMergeDesc->getString(), t("skill_desc33") + "40%");
  EXPECT_EQ(m->shownBooks(), (std::vector<double>{tome(2, 1, 2), tome(3, 2, 2)}));
}

TEST_F(MasteryPopupTest, SevenStacksShowTheFirstFiveAndTopLevelCountsPoints) {
  json& bag = data()["bag_prop"];
  bag = json::array();
  // Seven separate stacks, some with the same tome id: i = 0 and i = 4 are both 102215. Stacks are
  // not joined by id, and only five slots exist.
  for (int i = 0; i < 7; ++i) bag.push_back({{"id", 10 + i}, {"prop_id", tome(2, 1 + i % 4, 5)}, {"amount", 1}});
  SkillMasteryLayer* m = openFusion();
  tap(m->btMergeLv[4]);
  EXPECT_EQ(m->merge_count, 5);
  // Level 5 is the highest, so the line counts points in place of a chance: five tomes give 1000,
  // or 200 each.
  EXPECT_EQ(m->lbMergeDesc->getString(), t("skill_desc34") + "1000");
  EXPECT_EQ(m->shownBooks().size(), 5u);
}

TEST_F(MasteryPopupTest, TheWarningStandsBeforeATomeTheClassStillNeeds) {
  // A level 1 tome of the player's own class whose skill has no record in the list yet, which is
  // what calls up the warning. It also fills a slot on the level the tab opens with.
  data()["bag_prop"].push_back({{"id", 5}, {"prop_id", tome(1, 3, 1)}, {"amount", 1}});
  SkillMasteryLayer* m = openFusion();
  hooks.clear();
  tap(m->btFuse);
  EXPECT_TRUE(m->tanLayer02->isVisible());
  EXPECT_EQ(m->lbDesc02->getString(), t("skill_desc31"));
  const size_t before = posts();
  tap(m->btCancel02);
  EXPECT_FALSE(m->tanLayer02->isVisible());
  tap(m->btFuse);
  tap(m->btOk02);
  run(0.6);
  // before was read ahead of the cancel, so one more request in total also shows that the cancel
  // sent none.
  EXPECT_EQ(posts(), before + 1);
  EXPECT_EQ(lastInterface(), "skill/fusion");
  EXPECT_EQ(lastItem("ids"), std::to_string(tome(1, 3, 1)));
  // Fused after the warning: no analytics event.
  EXPECT_TRUE(hooks.empty());
}

TEST_F(MasteryPopupTest, AFusionLocksTheSlotsFromTheTapUntilItsRequestEnds) {
  SkillMasteryLayer* m = openFusion();
  // No warning comes up here: the only tome of the player's class is 102112, of level 2, and skill
  // 101 is already at master 3.
  tap(m->btMergeLv[1]);
  hooks.clear();
  tap(m->btFuse);
  EXPECT_EQ(hooks, (std::vector<std::string>{"event Skill_Mastery_Craft"}));
  EXPECT_TRUE(m->fusing());
  run(0.2);
  // During the spin, before the request goes out: neither a take-off nor another level changes the slots.
  tap(m->btSprite[0]);
  tap(m->btMergeLv[0]);
  for (engine::Button* b : m->btSprite) EXPECT_FALSE(b->isEnabled());
  for (engine::Button* b : m->btMergeLv) EXPECT_FALSE(b->isEnabled());
  EXPECT_FALSE(m->btFuse->isEnabled());
  EXPECT_EQ(m->BookLevel, 2);
  EXPECT_EQ(m->merge_count, 3);
  // Together with the 0.2 above this passes the end of the spin, which is when the request goes
  // out.
  run(0.4);
  ASSERT_EQ(lastInterface(), "skill/fusion");
  const std::string sent = lastItem("ids");
  EXPECT_EQ(sent, std::to_string(tome(1, 1, 2)) + "," + std::to_string(tome(2, 1, 2)) + "," + std::to_string(tome(3, 2, 2)));
  // Sending does not release the lock; only the answer does. Otherwise the slots could change
  // while the server works on the ids already sent.
  EXPECT_TRUE(m->fusing());
  answer({{"use_prop", json::array({{{"prop_id", tome(1, 1, 2)}, {"num", 1}}, {{"prop_id", tome(2, 1, 2)}, {"num", 1}},
                                     {{"prop_id", tome(3, 2, 2)}, {"num", 1}}})},
          {"item", json::array({gainOf(tome(1, 2, 3), 1, 91)})},
          {"success", 1}});
  EXPECT_FALSE(m->fusing());
  EXPECT_TRUE(m->btFuse->isEnabled());
  EXPECT_TRUE(m->btSprite[0]->isEnabled());
  EXPECT_EQ(amountOf(tome(1, 1, 2)), 0);
  // This stack held 2 and one was used. It is the only level 2 tome left, since the gained one is
  // of level 3, so the reloaded slots below count 1.
  EXPECT_EQ(amountOf(tome(2, 1, 2)), 1);
  EXPECT_EQ(amountOf(tome(1, 2, 3)), 1);
  EXPECT_TRUE(m->effectLayer->isVisible());
  EXPECT_EQ(m->lbEffectTitle->getString(), t("skill_desc36"));
  EXPECT_EQ(m->lbEffectName->getString(), t(gameData.getPropDataTable(tome(1, 2, 3))->at("name").get<std::string>()));
  EXPECT_EQ(m->imBack->getRotation(), 0);
  // The level is loaded again from the bag.
  EXPECT_EQ(m->merge_count, 1);
  EXPECT_TRUE(hooked("main 34"));
}

// Another request out when the spin would send (an idle fight's): the fusion waits for its answer and then goes
// out, instead of being dropped with the press lost; a refused fusion frees the slots.
TEST_F(MasteryPopupTest, AFusionWaitsForTheRequestOutAndARefusedOneFreesTheSlots) {
  SkillMasteryLayer* m = openFusion();
  tap(m->btMergeLv[1]);
  // Stands for a request of some other part of the game that is still unanswered when the spin
  // ends.
  rig.path->NetWorkLock = true;
  const size_t before = posts();
  tap(m->btFuse);
  run(0.6);
  EXPECT_EQ(posts(), before) << "nothing goes out while the other request is";
  EXPECT_TRUE(m->fusing());
  rig.path->NetWorkLock = false;
  run(0.1);
  ASSERT_EQ(posts(), before + 1) << "the fusion went out once the other request was answered";
  answer(json::object(), 1402);
  EXPECT_FALSE(m->fusing());
  EXPECT_TRUE(m->btFuse->isEnabled());
  EXPECT_TRUE(m->btSprite[0]->isEnabled());
  // The refusal uses nothing up: the three slots are still filled and the stack of two keeps its
  // amount.
  EXPECT_EQ(m->merge_count, 3);
  EXPECT_EQ(amountOf(tome(2, 1, 2)), 2);
}

TEST_F(MasteryPopupTest, AFusionReplyWithShortListsCrashesNothing) {
  struct Case {
    const char* what;
    json payload;
    bool panel;
    std::string name;
  } cases[] = {
      {"empty gains", {{"use_prop", json::array()}, {"item", json::array()}, {"success", 1}}, false, ""},
      {"null lists", {{"use_prop", nullptr}, {"item", nullptr}}, false, ""},
      {"failed, points",
       {{"use_prop", json::array()}, {"item", json::array({gainOf(110005, 40, 92)})}, {"success", 0}},
       true,
       "skill_desc38|40"},
  };
  for (const Case& c : cases) {
    SkillMasteryLayer* m = openFusion();
    // Every round can fill level 2 again because none of the replies lists a used tome.
    tap(m->btMergeLv[1]);
    tap(m->btFuse);
    run(0.6);
    answer(c.payload);
    EXPECT_FALSE(m->fusing()) << c.what;
    EXPECT_EQ(m->effectLayer->isVisible(), c.panel) << c.what;
    if (c.panel) {
      EXPECT_EQ(m->lbEffectTitle->getString(), t("skill_desc37")) << c.what;
      EXPECT_EQ(m->lbEffectName->getString(), t("skill_desc38") + "40") << c.what;
    }
    tap(m->btClose);
    run(0.05);
  }
}

TEST_F(MasteryPopupTest, TheExchangeListsTheClassesTomesAndTradesPoints) {
  SkillMasteryLayer* m = open();
  tap(m->mButtonExchange);
  EXPECT_TRUE(m->exchangeSkilLayer->isVisible());
  // These level buttons begin at level 2, so btLv[0] is level 2 and btLv[2] is level 4, whereas
  // btMergeLv[0] on the fusion tab is level 1.
  EXPECT_FALSE(m->btLv[0]->isEnabled());
  EXPECT_EQ(m->lbExchangeDesc->getString(), t("skill_desc39") + "25");
  ASSERT_EQ(m->exchangeRows().size(), 4u);
  SkillExchangeCell* row = m->exchangeRows()[0];
  EXPECT_EQ(row->lbNum->getString(), formatTextOf(t("skill_desc41"), 20));
  tap(m->btLv[2]);  // level 4: 40 points each
  ASSERT_EQ(m->exchangeRows().size(), 4u);
  hooks.clear();
  const size_t before = posts();
  // 40 points are needed and 25 are there, so the press ends in the note before any request.
  tap(m->exchangeRows()[0]->btExchange);
  EXPECT_TRUE(notedKey("skill_desc43"));
  EXPECT_EQ(posts(), before);
  tap(m->btLv[0]);
  // The rows are asked for again after each change of level, as the list then belongs to the new
  // level. Row 1 is skill 2, which gives the id tome(1, 2, 2) = 102122.
  tap(m->exchangeRows()[1]->btExchange);
  ASSERT_EQ(lastInterface(), "skill/exchange");
  EXPECT_EQ(lastItem("id"), std::to_string(tome(1, 2, 2)));
  answer({{"item", json::array({gainOf(tome(1, 2, 2), 1, 93)})},
          {"use_prop", json::array({{{"prop_id", 110005}, {"num", 20}}})}});
  // 25 - 20 leaves 5, and the points line follows without the tab being opened again.
  EXPECT_EQ(amountOf(110005), 5);
  EXPECT_EQ(amountOf(tome(1, 2, 2)), 1);
  EXPECT_EQ(m->lbExchangeDesc->getString(), t("skill_desc39") + "5");
  EXPECT_EQ(hooks, (std::vector<std::string>{"event Skill_Mastery_Swap", "main 35"}));
}

TEST_F(MasteryPopupTest, TheDrawTabReturnsToThePicturesAndCloseEndsThePopup) {
  SkillMasteryLayer* m = open();
  tap(m->btLeft);
  answer({{"item", json::array()}, {"display", json::array()}});
  tap(m->mButtonMerger);
  tap(m->mButtonBuy);
  // Leaving the draw tab drops the result view: on the way back the still pictures stand there
  // again, not the books of the last draw.
  EXPECT_TRUE(m->staticLayer->isVisible());
  EXPECT_FALSE(m->bookLayer->isVisible());
  EXPECT_EQ(m->statics[0]->getSpriteFrameName(), "prop_121005.png");
  const size_t before = popups()->getChildren().size();
  tap(m->btClose);
  // The popup leaves the layer once time moves on, so the count is read after a short run.
  run(0.05);
  EXPECT_EQ(popups()->getChildren().size(), before - 1);
}

}  // namespace
