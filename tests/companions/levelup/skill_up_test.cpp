// The skill level-up popup: its rows, the book and level tests before a request, and what the reply changes.
#include <gtest/gtest.h>

#include "companions/levelup/skill_up_cell.h"
#include "companions/levelup/skill_up_layer.h"
#include "companions/skills/owned_root.h"
#include "companions/companions_fixture.h"
#include "core/data/constants.h"
#include "ui/toolkit/popup_kit.h"

namespace {

using companiontest::CompanionsTest;
using nlohmann::json;

// Drives the level-up popup from the skills page to the changed player document. open presses the
// page's button and searches the popup layer for the popup's owner, the tests press a row's
// button, and answer plays the server's reply to the recorded request. The bag starts with three
// books, just enough for one level-up of skill 101 at level 3, so a second one must fail.
class SkillUp : public CompanionsTest {
 protected:
  json props() override { return json::array({bagtest::stack(70, PROP_ID_BOOK, 3)}); }
  SkillUpLayer* open() {
    openSkills();
    press(skills().mSkillLevelupBtn);
    engine::Node* popups = existingPopupLayer();
    // Null means that no popup stands, either because the layer was never made or because it holds
    // no such popup; the level 29 test relies on this.
    return popups ? find(*popups) : nullptr;
  }
  static SkillUpLayer* find(engine::Node& n) {
    // The popup object is not a node itself, so the search goes depth first for the root node that
    // owns it.
    if (auto* root = dynamic_cast<OwnedRoot<SkillUpLayer>*>(&n)) return &root->owner();
    for (const auto& c : n.getChildren())
      if (SkillUpLayer* f = find(*c)) return f;
    return nullptr;
  }
  SkillUpCell* row(SkillUpLayer& p, double id) {
    for (SkillUpCell* r : p.rows)
      if (r->skillId() == id) return r;
    return nullptr;
  }
  // A stack that runs out leaves the bag, so a missing record counts as 0 books.
  double books() {
    const json* s = userInfo->getPropByPropid(PROP_ID_BOOK);
    return s ? (*s)["amount"].get<double>() : 0;
  }
};

TEST_F(SkillUp, BelowLevelThirtyOnlyTheNoteShows) {
  setLevel(29);
  EXPECT_EQ(open(), nullptr);
  EXPECT_TRUE(noted("skill_desc11"));
}

TEST_F(SkillUp, TheRowsAreTheSkillsTheLevelAllowsWithTheirCosts) {
  SkillUpLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->rows.size(), 7u) << "a warrior's skills up to level 30";
  EXPECT_EQ(row(*popup, 108), nullptr) << "level 35";
  SkillUpCell* third = row(*popup, 101);  // level 3: costs 3
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->lbLevel->getString(), "Lv.3");
  EXPECT_EQ(third->lbShengyu->getString(), "x3");
  EXPECT_EQ(third->lbShengyu->getColor(), COLOR_WHITE) << "exactly enough books";
}

TEST_F(SkillUp, ALevelUpTestsBooksThenLevelAndTheReplyRedrawsEveryRow) {
  SkillUpLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  const size_t sent = posts();
  press(row(*popup, 101)->btUpdate);
  ASSERT_EQ(posts(), sent + 1);
  EXPECT_EQ(lastInterface(), "skill/levelup");
  EXPECT_EQ(lastItem("id"), "101");
  answer(ok({{"use_num", 3}, {"skill", {{"id", 101}, {"level", 4}}}}));
  EXPECT_EQ(books(), 0) << "the emptied stack left the bag";
  EXPECT_EQ(row(*popup, 101)->lbLevel->getString(), "Lv.4");
  EXPECT_EQ(row(*popup, 103)->lbShengyu->getColor(), COLOR_RED) << "every row follows the remaining books";
  EXPECT_TRUE(noted("stoneup_desc3"));

  // 103 has no books left to use, so the press ends in the note and the request count stays at the
  // one already sent.
  press(row(*popup, 103)->btUpdate);
  EXPECT_EQ(posts(), sent + 1);
  EXPECT_TRUE(noted("CD_propIsNotEnough_7"));
}

TEST_F(SkillUp, ASkillAtThePlayersLevelIsRefusedAndANewRecordIsAppended) {
  data()["skill"][0]["level"] = 32;
  // With 100 books the book test passes even for a cost of 32, which leaves the level test as the
  // one that refuses.
  data()["bag_prop"][0]["amount"] = 100;
  SkillUpLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  const size_t sent = posts();
  press(row(*popup, 101)->btUpdate);
  EXPECT_EQ(posts(), sent);
  EXPECT_TRUE(noted("skill_desc12"));
  press(row(*popup, 104)->btUpdate);
  // Skill 104 had no record in the list: the reply adds one at the end, and 100 - 1 leaves 99
  // books.
  answer(ok({{"use_num", 1}, {"skill", {{"id", 104}, {"level", 2}}}}));
  EXPECT_EQ(data()["skill"].back(), json({{"id", 104}, {"level", 2}}));
  EXPECT_EQ(books(), 99);
}

}  // namespace
