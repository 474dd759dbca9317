/*
 * Drives the page a player without a guild sees: refreshing the offered guilds, joining one,
 * searching by id and founding a new one. Each test starts from three offered guilds, taps a
 * button, answers the last request posted with a made-up reply, then checks the rows, the stored
 * record and the notes. Requests and replies go in pairs, so a reply belongs to whichever request
 * was sent last.
 */
#include "guild/find/family_find.h"

#include <gtest/gtest.h>

#include "engine/widgets/scroll_view.h"
#include "guild/guild_fixture.h"

namespace {

using namespace guildtest;

class FamilyFindTest : public GuildTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first: it builds the frame and the guild screens that openGuild
    // clicks through. The record sent next has no "info", which is what brings up the find page
    // instead of the guild page.
    GuildTest::SetUp();
    openGuild({{"recommend", recommend(3)}, {"signin", 0}});
  }
  // The list is looked up again on each call, so no pointer is kept across a refresh. Without a
  // scroll view it gives null, which rows() counts as 0.
  engine::ScrollView* list() const {
    auto views = uitest::nodesOf<engine::ScrollView>(*node("mFamilyAdviceList"));
    return views.empty() ? nullptr : views.front();
  }
  size_t rows() const { return list() ? list()->getContainer()->getChildrenCount() : 0; }
  // Rows count from 1, matching recommend(), where row i carries the id 6000 + i.
  void join(int row) { tap(named("guild_join_" + std::to_string(row))); }
};

TEST_F(FamilyFindTest, RowsScrollOnlyWhenTheyDoNotFitTheList) {
  // The list area here holds eight rows 60 apart.
  struct Row {
    int n;
    bool scrolls;
  };
  // Eight rows take 8 * 60 = 480 and still fit, nine take 540 and do not. The page stays open
  // between passes, so going from 8 to 9 also shows that a refresh turns scrolling on.
  for (const Row& r : {Row{1, false}, Row{8, false}, Row{9, true}, Row{20, true}}) {
    tap(node("mFamilyButton1"));
    ASSERT_TRUE(lastIs("union/refresh"));
    ok({{"recommend", recommend(r.n)}});
    EXPECT_EQ(rows(), static_cast<size_t>(r.n));
    EXPECT_EQ(list()->isTouchEnabled(), r.scrolls) << r.n;
  }
}

TEST_F(FamilyFindTest, AJoinSendsTheIdOfItsRowAndAnEmptyRefreshKeepsTheRows) {
  tap(node("mFamilyButton1"));
  ok({{"recommend", json::array()}});
  EXPECT_TRUE(noted("GFL_creatUnion_4"));
  EXPECT_EQ(rows(), 3u) << "the rows stay";
  join(2);
  ASSERT_NE(popupButton(text("button_ok")), nullptr);
  tap(popupButton(text("button_ok")));
  ASSERT_TRUE(lastIs("union/request"));
  EXPECT_NE(lastBody().find("id=6002"), std::string::npos) << lastBody();
}

TEST_F(FamilyFindTest, TheJoinConfirmationShowsTheGuildNameAsPlainText) {
  tap(node("mFamilyButton1"));
  ok({{"recommend", json::array({{{"id", 9}, {"name", "<r>{#guildid}"}, {"level", 1}, {"count", 1}}})}});
  join(1);
  EXPECT_TRUE(popupsShow("<r>{#guildid}")) << shownText(*popups());
}

TEST_F(FamilyFindTest, AJoinRefusedOrWithoutAGuildChangesNothing) {
  // A copy, not a reference, so it still holds the old record after the replies below.
  const json before = record();
  // All three replies arrive as successes (ret 0) but carry no guild record. Each pass joins
  // again, so the row and its confirmation must still work after the reply before.
  for (const json& data : {json{{"status", 1}}, json::object(), json(nullptr)}) {
    join(1);
    tap(popupButton(text("button_ok")));
    ok(data);
    EXPECT_EQ(record(), before) << data.dump();
    EXPECT_FALSE(ctx().record.bUserHasFamily) << data.dump();
    EXPECT_TRUE(node("mFamilyGuideLayer")->isVisible());
  }
  EXPECT_TRUE(noted("GFL_exitUnion"));
  EXPECT_TRUE(noted("GFL_noGuildRecord"));
  EXPECT_TRUE(mainTasks.empty());
}

TEST_F(FamilyFindTest, AJoinStoresTheRecordAndShowsTheGuildPage) {
  join(1);
  tap(popupButton(text("button_ok")));
  ok(guildRecord({member(2, "Bera", 0), member(kMe, "Aldric", 100)}));
  EXPECT_TRUE(ctx().record.bUserHasFamily);
  EXPECT_EQ(self()["union"], 5001);
  EXPECT_TRUE(node("mFamilySceneLayer")->isVisible());
  EXPECT_EQ(mainTasks, (std::vector<int>{14}));
  EXPECT_TRUE(noted("GFL_enterSucceed"));
}

TEST_F(FamilyFindTest, TheSearchSendsDigitsOnlyAndShowsExactlyTheGuildFound) {
  struct Row {
    const char* typed;
    const char* sent;  // none: refused on the device
  };
  for (const Row& r : {Row{"12a", nullptr}, Row{"", nullptr}, Row{"-3", nullptr}, Row{"0012", "id=12"}}) {
    tap(node("mFamilyButton2"));
    type(r.typed);
    // Counted after the popup is open, so the difference comes from the OK button alone.
    const size_t before = posts();
    tap(popupNamed("guild_input_ok"));
    if (!r.sent) {
      EXPECT_EQ(posts(), before) << r.typed;
      EXPECT_NE(popupNamed("guild_input"), nullptr) << "the popup stays";
      closePopups();
      continue;
    }
    ASSERT_TRUE(lastIs("union/search"));
    // The text "id=0012" does not contain "id=12", so this fails if the leading zeros are sent.
    EXPECT_NE(lastBody().find(r.sent), std::string::npos);
    EXPECT_EQ(popupNamed("guild_input"), nullptr) << "the popup closes before the reply";
  }
  // Answers the search for 12 left open by the last table row, so the row that is sent has to stay
  // last.
  ok(nullptr);
  EXPECT_TRUE(noted("GFL_searchUnion_2"));
  EXPECT_EQ(rows(), 3u);
  tap(node("mFamilyButton2"));
  type("12");
  tap(popupNamed("guild_input_ok"));
  ok({{"id", 12}, {"name", "Found"}, {"level", 2}, {"count", 3}});
  EXPECT_EQ(rows(), 1u);
}

TEST_F(FamilyFindTest, FoundingChecksTheNameWidthAndTheCashBeforeItAsks) {
  struct Row {
    std::string name;
    double cash;
    bool sent;
  };
  // Seven characters of three UTF-8 bytes each: 21 bytes but a display width of 14. It is accepted
  // like 14 ASCII letters, while an eighth character makes 16 and is refused, so the limit of 4 to
  // 14 is on width and not on bytes.
  const std::string seven = "\xE9\xBE\x99\xE9\xBE\x99\xE9\xBE\x99\xE9\xBE\x99\xE9\xBE\x99\xE9\xBE\x99\xE9\xBE\x99";
  const Row rows[] = {{"abc", 900, false},
                      {"abcd", 900, true},
                      {std::string(14, 'x'), 900, true},
                      {std::string(15, 'x'), 900, false},
                      {seven, 900, true},
                      {seven + "\xE9\xBE\x99", 900, false},
                      {"Wolves", 299, false},
                      {"Wolves", 300, true}};
  for (const Row& r : rows) {
    self()["cash"] = r.cash;
    tap(node("mFamilyButton3"));
    type(r.name);
    const size_t before = posts();
    tap(popupNamed("guild_input_ok"));
    EXPECT_EQ(posts() > before, r.sent) << r.name << " " << r.cash;
    if (r.sent) {
      EXPECT_TRUE(lastIs("union/create"));
      // A ret other than 0 is the server's refusal. The input popup must survive it, and
      // closePopups below then clears it together with any error popup before the next row.
      answer({{"ret", 12}, {"msg", "taken"}});
      EXPECT_NE(popupNamed("guild_input"), nullptr) << "a refused founding leaves the popup for another try";
    }
    closePopups();
  }
  // The row with 299 is the one that reports missing cash; names refused with 900 in hand do not.
  EXPECT_EQ(cashNeeds, 1);
}

TEST_F(FamilyFindTest, AFoundingTakesThreeHundredAndShowsTheGuildPage) {
  self()["cash"] = 300;
  tap(node("mFamilyButton3"));
  type("Wolves");
  tap(popupNamed("guild_input_ok"));
  ok(guildRecord({member(kMe, "Aldric", 0)}));
  EXPECT_EQ(self()["cash"], 0);
  EXPECT_EQ(homeRedraws, 1);
  EXPECT_EQ(mainTasks, (std::vector<int>{14}));
  EXPECT_EQ(popupNamed("guild_input"), nullptr);
  EXPECT_TRUE(node("mFamilySceneLayer")->isVisible());
  // A null record closes the popup and changes nothing.
  frame->ShowNew(kTabHome);
  // A record without "info" puts the player back among those without a guild, so the last check
  // below starts from false and not from the guild just founded.
  openGuild({{"recommend", recommend(1)}});
  self()["cash"] = 500;
  tap(node("mFamilyButton3"));
  type("Others");
  tap(popupNamed("guild_input_ok"));
  ok(nullptr);
  EXPECT_EQ(popupNamed("guild_input"), nullptr);
  EXPECT_EQ(self()["cash"], 500);
  EXPECT_FALSE(ctx().record.bUserHasFamily);
}

}  // namespace
