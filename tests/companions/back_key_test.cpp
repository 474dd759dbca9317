// The companions' popups while their request is out: the back key pressed between request and reply closes none of
// them (the mastery draw, fusion and exchange; the hero token's accept, sale, merge, the screen's accept and
// collect), so the reply finds its popup and changes the player document; and every one of these replies changes
// the document even when its popup has gone meanwhile, as the server has done what was asked.
#include <gtest/gtest.h>

#include "companions/mastery/mastery_fixture.h"
#include "companions/mastery/skill_exchange_cell.h"
#include "companions/tokens/hero_token_layer.h"
#include "companions/tokens/hero_token_merge_layer.h"
#include "companions/tokens/hero_token_task_layer.h"
#include "companions/wings_fixture.h"
#include "ui/toolkit/real_request_ui.h"

namespace {

using masterytest::tome;
using nlohmann::json;

using Row = uitest::RequestPopupRow;

// ---- the mastery popup

class MasteryBackKey : public masterytest::MasteryTest, public ::testing::WithParamInterface<size_t> {
 public:
  using MasteryTest::popups;
  using MasteryTest::rig;
  using MasteryTest::run;

 protected:
  // Opens the popup and returns its root, the last child of the popup layer, or null if it did not
  // open. The mastery pointer is for the opening steps alone; the reply and check steps keep to
  // the document, because the popup may be gone by then.
  engine::Node* opened() {
    SkillMasteryLayer* m = open();
    mastery = m;
    return m ? popups()->getChildren().back().get() : nullptr;
  }
  // Each row holds a name, the step that opens the popup and sends the request, the reply, and the
  // check of the document. The opening step must end with the request still out and return the
  // popup's root, or null on failure. The tests pick rows by index, so their order is tied to the
  // values at the instantiation.
  std::vector<Row> rows() {
    return {
        {"draw",
         [this]() -> engine::Node* {
           engine::Node* root = opened();
           if (root) tap(mastery->btLeft);
           return root;
         },
         [this] {
           answer({{"item", json::array({gainOf(tome(1, 1, 1), 1, 90)})}});
         },
         [this] {
           EXPECT_EQ(amountOf(tome(1, 1, 1)), 1);
           EXPECT_EQ(self()["free_book"], 1);
         }},
        {"fusion",
         [this]() -> engine::Node* {
           engine::Node* root = opened();
           if (!root) return nullptr;
           // The order matters: first the fusion view, then the grade, then the fusion itself,
           // which spins before it sends. Returning before the spin has run would leave no request
           // out for the back key to meet.
           tap(mastery->mButtonMerger);
           tap(mastery->btMergeLv[1]);
           tap(mastery->btFuse);
           run(0.6);  // the spin before the request goes out
           return root;
         },
         [this] {
           // Three different tomes, one of each, are spent for a single tome whose last number is
           // one higher.
           answer({{"use_prop", json::array({{{"prop_id", tome(1, 1, 2)}, {"num", 1}},
                                             {{"prop_id", tome(2, 1, 2)}, {"num", 1}},
                                             {{"prop_id", tome(3, 2, 2)}, {"num", 1}}})},
                   {"item", json::array({gainOf(tome(1, 2, 3), 1, 91)})},
                   {"success", 1}});
         },
         [this] {
           // The spent tome must be gone and the new one present, so both halves of the reply are
           // seen to reach the bag.
           EXPECT_EQ(amountOf(tome(1, 1, 2)), 0);
           EXPECT_EQ(amountOf(tome(1, 2, 3)), 1);
         }},
        {"exchange",
         [this]() -> engine::Node* {
           engine::Node* root = opened();
           if (!root) return nullptr;
           // The exchange view and its grade must be chosen first, because the rows tapped below
           // are taken from that view.
           tap(mastery->mButtonExchange);
           tap(mastery->btLv[0]);
           tap(mastery->exchangeRows().at(1)->btExchange);
           return root;
         },
         [this] {
           answer({{"item", json::array({gainOf(tome(1, 2, 2), 1, 93)})},
                   {"use_prop", json::array({{{"prop_id", 110005}, {"num", 20}}})}});
         },
         [this] {
           // The reply takes 20 and 5 must remain, so the bag has to start with 25 of this item.
           EXPECT_EQ(amountOf(110005), 5);
           EXPECT_EQ(amountOf(tome(1, 2, 2)), 1);
         }},
    };
  }
  SkillMasteryLayer* mastery = nullptr;
};

// The helper is handed the fixture itself, which is why the class makes popups, rig and run
// public. The rows are built anew in each test, so their lambdas hold the fixture of the running
// test.
TEST_P(MasteryBackKey, TheBackKeyBetweenRequestAndReplyClosesNotThePopup) {
  const Row row = rows().at(GetParam());
  SCOPED_TRACE(row.name);
  uitest::pressBackWhileOut(*this, row);
}

// The same rows serve here with the popup closed before the reply, so the check must pass without
// anything from the popup.
TEST_P(MasteryBackKey, AReplyWhosePopupHasGoneStillChangesTheDocument) {
  const Row row = rows().at(GetParam());
  SCOPED_TRACE(row.name);
  uitest::closeWhileOut(*this, row);
}

// One value for each row above. A new row without its index here never runs, and an index beyond
// the last row makes at() throw.
INSTANTIATE_TEST_SUITE_P(Popups, MasteryBackKey, ::testing::Values(0u, 1u, 2u));

// ---- the hero-token popups

class TokenBackKey : public wingstest::WingsTest, public ::testing::WithParamInterface<size_t> {
 public:
  using WingsTest::popups;
  using WingsTest::rig;
  using WingsTest::run;

 protected:
  // Valid only while a popup is open, since back() on an empty list is undefined; call it straight
  // after opening one.
  engine::Node* newest() const { return popups()->getChildren().back().get(); }
  // Answers the request for the token list at once, so that the request left out afterwards is the
  // one the row is about. The entry stands at 200 of 200, which gives the collect row something to
  // collect.
  HeroTokenTaskLayer* openScreen() {
    HeroTokenTaskLayer* s = HeroTokenTaskLayer::onMainHeroToken(tokenDeps());
    if (s) answer({{"token_infos", json::array({{{"prop_id", 100701}, {"num", 200}, {"total", 200}}})}});
    return s;
  }
  std::vector<Row> rows() {
    return {
        {"detail: accept",
         [this]() -> engine::Node* {
           popups()->addChild(HeroTokenLayer::create(tokenDeps(), data()["bag_prop"][2]));
           engine::Node* root = newest();
           tap(HeroTokenLayer::of(*root)->btGet);
           return root;
         },
         [this] { answer(json::object()); },
         [this] {
           // The reply is empty, so the token spent, five down to four, and the day's count are
           // worked out on the client when the reply arrives.
           EXPECT_EQ(amountOf(100701), 4);
           EXPECT_EQ(data()["wing"]["day_limit"], 1);
           EXPECT_TRUE(hooked("main 29"));
         }},
        {"detail: sale",
         [this]() -> engine::Node* {
           popups()->addChild(HeroTokenLayer::create(tokenDeps(), data()["bag_prop"][2]));
           engine::Node* root = newest();
           HeroTokenLayer* d = HeroTokenLayer::of(*root);
           // Selling takes two taps, the first on the sale button and the second on the confirming
           // one; both are needed before the request is out.
           tap(d->btSell);
           tap(d->btTanSell);
           return root;
         },
         [this] {
           answer({{"got_gold", 500}});
         },
         [this] {
           // The stack is read by its place in the bag, and the silver shows the 500 from the
           // reply on top of 100000.
           EXPECT_EQ(data()["bag_prop"][2]["amount"], 1);
           EXPECT_EQ(self()["gold"], 100500);
         }},
        {"merge",
         [this]() -> engine::Node* {
           popups()->addChild(HeroTokenMergeLayer::create(tokenDeps()));
           engine::Node* root = newest();
           tap(HeroTokenMergeLayer::of(*root)->btMerge);
           return root;
         },
         [this] {
           // The obj part carries the whole stack as it stands after the merge, amount 5, beside
           // the number gained, 1. The cost of 20 takes the cash from 500 to 480.
           answer({{"newToken",
                    json::array(
                        {{{"prop_id", 100702}, {"num", 1}, {"obj", {{"id", 4}, {"prop_id", 100702}, {"amount", 5}}}}})},
                   {"cost_cash", 20},
                   {"remine", 0}});
         },
         [this] {
           EXPECT_EQ(amountOf(100701), 1) << "four of the five merged";
           EXPECT_EQ(amountOf(100702), 5);
           EXPECT_EQ(self()["cash"], 480);
         }},
        {"screen: accept",
         [this]() -> engine::Node* {
           // The screen sends the same kind of accept as the detail popup, so the document must
           // change in the same way.
           HeroTokenTaskLayer* s = openScreen();
           if (!s) return nullptr;
           engine::Node* root = newest();
           tap(s->btAct);
           return root;
         },
         [this] { answer(json::object()); },
         [this] {
           EXPECT_EQ(amountOf(100701), 4);
           EXPECT_EQ(data()["wing"]["day_limit"], 1);
         }},
        {"screen: collect",
         [this]() -> engine::Node* {
           HeroTokenTaskLayer* s = openScreen();
           // The rows here are the screen's own list, not the fixture's. An empty list would leave
           // no button to tap, so the step reports failure with null.
           if (!s || s->rows().empty()) return nullptr;
           engine::Node* root = newest();
           tap(s->rows()[0]->bt_lingqu);
           return root;
         },
         [this] {
           // Five are gained and the stack's new amount is given as 35; the check expects that
           // total.
           answer({{"items", json::array({{{"prop_id", 100700},
                                           {"num", 5},
                                           {"obj", {{"id", 1}, {"prop_id", 100700}, {"amount", 35}}}}})},
                   {"wingInfo", json::array()}});
         },
         [this] { EXPECT_EQ(amountOf(100700), 35); }},
    };
  }
};

TEST_P(TokenBackKey, TheBackKeyBetweenRequestAndReplyClosesNotThePopup) {
  const Row row = rows().at(GetParam());
  SCOPED_TRACE(row.name);
  uitest::pressBackWhileOut(*this, row);
}

TEST_P(TokenBackKey, AReplyWhosePopupHasGoneStillChangesTheDocument) {
  const Row row = rows().at(GetParam());
  SCOPED_TRACE(row.name);
  uitest::closeWhileOut(*this, row);
}

// Indices 0 to 4 match the five rows above and must grow along with them.
INSTANTIATE_TEST_SUITE_P(Popups, TokenBackKey, ::testing::Values(0u, 1u, 2u, 3u, 4u));

}  // namespace
