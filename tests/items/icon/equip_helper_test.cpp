// The equipment helper's rules: grade and colour, the red-item tests, the static-row cache and the item
// description, with values worked out from the rules (the game data's own rows and texts).
#include "items/icon/equip_helper.h"

#include <gtest/gtest.h>

#include "core/data/constants.h"
#include "items/icon/equip_helper.h"
#include "items/items_fixture.h"
#include "ui/toolkit/text_helpers.h"

namespace {

using itemstest::equipRecord;
using itemstest::kNecklace;
using itemstest::kRuby3;
using itemstest::kSword;
using nlohmann::json;

// Calls the equipment helper on hand-built records and compares grades, flags and description
// texts with worked-out values. A description is a list of items in which a run of text has a size
// and a line break has none; `lines` keeps the texts, while `items` keeps the breaks as well.
// Records are passed as changeable references because the helper writes to them: the static row
// goes under "sData" and a missing level is filled in. A record used for a second call therefore
// carries what the first one stored.
class EquipHelperTest : public itemstest::ItemsTest {
 protected:
  // The text runs of a description, line breaks dropped.
  std::vector<std::string> lines(json& record, std::optional<engine::Color3> showColor = std::nullopt,
                                 bool changed = false, bool others = false) {
    // With the defaults this is the full description. A `showColor` selects the forge's form,
    // `changed` the short form, and `others` marks another player's item.
    std::vector<std::string> out;
    for (const RichTextItem& item : EquipHelper::itemInfoItems(view, record, showColor, changed, others))
      if (item.size) out.push_back(item.str);
    return out;
  }
  std::vector<RichTextItem> items(json& record) { return EquipHelper::itemInfoItems(view, record); }
  // Compares whole lines, so a line with an extra tag or suffix does not count as a match.
  static bool hasLine(const std::vector<std::string>& ls, const std::string& l) {
    return std::find(ls.begin(), ls.end(), l) != ls.end();
  }
  // A worn-or-stored item whose damage bonus is 5% per level. The holder is 0 for the bag, 1 for
  // the player and 11 for a companion; level 3 gives 0.05 x 3 = 15%.
  json artifact(double holder, double level) {
    json e = equipRecord(1, kSword);
    e["obj"] = holder;
    e["master"] = {{"damage", 0.05}};
    e["master_level"] = level;
    return e;
  }
};

TEST_F(EquipHelperTest, GradeAndColourCountTheExtras) {
  struct Case {
    json extra;
    std::optional<int> cachedGrade;
    int grade;
    engine::Color3 colour;
  };
  // Grade is 1 plus the number of extras, whatever their values: four keys give 5. In the last
  // case there are no extras, so counting would give 1, but the stored grade 4 is used.
  const std::vector<Case> cases = {
      {json(), std::nullopt, 1, {210, 210, 210}},
      {json::object(), std::nullopt, 1, {210, 210, 210}},
      {{{"str", 3}}, std::nullopt, 2, {42, 25, 0}},
      {{{"str", 3}, {"int", 1}}, std::nullopt, 3, {0, 32, 255}},
      {{{"str", 3}, {"int", 1}, {"agi", 2}, {"sta", 4}}, std::nullopt, 5, {255, 206, 122}},
      {json(), 4, 4, {175, 14, 150}},  // the cached grade wins
  };
  for (const Case& c : cases) {
    json e = equipRecord(1, kSword, c.extra);
    if (c.extra.is_discarded()) e.erase("extra");
    if (c.cachedGrade) e["grade"] = *c.cachedGrade;
    auto [colour, grade] = EquipHelper::getEquipColor(e);
    EXPECT_EQ(grade, c.grade) << e.dump();
    EXPECT_EQ(colour, c.colour) << e.dump();
  }
  // Neither extras nor a stored grade: the lowest grade is returned.
  json noExtra = {{"prop_id", kSword}};
  EXPECT_EQ(EquipHelper::getEquipGrade(noExtra), 1);
}

TEST_F(EquipHelperTest, RedItemTestsTellAbsentFromNull) {
  struct Case {
    json master, glyph;  // discarded: the field is absent
    bool isMaster, isGlyph, red, both, onlyMaster, onlyGlyph;
  };
  // A discarded value cannot occur in a normal record, so it can stand for a missing key in the
  // table while null remains a value of its own.
  const json absent(json::value_t::discarded);
  const json map = {{"hp", 0.1}};
  // A map on either side makes the item red, and maps on both sides make it both. The "only" tests
  // ask for more: the other field must be present and null. So {map, null} is only an artifact,
  // while {map, absent} is red but not only an artifact.
  const std::vector<Case> cases = {
      {map, nullptr, true, false, true, false, true, false},
      {map, absent, true, false, true, false, false, false},
      {map, map, true, true, true, true, false, false},
      {nullptr, map, false, true, true, false, false, true},
      {absent, map, false, true, true, false, false, false},
      {nullptr, nullptr, false, false, false, false, false, false},
      {absent, absent, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    json e = {{"prop_id", kSword}};
    // Storing the discarded value would create the key, so an absent field is skipped.
    if (!c.master.is_discarded()) e["master"] = c.master;
    if (!c.glyph.is_discarded()) e["glyph"] = c.glyph;
    EXPECT_EQ(EquipHelper::isMaster(e), c.isMaster) << e.dump();
    EXPECT_EQ(EquipHelper::isGlyph(e), c.isGlyph) << e.dump();
    EXPECT_EQ(EquipHelper::isRedEquip(e), c.red) << e.dump();
    EXPECT_EQ(EquipHelper::isBothMG(e), c.both) << e.dump();
    EXPECT_EQ(EquipHelper::isOnlyMaster(e), c.onlyMaster) << e.dump();
    EXPECT_EQ(EquipHelper::isOnlyGlyph(e), c.onlyGlyph) << e.dump();
  }
}

TEST_F(EquipHelperTest, TheStaticRowIsCachedOnTheRecordOnlyWhenFound) {
  json e = equipRecord(1, kSword);
  // A successful lookup copies the row into the record and returns it; later calls use that copy.
  const json* row = EquipHelper::getStaticData(e, &gameData);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ((*row)["id"], kSword);
  EXPECT_EQ(e["sData"]["name"], "prop_name_200100");
  // A cached row is read as it stands.
  e["sData"]["level"] = 77;
  EXPECT_EQ((*EquipHelper::getStaticData(e, &gameData))["level"], 77);

  // A failed lookup returns null and leaves the record without "sData", so callers must check the
  // pointer before reading the row.
  json unknown = equipRecord(2, itemstest::kNoSuchProp);
  EXPECT_EQ(EquipHelper::getStaticData(unknown, &gameData), nullptr);
  EXPECT_FALSE(unknown.contains("sData"));
  // A record that is not an object has no fields to look up and gives null as well.
  json broken = json::array({1, 2});
  EXPECT_EQ(EquipHelper::getStaticData(broken, &gameData), nullptr);
}

TEST_F(EquipHelperTest, PropDescriptionIsOneIndentedLineOrNothing) {
  json withDesc = {{"prop_id", 100003}};
  const auto described = items(withDesc);
  ASSERT_EQ(described.size(), 2u);
  EXPECT_EQ(described[0].str, "  " + text("prop_desc_100003"));
  EXPECT_EQ(described[0].size, FontSize2);
  EXPECT_EQ(described[0].color, COLOR_WHITE);
  EXPECT_FALSE(described[1].size);  // the line ends with a break

  // The row is supplied in the record, so the text depends on this row and not on the game data.
  // Without a description not even a line break is produced.
  json noDesc = {{"prop_id", 1}, {"sData", {{"id", 1}, {"ptype", 8}}}};
  EXPECT_TRUE(items(noDesc).empty());
  json nullDesc = {{"prop_id", 1}, {"sData", {{"id", 1}, {"ptype", 8}, {"desc", nullptr}}}};
  EXPECT_TRUE(items(nullDesc).empty());
}

TEST_F(EquipHelperTest, NameLineAndWearerByHolder) {
  struct Case {
    double holder;
    double strengthen;
    bool others;
    std::string name;
    std::optional<std::string> wearer;
  };
  // A strengthening of 0 adds nothing to the name, and 3 adds " +3". The wearer line depends on
  // the holder: none for 0, the player's name for 1, the companion's for 11.
  const std::vector<Case> cases = {
      {0, 0, false, "Lv1 Rusty Sword", std::nullopt},
      {0, 3, false, "Lv1 Rusty Sword +3", std::nullopt},
      {1, 0, false, "Lv1 Rusty Sword", "Equipped (Aldric)"},
      {11, 0, false, "Lv1 Rusty Sword", "Equipped (Brann)"},
      {1, 0, true, "Lv1 Rusty Sword", std::nullopt},  // another player's item names no wearer
  };
  for (const Case& c : cases) {
    json e = equipRecord(1, kSword);
    e["obj"] = c.holder;
    e["strengthen"] = c.strengthen;
    const auto all = EquipHelper::itemInfoItems(view, e, std::nullopt, false, c.others);
    // Guards the reads of the first four items below.
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all[0].str, c.name);
    EXPECT_EQ(all[0].size, FontSize4);
    // The colour table starts at 0 and grades at 1, so a sword without extras uses entry 0.
    EXPECT_EQ(all[0].color, EQUIP_COLOR_ARR[0]);
    EXPECT_FALSE(all[1].size);
    if (c.wearer) {
      EXPECT_EQ(all[2].str, *c.wearer);
      EXPECT_FALSE(all[3].size);
    } else {
      EXPECT_FALSE(all[2].size) << "an empty line follows the name";
    }
  }
}

TEST_F(EquipHelperTest, ClassScoreAndMainAttributes) {
  json e = equipRecord(1, kSword);
  // The damage line shows a range from half the value, rounded up, to the value itself: 11 / 2 =
  // 5.5 becomes 6, hence "6 - 11".
  e["attr"] = {{"damage", 11}, {"hp", 11}};
  const auto ls = lines(e);
  EXPECT_TRUE(hasLine(ls, "Class: Warrior"));
  // Score 1.5 x 11 -> 17 (rounded up) plus 0.1 x 11 -> 2; unstrengthened, so nothing on top.
  EXPECT_TRUE(hasLine(ls, "Score: 19 + 0")) << ::testing::PrintToString(ls);
  EXPECT_TRUE(hasLine(ls, "Damage 6 - 11"));
  EXPECT_TRUE(hasLine(ls, "HP +11"));

  // An item that fits any class gets no class line, not one with an empty name.
  json anySect = equipRecord(2, kNecklace);
  for (const std::string& l : lines(anySect)) EXPECT_EQ(l.find("Class"), std::string::npos);
}

TEST_F(EquipHelperTest, ExtrasInTheFixedOrderInTheGradeColour) {
  // The JSON object sorts its keys as agi, sta, str, so strength coming first proves that the
  // helper uses its own order. The null extra gets no line but still counts for the grade.
  json e = equipRecord(1, kSword, {{"sta", 4}, {"str", 2}, {"agi", nullptr}});
  std::vector<RichTextItem> extras;
  for (const RichTextItem& item : items(e))
    if (item.str.find(": ") != std::string::npos && item.str.rfind("Class", 0) != 0 && item.str.rfind("Score", 0) != 0)
      extras.push_back(item);
  ASSERT_EQ(extras.size(), 2u);
  EXPECT_EQ(extras[0].str, "Strength: 2");
  EXPECT_EQ(extras[1].str, text("attr_role_sta") + ": 4");
  // Three keys (the null one too) make grade 4.
  EXPECT_EQ(extras[0].color, EQUIP_COLOR_ARR[3]);
}

TEST_F(EquipHelperTest, ArtifactLinesFollowTheWholeBodyLevel) {
  // The record's star times the bonus per level: 3 x 5%.
  const std::string red3 = "Damage bonus +15%";
  // Worn by the player, star 3, whole-body level 2: red at 3, green at 2 tagged, next level 3 tagged.
  json e = artifact(1, 3);
  e["alllevel"] = 2;
  auto ls = lines(e);
  EXPECT_TRUE(hasLine(ls, "3" + text("EH_artifactStar")));
  EXPECT_TRUE(hasLine(ls, red3));
  EXPECT_TRUE(hasLine(ls, "Damage bonus +10%[" + formatTextOf(text("EH_artifactActive_1"), 2) + "]"));
  EXPECT_TRUE(hasLine(ls, red3 + formatTextOf(text("EH_artifactActive_3"), 3)));
  EXPECT_FALSE(hasLine(ls, text("EH_artifactActive_2")));

  // The whole-body level is above the star, so the green bonus is capped at star 3 and stays at
  // 15%. There is no next level to announce, and the closing text takes its place.
  e["alllevel"] = 5;
  ls = lines(e);
  EXPECT_TRUE(hasLine(ls, red3 + "[" + formatTextOf(text("EH_artifactActive_1"), 3) + "]"));
  EXPECT_TRUE(hasLine(ls, text("EH_artifactActive_2")));

  // Fewer than ten items worn: whole-body level 0, no green lines, the next level is 1.
  e.erase("alllevel");
  ls = lines(e);
  EXPECT_TRUE(hasLine(ls, "Damage bonus +5%" + formatTextOf(text("EH_artifactActive_3"), 1)));
  for (const std::string& l : ls) EXPECT_EQ(l.find('['), std::string::npos) << l;

  // In the bag or on a companion: only the red lines.
  for (double holder : {0.0, 11.0}) {
    json other = artifact(holder, 3);
    other["alllevel"] = 5;
    std::vector<std::string> bonus;
    for (const std::string& l : lines(other))
      if (l.find("bonus") != std::string::npos) bonus.push_back(l);
    EXPECT_EQ(bonus, (std::vector<std::string>{red3})) << holder;
  }
}

TEST_F(EquipHelperTest, ARedItemWithoutLevelCountsAsStarOne) {
  // The record has a glyph map but no glyph level. The helper takes level 1 and stores it in the
  // record, as the last check shows, so the bonus is 12 x 1.
  json e = equipRecord(1, kSword);
  e["glyph"] = {{"arp", 12}};
  const auto ls = lines(e);
  EXPECT_TRUE(hasLine(ls, "1" + text("EH_GlyphStar")));
  EXPECT_TRUE(hasLine(ls, "Armor penetration +12"));  // penetrations are flat
  EXPECT_EQ(e["glyph_level"], 1);
}

TEST_F(EquipHelperTest, ShortAndForgeDescriptions) {
  json e = artifact(1, 2);
  e["stone"] = {kRuby3};
  const std::string gem = "Lv.3 Ruby Strength +17";
  EXPECT_TRUE(hasLine(lines(e), gem));

  // The short form drops the gem line and the line announcing the next level.
  const auto shortened = lines(e, std::nullopt, true);
  EXPECT_FALSE(hasLine(shortened, gem));
  for (const std::string& l : shortened) EXPECT_EQ(l.find(text("EH_artifactActive_3")), std::string::npos);

  json onlyArtifact = artifact(1, 2);
  // A glyph that is present and null makes this count as only an artifact, a case the first record
  // does not reach because its glyph field is not set here. The gem line must be gone in this form
  // too.
  onlyArtifact["glyph"] = nullptr;
  onlyArtifact["stone"] = {kRuby3};
  EXPECT_FALSE(hasLine(lines(onlyArtifact, std::nullopt, true), gem));

  // The forge's offers: no score, no star line, the main attribute from the static row (damage 17).
  const auto forge = lines(e, EQUIP_COLOR_ARR[4]);
  EXPECT_TRUE(hasLine(forge, "Damage 9 - 17"));
  for (const std::string& l : forge) {
    EXPECT_EQ(l.find("Score"), std::string::npos) << l;
    EXPECT_EQ(l.find(text("EH_artifactStar")), std::string::npos) << l;
  }
}

TEST_F(EquipHelperTest, UnknownItemsDescribeThemselvesAsSuch) {
  json e = equipRecord(1, itemstest::kNoSuchProp);
  // One indented line, as for a prop's description, and no name, class or score, since those need
  // the static row.
  const auto ls = lines(e);
  ASSERT_EQ(ls.size(), 1u);
  EXPECT_EQ(ls[0], "  " + text(kUnknownItemKey));
  EXPECT_EQ(EquipHelper::equipDescLines(view, e).size(), 1u);
}

TEST_F(EquipHelperTest, PlainDescriptionStacksLabelsFromTheTop) {
  json e = equipRecord(1, kSword, {{"str", 2}, {"agi", 3}});
  e["obj"] = 1;
  e["master"] = {{"crit", 0.02}};
  e["master_level"] = 2;
  // The plain form differs from the rich one: the score has no "+ 0" part, the extras share one
  // label with line breaks inside, and no whole-body lines appear although the player wears the
  // item. The critical bonus is 0.02 x 2 = 4%.
  const auto ls = EquipHelper::equipDescLines(view, e);
  std::vector<std::string> texts;
  for (const auto& l : ls) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Lv1 Rusty Sword", "Equipped (Aldric)", "Class: Warrior", "Score: 36",
                                             "Damage 9 - 17", "Strength: 2\nAgility: 3\n",
                                             "2" + text("EH_artifactStar"), "Critical bonus +4%"}));
  // The node keeps its fixed size, and the height actually taken by the labels is returned beside
  // it, so a caller can lay out by the second value.
  auto [node, height] = EquipHelper::CreateEquipDesc(view, e);
  EXPECT_EQ(node->getContentSize(), (engine::Size{270, 500}));
  EXPECT_GT(height, 0);
  EXPECT_LT(height, 500);
}

TEST_F(EquipHelperTest, PlaceLabelFromTheRecordOrItsRow) {
  engine::Layer header;
  // The label hangs by its top right corner, 20 from the right edge and 10 from the top: 400 - 20
  // = 380 and 100 - 10 = 90. A header of another size would move it.
  header.setContentSize({400, 100});
  json e = equipRecord(1, kNecklace);
  EquipHelper::setEquipPlaceNameLabel(view, header, e);
  auto labels = uitest::nodesOf<engine::Label>(header);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0]->getString(), text("equip_place_7"));
  EXPECT_EQ(labels[0]->getPosition(), (engine::Vec2{380, 90}));
  EXPECT_EQ(labels[0]->getAnchorPoint(), (engine::Vec2{1, 1}));

  // With no place in the record and no row to take it from, no label is added, not even an empty
  // one.
  engine::Layer none;
  json unknown = equipRecord(2, itemstest::kNoSuchProp);
  EquipHelper::setEquipPlaceNameLabel(view, none, unknown);
  EXPECT_EQ(none.getChildrenCount(), 0u);
}

TEST_F(EquipHelperTest, TheRichTextHasTheFixedSize) {
  json e = equipRecord(1, kSword);
  auto rich = EquipHelper::createItemInfoRichtext(view, e);
  EXPECT_TRUE(rich->hasFixedSize());
  EXPECT_EQ(rich->getContentSize(), (engine::Size{270, 500}));
  // One element per description item, line breaks included, so nothing is merged or lost on the
  // way into the rich text.
  EXPECT_EQ(rich->getElementCount(), items(e).size());
}

}  // namespace
