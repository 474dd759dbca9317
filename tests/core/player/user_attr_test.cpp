// Final attributes, change notes and the better-equipment register, on the hand-made world of player_fixture.h.
#include "core/player/user_attr.h"

#include <gtest/gtest.h>

#include "core/player/equip_score.h"
#include "player_fixture.h"

using nlohmann::json;
using B = BasicAttr;
using M = MasterAttr;
using namespace player_fixture;

namespace {

// Collects what the attribute code tells the screens. The mark callbacks are stored as text in the
// order they arrive, so one comparison checks both order and arguments. Each block of notes is
// kept as its own list, so the output of one computation can be told from the next.
struct MarkLog {
  std::vector<std::string> calls;
  int heroTableRefreshes = 0;
  std::vector<std::vector<NoteLine>> noteLists;

  // The callbacks capture this, so the log must stay at the same address for as long as the
  // returned views can be called. Places arrive as double and are cut to int, because
  // std::to_string would print 1.000000 instead of 1.
  AttrViews views() {
    AttrViews v;
    v.equipTab.addNotePlace = [this](double p) { calls.push_back("addNotePlace " + std::to_string(int(p))); };
    v.equipTab.deleteNotePlace = [this](double p) { calls.push_back("deleteNotePlace " + std::to_string(int(p))); };
    v.companionTab.addHeroNote = [this](int i, double p) {
      calls.push_back("addHeroNote " + std::to_string(i) + " " + std::to_string(int(p)));
    };
    v.companionTab.deleteHeroNote = [this](int i, double p) {
      calls.push_back("deleteHeroNote " + std::to_string(i) + " " + std::to_string(int(p)));
    };
    v.companionTab.refreshHeroInfoTable = [this] { ++heroTableRefreshes; };
    v.notes.noteList = [this](const std::vector<NoteLine>& l) { noteLists.push_back(l); };
    return v;
  }
};

class UserAttrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loadGameData(data);
    loadTexts(lan);
    info.setUserInfo(userInfoReply());
    attr.setViews(marks.views());
  }
  json& self() { return *info.userSelfInfo(); }
  // A reference into the live document, so a change made through it is what the next computation
  // reads. On a missing key operator[] inserts null, and push_back then turns that null into a
  // list.
  json& worn(const std::string& key) { return (*info.data())["equip"][key]; }
  // Ten empty items of places 1..10 with the given strengthen levels.
  json tenItems(std::initializer_list<int> strengthen) {
    // The list is as long as the levels passed in, so nine levels give places 1 to 9. Place p uses
    // prop id 2000 + p.
    json list = json::array();
    int place = 1;
    for (int s : strengthen) list.push_back(equip(place, 2000 + place, json::object(), nullptr, s)), ++place;
    return list;
  }

  GameData data;
  MultiLanTables lan;
  // Members are initialised in the order of their declaration: data and lan must stand before
  // info, and info before attr.
  UserInfo info{data, lan};
  UserAttr attr{data, lan, info};
  MarkLog marks;
};

std::vector<std::string> texts(const std::vector<NoteLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.text);
  return out;
}

TEST(AttrTableMergeRule, AddsPlainOrCountedWithLevelCounter) {
  AttrTable t;
  AttrTableMerge(t, json{{"str", 3}, {"hp", 10}});
  AttrTableMerge(t, json{{"str", 2}});
  EXPECT_EQ(t[B::str], 5);
  EXPECT_EQ(t[B::hp], 10);

  // With a count of 3 each value is multiplied before it is added to the bonus part, 0.5 x 3 = 1.5
  // and 4 x 3 = 12, and the level counter of that key rises by 3.
  AttrTableMerge(t, json{{"lifesteal", 0.5}, {"arp", 4}}, 3);
  EXPECT_EQ(t.bonus(M::lifesteal), 1.5);
  EXPECT_EQ(t.bonusLevel(M::lifesteal), 3);
  EXPECT_EQ(t.bonus(M::arp), 12);
  EXPECT_EQ(t.masterValue("arplevel"), 3);
  EXPECT_EQ(t[B::hp], 10);  // the counted form writes the bonus part only

  // A null or a list in place of the map, an unknown key, and a value that is text or null must
  // leave the table as it was.
  AttrTable before = t;
  AttrTableMerge(t, json(nullptr));
  AttrTableMerge(t, json(nullptr), 2);
  AttrTableMerge(t, json::array({1, 2}));
  AttrTableMerge(t, json{{"unknown", 5}, {"str", "7"}, {"agi", nullptr}});
  EXPECT_EQ(t, before);
}

// The result has three shapes that a caller must tell apart: a map with one attribute, an empty
// map for a gem that raises nothing, and null when the id is no gem or has no row.
TEST_F(UserAttrTest, GemRuleByPlace) {
  EXPECT_EQ(attr.getStoneAttr(3001), (json{{"agi", 5}}));
  EXPECT_EQ(attr.getStoneAttr(3002), (json{{"str", 12}}));
  EXPECT_EQ(attr.getStoneAttr(3003), (json{{"int", 7}}));
  EXPECT_EQ(attr.getStoneAttr(3004), (json{{"sta", 9}}));
  EXPECT_EQ(attr.getStoneAttr(3005), json::object());  // a gem of no attribute kind
  EXPECT_TRUE(attr.getStoneAttr(3010).is_null());      // not a gem
  EXPECT_TRUE(attr.getStoneAttr(999999).is_null());    // no row
}

TEST(AttrSteps, DerivedAttributesBySect) {
  // str 10, agi 20, int 30, sta 5: hp + 50, tough + 5, hit + 6, pr + 10, crit + 20, dodge + 4, mr + 30.
  const std::pair<double, double> damageBySect[] = {{1, 10}, {2, 30}, {3, 20}, {0, 0}};
  // Sect decides which main attribute feeds damage: 1 takes str (10), 2 takes int (30), 3 takes
  // agi (20), and 0 takes none. The other results do not depend on it: hp is 10 x sta = 50, hit
  // 0.6 x str = 6, dodge 0.2 x agi = 4. Armor has no main attribute behind it and stays 0.
  for (auto [sect, damage] : damageBySect) {
    AttrTable a;
    a[B::str] = 10, a[B::agi] = 20, a[B::int_] = 30, a[B::sta] = 5;
    UserAttr::CalFourDimension(a, sect);
    EXPECT_EQ(a[B::hp], 50);
    EXPECT_EQ(a[B::tough], 5);
    EXPECT_EQ(a[B::hit], 6);
    EXPECT_EQ(a[B::pr], 10);
    EXPECT_EQ(a[B::crit], 20);
    EXPECT_EQ(a[B::dodge], 4);
    EXPECT_EQ(a[B::mr], 30);
    EXPECT_EQ(a[B::armor], 0);
    EXPECT_EQ(a[B::damage], damage) << "sect " << sect;
  }
}

TEST(AttrSteps, BonusMultipliersRoundUpAndSkipMainAttributes) {
  AttrTable a;
  a[B::armor] = 10, a.bonus(M::armor) = 0.25;   // 12.5 -> 13
  a[B::damage] = 50, a.bonus(M::damage) = 0.5;  // 75
  a[B::mp] = 50, a.bonus(M::mp) = 1;            // 100
  a[B::hp] = 7;                                 // no bonus: unchanged
  a[B::str] = 10;
  UserAttr::CalMasterAttr(a);
  EXPECT_EQ(a[B::armor], 13);
  EXPECT_EQ(a[B::damage], 75);
  EXPECT_EQ(a[B::mp], 100);
  EXPECT_EQ(a[B::hp], 7);
  EXPECT_EQ(a[B::str], 10);
}

struct AuraCase {
  int hero;
  int aura;  // 1..3
  B key;
  // The attribute's value after one aura on a start of 10. Factors of 1.05 and 1.1 both end at 11
  // after rounding up, so these rows show which attribute changes rather than the exact factor.
  // The pr row reaches 12 because 10 x 1.15 = 11.5.
  double expected;
};

TEST(AttrSteps, EachAuraChangesItsAttributeOnce) {
  // Every attribute starts at 10; each multiplication rounds up.
  const AuraCase cases[] = {{11, 1, B::armor, 11}, {11, 2, B::hp, 11},     {11, 3, B::pr, 12},  {12, 1, B::mp, 11},
                            {12, 2, B::mr, 11},    {12, 3, B::damage, 11}, {13, 1, B::hit, 11}, {13, 2, B::dodge, 11}};
  for (const auto& c : cases) {
    AttrTable a;
    a.basic.fill(10);
    // The aura number counts from 1 and the list from 0, hence the - 1 below. One flag is set at a
    // time and whole tables are compared, so an aura that also touched a second attribute would
    // fail.
    json flags = {0, 0, 0};
    flags[c.aura - 1] = 1;
    UserAttr::CalAuraAttr(a, json{{"id", c.hero}, {"aura", flags}});
    AttrTable expected;
    expected.basic.fill(10);
    expected[c.key] = c.expected;
    EXPECT_EQ(a, expected) << "companion " << c.hero << " aura " << c.aura;
  }
  // The third aura of companion 13 is not in the table above because it multiplies nothing: it
  // adds 30 to the arp bonus. Its level counter may be a fraction, here 3.75.
  AttrTable a;
  UserAttr::CalAuraAttr(a, json{{"id", 13}, {"aura", {0, 0, 1}}});
  EXPECT_EQ(a.bonus(M::arp), 30);
  EXPECT_EQ(a.bonusLevel(M::arp), 3.75);

  AttrTable untouched;
  untouched.basic.fill(10);
  AttrTable b = untouched;
  // A flag counts only as the number 1, so 2, 0 and true do nothing. A missing aura list, a number
  // in its place, companion 14, a record without an id and null change nothing either.
  for (const json& hero : {json{{"id", 11}, {"aura", {2, 0, true}}}, json{{"id", 11}}, json{{"id", 11}, {"aura", 1}},
                           json{{"id", 14}, {"aura", {1, 1, 1}}}, json{{"aura", {1, 1, 1}}}, json(nullptr)})
    UserAttr::CalAuraAttr(b, hero);
  EXPECT_EQ(b, untouched);
}

TEST_F(UserAttrTest, PlayerWithoutEquipment) {
  // Sect 1 at level 10: str 10 + 2 x 10 = 30, agi 16, int 14, sta 28, mp 50, hit ceil(0.5 x 100 + 20 + 10) = 80,
  // damage 30; derived: hp 280, tough 28, hit 80 + 18, pr 30, crit 16, dodge ceil(3.2) = 4, mr 14, damage 60.
  const AttrTable& a = attr.CalUserAttr();
  const std::pair<B, double> expected[] = {{B::str, 30}, {B::agi, 16},    {B::int_, 14}, {B::sta, 28},  {B::hp, 280},
                                           {B::mp, 50},  {B::damage, 60}, {B::armor, 0}, {B::pr, 30},   {B::mr, 14},
                                           {B::hit, 98}, {B::dodge, 4},   {B::crit, 16}, {B::tough, 28}};
  // The fight number below takes hp x 0.1 = 28, mp x 0.1564 = 7.82, damage x 0.1 = 6 and dodge x 5
  // = 20, and adds the other listed terms in full. Level counters raise some of these factors, as
  // later tests show.
  for (auto [k, v] : expected) EXPECT_EQ(a[k], v) << kBasicAttrKeys[static_cast<std::size_t>(k)];
  // 28 + 7.82 + 6 + 30 + 14 + 16 + 98 + 20 + 28 = 247.82.
  EXPECT_EQ(attr.getFightNum(), 248);
  EXPECT_EQ(attr.getAllLevel(), 0);
  // The table is absent until the first computation, so the ASSERT has to stop the test before an
  // empty optional is dereferenced.
  ASSERT_TRUE(attr.getAttrTable().has_value());
  EXPECT_EQ(attr.getAttrTable()->value("hp"), 280);
}

TEST_F(UserAttrTest, OtherSectsUseTheirRowAndDamageSource) {
  // Sect 2 at level 10: int 10 + 30 = 40 feeds damage 40 + 40; sect 3: agi 10 + 30 = 40 feeds damage 35 + 40.
  EXPECT_EQ(attr.CalFinalAttr(2, 10, json::array(), json::array(), 0).attr[B::damage], 80);
  EXPECT_EQ(attr.CalFinalAttr(3, 10, json::array(), json::array(), 0).attr[B::damage], 75);
}

TEST_F(UserAttrTest, StrengthenGrowsMainAttributesOnly) {
  // attr armor 7, extra armor 3 (grade 2). Unstrengthened: 10. Strengthen 5 at grade 2: P = 20, armor gains
  // ceil(7 x 20 / 100) = 2 while the extra value gains nothing.
  worn("hero_1").push_back(equip(1, 2001, {{"armor", 7}}, {{"armor", 3}}, 0));
  EXPECT_EQ(attr.CalUserAttr()[B::armor], 10);
  // CalUserAttr reads the worn list anew, so editing the record in place is enough. The sum is 7 +
  // 3 + 2 = 12; if the extra 3 also grew on its own, ceil(3 x 20 / 100) = 1 would make it 13.
  worn("hero_1")[0]["strengthen"] = 5;
  EXPECT_EQ(attr.CalUserAttr()[B::armor], 12);
}

TEST_F(UserAttrTest, GemsAddBeforeTheDerivedAttributes) {
  // A str gem of 12: str 42, so pr 42 (+12), hit 80 + ceil(25.2) = 106, damage 30 + 42 = 72.
  json e = equip(1, 2001);
  e["stone"] = {3002, 3005, 3010, 999999, "3001"};  // only the first is a gem with an attribute
  worn("hero_1").push_back(e);
  const AttrTable& a = attr.CalUserAttr();
  EXPECT_EQ(a[B::str], 42);
  EXPECT_EQ(a[B::pr], 42);
  EXPECT_EQ(a[B::hit], 106);
  EXPECT_EQ(a[B::damage], 72);
  // The bare 16 shows that the text "3001" was skipped: as a number it is a gem of agi 5 and would
  // have given 21.
  EXPECT_EQ(a[B::agi], 16);
}

TEST_F(UserAttrTest, NineWornItemsGiveNoWholeBodyLevel) {
  json nine = tenItems({5, 5, 5, 5, 5, 5, 5, 5, 5});
  // A whole-body level needs ten items, so nine with strengthen 5 still give 0. The item's own
  // bonus counts regardless, at its own level: 0.02 x 5 = 0.1 with a counter of 5.
  nine[0]["master"] = {{"lifesteal", 0.02}};
  nine[0]["master_level"] = 5;
  worn("hero_1") = nine;
  const AttrTable& a = attr.CalUserAttr();
  EXPECT_EQ(attr.getAllLevel(), 0);
  EXPECT_DOUBLE_EQ(a.bonus(M::lifesteal), 0.1);
  EXPECT_EQ(a.bonusLevel(M::lifesteal), 5);
}

TEST_F(UserAttrTest, TenWornItemsActivateBonusesUpToTheLowestStrengthen) {
  // The first item's strengthen 3 is the lowest and sets the whole-body level; the 9 on the last
  // item changes nothing. Bonus levels 5 and 2 lie on either side of 3, so both outcomes of the
  // minimum are covered: the counters become 5 + 3 = 8 and 2 + 2 = 4.
  json ten = tenItems({3, 5, 5, 5, 5, 5, 5, 5, 5, 9});
  ten[0]["master"] = {{"lifesteal", 0.02}};
  ten[0]["master_level"] = 5;  // 0.02 x 5 + 0.02 x min(5, 3)
  ten[1]["glyph"] = {{"hr", 0.01}};
  ten[1]["glyph_level"] = 2;  // 0.01 x 2 + 0.01 x min(2, 3)
  worn("hero_1") = ten;
  const AttrTable& a = attr.CalUserAttr();
  EXPECT_EQ(attr.getAllLevel(), 3);
  EXPECT_DOUBLE_EQ(a.bonus(M::lifesteal), 0.16);
  EXPECT_EQ(a.bonusLevel(M::lifesteal), 8);
  EXPECT_DOUBLE_EQ(a.bonus(M::hr), 0.04);
  EXPECT_EQ(a.bonusLevel(M::hr), 4);
  // The counters feed the fight number: damage 60 x (0.1 + 8 x 0.06) = 34.8 and tough 28 x (1 + 4 x 0.08) = 36.96
  // in place of 6 and 28: 247.82 - 6 + 34.8 - 28 + 36.96 = 285.58.
  EXPECT_EQ(attr.getFightNum(), 286);
}

TEST_F(UserAttrTest, CompanionAurasReachThePlayerEvenWhenResting) {
  // Companion 11 rests with auras 1 and 2: armour ceil(7 x 1.05) = 8, hp 280 x 1.1 = 308.
  worn("hero_1").push_back(equip(1, 2001, {{"armor", 7}}));
  json& hero11 = *info.getHero(11);
  hero11["status"] = 0;
  hero11["aura"] = {1, 1, 0};
  (*info.getHero(13))["aura"] = {0, 0, 1};
  const AttrTable& a = attr.CalUserAttr();
  EXPECT_EQ(a[B::armor], 8);
  EXPECT_EQ(a[B::hp], 308);
  // This bonus comes from companion 13 while armor and hp were raised by companion 11, so the
  // player gains from more than one companion at once.
  EXPECT_EQ(a.bonus(M::arp), 30);
  EXPECT_EQ(a.bonusLevel(M::arp), 3.75);
}

TEST_F(UserAttrTest, WingsAddAfterTheMultipliers) {
  (*info.data())["wing"]["lv"] = 2;
  const AttrTable& a = attr.CalUserAttr();
  // Wing level 2 adds a flat 100 hp and 10 damage to the bare player's 280 and 60. Its counters
  // act on the fight number: two levels of prp turn hit 98 into 98 x 1.16 = 113.68, one level of
  // mrp turns mr 14 into 15.12.
  EXPECT_EQ(a[B::hp], 380);
  EXPECT_EQ(a[B::damage], 70);
  EXPECT_EQ(a.bonus(M::prp), 16);
  EXPECT_EQ(a.bonusLevel(M::prp), 2);
  EXPECT_EQ(a.bonus(M::mrp), 8);
  EXPECT_EQ(a.bonusLevel(M::mrp), 1);
  // hp 38, mp 7.82, damage 7, pr 30, mr 14 x 1.08, crit 16, hit 98 x 1.16, dodge 20, tough 28 = 275.62.
  EXPECT_EQ(attr.getFightNum(), 276);

  (*info.data()).erase("wing");  // no wings: the row of level 0
  EXPECT_EQ(attr.CalUserAttr()[B::hp], 280);
}

TEST_F(UserAttrTest, CompanionFinalAttributes) {
  // Companion 11 at player level 10: str 25, agi 10, int 5, sta 20, mp 20, hit 10, damage 20.
  json& hero = *info.getHero(11);
  // Training is added to the main attributes before anything is derived from them: sta 20 + 2 = 22
  // gives hp 220. The star factor comes after that and covers the item's damage too, (20 + 10 +
  // 30) x 1.2 = 72.
  hero["attr"] = {{"str", 5}};
  hero["extra"] = {{"sta", 2}};
  hero["star_level"] = 1;  // hp + 50 %, damage + 20 %
  json e = equip(5, 2001, {{"damage", 10}});
  e["master"] = {{"lifesteal", 0.02}};
  e["master_level"] = 5;
  worn("hero_11").push_back(e);

  const AttrTable& a = attr.CalHeroFinalAttr(11);
  // The base lists str, agi, int, sta as they are before training, so str is 25 here and 30 in the
  // final table.
  EXPECT_EQ(*attr.getHeroBaseAttr(11), (HeroBaseAttr{25, 10, 5, 20}));
  // str 30, sta 22 after training; hp 220 x 1.5, damage (20 + 10 + 30) x 1.2, hit 10 + ceil(18), pr 30, crit 10,
  // dodge 2, mr 5, tough 22.
  const std::pair<B, double> expected[] = {{B::str, 30}, {B::agi, 10},    {B::int_, 5},  {B::sta, 22},  {B::hp, 330},
                                           {B::mp, 20},  {B::damage, 72}, {B::armor, 0}, {B::pr, 30},   {B::mr, 5},
                                           {B::hit, 28}, {B::dodge, 2},   {B::crit, 10}, {B::tough, 22}};
  for (auto [k, v] : expected) EXPECT_EQ(a[k], v) << kBasicAttrKeys[static_cast<std::size_t>(k)];
  // The artifact counts once, at its own level: no whole-body activation for companions.
  EXPECT_DOUBLE_EQ(a.bonus(M::lifesteal), 0.1);
  EXPECT_EQ(a.bonusLevel(M::lifesteal), 5);
  // 33 + 3.128 + 72 x 0.4 + 30 + 5 + 10 + 28 + 10 + 22 = 169.928.
  EXPECT_EQ(attr.getHeroFightNum(11), 170);
  // Results are kept per companion, and this pointer leads to the very table that CalHeroFinalAttr
  // returned. A companion not computed yet gives a fight number of 0 and a null pointer, which
  // callers must check.
  EXPECT_EQ(attr.getHeroAttrTable(11), &a);
  EXPECT_EQ(attr.getHeroFightNum(12), 0);
  EXPECT_EQ(attr.getHeroAttrTable(12), nullptr);
}

TEST_F(UserAttrTest, CompanionReceivesOnlyItsOwnAuras) {
  (*info.getHero(12))["aura"] = {1, 1, 1};
  (*info.getHero(11))["aura"] = {0, 0, 1};
  // Companion 12 has its three auras on, yet they stay without effect here, although the player
  // would gain from them. Own aura 3 gives 25 x 1.15 = 28.75, rounded up to 29.
  const AttrTable& a = attr.CalHeroFinalAttr(11);
  EXPECT_EQ(a[B::pr], 29);  // str 25, own aura 3: ceil(25 x 1.15)
  EXPECT_EQ(a[B::mp], 20);  // companion 12's mp aura does not reach it
}

TEST_F(UserAttrTest, FirstComputationGivesNoNotes) {
  // Notes report the difference from the previous result. With no previous result, the starting
  // values must not appear as if they had just been gained.
  attr.CalUserAttr(true);
  EXPECT_TRUE(marks.noteLists.empty());
}

TEST_F(UserAttrTest, ChangeNotesSplitDamageAndShowBonusesInPercent) {
  attr.initAttrTable();
  attr.CalUserAttr();
  worn("hero_1").push_back(equip(1, 2001, {{"damage", 7}}));
  // A damage change becomes two lines: the maximum takes the full 7, the minimum half of it cut to
  // a whole number, 3.5 to 3. The computation before this one asked for no notes but stored the
  // values compared with here.
  attr.CalUserAttr(true);
  ASSERT_EQ(marks.noteLists.size(), 1u);
  EXPECT_EQ(marks.noteLists[0],
            (std::vector<NoteLine>{{"Min damage + 3", COLOR_GREEN}, {"Max damage + 7", COLOR_GREEN}}));

  // An hp artifact of 0.01 at level 5: bonus hp 0.05, and hp 280 x 1.05 = 294.
  json& e = worn("hero_1")[0];
  e["master"] = {{"hp", 0.01}};
  e["master_level"] = 5;
  attr.CalUserAttr(true);
  ASSERT_EQ(marks.noteLists.size(), 2u);
  EXPECT_EQ(texts(marks.noteLists[1]), (std::vector<std::string>{"Life + 14", "Life bonus + 5%"}));

  // Taking the item off lowers everything back: red minus notes, basic keys before bonus keys.
  worn("hero_1").clear();
  // The second true puts the player's name in front of each line. The half is cut towards zero for
  // a loss as well, so -7 shows as 3 and 7, matching the earlier gain.
  attr.CalUserAttr(true, true);
  ASSERT_EQ(marks.noteLists.size(), 3u);
  EXPECT_EQ(marks.noteLists[2], (std::vector<NoteLine>{{"Kira Life - 14", COLOR_RED},
                                                       {"Kira Min damage - 3", COLOR_RED},
                                                       {"Kira Max damage - 7", COLOR_RED},
                                                       {"Kira Life bonus - 5%", COLOR_RED}}));

  // Without a difference no list is sent at all, not even an empty one.
  attr.CalUserAttr(true);  // nothing changed
  EXPECT_EQ(marks.noteLists.size(), 3u);
}

// A damage multiplier raises minimum and maximum damage alike: it is one bonus note in percent, and only the
// damage it adds is split into the minimum and the maximum.
TEST_F(UserAttrTest, ADamageBonusIsOneNoteInPercentNotAMinimumAndMaximum) {
  attr.initAttrTable();
  attr.CalUserAttr();
  json e = equip(1, 2001);
  e["master"] = {{"damage", 0.05}};
  e["master_level"] = 1;  // damage 60 x 1.05 = 63
  worn("hero_1").push_back(e);
  attr.CalUserAttr(true);
  ASSERT_EQ(marks.noteLists.size(), 1u);
  EXPECT_EQ(texts(marks.noteLists[0]),
            (std::vector<std::string>{"Min damage + 1", "Max damage + 3", "Damage bonus + 5%"}));
}

TEST_F(UserAttrTest, BonusMpAndLevelCountersNeverGiveNotes) {
  attr.CalUserAttr();
  json e = equip(1, 2001);
  // The bonus is 0.5 x 2 = 1, so mp goes from 50 to 50 x (1 + 1) = 100. The bonus part and its
  // counter change too, but neither may add a line.
  e["master"] = {{"mp", 0.5}};
  e["master_level"] = 2;  // bonus mp 1: the basic mp doubles and gives the one note
  worn("hero_1").push_back(e);
  attr.CalUserAttr(true);
  ASSERT_EQ(marks.noteLists.size(), 1u);
  EXPECT_EQ(texts(marks.noteLists[0]), (std::vector<std::string>{"MP + 50"}));
}

TEST_F(UserAttrTest, PenetrationNotesArePlainNumbersWithTheCompanionName) {
  attr.initAttrTable();
  attr.CalHeroFinalAttr(13);
  (*info.getHero(13))["aura"] = {0, 0, 1};
  // The arp bonus of 30 is printed as it stands; in percent it would read 3000%. Its counter of
  // 3.75 gives no line.
  attr.CalHeroFinalAttr(13, true, true);
  ASSERT_EQ(marks.noteLists.size(), 1u);
  EXPECT_EQ(texts(marks.noteLists[0]), (std::vector<std::string>{"hero_name_13 Armour pen + 30"}));
}

TEST_F(UserAttrTest, DisplayNamesAreLocalised) {
  EXPECT_EQ(attr.MAIN_ATTR_DESC[0], "Strength");
  attr.initAttrTable();
  EXPECT_EQ(attr.ATTR_DESC[0], "STR");
  EXPECT_EQ(attr.MASTER_ATTR_DESC[0], "Life bonus");
  EXPECT_EQ(attr.ATTR_DESC[1], "attr_role_agi");  // untranslated keys show themselves
  // This array runs str, int, agi, sta, whereas ATTR_DESC has agi at index 1, so an index into one
  // must not be used for the other.
  EXPECT_EQ(attr.MAIN_ATTR_DESC,
            (std::array<std::string, 4>{"STR", "attr_role_int", "attr_role_agi", "attr_role_sta"}));
}

TEST_F(UserAttrTest, EquipAttrChangeRecomputesTheHolderAndRedrawsItsTab) {
  int slots = 0, panel = 0;
  bool equipShown = false, heroShown = true;
  AttrViews v = marks.views();
  // The callbacks refer to local variables, which lets the test open a tab between two calls and
  // count the redraws.
  v.equipTab.shown = [&] { return equipShown; };
  v.equipTab.refreshItems = [&] { ++slots; };
  v.companionTab.shown = [&] { return heroShown; };
  v.companionTab.updateHeroInfo = [&] { ++panel; };
  attr.setViews(v);

  // Holder 0 is the bag: nobody wears the item, so nothing is computed. Holder 1 is the player,
  // whose attributes are computed even while the tab is closed; only the redraw of the slots
  // depends on the tab being shown.
  attr.equipAttrChange(0);
  EXPECT_FALSE(attr.getAttrTable().has_value());
  attr.equipAttrChange(1);
  EXPECT_TRUE(attr.getAttrTable().has_value());
  EXPECT_EQ(slots, 0);
  equipShown = true;
  attr.equipAttrChange(1);
  EXPECT_EQ(slots, 1);
  attr.equipAttrChange(12);
  EXPECT_NE(attr.getHeroAttrTable(12), nullptr);
  EXPECT_EQ(panel, 1);
  attr.equipAttrChange(14);  // no such companion
  EXPECT_EQ(attr.getHeroAttrTable(14), nullptr);
}

// --- Better-equipment register ---

TEST_F(UserAttrTest, PlayerNoteWhenTheZeroStrengthenScoreIsStrictlyHigher) {
  // This item sets the bar for place 1: str 11 passes, an equal 10 does not, and str 9 fails even
  // with strengthen 15.
  worn("hero_1").push_back(equip(1, 2001, {{"str", 10}}));
  struct Case {
    const char* name;
    json item;
    bool note;
  };
  const Case cases[] = {
      {"higher", equip(20, 2001, {{"str", 11}}), true},
      {"equal", equip(21, 2001, {{"str", 10}}), false},
      {"strengthen does not count", equip(22, 2001, {{"str", 9}}, nullptr, 15), false},
      {"exactly 10 levels above, own sect", equip(23, 2012, {{"str", 50}}), true},
      {"11 levels above", equip(24, 2013, {{"str", 50}}), false},
      {"another sect", equip(25, 2011, {{"str", 50}}), false},
      {"an empty place", equip(26, 2003, {{"str", 1}}), true},
      {"an empty place, score 0", equip(27, 2004), false},
      {"no static row", equip(28, 777777, {{"str", 50}}), false},
  };
  for (const auto& c : cases) {
    marks.calls.clear();
    // The register grows from case to case, so each case checks the change in size. An entry and a
    // mark belong together: one of each, or neither.
    std::size_t before = attr.scoreNoteTable().size();
    attr.compareEquipScore(c.item);
    EXPECT_EQ(attr.scoreNoteTable().size(), before + (c.note ? 1 : 0)) << c.name;
    EXPECT_EQ(marks.calls.size(), c.note ? 1u : 0u) << c.name;
  }
  // An entry names the holder, the item's instance id and the place. Items 20, 23 and 26 were
  // noted in that order, so index 2 belongs to the empty place 3.
  EXPECT_EQ(attr.scoreNoteTable()[0], (ScoreNote{"hero_1", 20, 1}));
  EXPECT_EQ(attr.scoreNoteTable()[2], (ScoreNote{"hero_1", 26, 3}));
}

TEST_F(UserAttrTest, CompanionNotesByPlayerLevelSectAndPlace) {
  struct Case {
    const char* name;
    double level;
    json item;
    // A companion id, not a tab position: 12 leaves out the mark at position 2.
    std::optional<int> skip;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"level 15: none", 15, equip(1, 2001, {{"str", 5}}), {}, {}},
      {"level 16: companion 11", 16, equip(1, 2001, {{"str", 5}}), {}, {"addHeroNote 1 1"}},
      {"level 26: all three",
       26,
       equip(1, 2006, {{"str", 5}}),
       {},
       {"addHeroNote 1 6", "addHeroNote 2 6", "addHeroNote 3 6"}},
      {"skipping the former holder", 26, equip(1, 2007, {{"str", 5}}), 12, {"addHeroNote 1 7", "addHeroNote 3 7"}},
      {"a sect-2 item: companion 12 only", 26, equip(1, 2011, {{"str", 5}}), {}, {"addHeroNote 2 1"}},
      {"place 3 is never compared", 26, equip(1, 2003, {{"str", 5}}), {}, {}},
  };
  // The player's level is written before each comparison because it decides which companions take
  // part. Positions 1, 2 and 3 in the marks stand for companions 11, 12 and 13. The companion
  // table is refreshed once per call even when no note was added.
  for (const auto& c : cases) {
    marks.calls.clear();
    marks.heroTableRefreshes = 0;
    self()["level"] = c.level;
    attr.compareAllyEquipScore(c.item, c.skip);
    EXPECT_EQ(marks.calls, c.calls) << c.name;
    EXPECT_EQ(marks.heroTableRefreshes, 1) << c.name;
  }
  // A companion that already wears something as good gets no note.
  self()["level"] = 16;
  worn("hero_11").push_back(equip(2, 2002, {{"str", 5}}));
  marks.calls.clear();
  attr.compareAllyEquipScore(equip(3, 2002, {{"str", 5}}));
  EXPECT_TRUE(marks.calls.empty());
  // An absent worn list counts as empty.
  (*info.data())["equip"].erase("hero_11");
  attr.compareAllyEquipScore(equip(4, 2002, {{"str", 5}}));
  EXPECT_EQ(marks.calls, (std::vector<std::string>{"addHeroNote 1 2"}));
}

TEST_F(UserAttrTest, NewBagEquipmentIsOfferedToThePlayerAndTheCompanions) {
  // This hook is what connects a gain in info with the register in attr. At level 16 companion 11
  // is the one companion taking part, so a single gain makes two entries, the player's first.
  info.setBetterEquipmentCheck(attr.betterEquipmentCheck());
  self()["level"] = 16;
  info.addProp(json::array({{{"prop_id", 2001}, {"num", 1}, {"obj", equip(40, 2001, {{"str", 3}})}}}));
  EXPECT_EQ(attr.scoreNoteTable(), (std::vector<ScoreNote>{{"hero_1", 40, 1}, {"hero_11", 40, 1}}));
}

TEST_F(UserAttrTest, SellingWithdrawsEveryNoteOfTheItemAndMarksTheRestAgain) {
  self()["level"] = 16;
  // Item 77 is noted for the player and for companion 11, 78 shares place 1 with it, and 79 has
  // place 6. Selling 77 therefore clears a mark that 78 still needs.
  attr.compareEquipScore(equip(77, 2001, {{"str", 5}}));
  attr.compareAllyEquipScore(equip(77, 2001, {{"str", 5}}));
  attr.compareEquipScore(equip(78, 2001, {{"str", 4}}));
  attr.compareEquipScore(equip(79, 2006, {{"str", 4}}));
  ASSERT_EQ(attr.scoreNoteTable().size(), 4u);
  marks.calls.clear();

  // The sold item's marks are removed first and the remaining entries marked again afterwards. In
  // the opposite order deleteNotePlace 1 would wipe out the mark of item 78.
  attr.compareAaEquipScore(77);
  EXPECT_EQ(marks.calls,
            (std::vector<std::string>{"deleteNotePlace 1", "deleteHeroNote 1 1", "addNotePlace 1", "addNotePlace 6"}));
  EXPECT_EQ(attr.scoreNoteTable(), (std::vector<ScoreNote>{{"hero_1", 78, 1}, {"hero_1", 79, 6}}));
}

TEST_F(UserAttrTest, LookingAtAPlaceDropsThatCharactersEntriesWithoutTouchingMarks) {
  self()["level"] = 16;
  attr.compareEquipScore(equip(77, 2001, {{"str", 5}}));
  attr.compareAllyEquipScore(equip(77, 2001, {{"str", 5}}));
  attr.compareEquipScore(equip(79, 2006, {{"str", 4}}));
  marks.calls.clear();

  // Without an item id, entries are removed by character and place. Companion 11's entry goes
  // while the player's entry for the same item stays; leaving out the position means the player.
  attr.compareAaEquipScore(std::nullopt, 1, 1);  // companion 1 opened its place 1
  EXPECT_EQ(attr.scoreNoteTable(), (std::vector<ScoreNote>{{"hero_1", 77, 1}, {"hero_1", 79, 6}}));
  attr.compareAaEquipScore(std::nullopt, 1);  // the player opened place 1
  EXPECT_EQ(attr.scoreNoteTable(), (std::vector<ScoreNote>{{"hero_1", 79, 6}}));
  EXPECT_TRUE(marks.calls.empty());
}

}  // namespace

namespace {

// The attribute computation reads the document and game data that replies and files gave it; broken ones give
// wrong numbers at worst, never an exception.
TEST(UserAttrRobustness, MalformedDocumentsAndGameDataNeverThrow) {
  // The last document mixes sound records with broken ones, so the computation gets far enough to
  // meet text in place of numbers, null records, ids given as text, and star levels of 2.5 and -1.
  const json documents[] = {
      json::object(),
      {{"data", nullptr}},
      {{"data", {{"info", 5}, {"equip", json::array()}, {"hero", "x"}, {"wing", {{"lv", "3"}}}}}},
      {{"data",
        {{"info", {{"role", "1"}, {"level", nullptr}, {"name", 5}}},
         {"equip",
          {{"hero_1",
            {nullptr,
             7,
             {{"attr", {{"str", "x"}}}, {"strengthen", 3}, {"stone", "3002"}, {"master", 5}},
             {{"prop_id", 2001},
              {"attr", nullptr},
              {"extra", {{"agi", nullptr}}},
              {"glyph", {{"hr", 1}}},
              {"glyph_level", "2"},
              {"stone", {3002, nullptr, {{"id", 1}}}}}}},
           {"hero_11", {{{"prop_id", "2001"}, {"master", {{"lifesteal", "a"}}}}}}}},
         {"hero",
          {nullptr,
           {{"id", 11}, {"aura", {1, "1", nullptr}}, {"star_level", 2.5}, {"attr", "x"}},
           {{"id", "12"}},
           {{"id", 13}, {"star_level", -1}}}},
         {"wing", nullptr}}}},
  };
  // Each document runs once against complete game data and once against tables of wrong types, so
  // broken static rows are met as well as broken records. The text tables stay empty.
  GameData worlds[2];
  loadGameData(worlds[0]);
  worlds[1].setGameDataTable(json{{"prop", 5}, {"hero", {nullptr, {{"htype", "1"}}}}, {"hero_star", {{"role_1", 3}}}});
  MultiLanTables lan;
  for (GameData& world : worlds) {
    for (const json& doc : documents) {
      // Fresh objects for each pair of world and document, so values left by an earlier run cannot
      // hide a failure.
      UserInfo info(world, lan);
      UserAttr attr(world, lan, info);
      info.setBetterEquipmentCheck(attr.betterEquipmentCheck());
      auto everything = [&] {
        info.setUserInfo(doc);
        // The first run has nothing to compare with, so the second is needed to reach the code
        // that compares results and writes notes.
        attr.CalUserAttr(true, true);
        attr.CalUserAttr(true, true);
        for (int id : kCompanionIds) attr.CalHeroFinalAttr(id, true, true);
        attr.CalFinalAttr(1, 10, json{{"not", "a list"}}, json(5), 99);
        attr.equipAttrChange(1);
        attr.equipAttrChange(11);
        attr.equipAttrChange(0.5);
        const json items[] = {json(nullptr), json(3), json{{"prop_id", "2001"}},
                              json{{"prop_id", 2001}, {"id", "x"}, {"attr", 1}}};
        for (const json& e : items) {
          attr.compareEquipScore(e);
          attr.compareAllyEquipScore(e, 11);
        }
        attr.compareAaEquipScore(std::nullopt);
        attr.compareAaEquipScore(1, 1, 7);
        attr.getStoneAttr(3002);
        // With the hook installed above, this gain also sends the malformed document through both
        // equipment comparisons.
        info.addProp(json::array({{{"prop_id", 2001}, {"obj", {{"attr", {{"str", 1}}}, {"id", 3}}}}}));
      };
      EXPECT_NO_THROW(everything()) << doc.dump();
    }
  }
}

}  // namespace
