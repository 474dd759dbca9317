// The attribute detail popup: its level-based percentages, the pieces each sect's lines carry and the
// artifact lines.
#include <gtest/gtest.h>

#include "core/player/user_attr.h"
#include "items/attr/moreperty_popup.h"
#include "items/items_fixture.h"

namespace {

using itemstest::ItemsTest;

TEST(MorepertyValues, LevelBasedPercentages) {
  EXPECT_EQ(oneDecimalOf(armorPercent(100, 10)), "20.8");
  EXPECT_EQ(oneDecimalOf(resistPercent(500, 20)), "32.3");
  EXPECT_EQ(oneDecimalOf(critChance(1000, 30)), "26.0");
  EXPECT_EQ(oneDecimalOf(critDamage(0)), "180.0");
  // The bonus is a fraction added to the 180 base in percentage points: 0.25 gives 180 + 25 = 205,
  // where scaling the base would give 225.
  EXPECT_EQ(oneDecimalOf(critDamage(0.25)), "205.0");
  EXPECT_EQ(oneDecimalOf(penetrationPercent(100)), "39.3");
  EXPECT_EQ(oneDecimalOf(penetrationPercent(333)), "71.9");
  // The curve isn't monotone: it reaches 71.9 at 333 and is below zero by 1000, so a clamp added
  // to the formula would fail here.
  EXPECT_LT(penetrationPercent(1000), 0) << "not clamped";
}

class MorepertyTest : public ItemsTest {
 protected:
  // An item of size 0 counts as a line break whatever its text; the others contribute their text
  // unchanged.
  std::string joined(const std::vector<RichTextItem>& items) {
    std::string s;
    for (const auto& i : items) s += i.size ? i.str : "\n";
    return s;
  }
  // Builds the popup's items for a role and cuts the joined text at its breaks. Blank lines stay
  // as empty strings, so the indices used below match the popup's rows.
  std::vector<std::string> lines(int role, AttrTable a) {
    userAttr->initAttrTable();
    std::vector<std::string> out;
    std::string all = joined(morepertyItems(lan, *userAttr, a, 1234, "Aldric", 10, role));
    size_t at = 0;
    // Only text ended by a break becomes a line; anything after the last break is dropped, so
    // back() is the last terminated row.
    for (size_t nl; (nl = all.find('\n', at)) != std::string::npos; at = nl + 1) out.push_back(all.substr(at, nl - at));
    return out;
  }
  static AttrTable table() {
    AttrTable a;
    a[BasicAttr::str] = 7;
    a[BasicAttr::int_] = 50;
    a[BasicAttr::agi] = 10;
    a[BasicAttr::sta] = 3;
    a[BasicAttr::armor] = 100;
    return a;
  }
  static bool has(const std::string& line, const std::string& piece) { return line.find(piece) != std::string::npos; }
};

// Indices count from 0, so role 1 must find the piece in l[7], role 2 in l[8] and role 3 in l[9].
// Stamina's l[10] matches no role and must stay without it.
TEST_F(MorepertyTest, EachSectsDamagePiecesStandInItsMainAttributesLine) {
  const std::string least = lan.MultiLan("CP_moreProperty_6");
  for (int role : {1, 2, 3}) {
    const std::vector<std::string> l = lines(role, table());
    ASSERT_GT(l.size(), 12u);
    // Lines 8 to 11: strength, intellect, agility, stamina.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(has(l[7 + static_cast<size_t>(i)], least), i + 1 == role) << role << " " << i;
  }
  const std::vector<std::string> l = lines(1, table());
  EXPECT_TRUE(has(l[7], "+4.2")) << "strength 7 shows +4.2 for hit: " << l[7];
  EXPECT_TRUE(has(l[8], lan.MultiLan("CP_moreProperty_8") + "+8")) << "intellect 50: " << l[8];
  EXPECT_TRUE(has(l[0], "Lv.10 Aldric"));
}

// The static rows' bases and growth carry fractions (stamina 18.5); the popup reads them as whole points, as
// the other panels round them, and a value a hair above a whole number stays that number.
TEST_F(MorepertyTest, AttributesReadAsWholePoints) {
  AttrTable a = table();
  a[BasicAttr::str] = 6.5;
  a[BasicAttr::sta] = 18.5;
  // Together with 6.5 reading 7, this rules out both a plain floor and a plain ceiling:
  // 240.0000001 may not become 241.
  a[BasicAttr::hp] = 240.0000001;
  a[BasicAttr::damage] = 40.5;
  const std::vector<std::string> l = lines(1, a);
  ASSERT_GT(l.size(), 15u);
  const std::string all = joined(morepertyItems(lan, *userAttr, a, 1234, "Aldric", 10, 1));
  // The search covers the whole popup, percentages included, so other table values could trip it
  // with a legitimate figure such as 12.5%.
  EXPECT_FALSE(has(all, ".5")) << all;
  EXPECT_TRUE(has(l[7], "+7")) << "strength 6.5 reads 7: " << l[7];
  // Derived figures start from the rounded attribute; the raw 6.5 would give 3.9.
  EXPECT_TRUE(has(l[7], "+4.2")) << "its hit is the shown 7 x 0.6: " << l[7];
  EXPECT_TRUE(has(l[10], "+19")) << "stamina 18.5 reads 19: " << l[10];
  // Stamina's second figure is ten times the rounded 19; the raw 18.5 would give 185.
  EXPECT_TRUE(has(l[10], "+190")) << l[10];
  EXPECT_TRUE(has(l[11], "240") && !has(l[11], "241")) << l[11];
  EXPECT_TRUE(has(all, lan.MultiLan("CP_moreProperty_7") + "41")) << all;
}

TEST_F(MorepertyTest, TheArtifactTitleStandsAloneWithoutBonusesAndAPenetrationShowsItsPercentage) {
  std::vector<std::string> l = lines(1, table());
  EXPECT_EQ(l.back(), lan.MultiLan("CP_moreProperty_22"));
  AttrTable a = table();
  // Penetration is given in points and goes through the percentage formula, while gold is already
  // a fraction, so 0.05 reads 5.0%.
  a.bonus(MasterAttr::arp) = 100;
  a.bonus(MasterAttr::gold) = 0.05;
  l = lines(1, a);
  ASSERT_GE(l.size(), 2u);
  EXPECT_TRUE(has(l[l.size() - 2], "39.3%")) << l[l.size() - 2];
  EXPECT_TRUE(has(l.back(), "5.0%")) << l.back();
}

TEST_F(MorepertyTest, ThePopupOpensOnThePopupLayerAndItsButtonClosesIt) {
  addRootLayers();
  userAttr->initAttrTable();
  PopupRoot* root = MorepertyPopup(lan, *userAttr, table(), 10, "Aldric", 10, 1);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(popupCount(), 1u);
  // The close button is looked up by node name first, then by its caption.
  tap(root->getChildByName("mMorePropertyClose") ? root->getChildByName("mMorePropertyClose")
                                                 : uitest::buttonTitled(*root, lan.MultiLan("button_close")));
  run(0.1);
  EXPECT_EQ(popupCount(), 0u);
}

}  // namespace
