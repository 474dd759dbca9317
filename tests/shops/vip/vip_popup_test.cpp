/*
 * Checks the VIP popup at two levels: the text of a level's page, built straight from the game
 * data and language tables, and the popup itself, opened with onVipClick and driven through its
 * named buttons. The page tests never open the popup, which lets one of them pass in an altered
 * table. The popup tests put the player's values in place first and then open it, and the
 * screenshot tests run on the same fixture.
 */
#include "shops/vip/vip_popup.h"

#include <gtest/gtest.h>

#include "shops/recharge/recharge_fixture.h"
#include "ui/toolkit/color_markup.h"

namespace {

using nlohmann::json;
using paytest::RechargeTest;

// An item of size 0 becomes a bar whatever its str holds, so an expected "3|" also proves that
// nothing follows the 3; "30|" would not match.
std::string joined(const std::vector<RichTextItem>& items) {
  std::string out;
  for (const RichTextItem& i : items) out += i.size ? i.str : std::string("|");
  return out;
}

class VipTest : public RechargeTest {
 protected:
  std::string page(int level) const { return joined(vipPageItems(gameData, lan, level)); }
  std::string t(const char* key) const { return lan.MultiLan(key); }
  // The walk does not stop at a match, so the last node visited with the name wins; null means
  // none has it.
  engine::Node* named(const std::string& name) const {
    engine::Node* found = nullptr;
    uitest::collectNodes(*vip.root(), [&](engine::Node& n) {
      if (n.getName() == name) found = &n;
    });
    return found;
  }
  bool contains(const std::string& text, const std::string& part) const { return text.find(part) != std::string::npos; }
  // Table rows count from 1, so row 1 is level 0 and row 16 is level 15. vipRow stays on level 0
  // here even when another level is passed.
  void openWithNothingPaid(double level) {
    self()["vip"] = level;
    self()["pay_cash_count"] = 0;
    vipRow = *gameData.getTableRow("vip", 1);
    vip.onVipClick();
  }
};

TEST_F(VipTest, ThePagesOfTheLevels) {
  // Level 0 of the game data: fast fights 3, boss 2, shop slots 4, basic training, star-up 20.
  const std::string zero = page(0);
  EXPECT_EQ(zero, joinSegments(CreateCommonColorLabel(t("CL_vipPrivilege_2"), {{"{#gemNum}", "0"}})) + "|" +
                      t("CL_vipPrivilege_4") + "3|" + t("CL_vipPrivilege_5") + "2|" + t("CL_vipPrivilege_6") + "4|" +
                      t("CL_vipPrivilege_7") + t("CL_train_1") + "|" + t("CL_vipPrivilege_13") + " 20|");
  // Each level names the highest training it allows: the second kind from VIP 2, the third from VIP 5.
  const std::string four = page(4);
  EXPECT_TRUE(contains(four, t("CL_vipPrivilege_7") + t("CL_train_2") + "|")) << four;
  EXPECT_TRUE(contains(page(5), t("CL_vipPrivilege_7") + t("CL_train_3") + "|"));
  EXPECT_FALSE(contains(four, t("CL_vipPrivilege_14")));
  EXPECT_TRUE(contains(four, t("CL_vipPrivilege_8") + t("CL_vipPrivilege_9") + "|" + t("CL_vipPrivilege_10") +
                                 t("CL_vipPrivilege_11") + t("CL_vipPrivilege_12")));
  EXPECT_TRUE(contains(page(6), t("CL_vipPrivilege_14") + " " + t("CL_vipPrivilege_15") + "|"));
  EXPECT_TRUE(contains(page(15), "300000"));
}

TEST_F(VipTest, ALevelWithoutTrainingNamesNone) {
  // The edit goes into a copy, which leaves the fixture's gameData intact.
  nlohmann::json document = gameData.getGameDataTable();
  document["vip"][0]["hire_train"] = 0;  // level 0
  GameData withoutTraining;
  withoutTraining.setGameDataTable(std::move(document));
  const std::string zero = joined(vipPageItems(withoutTraining, lan, 0));
  EXPECT_FALSE(contains(zero, t("CL_vipPrivilege_7"))) << zero;
  EXPECT_TRUE(contains(zero, t("CL_vipPrivilege_13") + " 20|")) << zero;
}

TEST_F(VipTest, PagingStopsAtBothEnds) {
  openWithNothingPaid(0);
  ASSERT_TRUE(vip.shown());
  EXPECT_EQ(vip.pageLevel(), 0);
  EXPECT_EQ(vip.pageTitle(), "VIP 0 privileges");
  tap(named("vip_left"));
  EXPECT_EQ(vip.pageLevel(), 0);
  // Twenty steps from 0 overrun the last page by five. The tap back must then give 14, which shows
  // that the extra steps were not counted.
  for (int i = 0; i < 20; ++i) vip.rightVip();
  EXPECT_EQ(vip.pageLevel(), 15);
  tap(named("vip_left"));
  EXPECT_EQ(vip.pageLevel(), 14);
  tap(named("vip_right"));
  EXPECT_EQ(vip.pageLevel(), 15);
}

// The fuzzer's find: a level far outside any int was cast to one; it opens on the first page instead.
TEST_F(VipTest, ALevelOutsideAnyRangeOpensOnTheFirstPage) {
  openWithNothingPaid(1e300);
  ASSERT_TRUE(vip.shown());
  EXPECT_EQ(vip.pageLevel(), 0);
}

TEST_F(VipTest, ChargeGoesToTheStore) {
  vip.onVipClick();
  tap(named("vip_charge"));
  EXPECT_FALSE(vip.shown());
  ASSERT_EQ(lastUrl(), "http://login.test/pay/items");
  answerData(paytest::packList());
  EXPECT_NE(store.current(), nullptr);
}

using VipScreenshots = paytest::Screenshots<VipTest>;

TEST_F(VipScreenshots, ThePopup) {
  self()["pay_cash_count"] = 900;
  vip.onVipClick();
  shoot("vip/vip_popup");
  vip.rightVip();
  vip.rightVip();
  vip.rightVip();
  shoot("vip/vip_popup_page6");
}

TEST_F(VipScreenshots, AtTheTop) {
  self()["vip"] = 15;
  self()["pay_cash_count"] = 400000;
  vipRow = *gameData.getTableRow("vip", 16);
  vip.onVipClick();
  shoot("vip/vip_popup_top");
}

}  // namespace
