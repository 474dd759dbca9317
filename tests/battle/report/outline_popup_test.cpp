/*
 * Tests the report of what was earned while offline, first as text and then as a popup.
 * outlineReportLines() turns a reward block into lines, and OutlinePopup() shows them in a scroll
 * view. An open report sets ctx.showOutlinePopup, and its OK button clears the flag again. The
 * tests start from offlineBlock() and change single fields to reach the edge cases.
 */
#include "battle/report/outline_popup.h"

#include <gtest/gtest.h>

#include "battle/screenshot_fixture.h"
#include "battle/stage_fixture.h"
#include "engine/widgets/scroll_view.h"

namespace {

using nlohmann::json;
using battletest::StageTest;

// The numbers are chosen to show up in the text: 216 + 24 gives 240 fights, and level 12 after 2
// level-ups gives 10 to 12. equip_num and sell are indexed by colour, counted from 0.
json offlineBlock() {
  return {{"time", 7200},
          {"wnum", 216},
          {"lnum", 24},
          {"exp", 4320},
          {"gold", 10800},
          {"expinfo", {{"exp", 120}, {"level", 12}, {"levelup", 2}, {"upLevelItems", nullptr}}},
          {"items", json::array({{{"prop_id", 100002}, {"num", 10800}}})},
          {"equip_num", {0, 2, 1, 0, 0}},
          {"sell", {0, 1, 0, 0, 0}},
          {"box_num", {1, 0, 0}},
          {"open_box_num", {0, 0, 0}},
          {"box_item", {nullptr, nullptr, nullptr}},
          {"box_item_boxBlessing", {nullptr, nullptr, nullptr}}};
}

class OutlineTest : public StageTest {
 protected:
  // Builds the lines without a popup and flattens them, so the tests can search one string.
  std::string report(const json& info, int pass = 1001) { return outlineReportLines(info, pass, texts, false).plain(); }
  bool shownFlag() const { return ctx.showOutlinePopup; }
};

TEST_F(OutlineTest, TheTimeTextNamesOnlyWhatIsNotZero) {
  const std::string h = t("lan_hour"), m = t("lan_minute"), s = t("lan_second");
  // 3725 is 3600 + 2 * 60 + 5. Minutes and seconds bring their own leading space, so a text
  // without hours starts with one. Zero and negative times give an empty text.
  const std::pair<double, std::string> cases[] = {
      {3725, "1 " + h + " 2 " + m + " 5 " + s},
      {125, " 2 " + m + " 5 " + s},
      {3600, "1 " + h},
      {59, " 59 " + s},
      {0, ""},
      {-5, ""},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(offlineTimeText(seconds, texts), text) << seconds;
}

TEST_F(OutlineTest, TheLinesFollowTheReward) {
  json info = offlineBlock();
  std::string text = report(info);
  // rfind() from position 0 can match only at the start, so this checks the first line.
  EXPECT_EQ(text.rfind(t("CP_isCalResult") + "\n", 0), 0u);
  EXPECT_NE(text.find("240"), std::string::npos) << "fights won and lost together";
  EXPECT_NE(text.find(t("pass_name_1001")), std::string::npos);
  EXPECT_NE(text.find("Level up: 10 to 12"), std::string::npos);
  // The count adds kept and sold pieces: index 1 has 2 kept and 1 sold, which makes 3 for colour
  // 2.
  EXPECT_NE(text.find(t("CD_equipColor_2") + "*3 (1 sold)"), std::string::npos) << text;
  EXPECT_NE(text.find(t("CD_equipColor_3") + "*1\n"), std::string::npos);
  EXPECT_EQ(text.find(t("lan_get")), std::string::npos) << "silver has its own line, not an item line";
  EXPECT_NE(text.find("Found a "), std::string::npos) << "the box lines come last";

  info["expinfo"]["levelup"] = 0;
  info["sell"] = nullptr;
  info["equip_num"] = {0, 0, 0, 0, 0};
  text = report(info);
  EXPECT_EQ(text.find("Level up"), std::string::npos);
  EXPECT_EQ(text.find(t("CP_offlineReport_12")), std::string::npos) << "no equipment, no equipment line";
  // A missing key and a null list must both be taken as nothing earned.
  info.erase("equip_num");
  info["items"] = nullptr;
  EXPECT_NO_THROW(report(info));
}

TEST_F(OutlineTest, TheReportHoldsTheGuideBackUntilItsOk) {
  PopupRoot* root = OutlinePopup(outlineDeps(), "offlinereport", offlineBlock(), 1001);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(shownFlag());
  EXPECT_NE(popupText().find(kh("title_offlinereport")), std::string::npos);
  auto* view = uitest::nodesOf<engine::ScrollView>(*root).front();
  EXPECT_FALSE(view->isTouchEnabled()) << "a text lower than its area does not scroll";
  press("popup_ok");
  EXPECT_EQ(popupCount(), 0u);
  EXPECT_FALSE(shownFlag());
}

TEST_F(OutlineTest, NoReportWhileAGuideRunsOrWithoutABlock) {
  guideActive = true;
  EXPECT_EQ(OutlinePopup(outlineDeps(), "offlinereport", offlineBlock(), 1001), nullptr);
  EXPECT_FALSE(shownFlag());
  guideActive = false;
  // A default json and nullptr both arrive as a JSON null, which counts as no block.
  EXPECT_EQ(OutlinePopup(outlineDeps(), "offlinereport", json(), 1001), nullptr);
  EXPECT_EQ(OutlinePopup(outlineDeps(), "offlinereport", nullptr, 1001), nullptr);
  EXPECT_EQ(popupCount(), 0u);
}

TEST_F(OutlineTest, ALongReportScrollsFromItsTop) {
  json info = offlineBlock();
  json boxes = json::array();
  for (int i = 0; i < 30; ++i) boxes.push_back({{"id", 100301}, {"num", 1}});
  // The counts are raised along with the item list, so the block describes 30 boxes found and
  // opened.
  info["box_num"] = {30, 0, 0};
  info["open_box_num"] = {30, 0, 0};
  info["box_item"] = {boxes, nullptr, nullptr};
  PopupRoot* root = OutlinePopup(outlineDeps(), "offlinereport", info, 1001);
  auto* view = uitest::nodesOf<engine::ScrollView>(*root).front();
  EXPECT_TRUE(view->isTouchEnabled());
  const float content = view->getContainer()->getContentSize().height;
  EXPECT_GT(content, kOutlineTextHeight);
  // The offset is negative by the hidden height: content 100 higher than the area gives -100,
  // which puts the first line at the top.
  EXPECT_FLOAT_EQ(view->getContentOffset().y, -(content - kOutlineTextHeight)) << "it opens at the first line";
}

using OutlineScreenshots = battletest::Screenshots<OutlineTest>;

TEST_F(OutlineScreenshots, OfflineReport) {
  OutlinePopup(outlineDeps(), "offlinereport", offlineBlock(), 1001);
  shoot("report/offline");
}

}  // namespace
