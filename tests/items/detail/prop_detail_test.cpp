// The prop detail popup: the buttons of each prop type, the use of a stack (the one the player opened), the gem
// bag's open-ten, synthesis, the refusals that send nothing, shop mode and the touch outside that closes it.
#include <gtest/gtest.h>

#include "items/detail/prop_detail.h"
#include "items/screens_fixture.h"

namespace {

using nlohmann::json;
using screentest::ItemScreensTest;
using screentest::stack;

// The expected value is positional, four visibility flags and then two captions. For type 5 the
// second caption depends on the amount: 25 gives propdetail_button3 and 10 gives
// propdetail_button4, so exactly ten left already counts as the last lot. Types 7 and 21 get the
// default value, with no button set.
TEST(PropDetailButtons, ByPropType) {
  struct Case {
    double ptype;
    double amount;
    PropDetailButtons want;
  };
  const std::vector<Case> cases = {
      {1, 1, {true, false, false, false, "", ""}},
      {3, 1, {true, false, false, false, "", ""}},
      {4, 1, {false, true, false, false, "propdetail_button1", ""}},
      {14, 1, {false, true, false, false, "propdetail_button1", ""}},
      {16, 1, {false, true, false, false, "propdetail_button1", ""}},
      {5, 25, {false, false, true, true, "", "propdetail_button3"}},
      {5, 10, {false, false, true, true, "", "propdetail_button4"}},
      {6, 1, {false, true, false, false, "stoneup_button1", ""}},
      {9, 1, {false, true, false, false, "propdetail_button5", ""}},
      {10, 1, {false, true, false, false, "propdetail_button5", ""}},
      {11, 1, {false, true, false, false, "propdetail_button5", ""}},
      {7, 1, {}},
      {21, 1, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(propDetailButtons(c.ptype, c.amount), c.want) << c.ptype << " x" << c.amount;
}

// Game data: 100013 gem bag (5), 100012 boss ticket (4), 100004 yields items (14), 100801 fragment (9),
// 101101 gem level 1 (6), 102111 a warrior's mastery book level 1 for skill 101 (16), 100300 pills (10).
class PropDetailTest : public ItemScreensTest {
 protected:
  // Stacks 31 and 32 share a prop id, so that a use can hit the wrong one. Stack 35 holds nine
  // fragments, one short of the ten that a synthesis takes, and 34 and 37 hold a single piece, so
  // one use empties them.
  json props() override {
    return json::array({stack(31, 100004, 2), stack(32, 100004, 3), stack(33, 100013, 25), stack(34, 100012, 1),
                        stack(35, 100801, 9), stack(36, 101101, 2), stack(37, 102111, 1), stack(38, 100300, 4),
                        stack(39, 100701, 1)});
  }
  PropDetail& prop() { return screens.prop; }
  // Points into the live bag list, so writing through it changes the player document, and null
  // means the stack is gone. A reply can add or remove stacks and so move the list's elements,
  // which is why the tests call this again after each answer instead of keeping the pointer.
  json* stackOf(double id) {
    for (json& s : bagProp())
      if (s["id"] == id) return &s;
    return nullptr;
  }
  void open(double id) { prop().PropDetailEnter(*stackOf(id)); }
  // Builds a successful use reply: id is the stack, n the count used and t the prop's type, so a
  // gem bag answers with 5 and a boss ticket with 4. Keys in more are merged in last and replace
  // equal ones.
  json used(double id, double n, int t, json more = json::object()) {
    json data = {{"id", id}, {"n", n}, {"t", t}};
    data.update(more);
    return ok(data);
  }
};

// Before, a use took the count off the first stack of the prop id and judged "used up" on it. The player opens
// the stack that comes second in the bag's list, so only a removal from the opened stack leaves the first alone.
TEST_F(PropDetailTest, AUseTakesOffTheStackThePlayerOpened) {
  // Asks the document which of the two stacks it finds first, then opens the other, so the test
  // does not depend on the order of the bag list. If 31 is found first, 32 is opened and goes from
  // 3 to 2 while 31 stays at 2.
  const json* first = userInfo->getPropByPropid(100004);
  ASSERT_NE(first, nullptr);
  // Ids and amounts are copied out as numbers here, since the reply may change the records they
  // are read from.
  const double other = (*first)["id"].get<double>();
  const double opened = other == 31 ? 32 : 31;
  const double openedAmount = (*stackOf(opened))["amount"].get<double>();
  const double otherAmount = (*stackOf(other))["amount"].get<double>();
  open(opened);
  press(prop().mPropDetailSingleUse);
  ASSERT_EQ(lastInterface(), "item/use");
  EXPECT_EQ(lastItem("id"), jsonx::numberText(opened));
  EXPECT_EQ(lastItem("n"), "1");
  // The reward is gold, so no prop stack gains anything and the amounts below show the use alone.
  answer(used(opened, 1, 14, {{"items", json::array({{{"prop_id", PROP_ID_GOLD}, {"num", 500}}})}}));
  EXPECT_EQ((*stackOf(other))["amount"], otherAmount) << "the first stack of that prop is untouched";
  ASSERT_NE(stackOf(opened), nullptr);
  EXPECT_EQ((*stackOf(opened))["amount"], openedAmount - 1);
  EXPECT_TRUE(prop().isOpen()) << "some left: the popup stays for the next use";
  EXPECT_TRUE(noted("desc_use_success"));
}

// The button asks for ten, or for what is left when that is less: 25 goes to 15, then 5, then
// nothing. Its caption has to follow the new amount after every reply while the popup stays open,
// and the popup closes with the last piece.
TEST_F(PropDetailTest, AGemBagOfTwentyFiveOpensTenTenThenFive) {
  open(33);
  EXPECT_EQ(prop().mPropDetailOpen10->getTitle(), text("propdetail_button3"));
  struct Step {
    std::string n;
    double left;
    const char* caption;
  };
  for (const Step& s : std::vector<Step>{{"10", 15, "propdetail_button3"}, {"10", 5, "propdetail_button4"}}) {
    press(prop().mPropDetailOpen10);
    EXPECT_EQ(lastItem("n"), s.n);
    // The count that was asked for is sent back as n, and the gem arrives as stack 90, so the
    // amount of stack 33 changes by the use alone.
    answer(used(33, std::stod(s.n), 5,
                {{"items", json::array({{{"prop_id", 101101}, {"num", 1}, {"obj", stack(90, 101101, 3)}}})}}));
    ASSERT_NE(stackOf(33), nullptr);
    EXPECT_EQ((*stackOf(33))["amount"], s.left);
    EXPECT_EQ(prop().mPropDetailOpen10->getTitle(), text(s.caption));
  }
  press(prop().mPropDetailOpen10);
  EXPECT_EQ(lastItem("n"), "5");
  // An empty reward list is still a successful use: the five are taken off and the stack
  // disappears.
  answer(used(33, 5, 5, {{"items", json::array()}}));
  EXPECT_EQ(stackOf(33), nullptr);
  EXPECT_FALSE(prop().isOpen()) << "used up: the popup closes";
}

// Each case is stopped by a different rule before anything is sent: nine fragments are too few,
// the gem is at its top level, and the book teaches a mastery the player already has.
TEST_F(PropDetailTest, RefusalsSendNothingAndLeaveTheDocument) {
  struct Case {
    double stackId;
    const char* note;
    bool staysOpen;
  };
  (*stackOf(36))["prop_id"] = 101115;  // a level-15 gem
  // Skill 101 is set to mastery 1, the level that book 102111 teaches, so using the book would
  // gain nothing.
  data()["skill"] = json::array({{{"id", 101}, {"master", 1}}});
  // Taken after the two changes above, which belong to the set-up and must not count as
  // differences.
  const json before = userInfo->getUserInfo();
  for (const Case& c : std::vector<Case>{{35, "desc_count_need", true}, {36, "stoneup_desc1", true},
                                         {37, "skill_desc45", true}}) {
    open(c.stackId);
    press(prop().mPropDetailSingleUse);
    EXPECT_TRUE(noted(c.note)) << c.note;
    EXPECT_EQ(prop().isOpen(), c.staysOpen) << c.note;
    // These refusals leave the popup open, so it is closed by hand before the next stack is
    // opened.
    prop().PropDetailExit();
  }
  // Checked once after the loop, which covers the three cases together.
  EXPECT_EQ(posts(), 0u);
  EXPECT_EQ(userInfo->getUserInfo(), before);
}

// Role 2 is the one thing changed here. With the fixture's own role the same book is accepted, as
// the next test shows.
TEST_F(PropDetailTest, AMasteryBookOfAnotherClassIsRefused) {
  self()["role"] = 2;
  open(37);
  press(prop().mPropDetailSingleUse);
  EXPECT_TRUE(noted("skill_desc44"));
  EXPECT_EQ(posts(), 0u);
}

TEST_F(PropDetailTest, ANewSkillsMasteryIsAppendedAKnownOneRaised) {
  // The list starts with skill 201 alone, so the reply's skill 101 finds no entry and has to be
  // added behind it.
  data()["skill"] = json::array({{{"id", 201}, {"master", 0}}});
  open(37);
  press(prop().mPropDetailSingleUse);
  answer(used(37, 1, 16, {{"skill", {{"id", 101}, {"master", 1}}}}));
  ASSERT_EQ(data()["skill"].size(), 2u);
  // The extra parentheses keep the commas of the braced value from splitting the macro's
  // arguments.
  EXPECT_EQ(data()["skill"][1], (json{{"id", 101}, {"master", 1}}));
}

TEST_F(PropDetailTest, ABossTicketRaisesTheAttemptsByOne) {
  self()["boss_num"] = 2;
  open(34);
  press(prop().mPropDetailSingleUse);
  // The reply names no number of attempts: the client itself adds one to boss_num, 2 to 3. It was
  // the single ticket of the stack, so the popup closes as well.
  answer(used(34, 1, 4));
  EXPECT_EQ(self()["boss_num"], 3);
  EXPECT_FALSE(prop().isOpen());
}

TEST_F(PropDetailTest, AGemGoesToItsUpgradeAndPillsToTheirMerge) {
  open(36);
  press(prop().mPropDetailSingleUse);
  open(38);
  press(prop().mPropDetailSingleUse);
  // The two doors take different keys: the gem is passed on by its stack id, 36, and the pills by
  // their prop id, 100300.
  EXPECT_EQ(doors, (std::vector<std::string>{"gem upgrade 36", "pill merge 100300"}));
  EXPECT_FALSE(prop().isOpen());
}

// One guard has to cover both open buttons. After the first request, neither a repeated open-one
// nor an open-ten may send another.
TEST_F(PropDetailTest, UsePressedTwiceBeforeItsReplySendsOneRequest) {
  open(33);
  press(prop().mPropDetailOpen1);
  ASSERT_EQ(posts(), 1u);
  // The popup's own guard keeps the second press out, not the request path: the press comes past the path's
  // touch blocker and finds its lock free.
  rig.path->NetWorkLock = false;
  prop().onPropDetailOpen1(*prop().mPropDetailOpen1);
  prop().onPropDetailOpen10(*prop().mPropDetailOpen10);
  EXPECT_EQ(posts(), 1u);
}

TEST_F(PropDetailTest, ShopModeShowsNoButtonAndATouchOutsideCloses) {
  // Stack 33 is a gem bag, which would otherwise show two open buttons, so their absence comes
  // from the second argument, shop mode.
  prop().PropDetailEnter(*stackOf(33), true);
  for (engine::Button* b : {prop().mPropDetailUserClose, prop().mPropDetailSingleUse, prop().mPropDetailOpen1,
                            prop().mPropDetailOpen10})
    EXPECT_FALSE(b->isVisible()) << b->getName();
  engine::test_input::tap({320, 900});
  frame_();
  EXPECT_FALSE(prop().isOpen());
}

// The counterpart of the touch outside: a tap on the name lies within the popup's body and must
// not reach the closing rule.
TEST_F(PropDetailTest, ATouchOnTheBodyKeepsItOpen) {
  open(33);
  engine::test_input::tapNode(*prop().mPropDetailName);
  frame_();
  EXPECT_TRUE(prop().isOpen());
}

// A finished synthesis links the two popups. The ten fragments are used up, so the prop popup
// closes; the equipment in the reply joins the bag, and its own detail opens on the new record.
TEST_F(PropDetailTest, ASynthesisOpensTheNewItemsDetail) {
  (*stackOf(35))["amount"] = 10;
  open(35);
  press(prop().mPropDetailSingleUse);
  ASSERT_EQ(lastInterface(), "item/synthesismaster");
  // The new item travels as obj inside the reply's items list. Its id, 77, is not in the starting
  // bag, so finding it afterwards proves that it came from the reply.
  json made = bagtest::equip(77, bagtest::equipId(1, 3));
  made["master"] = {{"damage", 0.05}};
  answer(ok({{"id", 35}, {"n", 10}, {"items", json::array({{{"prop_id", bagtest::equipId(1, 3)}, {"num", 1}, {"obj", made}}})}}));
  EXPECT_EQ(stackOf(35), nullptr);
  EXPECT_NE(bagRecord(77), nullptr);
  EXPECT_FALSE(prop().isOpen());
  EXPECT_TRUE(screens.detail.isOpen());
  EXPECT_EQ(screens.detail.itemInfo["id"], 77);
}

}  // namespace
