/*
 * Opens the member list as a player of a chosen position and checks what the management actions
 * send, refuse and change in the guild record. A test usually opens a member's card, presses an
 * action, confirms it where a dialog asks, and then inspects the last request. The reply is
 * supplied by the test through ok(), and the record and the labels are checked after it. A refusal
 * on the device shows as an unchanged request count together with a note. Some cases call the
 * members screen directly, because no row or button leads to them.
 */
#include "guild/members/family_members.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/widgets/scale9_sprite.h"
#include "guild/guild_fixture.h"

namespace {

using namespace guildtest;

class FamilyMembersTest : public GuildTest {
 protected:
  // Puts the player in front of the other members, then opens the guild and its list. The record
  // must come from here, since card() works out rows from its order. Without a first row the list
  // did not open, and the assertion reports that.
  void openAs(int myPosition, std::vector<json> others, double level = 1) {
    others.insert(others.begin(), member(kMe, "Aldric", myPosition));
    openGuild(guildRecord(std::move(others), level));
    tap(node("mFamilyButton7"));
    ASSERT_NE(popupNamed("guild_member_1"), nullptr);
  }
  // The card of the row of the member with that uid.
  void card(int64_t uid) {
    // Rows are numbered from 1 in the order of the record's member list, so the second entry is
    // guild_member_2. A uid that is not on the list ends one past the last row.
    int row = 1;
    for (const json& m : record()["member"]) {
      if (m["uid"] == uid) break;
      ++row;
    }
    tap(popupNamed("guild_member_" + std::to_string(row)));
  }
  void pressAction(MemberAction action) { tap(popupNamed("guild_action_" + std::to_string(static_cast<int>(action)))); }
  // Gives -1 for a uid not on the list, which equals none of the positions used here (0, 10 and
  // 100).
  int positionOf(int64_t uid) {
    for (const json& m : record()["member"])
      if (m["uid"] == uid) return m["position"];
    return -1;
  }
};

TEST_F(FamilyMembersTest, TheListShowsThePlayersOwnLevelAndPowerAndEachPositionInItsColour) {
  self()["level"] = 41;
  openAs(10, {member(2, "Bera", 0, 5000, 7200), member(3, "Cato", 100)});
  std::string row;
  // The bar after each label marks its end, so a search for "Lv.41|" cannot be met by a longer
  // number such as 410.
  for (auto* l : uitest::nodesOf<engine::Label>(*popupNamed("guild_member_2"))) row += l->getString() + "|";
  EXPECT_NE(row.find("Lv.41|"), std::string::npos) << row;
  EXPECT_NE(row.find(numberText(userAttr->getFightNum()) + "|"), std::string::npos) << row;
  // Bera stands in row 1 although the player was put first in the record: position 0 sorts before
  // 10.
  engine::Label* leader = uitest::labelWithText(*popupNamed("guild_member_1"), text("GFL_unionMember_1"));
  ASSERT_NE(leader, nullptr);
  EXPECT_EQ(leader->getColor(), EQUIP_COLOR_ARR[4]);
  // Bera's 7200 seconds are shown as 2, one for each 3600.
  EXPECT_NE(uitest::labelWithText(*popupNamed("guild_member_1"), "2" + text("GFL_onlineTime_2")), nullptr);
  EXPECT_NE(uitest::labelWithText(*popups(), text("GFL_unionMember_5") + "3/22"), nullptr);
}

TEST_F(FamilyMembersTest, AnExpelActsOnTheMemberOfTheTappedRowAndLowersTheCountOnlyForAMemberRemoved) {
  openAs(0, {member(2, "Bera", 100), member(3, "Cato", 100)});
  card(3);
  pressAction(MemberAction::Expel);
  // The list changes under the open card: the action still names the member whose row was tapped.
  record()["member"].erase(record()["member"].begin() + 1);
  tap(popupButton(text("button_ok")));
  ASSERT_TRUE(lastIs("union/del"));
  EXPECT_NE(lastBody().find("del=3"), std::string::npos) << lastBody();
  ok({{"del", 3}});
  // The erase above left the count at 3 and only the player on the list. The reply takes one off,
  // giving 2, where a recount of the list would give 1.
  EXPECT_EQ(record()["info"]["count"], 2);
  EXPECT_EQ(labelText("mFamilyPeople"), text("GFL_unionInfo_3") + "2/22") << "the header without a new fetch";
  EXPECT_NE(popupNamed("guild_member_1"), nullptr) << "the list opens again";
  // A reply naming nobody on the list leaves the count.
  card(kMe);
  // Uid 99 has no row to tap, so the screen is called directly.
  screens->members.expel(99);
  tap(popupButton(text("button_ok")));
  ok({{"del", 99}});
  EXPECT_EQ(record()["info"]["count"], 2);
}

TEST_F(FamilyMembersTest, AppointingIsTheLeadersAndStopsAtTheGuildLevel) {
  // Two vice leaders in a guild of level 1 (the level fell since): the number and the limit differ, so the note
  // shows which is which.
  openAs(0, {member(2, "Bera", 100), member(3, "Cato", 10), member(4, "Dara", 10)}, 1);
  card(2);
  const size_t before = posts();
  pressAction(MemberAction::Appoint);
  // The limit is checked before anything is sent.
  EXPECT_EQ(posts(), before);
  run(0.05);
  EXPECT_NE(uitest::labelWithText(*scene, formatTextOf(text("GFL_unionManger_5"), 2, 1)), nullptr)
      << "the note names the number and the limit";
  closePopups();
  // A higher level raises the limit above the two vice leaders already there, so the same press
  // now goes through. The list is opened again because its popups were closed.
  record()["info"]["level"] = 3;
  tap(node("mFamilyButton7"));
  card(2);
  pressAction(MemberAction::Appoint);
  ASSERT_TRUE(lastIs("union/assign"));
  EXPECT_NE(lastBody().find("touid=2"), std::string::npos);
  EXPECT_NE(lastBody().find("pos=10"), std::string::npos);
  ok({{"touid", 2}, {"position", 10}});
  EXPECT_EQ(positionOf(2), 10);
  // A vice leader who presses appoint is refused on the device.
  screens->members.appoint(3);
  (*ctx().myMember())["position"] = 10;
  // Counted after the leader's own call above, so that only the vice leader's press is measured.
  const size_t sent = posts();
  screens->members.appoint(3);
  EXPECT_EQ(posts(), sent);
  EXPECT_TRUE(noted("GFL_unionManger_4"));
}

TEST_F(FamilyMembersTest, AHandOverMakesTheFormerLeaderViceAndSortsTheNewLeaderFirst) {
  openAs(0, {member(2, "Bera", 10), member(3, "Cato", 100)});
  card(2);
  pressAction(MemberAction::Transfer);
  tap(popupButton(text("button_ok")));
  ASSERT_TRUE(lastIs("union/transfer"));
  ok({{"touid", 2}});
  // Bera goes from position 10 to the leader's place and the record is sorted again, which moves
  // her from index 1 to index 0.
  EXPECT_EQ(record()["member"][0]["uid"], 2);
  EXPECT_EQ(positionOf(kMe), 10);
  EXPECT_TRUE(noted("GFL_unionManger_7"));
}

TEST_F(FamilyMembersTest, ALeaderWithMembersMayNotLeaveButAloneMay) {
  openAs(0, {member(2, "Bera", 100)});
  tap(popupNamed("guild_leave"));
  size_t before = posts();
  // The refusal comes after the confirmation, not when the leave button is tapped.
  tap(popupButton(text("button_ok")));
  EXPECT_EQ(posts(), before);
  EXPECT_TRUE(noted("GFL_exitUnion_2"));
  closePopups();
  frame->ShowNew(kTabHome);
  openAs(0, {});
  tap(popupNamed("guild_leave"));
  tap(popupButton(text("button_ok")));
  ASSERT_TRUE(lastIs("union/quit"));
  ok(json::object());
  EXPECT_EQ(self()["union"], 0);
  EXPECT_TRUE(shown(kTabHome));
  EXPECT_TRUE(ctx().record.bUserHasFamily) << "the record stays until the next opening";
}

// The management popup's two panels stand inside its inner panel with a margin, apart from each other: the
// announcement's touched the inner panel's lower edge.
TEST_F(FamilyMembersTest, TheManagementPanelsStandClearOfTheFrame) {
  openAs(0, {});
  tap(popupNamed("guild_manage"));
  // Stays empty if no sprite is large enough, so the test fails at the assertion and does not
  // compare against a made-up frame.
  std::optional<engine::Rect> inner;
  std::vector<engine::Rect> panels;
  for (engine::Scale9Sprite* s : uitest::nodesOf<engine::Scale9Sprite>(*popups())) {
    const engine::Size size = s->getContentSize();
    // The sprites are told apart by size alone: the inner panel is over 500 by 400, the two panels
    // are exactly 441 wide. A change of layout sizes has to be carried over here.
    if (size.width > 500 && size.height > 400) inner = s->getWorldBoundingBox();
    if (size.width == 441) panels.push_back(s->getWorldBoundingBox());
  }
  ASSERT_TRUE(inner);
  ASSERT_EQ(panels.size(), 2u);
  for (const engine::Rect& p : panels) {
    EXPECT_GE(p.minY(), inner->minY() + 8);
    EXPECT_LE(p.maxY(), inner->maxY() - 8);
  }
  EXPECT_FALSE(panels[0].intersects(panels[1]));
}

TEST_F(FamilyMembersTest, TheRequirementAndTheAnnouncementAreTheLeadersAndBounded) {
  openAs(0, {});
  tap(popupNamed("guild_manage"));
  // What is typed and what the request must contain; a null sent means the input is refused and
  // nothing goes out.
  struct Row {
    std::string typed;
    const char* sent;
  };
  // The accepted range ends at 999999, so one more is refused, as is a negative number. Text that
  // is no number is sent as 0.
  for (const Row& r :
       {Row{"-1", nullptr}, Row{"1000000", nullptr}, Row{"abc", "power=0"}, Row{"999999", "power=999999"}}) {
    tap(popupNamed("guild_setting"));
    type(r.typed);
    const size_t before = posts();
    tap(popupNamed("guild_input_ok"));
    if (!r.sent) {
      EXPECT_EQ(posts(), before) << r.typed;
      EXPECT_TRUE(noted("GFL_unionMangerLay_7"));
    } else {
      ASSERT_TRUE(lastIs("union/power"));
      EXPECT_NE(lastBody().find(r.sent), std::string::npos) << lastBody();
      ok({{"power", 999999}});
      EXPECT_EQ(popupNamed("guild_input"), nullptr);
    }
    // An accepted value closes the input by itself; one left open after a refusal is closed here
    // so that the next round starts with a fresh input.
    if (popupNamed("guild_input")) {
      engine::Node* input = popupNamed("guild_input");
      closePopupOf(*input);
    }
  }
  EXPECT_EQ(record()["info"]["power"], 999999);
  EXPECT_NE(uitest::labelWithText(*popups(), formatTextOf(text("GFL_unionMangerLay_6"), 999999)), nullptr);
  // Forty copies of one character that takes three bytes in UTF-8, 120 bytes in all.
  const std::string chinese40 = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "\xE9\xBE\x99";
    return s;
  }();
  // The limit is 80 with such a wide character counting as two: 40 of them fit and 41 make 82,
  // while 80 plain letters fit and 81 do not. A limit in bytes would refuse the 120 bytes of the
  // accepted case.
  for (const Row& r : {Row{"", nullptr}, Row{std::string(81, 'a'), nullptr}, Row{chinese40 + "\xE9\xBE\x99", nullptr},
                       Row{chinese40, "s="}, Row{std::string(80, 'a'), "s="}}) {
    tap(popupNamed("guild_edit"));
    type(r.typed);
    const size_t before = posts();
    tap(popupNamed("guild_input_ok"));
    EXPECT_EQ(posts() > before, r.sent != nullptr) << r.typed.size();
    if (r.sent) ok(json::object());
    if (engine::Node* input = popupNamed("guild_input")) closePopupOf(*input);
  }
  // The reply carried no text, so the announcement is the one typed, here the last accepted row.
  EXPECT_EQ(record()["info"]["announcement"], std::string(80, 'a'));
  EXPECT_EQ(labelText("mFamilyNotice"), std::string(80, 'a'));
  // A member is refused both.
  (*ctx().myMember())["position"] = 100;
  const size_t before = posts();
  // The management popup was opened as leader and is still up, so the position is read at the
  // press and not when the popup was built.
  tap(popupNamed("guild_setting"));
  tap(popupNamed("guild_edit"));
  EXPECT_EQ(posts(), before);
  EXPECT_TRUE(noted("GFL_unionMangerLay_2"));
  EXPECT_TRUE(noted("GFL_unionMangerLay_9"));
}

TEST_F(FamilyMembersTest, AnActionPressedTwiceSendsOneRequest) {
  openAs(0, {member(2, "Bera", 10)});
  card(2);
  pressAction(MemberAction::RemoveVice);
  const size_t after = posts();
  // Called directly while the first request is still unanswered, so the test does not depend on
  // the button still being there.
  screens->members.removeVice(2);
  EXPECT_EQ(posts(), after) << "the second press waits behind the first";
  ok({{"touid", 2}, {"position", 100}});
  EXPECT_EQ(positionOf(2), 100);
}

}  // namespace
