// The skill functions the skill tab, the level-up popup and the companion page share: open slots by level, a
// skill's level and mastery from the player's records, the mastery form of the name and the described value.
#include "companions/skills/skill_record.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/ui_fixture.h"

namespace {

using nlohmann::json;

// The shared skill functions are called directly, with small player documents in place of a page.
// Level and mastery are read from the document's "skill" list, and applySkillRecord() writes a
// level-up back into it. The text functions combine such a document with a skill's table row, the
// game data and the language table, passed together as SkillSources. Absent records fall back to
// level 1 and mastery 0, while an unusable id list or a level without a cost gives nullopt.
TEST(SkillSlots, OpenAtFiveFifteenTwentyFiveAndThirtyFive) {
  // The levels stand in pairs on both sides of each threshold, such as 14 with one slot and 15
  // with two. Level 99 shows that the count stops at four.
  const std::pair<double, int> cases[] = {{1, 0}, {4, 0}, {5, 1}, {14, 1}, {15, 2}, {24, 2},
                                          {25, 3}, {34, 3}, {35, 4}, {99, 4}};
  for (auto [level, open] : cases) EXPECT_EQ(GetSkillCountByLevel(level), open) << level;
}

TEST(SkillRecords, ASkillWithoutARecordIsLevelOneWithoutMastery) {
  // Covers a full record, one without a level and, through 103, a skill with no record at all.
  const json doc = {{"skill", json::array({{{"id", 101}, {"level", 4}, {"master", 2}}, {{"id", 102}, {"master", 1}}})}};
  EXPECT_EQ(GetSkillLevel(&doc, 101), 4);
  EXPECT_EQ(GetSkillMaster(&doc, 101), 2);
  EXPECT_EQ(GetSkillLevel(&doc, 102), 1) << "a record without a level (a mastery book's) counts as 1";
  EXPECT_EQ(GetSkillLevel(&doc, 103), 1);
  EXPECT_EQ(GetSkillMaster(&doc, 103), 0);
  // Even without a player document the level is readable, and it is the same default as for an
  // absent record.
  EXPECT_EQ(GetSkillLevel(nullptr, 101), 1);
}

TEST(SkillRecords, ALevelUpSetsTheLevelOrAppendsTheRecord) {
  json doc = {{"skill", json::array({{{"id", 101}, {"level", 4}, {"master", 2}}})}};
  // The new level is merged into the record already there, so mastery 2 survives although this
  // update does not mention it.
  applySkillRecord(doc, {{"id", 101}, {"level", 5}});
  // No record has id 104, so this one is added at the end of the list.
  applySkillRecord(doc, {{"id", 104}, {"level", 2}});
  EXPECT_EQ(doc["skill"], json::parse(R"([{"id":101,"level":5,"master":2},{"id":104,"level":2}])"));
  json set = json::array({1, 2});
  const json* before = &set;
  // The list's content changes but the json value stays where it is, which keeps pointers to it
  // good. The skill tab relies on this when a reply arrives.
  replaceListInPlace(set, json::array({7}));
  EXPECT_EQ(&set, before);
  EXPECT_EQ(set, json::array({7}));
  // The ids are joined in the order given, without sorting, because the order is the slot order.
  EXPECT_EQ(joinSkillIds(json::array({103, 101})), "103,101");
  EXPECT_EQ(joinSkillIds(json::array()), "");
}

TEST(SkillRecords, AReplysSkillListIsWholeNumbersAndAtMostFour) {
  EXPECT_EQ(skillIdsOf(nullptr), std::nullopt);
  // One wrong entry spoils the whole list: 101 is fine in the last two, but "102" is text and 1.5
  // is not whole, so nothing is taken from either.
  const json absentOrWrong[] = {json(nullptr), json("101"), json::object(), json::array({101, "102"}),
                                json::array({101, 1.5})};
  for (const json& list : absentOrWrong) EXPECT_EQ(skillIdsOf(&list), std::nullopt) << list.dump();
  const json empty = json::array();
  // An empty list is a valid result and must stay distinct from nullopt, which means that the
  // reply held no usable list.
  EXPECT_EQ(skillIdsOf(&empty), json::array()) << "an empty set is a set";
  const json many = json::array({101, 102, 103, 104, 105, 106});
  // A list that is too long is cut after its first four ids, not rejected.
  EXPECT_EQ(skillIdsOf(&many), json::array({101, 102, 103, 104})) << "four slots, four skills";
  // A record without a numeric id or with a level that is no number changes nothing.
  json doc = {{"skill", json::array({{{"id", 101}, {"level", 4}}})}};
  // A copy of the content, compared at the end to show that none of the three refused records left
  // a partial change.
  const json before = doc;
  EXPECT_FALSE(applySkillRecord(doc, json::object()));
  EXPECT_FALSE(applySkillRecord(doc, {{"id", 101}, {"level", "5"}}));
  EXPECT_FALSE(applySkillRecord(doc, {{"id", 101}, {"level", nullptr}}));
  EXPECT_EQ(doc, before);
}

class SkillTexts : public uitest::UiTest {
 protected:
  // Holds pointers only, so the document passed in must outlive the call that uses the result.
  SkillSources sources(const json* doc) { return {doc, &gameData, &lan}; }
  json row(json fields) {
    // Every number starts at 0, so a test names only the fields that matter to it and the rest add
    // nothing to the value.
    json r = {{"id", 101}, {"name", "skill_name_101"}, {"desc", "skill_desc_101"}, {"effect_value", 0},
              {"up_value", 0}, {"value_1", 0}, {"up_buff", 0}};
    // row({}) passes a null json, not an empty object, and update() throws on anything but an
    // object.
    if (fields.is_object()) r.update(fields);
    return r;
  }
};

TEST_F(SkillTexts, TheDescriptionShowsTheValueAtTheLevelWithTheMasterysShare) {
  const json none = {{"skill", json::array()}};
  const json mastered = {{"skill", json::array({{{"id", 101}, {"level", 2}, {"master", 1}}})}};
  const std::string format = lan.MultiLan("skill_desc_101");
  struct Case {
    json fields;
    const json* doc;
    // Without a level the skill's own record decides: 1 for the empty document, 2 for the mastered
    // one.
    std::optional<double> level;
    std::string expected;
  } cases[] = {
      {{{"up_value", 3}, {"effect_value", 10}}, &none, 4, formatTextOf(format, 19)},
      {{{"up_value", 3}, {"effect_value", 10}}, &none, std::nullopt, formatTextOf(format, 10)},
      // Mastery 1 of skill 101 adds the game data's 4.
      {{{"up_value", 5}, {"effect_value", 110}}, &mastered, std::nullopt, formatTextOf(format, 119)},
      {{{"up_buff", 2}, {"value_1", 30}}, &none, 3, formatTextOf(format, 34)},
      {{}, &none, 7, format},
  };
  // The value is the base plus the growth for each level above the first: 10 + 3 x 3 = 19 at level
  // 4, and 30 + 2 x 2 = 34 at level 3. The mastered case gives 110 + 5 x 1 + 4 = 119. With no
  // value at all the text comes back unfilled.
  for (const Case& c : cases) EXPECT_EQ(GetSkillDesc(sources(c.doc), row(c.fields), c.level), c.expected) << c.fields;
}

TEST_F(SkillTexts, AMasteredSkillIsNamedByItsMasteryForm) {
  const json plain = {{"skill", json::array()}};
  const json mastered = {{"skill", json::array({{{"id", 101}, {"master", 2}}})}};
  // A mastery that the game data has no entry for falls back to the plain name.
  const json beyond = {{"skill", json::array({{{"id", 101}, {"master", 9}}})}};
  EXPECT_EQ(GetSkillName(sources(&plain), row({})), lan.MultiLan("skill_name_101"));
  EXPECT_EQ(GetSkillName(sources(&mastered), row({})), formatTextOf(lan.MultiLan("skill_name_1011"), 2));
  EXPECT_EQ(GetSkillName(sources(&beyond), row({})), lan.MultiLan("skill_name_101")) << "no book of mastery 9";
}

TEST_F(SkillTexts, TheUpgradeCostIsTheRowAtTheLevelsPosition) {
  // Positions count from 1, so level 1 takes the first row. Level 0 lies before it and 1000 past
  // the end, and both have no cost.
  EXPECT_EQ(skillUpgradeCost(&gameData, 1), 1);
  EXPECT_EQ(skillUpgradeCost(&gameData, 3), 3);
  EXPECT_EQ(skillUpgradeCost(&gameData, 0), std::nullopt);
  EXPECT_EQ(skillUpgradeCost(&gameData, 1000), std::nullopt);
  // A server's level no integer type holds, a fraction or no number at all has no cost (the sanitizers call the
  // first one's conversion to a position undefined).
  for (double level : {1.8446744073709552e19, 1e300, 2.5, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity(), -1.0})
    EXPECT_EQ(skillUpgradeCost(&gameData, level), std::nullopt) << level;
}

}  // namespace
