// The skill tab: the slot rows by level and set, the set switch, moving a skill up, the choose-skills popup's
// rules and what a "hero/skill" reply changes.
#include <gtest/gtest.h>

#include "companions/skills/skill_change_cell.h"
#include "companions/skills/skill_change_layer.h"
#include "companions/skills/owned_root.h"
#include "companions/skills/skill_home_cell.h"
#include "companions/companions_fixture.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"

namespace {

using companiontest::CompanionsTest;
using nlohmann::json;

// The tests press buttons on the skill tab and its chooser popup, then check the "hero/skill"
// request, the records after the reply and the redrawn rows. In a request "t" is the set, 1 for
// "pve_skill" and 2 for "pvp_skill", and "s" is the ids joined by commas in slot order. The
// records start with 101 and 102 in the first set and 103 in the second. Nothing is stored until
// answer() brings a reply, while the chooser closes as soon as its choice is sent.
class SkillTab : public CompanionsTest {
 protected:
  // The types in slot order, so one comparison checks the whole column and its length.
  std::vector<int> rowTypes() {
    std::vector<int> types;
    for (SkillHomeCell* r : skills().rows) types.push_back(r->data().type);
    return types;
  }
  // Opens the chooser through its real button and searches each open popup for it. Null means that
  // no chooser came up, so callers assert before using it.
  SkillChangeLayer* openChooser() {
    press(skills().mSkillChangeBtn);
    engine::Node* popups = existingPopupLayer();
    if (!popups) return nullptr;
    for (const auto& child : popups->getChildren()) {
      if (SkillChangeLayer* found = findChooser(*child)) return found;
    }
    return nullptr;
  }
  static SkillChangeLayer* findChooser(engine::Node& n) {
    // The layer is not itself the node in the tree: it is reached through the root node that knows
    // its owner. The search goes depth first and returns the first match.
    if (auto* root = dynamic_cast<OwnedRoot<SkillChangeLayer>*>(&n)) return &root->owner();
    for (const auto& c : n.getChildren())
      if (SkillChangeLayer* f = findChooser(*c)) return f;
    return nullptr;
  }
  SkillChangeCell* row(SkillChangeLayer& popup, double id) {
    // Null when the popup lists no row for the id. Comparing doubles exactly is fine for
    // whole-number ids.
    for (SkillChangeCell* r : popup.rows)
      if (r->skillId() == id) return r;
    return nullptr;
  }
};

TEST_F(SkillTab, SlotsOpenByLevelAndShowTheSetsSkillsOrEmptyRows) {
  // The level is tested before the set's content: at 5 the second row is locked although the set
  // holds two skills. At 35 all four slots are open, so the last two are empty rather than locked.
  struct Case {
    double level;
    std::vector<int> types;
  } cases[] = {
      {5, {SkillHomeCell::kSet, SkillHomeCell::kLocked, SkillHomeCell::kLocked, SkillHomeCell::kLocked}},
      {15, {SkillHomeCell::kSet, SkillHomeCell::kSet, SkillHomeCell::kLocked, SkillHomeCell::kLocked}},
      {35, {SkillHomeCell::kSet, SkillHomeCell::kSet, SkillHomeCell::kEmpty, SkillHomeCell::kEmpty}},
  };
  openSkills();
  for (const Case& c : cases) {
    setLevel(c.level);
    // The tab is already open, so each new level needs an explicit redraw before the rows are
    // read.
    skills().updateSkillLayer();
    EXPECT_EQ(rowTypes(), c.types) << c.level;
  }
  setLevel(5);
  skills().updateSkillLayer();
  // Each locked row names its own opening level: index 1 gives 15 and index 3 gives 35.
  EXPECT_EQ(skills().rows[1]->lbLock->getString(), formatTextOf(text("skill_desc7"), 15));
  EXPECT_EQ(skills().rows[3]->lbLock->getString(), formatTextOf(text("skill_desc7"), 35));
}

TEST_F(SkillTab, ASetRowShowsTheSkillsLevelAndTheFirstCannotMoveUp) {
  openSkills();
  SkillHomeCell* first = skills().rows[0];
  SkillHomeCell* second = skills().rows[1];
  EXPECT_EQ(first->lbLevel->getString(), "Lv.3");
  EXPECT_EQ(second->lbLevel->getString(), "Lv.1");
  // The first row has nothing above it to swap with, so its button is disabled and carries a
  // different title.
  EXPECT_FALSE(first->btUp->isEnabled());
  EXPECT_EQ(first->btUp->getTitle(), text("skill_desc201"));
  EXPECT_TRUE(second->btUp->isEnabled());
  EXPECT_EQ(second->btUp->getTitle(), text("skill_desc202"));
  EXPECT_EQ(skills().mSkillTitle->getString(), text("skill_desc1"));
  // The button of the set on show is disabled; the tab opens on the battle set.
  EXPECT_FALSE(skills().mSkillBattleSkillBtn->isEnabled());
}

TEST_F(SkillTab, MovingUpSendsTheSwappedSetAndTheReplyReplacesTheRecordsListInPlace) {
  openSkills();
  // The list's address is kept to show that the reply writes into the same json value, so a
  // pointer to it held elsewhere still sees the current set.
  const json* before = &self()["pve_skill"];
  press(skills().rows[1]->btUp);
  ASSERT_EQ(lastInterface(), "hero/skill");
  EXPECT_EQ(lastItem("t"), "1");
  EXPECT_EQ(lastItem("s"), "102,101");
  EXPECT_EQ(self()["pve_skill"], json({101, 102})) << "nothing changes before the reply";
  answer(ok({{"t", 1}, {"s", {102, 101}}}));
  EXPECT_EQ(&self()["pve_skill"], before);
  EXPECT_EQ(self()["pve_skill"], json({102, 101}));
  // The level belongs to the skill, not to the slot: 102, at level 1, now stands first.
  EXPECT_EQ(skills().rows[0]->lbLevel->getString(), "Lv.1");
}

TEST_F(SkillTab, AReplyForTheOtherSetChangesItAndLeavesTheShownRows) {
  openSkills();
  // Sent for the second set while the first is on show, so the reply has to be stored by its "t"
  // and not by the tab's current view.
  skills().sendSet(2, "101");
  answer(ok({{"t", 2}, {"s", {101}}}));
  EXPECT_EQ(self()["pvp_skill"], json({101}));
  // The second set now holds a single skill. Had the rows been drawn from it, this one would be
  // empty.
  EXPECT_EQ(skills().rows[1]->data().type, SkillHomeCell::kSet);
  EXPECT_EQ(self()["pve_skill"], json({101, 102}));
  skills().sendSet(1, "");
  answer(refused());
  EXPECT_EQ(self()["pve_skill"], json({101, 102})) << "a refused set stays as it was";
}

TEST_F(SkillTab, TheSetSwitchShowsTheArenaSet) {
  openSkills();
  press(skills().mSkillArenaSkillBtn);
  EXPECT_EQ(skills().skillShowType, 2);
  EXPECT_EQ(skills().mSkillTitle->getString(), text("skill_desc2"));
  EXPECT_EQ(skills().rows[0]->lbName->getString(), text("skill_name_103"));
  // The arena set has one skill and the level opens a second slot, so the row is empty and not
  // locked.
  EXPECT_EQ(skills().rows[1]->data().type, SkillHomeCell::kEmpty);
  EXPECT_EQ(skills().rows[1]->data().backName, "board_challengemap.png");
}

TEST_F(SkillTab, AFullSetDisablesTheOtherAvailableRowsUntilOneIsUnchosen) {
  // Set before the tab and the popup open, so the chooser works with two slots from the start.
  setLevel(15);  // two slots, and the set holds two
  openSkills();
  SkillChangeLayer* popup = openChooser();
  ASSERT_NE(popup, nullptr);
  SkillChangeCell* chosen = row(*popup, 101);
  SkillChangeCell* other = row(*popup, 103);
  SkillChangeCell* locked = row(*popup, 105);  // level 20
  // All three rows must be listed before any is dereferenced below.
  ASSERT_TRUE(chosen && other && locked);
  EXPECT_TRUE(chosen->isChosen());
  EXPECT_TRUE(other->isDisabled());
  EXPECT_FALSE(locked->available());
  EXPECT_FALSE(locked->layerButton->isVisible());
  EXPECT_EQ(locked->lbHp->getString(), formatTextOf(text("skill_desc5"), 20));

  press(other->btChoose);
  EXPECT_FALSE(other->isChosen()) << "a disabled row refuses the tap";
  // Dropping 101 leaves only 102 chosen, which frees a place and enables 103. Choosing 103 fills
  // the set again, so now 101 is the disabled one.
  press(chosen->btChoose);
  EXPECT_FALSE(chosen->isChosen());
  EXPECT_FALSE(other->isDisabled());
  press(other->btChoose);
  EXPECT_TRUE(other->isChosen());
  EXPECT_TRUE(chosen->isDisabled());
  EXPECT_EQ(popup->chosenIds(), "102,103");
}

TEST_F(SkillTab, SavingSendsTheChosenInTableOrderAndClosesBeforeTheReply) {
  openSkills();
  // Stores the order 102, 101 first; otherwise the table's order and the stored order would be the
  // same and the save below would prove nothing.
  press(skills().rows[1]->btUp);
  answer(ok({{"t", 1}, {"s", {102, 101}}}));
  SkillChangeLayer* popup = openChooser();
  ASSERT_NE(popup, nullptr);
  press(popup->buttonSave);
  EXPECT_EQ(lastItem("s"), "101,102") << "the table's order, not the moved one";
  // No answer has been given yet, so the popup closed on sending.
  EXPECT_EQ(findChooser(*existingPopupLayer()), nullptr);
  const size_t sent = posts();
  // The saved popup is gone, so the pointer is fetched again from a new opening.
  popup = openChooser();
  ASSERT_NE(popup, nullptr);
  press(popup->mButtonClose);
  EXPECT_EQ(posts(), sent) << "cancel sends nothing";
}

TEST_F(SkillTab, AnEmptyRowOpensTheChooserForTheShownSet) {
  setLevel(35);
  openSkills();
  // The set fills rows 0 and 1, and level 35 opens the rest, so index 2 is the first empty row.
  SkillHomeCell* empty = skills().rows[2];
  ASSERT_EQ(empty->data().type, SkillHomeCell::kEmpty);
  press(empty->btBg);
  EXPECT_NE(findChooser(*existingPopupLayer()), nullptr);
}

}  // namespace
