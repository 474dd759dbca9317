// The home tab: the quest split and the progress of each quest kind, the gift order and the claim, the banner
// carousel (stepping, timer, swipe thresholds, the jump into an activity), the gift code, the summary and the
// home buttons.
#include <gtest/gtest.h>

#include "core/data/game_data.h"
#include "core/net/json_access.h"
#include "engine/widgets/edit_box.h"
#include "home_fixture.h"
#include "login/guide/attention_marks.h"

namespace hometest {
namespace {

using engine::Vec2;

// ---- pure rules

struct ProgressCase {
  // Printed with each failed expectation, because all the cases run in one loop and a bare value
  // would not say which case broke.
  const char* what;
  int qtype;
  double condition;
  json data;
  // What the gift should hold after the computation: the progress reached, then the target it is
  // measured against.
  double num, numMax;
  bool done;
};

// Needs no frame: a static table with one row for each kind 1 to 8 is built here, and each case
// rewrites its row's condition before computing a gift against its own document.
TEST(QuestGiftProgress, EachKindReadsItsFieldOfTheDocument) {
  GameData gd;
  json rows = json::array();
  for (int t = 1; t <= 8; ++t) rows.push_back({{"id", 1000 + t}, {"qtype", t}, {"condition", 0}});
  const json info = {{"logon_days", 5}, {"level", 32}, {"pay_cash_count", 60}};
  const json base = {{"info", info}, {"pve", {{"id", 11}}}, {"wing", {{"lv", 3}}}};
  // Replaces a whole top-level part, not single fields: with("info", ...) also drops logon_days
  // and level from that case's document. The base itself stays untouched for the next case.
  auto with = [&](const char* part, json value) {
    json d = base;
    d[part] = std::move(value);
    return d;
  };
  // Kind 4 counts the stages before the open one, so pve id 11 gives 10 of 10 and id 10 gives 9 of
  // 10. With no pve part the same subtraction ends at -1, not 0. Kind 6 overrides the row's
  // condition of 500 with a target of 1, so a single unit bought completes it.
  const std::vector<ProgressCase> cases = {
      {"login days, reached", 1, 5, base, 5, 5, true},
      {"login days of the opening, not reached", 2, 7, base, 5, 7, false},
      {"player level", 3, 30, base, 32, 30, true},
      {"stages passed: stage 11 open means 10 passed", 4, 10, base, 10, 10, true},
      {"stages passed, one short", 4, 10, with("pve", {{"id", 10}}), 9, 10, false},
      {"currency bought", 5, 100, base, 60, 100, false},
      {"first purchase: target 1 whatever the row says", 6, 500, with("info", {{"pay_cash_count", 1}}), 1, 1, true},
      {"first purchase not made", 6, 500, with("info", {{"pay_cash_count", 0}}), 0, 1, false},
      {"wing level", 7, 3, base, 3, 3, true},
      {"another kind keeps its progress", 8, 4, base, 0, 4, false},
      {"no stage progress at all", 4, 1, json::object(), -1, 1, false},
  };
  for (const auto& c : cases) {
    for (auto& r : rows)
      if (r["qtype"] == c.qtype) r["condition"] = c.condition;
    // The table takes a copy of the rows, so the condition edited just above reaches the
    // computation only through this reload.
    gd.setGameDataTable({{"quest", rows}});
    QuestGift gift;
    // The gift starts with nothing but its quest id; the kind and the target have to come from the
    // static table through that id.
    gift.dynamicData = {{"id", 1000 + c.qtype}};
    computeQuestGift(gift, gd, c.data);
    EXPECT_EQ(gift.num, c.num) << c.what;
    EXPECT_EQ(gift.numMax, c.numMax) << c.what;
    EXPECT_EQ(gift.bDone, c.done) << c.what;
  }
}

TEST(QuestGiftOrder, DoneFirstThenAscendingStaticId) {
  // The gifts point into this array through staticData, so it has to outlive the list that is
  // sorted below.
  const json rows[] = {{{"id", 10003}}, {{"id", 10001}}, {{"id", 20001}}, {{"id", 50001}}};
  auto gift = [&](int i, bool done) {
    QuestGift g;
    g.staticData = &rows[i];
    g.bDone = done;
    return g;
  };
  std::vector<QuestGift> list = {gift(3, false), gift(0, true), gift(2, false), gift(1, true)};
  // SortQuest must be a strict ordering, false for two equal gifts, as the standard sorts require;
  // the stable sort then leaves equal ones in the order they came.
  std::stable_sort(list.begin(), list.end(), SortQuest);
  std::vector<double> ids;
  for (const auto& g : list) ids.push_back((*g.staticData)["id"].get<double>());
  EXPECT_EQ(ids, (std::vector<double>{10001, 10003, 20001, 50001}));
}

// Positions count from 1, so stepping on from 3 of 3 gives 1 and stepping back from 1 gives 3.
TEST(BannerStepping, WrapsThroughTheRegistry) {
  struct Case {
    int position, step, count, expected;
  };
  // A step of 0 folds a position left over from a longer registry back into range: 5 of 3 becomes
  // 2 and 6 of 3 becomes 3, not 0. An empty registry answers 1, so the count must not be used as a
  // divisor unchecked.
  const Case cases[] = {{3, 1, 3, 1}, {1, -1, 3, 3}, {1, 1, 1, 1}, {1, -1, 1, 1}, {2, 0, 3, 2},
                        {2, 1, 3, 3}, {3, 0, 3, 3}, {5, 0, 3, 2}, {6, 0, 3, 3}, {1, 0, 0, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(stepBannerPosition(c.position, c.step, c.count), c.expected)
        << c.position << " step " << c.step << " of " << c.count;
}

TEST(BannerGestures, AQuarterOfTheWidthIsStillATap) {
  // A width of 400 puts the threshold at 100 points either side of the start at x 200: an end at
  // 300 is still a tap, 300.5 is a step.
  const engine::Rect banner({0, 0}, {400, 150});
  const Vec2 start{200, 75};
  struct Case {
    Vec2 end;
    BannerGesture expected;
  };
  // The release height decides before the distance does: 380 at height 150, on the very edge, is
  // Next, but at 150.5 it is None, and so is the long move to 20 released just below the banner.
  const Case cases[] = {{{300, 75}, BannerGesture::Tap},      {{300.5f, 75}, BannerGesture::Next},
                        {{100, 75}, BannerGesture::Tap},      {{99.5f, 75}, BannerGesture::Previous},
                        {{380, 150}, BannerGesture::Next},    {{380, 150.5f}, BannerGesture::None},
                        {{20, -0.5f}, BannerGesture::None},   {{200, 75}, BannerGesture::Tap}};
  for (const auto& c : cases)
    EXPECT_EQ(bannerGesture(start, c.end, banner), c.expected) << c.end.x << "," << c.end.y;
}

// Spaces are dropped before the characters are checked, so they never cause a refusal, while a tab
// is not a space here and refuses the whole entry.
TEST(GiftCodeFilter, SpacesGoAndOnlyLettersDigitsAndBarsPass) {
  struct Case {
    const char* entry;
    // No value means the entry is refused; an empty string means it passed the filter with nothing
    // left in it. Callers have to tell the two apart.
    std::optional<std::string> sent;
  };
  // The accented letter is given as its two UTF-8 bytes, neither of which passes. Its literal is
  // split because B12 would otherwise be read as more digits of the hex escape.
  const Case cases[] = {{"AB12|cd", "AB12|cd"},
                        {" A B 1 2 ", "AB12"},
                        {"   ", ""},
                        {"", ""},
                        {"AB-12", std::nullopt},
                        {"\xC3\x84" "B12", std::nullopt},
                        {"AB\t12", std::nullopt},
                        {"a;DROP", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(filterGiftCode(c.entry), c.sent) << c.entry;
}

// ---- the tab on the frame

class HomeTab : public HomeTest {
 protected:
  // Reads the list without checking that it exists, so the first home entry must have run: call
  // buildHome() before it.
  std::vector<double> giftIds() const {
    std::vector<double> ids;
    for (const auto& g : *home.UserQusetInfo) ids.push_back(g.id());
    return ids;
  }
  // The quests as the player document holds them, unsorted. A claim has to change both this and
  // the tab's own list, which is why the claim tests compare the two separately.
  std::vector<double> documentQuestIds() {
    std::vector<double> ids;
    for (const auto& q : data()["quest"]) ids.push_back(q["id"].get<double>());
    return ids;
  }
  // The assertion leaves only this helper, not the test that called it, so later lines still run
  // when the popup failed to open.
  void openGifts() {
    tap(node("mHomeGiftButton"));
    ASSERT_NE(home.giftPopup(), nullptr);
  }
  // Rows are numbered from 1 in display order. A closed popup and a missing row both give null,
  // which lets a test check that a row has gone.
  engine::Node* giftRow(int i) const {
    return home.giftPopup() ? home.giftPopup()->findDescendant("giftRow" + std::to_string(i)) : nullptr;
  }
  std::string rowTitle(int i) const {
    engine::Node* row = giftRow(i);
    return row ? labelText(row->findDescendant("lb_main_gift_name")) : "<no row>";
  }
  // Null when the row is missing. A row that cannot be claimed still has its button, only hidden,
  // so visibility has to be checked separately.
  engine::Button* claimButton(int i) const {
    engine::Node* row = giftRow(i);
    return row ? dynamic_cast<engine::Button*>(row->findDescendant("bt_gift_re")) : nullptr;
  }
};

TEST_F(HomeTab, FirstEntrySplitsTheLoginQuestsOnce) {
  // Prefixes 1, 2, 5, 6 become gifts; 3, 4, 7 main tasks; a quest the static table lacks is not listed.
  setQuests(json::array({{{"id", 10001}}, {{"id", 30006}}, {{"id", 40002}}, {{"id", 20001}}, {{"id", 70002}},
                         {{"id", 50001}}, {{"id", 60001}}, {{"id", 80001}}}));
  buildHome();
  ASSERT_TRUE(home.UserQusetInfo.has_value());
  EXPECT_EQ(giftIds(), (std::vector<double>{10001, 20001, 50001, 60001}));
  ASSERT_TRUE(tasks.UserMainTaskInfo.has_value());
  std::vector<double> mains;
  for (const auto& t : *tasks.UserMainTaskInfo) mains.push_back(t.questId);
  EXPECT_EQ(mains, (std::vector<double>{30006, 40002, 70002}));
  // The VIP row is taken at the first entry and kept: setting vip to 5 further down and coming
  // back to the tab still leaves row 4 here.
  EXPECT_EQ(home.UserVipInfo, *gameData.getTableRow("vip", 4));
  // The first summary shows the fight number computed just before it.
  EXPECT_EQ(labelText(node("mHomeUserFightnum")), jsonx::numberText(userAttr->getFightNum()));
  // Rules out a match of two zeros above, which would pass even if the fight number had not been
  // computed yet.
  EXPECT_GT(userAttr->getFightNum(), 0);

  // Later entries redraw only.
  self()["vip"] = 5;
  setQuests(json::array({{{"id", 10002}}}));
  // Leaves the home tab and comes back, with the document's quests already replaced by 10002; the
  // old four gifts must still be listed.
  frame->ShowNew(2);
  frame->ShowNew(1);
  EXPECT_EQ(giftIds(), (std::vector<double>{10001, 20001, 50001, 60001}));
  EXPECT_EQ(home.UserVipInfo, *gameData.getTableRow("vip", 4));
}

TEST_F(HomeTab, SummaryShowsThePlayerRecord) {
  self()["exp"] = 1200;
  buildHome();
  // The maximum is read from the static table's row for level 32, the level this player shows, so
  // the test follows the table when its numbers change.
  const double max = (*gameData.getTableRow("exp", 32))["exp"].get<double>();
  EXPECT_EQ(labelText(node("mHomeUserName")), "Aldric");
  EXPECT_EQ(labelText(node("mHomeUserLevel")), "Lv:32");
  EXPECT_EQ(labelText(node("mHomeVipLevel")), "3");
  EXPECT_EQ(labelText(node("mHomeUserSilver")), "152300");
  EXPECT_EQ(labelText(node("mHomeUserGold")), "860");
  EXPECT_EQ(labelText(node("mHomeUserExp")), "1200/" + jsonx::numberText(max));
  ASSERT_NE(home.expBar.get(), nullptr);
  EXPECT_FLOAT_EQ(home.expBar->getPercentage(), static_cast<float>(1200 * 100 / max));
  // A second fill reuses the bar.
  engine::ProgressBar* bar = home.expBar.get();
  // The silver label shows the record's gold field, as the 7 expected below confirms; the names of
  // label and field do not match.
  self()["gold"] = 7;
  home.SetHomeUserInfo();
  EXPECT_EQ(home.expBar.get(), bar);
  EXPECT_EQ(labelText(node("mHomeUserSilver")), "7");
}

// A double outside the range of int has no defined conversion in C++, so such a role has to be
// caught before the cast and falls back to icon 0. A fraction within range is cut: 3.5 shows icon
// 3.
TEST_F(HomeTab, SummaryReadsTheRoleAndSexOnlyWhenAnIntHoldsThem) {
  struct Case {
    double role;
    double sex;
    const char* school;
  };
  const Case cases[] = {{2, 1, "school_icon_2.png"},
                        {3.5, 2, "school_icon_3.png"},
                        {1e10, 1, "school_icon_0.png"},
                        {-1e10, 1, "school_icon_0.png"},
                        {1e300, 1e300, "school_icon_0.png"}};
  buildHome();
  for (const Case& c : cases) {
    self()["role"] = c.role;
    self()["sex"] = c.sex;
    home.SetHomeUserInfo();
    auto* type = dynamic_cast<engine::Sprite*>(node("mHomeUserType"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->getSpriteFrameName(), c.school) << c.role;
  }
}

// The player document's redraw slot calls the summary on every change, whether or not the tab was ever entered,
// is shown, or still has its frame.
TEST_F(HomeTab, SummaryRedrawIsSafeBeforeTheFirstEntryAfterLeavingAndAfterTheFrame) {
  // The slot as the run's late builder points it.
  userInfo->views().setHomeUserInfo = [this] { home.SetHomeUserInfo(); };
  // Adding a property is what fires the redraw slot. At this point no tab has been built, so the
  // summary must return without creating a bar.
  const json silver = json::array({{{"prop_id", PROP_ID_GOLD}, {"num", 8}}});
  userInfo->addProp(silver);
  EXPECT_EQ(home.expBar.get(), nullptr);

  buildHome();
  frame->ShowNew(2);
  ASSERT_FALSE(shown(1));
  // Writing to the record directly redraws nothing by itself; the addProp below adds 8 to these 34
  // and fires the slot, giving the 42 expected while the tab is hidden.
  self()["gold"] = 34;
  self()["exp"] = 600;
  userInfo->addProp(silver);
  EXPECT_EQ(labelText(node("mHomeUserSilver")), "42");
  engine::ProgressBar* bar = home.expBar.get();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->getParent(), node("mHomeExpBack"));

  // The frame's tree discarded and built again: the summary fills the new tree, not the old bar.
  frame->UI_LAYER->removeFromParent();
  settle();
  // The handle to the bar empties itself once its node is gone, which is how the next fill knows
  // that it must create a new bar. The removal needs the settling frame above to take effect.
  EXPECT_EQ(home.expBar.get(), nullptr);
  frame->InitGameUi();
  home.SetHomeUserInfo();
  ASSERT_NE(home.expBar.get(), nullptr);
  // The name is looked up again in the rebuilt tree, so this holds only if the bar hangs in the
  // new background and not in the discarded one.
  EXPECT_EQ(home.expBar->getParent(), node("mHomeExpBack"));
  EXPECT_EQ(labelText(node("mHomeUserSilver")), "42");

  // The frame itself gone: nothing to fill, and nothing breaks.
  frame.reset();
  userInfo->addProp(silver);
  home.setMailNote(true);
  home.refreshGiftMark();
  // The three calls above leave nothing to compare; reaching this line without a crash is the
  // result.
  SUCCEED();
}

TEST_F(HomeTab, GiftMarkFollowsDoneGiftsAndThePaymentHook) {
  // Nothing bought keeps the first-purchase gift at 0 of 1, so the button starts without a mark.
  self()["pay_cash_count"] = 0;
  setQuests(json::array({{{"id", 60001}}}));
  buildHome();
  EXPECT_FALSE(hasAttentionMark(*node("mHomeGiftButton")));
  self()["pay_cash_count"] = 30;
  // Kind 6 is the first purchase with its target of 1, so 30 completes it. The call goes to the
  // task model, which passes it on to the home tab's list, and the button's mark follows from
  // there.
  tasks.setQuestByType(6);
  EXPECT_TRUE(home.UserQusetInfo->front().bDone);
  EXPECT_TRUE(hasAttentionMark(*node("mHomeGiftButton")));
}

// The hook recomputes the first gift of the kind only: the later ones wait for their own turn.
TEST_F(HomeTab, TheQuestHookRecomputesOnlyTheFirstGiftOfItsKind) {
  self()["pay_cash_count"] = 0;
  setQuests(json::array({{{"id", 50001}}, {{"id", 50002}}}));  // recharge 100 and 500
  buildHome();
  // Enough for both targets, so the second gift staying at 0 shows that it was not recomputed, and
  // not that it fell short.
  self()["pay_cash_count"] = 1000;
  tasks.setQuestByType(QUEST_TYPE_PAY);
  ASSERT_EQ(home.UserQusetInfo->size(), 2u);
  EXPECT_EQ((*home.UserQusetInfo)[0].num, 1000);
  EXPECT_TRUE((*home.UserQusetInfo)[0].bDone);
  EXPECT_EQ((*home.UserQusetInfo)[1].num, 0);
  EXPECT_FALSE((*home.UserQusetInfo)[1].bDone);
}

// A gift's description counts its days in the shipped texts: "1 day", never "1 days".
TEST_F(HomeTab, GiftDescriptionsCountTheirDaysInTheRightNumber) {
  struct Case {
    double questId;
    const char* says;
  };
  // The spaces on both sides matter: the trailing one keeps " 1 day " from matching "1 days", and
  // the leading one keeps " 7 days " from matching inside "17 days".
  const Case cases[] = {{10001, " 1 day "}, {10002, " 2 days "}, {10007, " 7 days "}, {20001, " 3 days "}};
  for (const Case& c : cases) {
    const json* row = gameData.getQuest(c.questId);
    ASSERT_NE(row, nullptr) << c.questId;
    const std::string desc = lan.MultiLan(jsonx::textOr(*row, "special_desc"));
    EXPECT_NE(desc.find(c.says), std::string::npos) << c.questId << ": " << desc;
  }
}

TEST_F(HomeTab, PopupListsDoneGiftsFirstAndClaims) {
  // Two login days complete 10001 and 10002 but not 10003. The document lists them out of order,
  // so the row order checked below comes from the sort.
  self()["logon_days"] = 2;
  setQuests(json::array({{{"id", 10003}}, {{"id", 20001}}, {{"id", 10002}}, {{"id", 10001}}}));
  buildHome();
  openGifts();
  EXPECT_EQ(events, (std::vector<std::string>{"onClickPacks"}));
  EXPECT_EQ(rowTitle(1), lan.MultiLan("quest_name_10001"));
  EXPECT_EQ(rowTitle(2), lan.MultiLan("quest_name_10002"));
  EXPECT_EQ(rowTitle(3), lan.MultiLan("quest_name_10003"));
  EXPECT_EQ(rowTitle(4), lan.MultiLan("quest_name_20001"));
  ASSERT_NE(claimButton(3), nullptr);
  EXPECT_TRUE(claimButton(1)->isVisible());
  EXPECT_FALSE(claimButton(3)->isVisible());

  // A row that is not done sends nothing.
  home.onGiftReward(*claimButton(3));
  EXPECT_TRUE(posts("user/gift").empty());

  const double gold = self()["gold"].get<double>();
  // Row 2 is quest 10002, although the document lists it third; the id sent must come from the
  // sorted list.
  tap(claimButton(2));
  ASSERT_EQ(posts("user/gift").size(), 1u);
  EXPECT_EQ(lastItem("user/gift", "id"), "10002");
  answerLast(ok({{"award", json::array({{{"prop_id", 100002}, {"num", 5000}}})},
                 {"new", json::array({{{"id", 10004}}, {{"id", 20002}}})}}));
  EXPECT_EQ(self()["gold"].get<double>(), gold + 5000);
  // The document loses the claimed quest and takes the new ones at its end in the order sent,
  // while the tab's list checked below is sorted.
  EXPECT_EQ(documentQuestIds(), (std::vector<double>{10003, 20001, 10001, 10004, 20002}));
  // The list was sorted again and the popup rebuilt: 10001 done, then the rest by id.
  EXPECT_EQ(giftIds(), (std::vector<double>{10001, 10003, 10004, 20001, 20002}));
  // The popup that was replaced leaves with the next frame, so the count is one only after
  // settling.
  settle();
  EXPECT_EQ(popupCount(), 1u);
  EXPECT_EQ(rowTitle(5), lan.MultiLan("quest_name_20002"));
}

TEST_F(HomeTab, RefusedClaimChangesNothing) {
  setQuests(json::array({{{"id", 10001}}}));
  buildHome();
  openGifts();
  engine::Node* popup = home.giftPopup();
  tap(claimButton(1));
  answerLast(refused());
  EXPECT_EQ(giftIds(), (std::vector<double>{10001}));
  EXPECT_EQ(documentQuestIds(), (std::vector<double>{10001}));
  // The same pointer as before the tap: a refusal does not even rebuild the popup.
  EXPECT_EQ(home.giftPopup(), popup);
}

TEST_F(HomeTab, ClaimWithoutNewQuestsLeavesOneRowFewer) {
  setQuests(json::array({{{"id", 10001}}, {{"id", 10002}}}));
  buildHome();
  openGifts();
  tap(claimButton(1));
  // The reply has no "new" entry at all, which must be read as no new quests and not as a failure.
  answerLast(ok({{"award", json::array()}}));
  EXPECT_EQ(giftIds(), (std::vector<double>{10002}));
  EXPECT_EQ(giftRow(2), nullptr);
}

TEST_F(HomeTab, ANewQuestTheTableLacksJoinsTheDocumentButNotTheList) {
  setQuests(json::array({{{"id", 10001}}}));
  buildHome();
  // The premise of the test: should the static table ever gain quest 19999, this stops it before
  // the checks below lose their meaning.
  ASSERT_EQ(gameData.getQuest(19999), nullptr);
  openGifts();
  tap(claimButton(1));
  answerLast(ok({{"award", json::array()}, {"new", json::array({{{"id", 19999}}, {{"id", 10002}}})}}));
  EXPECT_EQ(documentQuestIds(), (std::vector<double>{19999, 10002}));
  EXPECT_EQ(giftIds(), (std::vector<double>{10002}));
}

class HomeBanner : public HomeTab {
 protected:
  void SetUp() override {
    HomeTab::SetUp();
    // The base fixture leaves the registry without a value, meaning no banner at all; it has to
    // hold a list before entries can be added.
    registry = std::vector<ActivityBanner>{};
    for (int i = 1; i <= 3; ++i) {
      // The index is captured by value, so each callback reports its own number, counted from 1
      // like the banner's positions.
      registry->push_back({"act_back_" + std::to_string(i) + ".png", "act_title_" + std::to_string(i) + ".png",
                           [this, i] { hooks.push_back("callback " + std::to_string(i)); }});
    }
    setQuests(json::array({{{"id", 10001}}}));
    buildHome();
  }
  std::string shownBack() const {
    engine::Node* banner = home.banner();
    if (!banner) return "<no banner>";
    // The background is the first sprite that does not carry tag 30; sprites with that tag are
    // passed over so their picture is not taken for it.
    for (const auto& c : banner->getChildren())
      if (auto* s = dynamic_cast<engine::Sprite*>(c.get()); s && s->getTag() != 30) return s->getSpriteFrameName();
    return "<empty>";
  }
  // Takes fractions of the banner's size, so the swipes do not depend on where the popup places
  // it. Values above 1 lie outside. The popup must be open, since the banner is used unchecked.
  Vec2 bannerPoint(float fx, float fy) const {
    engine::Node* b = home.banner();
    const engine::Size s = b->getContentSize();
    return b->convertToWorldSpace({s.width * fx, s.height * fy});
  }
};

TEST_F(HomeBanner, StepsByArrowsTimerAndSwipes) {
  openGifts();
  EXPECT_EQ(shownBack(), "act_back_1.png");
  tap(home.giftPopup()->findDescendant("giftBannerLeft"));
  EXPECT_EQ(shownBack(), "act_back_3.png");
  tap(home.giftPopup()->findDescendant("giftBannerRight"));
  EXPECT_EQ(shownBack(), "act_back_1.png");
  // Every 4 s on its own.
  run(4.05);
  EXPECT_EQ(shownBack(), "act_back_2.png");
  // A swipe of more than a quarter of the width to the right steps on, to the left back.
  engine::test_input::drag(bannerPoint(0.2f, 0.5f), bannerPoint(0.5f, 0.5f));
  // The swipe covered 0.3 of the width, just above the quarter that separates a step from a tap.
  EXPECT_EQ(shownBack(), "act_back_3.png");
  engine::test_input::drag(bannerPoint(0.8f, 0.5f), bannerPoint(0.5f, 0.5f));
  EXPECT_EQ(shownBack(), "act_back_2.png");
  // Released above the banner: nothing.
  engine::test_input::drag(bannerPoint(0.2f, 0.5f), bannerPoint(0.9f, 1.3f));
  EXPECT_EQ(shownBack(), "act_back_2.png");
  // The swipe restarted the timer: 3 s later nothing has moved yet.
  run(3.0);
  EXPECT_EQ(shownBack(), "act_back_2.png");
}

TEST_F(HomeBanner, PositionOutlivesThePopupAndATapOpensTheActivity) {
  openGifts();
  // Moves to the second entry before closing. The home tab keeps the position, not the popup, so
  // the next popup opens on entry 2.
  tap(home.giftPopup()->findDescendant("giftBannerRight"));
  tap(home.giftPopup()->findDescendant("giftClose"));
  settle();
  EXPECT_EQ(home.giftPopup(), nullptr);
  openGifts();
  EXPECT_EQ(shownBack(), "act_back_2.png");
  // A small drag still counts as a tap.
  engine::test_input::drag(bannerPoint(0.5f, 0.5f), bannerPoint(0.6f, 0.5f));
  EXPECT_EQ(home.giftPopup(), nullptr);
  // The order matters: the activity screen is prepared first, then told which entry to show by its
  // position, and the entry's own callback runs last.
  EXPECT_EQ(hooks, (std::vector<std::string>{"JumpToActInit", "GameActShowTag 2", "callback 2"}));
}

TEST_F(HomeBanner, AnEntryWithoutCallbackStaysClosed) {
  (*registry)[0].callback = nullptr;
  openGifts();
  tap(home.banner());
  EXPECT_NE(home.giftPopup(), nullptr);
  // Not even the preparing jump was called, so the missing callback has to be noticed before any
  // step of the jump is taken.
  EXPECT_TRUE(hooks.empty());
}

TEST_F(HomeTab, StoreReviewModeHidesTheGiftCodeButton) {
  // The mode and the platform are both set before the frame is built and the popup opened.
  frame->FENRA_IN_EXAMINE = true;
  fake.sdkPlatform = "SDK_FENRA_IOS";
  buildHome();
  openGifts();
  EXPECT_EQ(home.giftPopup()->findDescendant("giftCodeButton"), nullptr);
  engine::Node* close = home.giftPopup()->findDescendant("giftClose");
  ASSERT_NE(close, nullptr);
  // Without the code button beside it, the close button stands alone in the middle of the popup.
  EXPECT_FLOAT_EQ(close->getPositionX(), POPUP_SIZE_BIG.width / 2);
}

// The registry has no value here, so neither the banner nor its arrows may be created.
TEST_F(HomeTab, NoRegistryNoBanner) {
  setQuests(json::array({{{"id", 10001}}}));
  buildHome();
  openGifts();
  EXPECT_EQ(home.banner(), nullptr);
  EXPECT_EQ(home.giftPopup()->findDescendant("giftBannerLeft"), nullptr);
}

TEST_F(HomeTab, GiftCodeIsFilteredAndRedeemed) {
  buildHome();
  openGifts();
  tap(home.giftPopup()->findDescendant("giftCodeButton"));
  ASSERT_NE(home.giftCodePopup(), nullptr);
  auto* box = dynamic_cast<engine::EditBox*>(home.giftCodePopup()->findDescendant("giftCodeBox"));
  ASSERT_NE(box, nullptr);
  // The bar is allowed in a code but the hyphen is not. The refused entry posts nothing and leaves
  // the popup open, so the same box serves for the next attempt.
  box->setText("AB-12");
  tap(home.giftCodePopup()->findDescendant("giftCodeExchange"));
  EXPECT_TRUE(posts("activity/cdkey").empty());

  box->setText("AB 12 | x");
  tap(home.giftCodePopup()->findDescendant("giftCodeExchange"));
  ASSERT_EQ(posts("activity/cdkey").size(), 1u);
  EXPECT_EQ(lastItem("activity/cdkey", "cdkey"), "AB12|x");
  const double cash = self()["cash"].get<double>();
  // The code's reply lists its goods under "item", where a gift claim uses "award"; property
  // 100001 is credited to the record's cash.
  answerLast(ok({{"item", json::array({{{"prop_id", 100001}, {"num", 50}}})}}));
  EXPECT_EQ(self()["cash"].get<double>(), cash + 50);
  settle();
  EXPECT_EQ(home.giftCodePopup(), nullptr);
  // Redeeming closes the code popup alone; the gift popup it was opened from stays.
  EXPECT_NE(home.giftPopup(), nullptr);
}

TEST_F(HomeTab, RankingOpensFromLevelTen) {
  self()["level"] = 9;
  buildHome();
  tap(node("mHomeRankButton"));
  EXPECT_TRUE(posts("rank/list").empty());
  self()["level"] = 10;
  tap(node("mHomeRankButton"));
  ASSERT_EQ(posts("rank/list").size(), 1u);
  answerLast(ok({{"power", json::array()}}));
  // Both taps are reported, including the one at level 9 that sent no request, so the event comes
  // before the level check.
  EXPECT_EQ(events, (std::vector<std::string>{"onClickRanks", "onClickRanks"}));
  EXPECT_EQ(hooks, (std::vector<std::string>{"totleList {\"power\":[]}"}));
}

TEST_F(HomeTab, ChatOpensEvenWhenMuted) {
  self()["setting"] = json::array({201});
  buildHome();
  tap(node("mHomeTalkButton"));
  // The mute does not stop the layer from opening; it only adds the note checked below.
  EXPECT_EQ(calls, (std::vector<std::string>{"ChatLayer:ChatLayerEnter"}));
  run(0.2);
  ASSERT_NE(ctx.roots.NOTE_LAYER.get(), nullptr);
  EXPECT_NE(uitest::labelWithText(*ctx.roots.NOTE_LAYER.get(), lan.MultiLan("chat_close")), nullptr);
  // Allowed to talk: no note.
  self()["setting"] = nullptr;
  // Gives the first note time to disappear, or the search below would find it and take it for a
  // new one.
  run(5);
  tap(node("mHomeTalkButton"));
  run(0.2);
  EXPECT_EQ(uitest::labelWithText(*ctx.roots.NOTE_LAYER.get(), lan.MultiLan("chat_close")), nullptr);
}

TEST_F(HomeTab, HomeButtonsOpenTheirPopups) {
  buildHome();
  tap(node("mHomeUserDetailButton"));
  EXPECT_NE(profile.popup(), nullptr);
  // Each popup is taken away before the next button is tapped, so that it does not lie over the
  // home page.
  profile.PlayerInfoLayerExit();
  tap(node("mHomeMoreButton"));
  ASSERT_NE(more.popup(), nullptr);
  more.popup()->root->removeFromParent();
  tap(node("mHomeFbButton"));
  EXPECT_NE(social.popup(), nullptr);
  // Opening the binding popup also asks the platform for a login, and one tap must ask exactly
  // once.
  EXPECT_EQ(fake.count("fbLogin"), 1u);
}

TEST_F(HomeTab, MailAndHeroTokenMarks) {
  buildHome();
  home.setMailNote(true);
  EXPECT_TRUE(hasAttentionMark(*node("mHomeMailButton")));
  // The mail mark is repeated on the see-more button; the two are set and cleared together.
  EXPECT_TRUE(hasAttentionMark(*node("onMainButtonSeeMore")));
  home.setMailNote(false);
  EXPECT_FALSE(hasAttentionMark(*node("mHomeMailButton")));
  EXPECT_FALSE(hasAttentionMark(*node("onMainButtonSeeMore")));
  home.setHeroTNote(true);
  EXPECT_TRUE(hasAttentionMark(*node("mHomeHeroTokenButton")));
  // No value counts as nothing to show and clears the mark, as false would.
  home.setHeroTNote(std::nullopt);
  EXPECT_FALSE(hasAttentionMark(*node("mHomeHeroTokenButton")));
}

}  // namespace
}  // namespace hometest
