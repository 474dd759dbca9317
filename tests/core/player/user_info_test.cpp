// The player document: gains and their notes, equipment by holder, prop stacks, spends and the sort orders.
#include "core/player/user_info.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/player/equip_score.h"
#include "engine/scene/log.h"
#include "player_fixture.h"

using nlohmann::json;
using namespace player_fixture;

namespace {

// Gives each test the fixture's player document with a log of view calls and notes attached, and
// collects the engine's log lines. Loading the reply adds nothing to log.calls, which is why tests
// can compare that list without clearing it first.
class UserInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loadGameData(data);
    loadTexts(lan);
    info.setViews(log.views());
    info.setNotes(log.floatingNotes());
    info.setUserInfo(userInfoReply());
    engine::setLogSink([this](const std::string& l) { logLines.push_back(l); });
  }
  // The log sink outlives the test object and its lambda captures this, so it must be taken out
  // here. A later log line would otherwise write into a destroyed logLines.
  void TearDown() override { engine::setLogSink({}); }

  json& d() { return *info.data(); }
  json& self() { return *info.userSelfInfo(); }
  // Without an obj the key is left out altogether instead of being stored as null, so a currency
  // gain is just prop_id and num.
  json gain(int propId, double num, json obj = nullptr) {
    json g = {{"prop_id", propId}, {"num", num}};
    if (!obj.is_null()) g["obj"] = std::move(obj);
    return g;
  }

  GameData data;
  MultiLanTables lan;
  UserInfo info{data, lan};
  ViewLog log;
  std::vector<std::string> logLines;
};

TEST_F(UserInfoTest, SetUserInfoCreatesThePlayersListAndScoresEveryRecord) {
  json reply = userInfoReply();
  reply["data"]["equip"].erase("hero_1");
  // Two extra attributes make grade 3, one more than their number. Grade and score are worked out
  // while the document is loaded, for worn items as well as for those in the bag.
  reply["data"]["bag_equip"] = {equip(1, 2001, {{"damage", 100}}, {{"str", 4}, {"agi", 3}}, 6)};
  reply["data"]["equip"]["hero_11"] = {equip(2, 2002, {{"hp", 45}})};
  info.setUserInfo(reply);
  EXPECT_EQ(d()["equip"]["hero_1"], json::array());
  EXPECT_EQ(d()["bag_equip"][0]["grade"], 3);
  EXPECT_EQ(d()["bag_equip"][0]["score"], 223);
  EXPECT_EQ(d()["equip"]["hero_11"][0]["score"], 5);
  EXPECT_EQ(info.getUserInfo()["msg"], "ok");  // the envelope is kept

  // When the holder map is missing, one is made with the player's empty list; companions get no
  // list of their own.
  json noEquip = userInfoReply();
  noEquip["data"].erase("equip");
  info.setUserInfo(noEquip);
  EXPECT_EQ(d()["equip"], (json{{"hero_1", json::array()}}));
}

// A server with nothing to report may encode an empty map as an empty list and an empty list as an empty map;
// the first item a new character gains or puts on must still be stored, not lost.
TEST_F(UserInfoTest, EmptyMapsAndListsInEitherEncodingStillTakeTheFirstItems) {
  // An empty list standing where the holder map belongs is turned into a map. Left as a list it
  // could not take the key hero_1, and the first worn item would have nowhere to go.
  json reply = userInfoReply();
  reply["data"]["equip"] = json::array();
  info.setUserInfo(reply);
  EXPECT_EQ(d()["equip"], (json{{"hero_1", json::array()}}));
  json e = equip(80, 2001, {{"hp", 45}});
  ASSERT_NE(info.addEquipByObj(e, HOLDER_PLAYER), nullptr);
  EXPECT_EQ(d()["equip"]["hero_1"].size(), 1u);

  json emptyMaps = userInfoReply();
  // The reverse case, empty maps where lists belong. They have to become lists before the first
  // item arrives, because push_back of a record onto a JSON object throws.
  emptyMaps["data"]["bag_equip"] = json::object();
  emptyMaps["data"]["bag_prop"] = json::object();
  emptyMaps["data"]["equip"] = {{"hero_1", json::object()}, {"hero_11", json::object()}};
  info.setUserInfo(emptyMaps);
  EXPECT_TRUE(info.addProp(json::array({gain(2001, 1, equip(81, 2001, {{"hp", 45}})),
                                        gain(5001, 2, {{"id", 9}, {"prop_id", 5001}, {"amount", 2}})})));
  EXPECT_EQ(d()["bag_equip"].size(), 1u);
  EXPECT_EQ(d()["bag_prop"].size(), 1u);
  // Named variables are needed here: addEquipByObj takes a reference and writes the holder's
  // number into the record's obj field.
  json worn = equip(82, 2001), companions = equip(83, 2002);
  EXPECT_NE(info.addEquipByObj(worn, HOLDER_PLAYER), nullptr);
  EXPECT_NE(info.addEquipByObj(companions, 11), nullptr);

  json brokenBag = userInfoReply();  // a bag that is no list stores nothing, and the gain says so
  brokenBag["data"]["bag_equip"] = "x";
  info.setUserInfo(brokenBag);
  EXPECT_FALSE(info.addProp(json::array({gain(2001, 1, equip(84, 2001, {{"hp", 45}}))})));

  json listOfItems = userInfoReply();  // a list that is not empty is no holder map: left as it came
  listOfItems["data"]["equip"] = json::array({1});
  info.setUserInfo(listOfItems);
  EXPECT_EQ(d()["equip"], json::array({1}));
}

TEST_F(UserInfoTest, SimpleAccessors) {
  EXPECT_EQ(info.getGold(), 1000);
  info.setGold(5);
  EXPECT_EQ(self()["gold"], 5);
  info.setCash(7);
  EXPECT_EQ(info.getCash(), 7);
  info.addMeltFusion(12);
  EXPECT_EQ(self()["fusion"], 12);
  EXPECT_EQ((*info.getPveInfo())["id"], 1005);
  ASSERT_NE(info.getHero(12), nullptr);
  EXPECT_EQ((*info.getHero(12))["id"], 12);
  EXPECT_EQ(info.getHero(14), nullptr);
  EXPECT_EQ(info.getBagEquip(), &d()["bag_equip"]);
}

TEST_F(UserInfoTest, SilverGainRedrawsHomeAndNotesOnlyWhenAsked) {
  // The result tells whether equipment was gained, so silver gives false. The true asks for notes;
  // the second gain below leaves it out, and the silver rises without a new line.
  EXPECT_FALSE(info.addProp(json::array({gain(PROP_ID_GOLD, 100)}), true));
  EXPECT_EQ(self()["gold"], 1100);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"home", "bagfull"}));
  EXPECT_EQ(log.notes, (std::vector<std::string>{"Get 100 Silver"}));

  info.addProp(json::array({gain(PROP_ID_GOLD, 100)}));
  EXPECT_EQ(self()["gold"], 1200);
  EXPECT_EQ(log.notes.size(), 1u);
}

TEST_F(UserInfoTest, CurrencyGainsRaiseTheirFieldsAndOnlyCashAndSilverRedraw) {
  struct Case {
    int propId;
    const char* field;
    bool redraw;
  };
  const Case cases[] = {{PROP_ID_CASH, "cash", true},          {PROP_ID_GOLD, "gold", true},
                        {PROP_ID_HONOR, "honor", false},       {PROP_ID_FUSION, "fusion", false},
                        {PROP_ID_PRESTIGE, "prestige", false}, {PROP_ID_COUPON, "coupon", false}};
  for (const auto& c : cases) {
    log.calls.clear();
    // A currency rises by num, here 25, and the 999 in obj must not matter. The home entries are
    // counted on their own because the log holds others too, such as bagfull.
    double before = self()[c.field].get<double>();
    info.addProp(json::array({gain(c.propId, 25, {{"amount", 999}})}));  // obj is not read for currencies
    EXPECT_EQ(self()[c.field], before + 25) << c.field;
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "home"), c.redraw ? 1 : 0) << c.field;
  }
  EXPECT_EQ(d()["bag_prop"], json::array());
}

TEST_F(UserInfoTest, PropGainTakesTheServersAmountAtTheSamePosition) {
  d()["bag_prop"] = {{{"id", 50}, {"prop_id", 5001}, {"amount", 5}, {"bagBtn", 7}},
                     {{"id", 51}, {"prop_id", 4001}, {"amount", 1}}};
  // For a prop, obj is the server's record after the gain, and its amount replaces the old one
  // instead of num being added. The bagBtn that this record lacks must survive the update, since
  // it belongs to the cell on the screen.
  EXPECT_FALSE(info.addProp(json::array({gain(5001, 3, {{"id", 50}, {"prop_id", 5001}, {"amount", 8}})})));
  ASSERT_EQ(d()["bag_prop"].size(), 2u);
  EXPECT_EQ(d()["bag_prop"][0], (json{{"id", 50}, {"prop_id", 5001}, {"amount", 8}, {"bagBtn", 7}}));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"update 50", "bagfull"}));

  log.calls.clear();
  // The bag has no such stack yet, so the record is appended and the screen is told to add a cell
  // instead of updating one.
  info.addProp(json::array({gain(PROP_ID_JINGHUA, 2, {{"id", 52}, {"prop_id", PROP_ID_JINGHUA}, {"amount", 2}})}));
  ASSERT_EQ(d()["bag_prop"].size(), 3u);
  EXPECT_EQ(d()["bag_prop"][2]["prop_id"], PROP_ID_JINGHUA);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"add 52", "bagfull"}));
}

TEST_F(UserInfoTest, LongGainListsFindTheFirstStackEvenWhenACellCallbackReordersTheBag) {
  d()["bag_prop"] = {{{"id", 1}, {"prop_id", 4001}, {"amount", 1}},
                     {{"id", 2}, {"prop_id", 5001}, {"amount", 1}},
                     {{"id", 3}, {"prop_id", 5001}, {"amount", 1}}};
  UserInfoViews v = log.views();
  bool once = true;
  // The callback erases the very element its argument refers to, so that reference must not be
  // used after the call, neither here nor in addProp.
  v.updateItem = [&](json&) {
    if (once) d()["bag_prop"].erase(0);  // a screen that drops a stack while the list is being applied
    once = false;
  };
  info.setViews(v);
  // The first gain updates stack 1, which the callback then erases, so stack 2 moves from position
  // 1 to 0. A position remembered from before would now hit stack 3. The right result takes stack
  // 2 to 9 and then 10 and leaves stack 3 at 1.
  info.addProp(json::array({gain(4001, 1, {{"id", 1}, {"prop_id", 4001}, {"amount", 2}}),
                            gain(5001, 1, {{"id", 2}, {"prop_id", 5001}, {"amount", 9}}),
                            gain(5001, 1, {{"id", 2}, {"prop_id", 5001}, {"amount", 10}})}));
  EXPECT_EQ(d()["bag_prop"],
            (json{{{"id", 2}, {"prop_id", 5001}, {"amount", 10}}, {{"id", 3}, {"prop_id", 5001}, {"amount", 1}}}));
}

TEST_F(UserInfoTest, EquipmentGainJoinsTheBagScoredAndReturnsTrue) {
  json e = equip(60, 2001, {{"damage", 100}}, {{"str", 4}, {"agi", 3}}, 6);
  std::vector<std::string> order;
  // The hooks write into one list to show two rules: the player is asked before the companions,
  // and the record already has its score when it is handed over. No skip is passed, so a new item
  // is offered without leaving a companion out.
  info.setBetterEquipmentCheck(
      {[&](const json& r) { order.push_back("player " + std::to_string(r["score"].get<int>())); },
       [&](const json& r, std::optional<int> skip) {
         order.push_back("companions " + r["id"].dump() + (skip ? " skip" : ""));
       }});
  // One piece of equipment in the list is enough for true, even after a currency. The list further
  // down, a currency and a prop stack, gives false.
  EXPECT_TRUE(info.addProp(json::array({gain(PROP_ID_CASH, 5), gain(2001, 1, e)})));
  ASSERT_EQ(d()["bag_equip"].size(), 1u);
  EXPECT_EQ(d()["bag_equip"][0]["grade"], 3);
  EXPECT_EQ(d()["bag_equip"][0]["score"], 223);
  EXPECT_EQ(d()["bag_equip"][0]["bagBtn"], 60);
  EXPECT_EQ(order, (std::vector<std::string>{"player 223", "companions 60"}));
  EXPECT_FALSE(info.addProp(json::array({gain(PROP_ID_CASH, 5), gain(5001, 1, {{"id", 9}, {"prop_id", 5001}})})));
}

TEST_F(UserInfoTest, NullGainListChangesNothing) {
  json before = info.getUserInfo();
  // A null list ends the call before the screens are told: no bagfull entry appears here, unlike
  // after a real list.
  EXPECT_FALSE(info.addProp(nullptr, true));
  info.addPropNote(nullptr);
  EXPECT_EQ(info.getUserInfo(), before);
  EXPECT_TRUE(log.calls.empty());
  EXPECT_TRUE(log.noteLists.empty());
}

TEST_F(UserInfoTest, GainNotesInListOrderWithTheEquipmentInItsGradeColour) {
  json before = info.getUserInfo();
  json e = equip(61, 2001, {{"str", 1}}, {{"str", 1}, {"agi", 1}});
  // addPropNote writes the lines without applying the gains, so the document still equals the copy
  // taken before. The helmet's two extra attributes give grade 3, and colours are indexed from 0,
  // hence EQUIP_COLOR_ARR[2].
  info.addPropNote(json::array(
      {gain(PROP_ID_CASH, 50), gain(5001, 3, {{"id", 9}, {"prop_id", 5001}, {"amount", 3}}), gain(2001, 1, e)}));
  ASSERT_EQ(log.noteLists.size(), 1u);
  EXPECT_EQ(log.noteLists[0],
            (std::vector<NoteLine>{
                {"Get 50 Gems", COLOR_GREEN}, {"Get Drill*3", COLOR_GREEN}, {"Get Lv10Helmet", EQUIP_COLOR_ARR[2]}}));
  EXPECT_EQ(info.getUserInfo(), before);
}

TEST_F(UserInfoTest, AGainsGradeOutsideEveryQualityTakesTheFirstColour) {
  struct Case {
    double grade;
    engine::Color3 colour;
  };
  // The grade is cut to a whole number and lowered by one to find the colour, so 3.9 uses index 2.
  // Converting a double to an integer type that cannot hold it is undefined in C++, which is why
  // the range has to be checked before the cast.
  const Case cases[] = {{3, EQUIP_COLOR_ARR[2]},       {3.9, EQUIP_COLOR_ARR[2]},  {1e300, EQUIP_COLOR_ARR[0]},
                        {-1e300, EQUIP_COLOR_ARR[0]}, {1e10, EQUIP_COLOR_ARR[0]}, {4294967297.0, EQUIP_COLOR_ARR[0]}};
  for (const Case& c : cases) {
    log.noteLists.clear();
    json e = equip(61, 2001, {{"str", 1}});
    e["grade"] = c.grade;
    info.addPropNote(json::array({gain(2001, 1, e)}));
    ASSERT_EQ(log.noteLists.size(), 1u) << c.grade;
    ASSERT_EQ(log.noteLists[0].size(), 1u) << c.grade;
    EXPECT_EQ(log.noteLists[0][0].color, c.colour) << c.grade;
  }
}

TEST_F(UserInfoTest, GetSomethingStr) {
  // Amounts are printed without trailing zeros and without an exponent: 2.5 stays 2.5 and 1e6
  // becomes 1000000. A prop without a text shows its key.
  EXPECT_EQ(GetSomethingStr(lan, 100002, 2.5), "Get 2.5 Silver");
  EXPECT_EQ(GetSomethingStr(lan, 110004, 1e6), "Get 1000000 prop_name_110004");
}

TEST_F(UserInfoTest, PropDecreaseTakesTheRestFromTheNextStacksOfThatProp) {
  d()["bag_prop"] = {{{"id", 1}, {"prop_id", 5001}, {"amount", 2}},
                     {{"id", 2}, {"prop_id", 4001}, {"amount", 1}},
                     {{"id", 3}, {"prop_id", 5001}, {"amount", 5}}};
  // Stack 1 holds 2 of the 4 and leaves the bag; the other 2 come from stack 3, 5 - 2 = 3. Stack 2
  // is another prop and is passed over.
  info.removepropByPropId(5001, 4);
  EXPECT_EQ(d()["bag_prop"],
            (json{{{"id", 2}, {"prop_id", 4001}, {"amount", 1}}, {{"id", 3}, {"prop_id", 5001}, {"amount", 3}}}));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"remove 1", "update 3"}));

  log.calls.clear();
  info.removepropByPropId(5001, 3);  // exactly the amount: the stack leaves
  EXPECT_EQ(d()["bag_prop"].size(), 1u);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"remove 3"}));

  log.calls.clear();
  // Amounts may be fractions: 1 - 0.5 leaves something above zero, so the stack stays.
  info.removepropByPropId(4001, 0.5);
  EXPECT_EQ(d()["bag_prop"][0]["amount"], 0.5);
  info.removepropByPropId(999, 1);  // no stack: nothing
  EXPECT_EQ(d()["bag_prop"].size(), 1u);
  info.removepropByPropId(4001, 10);  // more than the bag holds: every stack goes, nothing else
  EXPECT_EQ(d()["bag_prop"], json::array());
}

TEST_F(UserInfoTest, PropDecreaseLeavesLaterStacksAloneWhenTheFirstSuffices) {
  d()["bag_prop"] = {{{"id", 1}, {"prop_id", 5001}, {"amount", 5}}, {{"id", 3}, {"prop_id", 5001}, {"amount", 5}}};
  info.removepropByPropId(5001, 2);
  EXPECT_EQ(d()["bag_prop"][0]["amount"], 3);
  EXPECT_EQ(d()["bag_prop"][1]["amount"], 5);
  // The lookup gives the first stack in list order, the same one a decrease begins with, and null
  // when the bag has none.
  EXPECT_EQ((*info.getPropByPropid(5001))["id"], 1);
  EXPECT_EQ(info.getPropByPropid(4001), nullptr);
}

TEST_F(UserInfoTest, PropDecreaseFromOneStackStartsThereAndTakesTheRestFromTheOthers) {
  auto bag = [] {
    return json{{{"id", 1}, {"prop_id", 5001}, {"amount", 2}},
                {{"id", 2}, {"prop_id", 4001}, {"amount", 1}},
                {{"id", 3}, {"prop_id", 5001}, {"amount", 1}}};
  };
  struct Case {
    // stack is the instance id of the stack to begin with, n the amount to take.
    double stack, n;
    json left;
  };
  const Case cases[] = {
      // The named stack first, although another stack of the prop comes before it.
      {3, 1, {{{"id", 1}, {"prop_id", 5001}, {"amount", 2}}, {{"id", 2}, {"prop_id", 4001}, {"amount", 1}}}},
      // More than it holds: the rest from the other stacks in list order.
      {3, 2, {{{"id", 1}, {"prop_id", 5001}, {"amount", 1}}, {{"id", 2}, {"prop_id", 4001}, {"amount", 1}}}},
      {1, 1, {{{"id", 1}, {"prop_id", 5001}, {"amount", 1}}, {{"id", 2}, {"prop_id", 4001}, {"amount", 1}},
              {{"id", 3}, {"prop_id", 5001}, {"amount", 1}}}},
      // A stack of another prop, or none of that id: as the plain decrease.
      {2, 1, {{{"id", 1}, {"prop_id", 5001}, {"amount", 1}}, {{"id", 2}, {"prop_id", 4001}, {"amount", 1}},
              {{"id", 3}, {"prop_id", 5001}, {"amount", 1}}}},
      {9, 3, {{{"id", 2}, {"prop_id", 4001}, {"amount", 1}}}},
  };
  // The bag is built anew for each case because the decrease changes it in place. In the last case
  // stacks 1 and 3 hold 2 + 1 = 3 together, so both go and the other prop is left.
  for (const Case& c : cases) {
    d()["bag_prop"] = bag();
    info.removepropFromStack(c.stack, 5001, c.n);
    EXPECT_EQ(d()["bag_prop"], c.left) << c.stack << " " << c.n;
  }
  log.calls.clear();
  d()["bag_prop"] = bag();
  // Taking 1 empties stack 3, so the screen hears of that one cell and nothing about stack 1,
  // whose amount did not change.
  info.removepropFromStack(3, 5001, 1);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"remove 3"}));
}

TEST_F(UserInfoTest, EquipmentByHolder) {
  json e = equip(70, 2001, {{"hp", 45}});
  setEquipGradeAndScore(e);
  ASSERT_NE(info.addEquipByObj(e, HOLDER_BAG), nullptr);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"add 70", "bagfull"}));
  ASSERT_NE(info.getEquipByIdAndObj(70, HOLDER_BAG), nullptr);
  EXPECT_EQ(info.getEquipByIdAndObj(70, HOLDER_PLAYER), nullptr);

  // Wearing: out of the bag (cell removed), into the player's list with grade and score kept.
  log.calls.clear();
  // Moving an item takes two steps, out of one holder and into the next. The removed record is
  // handed back, so it can be passed on although its bag entry is gone.
  auto removed = info.removeEquipByIdAndObj(70, HOLDER_BAG);
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(log.calls, (std::vector<std::string>{"remove 70", "bagfull"}));
  json* worn = info.addEquipByObj(*removed, HOLDER_PLAYER);
  ASSERT_NE(worn, nullptr);
  EXPECT_EQ((*worn)["obj"], 1);
  EXPECT_EQ((*worn)["score"], 5);
  EXPECT_EQ(d()["bag_equip"], json::array());
  EXPECT_EQ(d()["equip"]["hero_1"].size(), 1u);
  // A second removal finds nothing and returns an empty optional.
  EXPECT_FALSE(info.removeEquipByIdAndObj(70, HOLDER_BAG).has_value());

  // A companion with a list stores it; without a list, or without a companion row, nowhere.
  json c = equip(71, 2002);
  EXPECT_NE(info.addEquipByObj(c, 11), nullptr);
  d()["equip"].erase("hero_12");
  // The record's obj becomes 12 even though nothing was stored. A caller must therefore judge
  // success by the returned pointer and not by obj.
  json forTwelve = equip(72, 2002);
  EXPECT_EQ(info.addEquipByObj(forTwelve, 12), nullptr);
  EXPECT_EQ(forTwelve["obj"], 12);
  d()["equip"]["hero_14"] = json::array();
  json forFourteen = equip(73, 2002);
  EXPECT_EQ(info.addEquipByObj(forFourteen, 14), nullptr);
  EXPECT_EQ(d()["equip"]["hero_14"], json::array());
  json none;
  EXPECT_EQ(info.addEquipByObj(none, HOLDER_BAG), nullptr);
}

TEST_F(UserInfoTest, ReplacingARecordKeepsItsPlaceAndCellAndRescoresIt) {
  d()["bag_equip"] = {equip(80, 2001), equip(81, 2002), equip(82, 2003)};
  d()["bag_equip"][1]["bagBtn"] = 5;
  json refined = equip(81, 2002, {{"str", 20}}, {{"agi", 2}});
  refined["bagBtn"] = 99;  // a server copy never names a cell; the old one is kept
  // The address check proves that the record was replaced at its old position. Grade and score are
  // worked out anew from the new attributes: one extra attribute gives grade 2.
  json* stored = info.setEquipByIdAndObj(refined);
  ASSERT_EQ(stored, &d()["bag_equip"][1]);
  EXPECT_EQ((*stored)["bagBtn"], 5);
  EXPECT_EQ((*stored)["grade"], 2);
  EXPECT_EQ((*stored)["score"], 24);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"update 81"}));

  json before = info.getUserInfo();
  // Id 83 is in no list. Item 80 is in the bag, but its copy says obj 1, so it is looked for among
  // the player's worn items and not found there. Neither call may change the document.
  EXPECT_EQ(info.setEquipByIdAndObj(equip(83, 2002)), nullptr);
  json wrongHolder = equip(80, 2001);
  wrongHolder["obj"] = 1;
  EXPECT_EQ(info.setEquipByIdAndObj(wrongHolder), nullptr);
  EXPECT_EQ(info.getUserInfo(), before);
}

TEST_F(UserInfoTest, BookListHoldsSkillBooksOfOneLevel) {
  d()["bag_prop"] = {{{"id", 1}, {"prop_id", 4001}, {"amount", 2}},
                     {{"id", 2}, {"prop_id", 4002}, {"amount", 1}},
                     {{"id", 3}, {"prop_id", 5001}, {"amount", 1}},
                     {{"id", 4}, {"prop_id", 4003}, {"amount", 6}}};
  // Matching stacks keep their bag order. A stack is listed once however many books it holds, so
  // the amounts 2 and 6 make no difference.
  json books = info.getBookList(1);
  ASSERT_EQ(books.size(), 2u);
  EXPECT_EQ(books[0]["id"], 1);
  EXPECT_EQ(books[1]["id"], 4);
}

TEST_F(UserInfoTest, SpendEntriesPayOnlyFromCurrencyAndCounterFields) {
  struct Case {
    json entry;
    bool applied;
    const char* field;
    double after;
  };
  // The rows share one document and depend on their order: the first takes cash from 100 to 90,
  // and refused rows after it check that it is still 90. honor ends at -5, so a spend does not
  // stop at zero. The vip row would raise the field if it were let through, 0 - (-5) = 5.
  const Case cases[] = {
      {{{"use_type", "cash"}, {"use_num", 10}}, true, "cash", 90},
      {{{"use_type", "gold"}, {"use_num", 250}}, true, "gold", 750},
      {{{"use_type", "boss_num"}, {"use_num", 1}}, true, "boss_num", 2},
      {{{"use_type", "honor"}, {"use_num", 5}}, true, "honor", -5},
      {{{"use_type", "level"}, {"use_num", 5}}, false, "level", 10},
      {{{"use_type", "vip"}, {"use_num", -5}}, false, "vip", 0},
      {{{"use_type", "uid"}, {"use_num", 1}}, false, "uid", 900001},
      {{{"use_type", "contribution"}, {"use_num", 1}}, false, "cash", 90},
      {{{"use_type", "cash"}}, false, "cash", 90},
      {{{"use_type", "cash"}, {"use_num", "10"}}, false, "cash", 90},
      {{{"use_type", 7}, {"use_num", 10}}, false, "cash", 90},
      {json(nullptr), false, "cash", 90},
  };
  for (const auto& c : cases) {
    logLines.clear();
    EXPECT_EQ(info.applySpendEntry(c.entry), c.applied) << c.entry.dump();
    EXPECT_EQ(self()[c.field], c.after) << c.entry.dump();
    // A refused entry leaves a log line and an applied one does not, so the log must be empty
    // exactly when the spend went through.
    EXPECT_EQ(logLines.empty(), c.applied) << c.entry.dump();
  }
  // Even an accepted field is refused while it holds text, and the text stays as it was. Reading
  // it as a number would throw.
  self()["coupon"] = "broken";
  EXPECT_FALSE(info.applySpendEntry(json{{"use_type", "coupon"}, {"use_num", 1}}));
  EXPECT_EQ(self()["coupon"], "broken");
}

// Guild contribution lives in the player's guild member entry: a spend of it goes to the guild's hook, and with
// no hook (no guild) changes nothing.
TEST_F(UserInfoTest, AContributionSpendGoesToTheGuildsMemberEntry) {
  const json entry = {{"use_type", "contribution"}, {"use_num", 40}};
  const json before = self();
  EXPECT_FALSE(info.applySpendEntry(entry));
  double contribution = 100;
  // The hook gets the amount as a positive number and does the subtraction itself, 100 - 40 = 60.
  // An entry without use_num must not reach it, so the contribution is still 60 after the last
  // call.
  info.setContributionSpend([&contribution](double amount) {
    contribution -= amount;
    return true;
  });
  EXPECT_TRUE(info.applySpendEntry(entry));
  EXPECT_EQ(contribution, 60);
  EXPECT_FALSE(info.applySpendEntry(json{{"use_type", "contribution"}}));
  EXPECT_EQ(contribution, 60);
  EXPECT_EQ(self(), before) << "the player record has no contribution field to change";
}

// Records whose order is fixed by every comparator's keys, with ties on some keys.
json sortSample() {
  // Red comes from having a master or glyph map, not from the grade: this record is red with grade
  // 2 and the next one with grade 1. The grade 5 record without either map is there to show that
  // red is compared first.
  json red = equip(1, 2001, {{"str", 1}}, {{"str", 1}});  // grade 2, red
  red["master"] = {{"hp", 0.01}};
  json glyphRed = equip(2, 2005, {{"str", 9}});
  glyphRed["glyph"] = {{"hr", 0.01}};
  json list = {red,
               glyphRed,
               equip(3, 2003, {{"str", 5}}, {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}}),  // grade 5
               equip(4, 2002, {{"str", 5}}),
               equip(5, 2006, {{"str", 5}}),
               equip(6, 2006, {{"str", 7}}),
               equip(7, 2012, {{"str", 5}}),
               equip(8, 2001),
               equip(9, 2001),
               json{{"id", 10}}};
  // The last record has just an id and stays without grade and score, so the comparators also meet
  // missing fields and a missing static row. Items 8 and 9 differ in nothing but their ids, which
  // gives a tie on the other keys.
  for (json& e : list)
    if (e.contains("prop_id")) setEquipGradeAndScore(e);
  return list;
}

std::vector<int> ids(const json& list) {
  std::vector<int> out;
  for (const json& e : list) out.push_back(e.value("id", 0));
  return out;
}

TEST_F(UserInfoTest, EveryComparatorIsAStrictWeakOrder) {
  json list = sortSample();
  using Cmp = std::function<bool(const json&, const json&)>;
  const std::pair<const char*, Cmp> orders[] = {
      {"sortForBag", [&](const json& a, const json& b) { return sortForBag(data, a, b); }},
      {"sortByGradeAndScore", [&](const json& a, const json& b) { return sortByGradeAndScore(data, a, b); }},
      {"sortForBagFan", [&](const json& a, const json& b) { return sortForBagFan(data, a, b); }},
      {"sortByScore", [&](const json& a, const json& b) { return sortByScore(data, a, b); }},
      {"sortPropOrder", [&](const json& a, const json& b) { return sortPropOrder(a, b); }},
  };
  // std::sort and std::stable_sort need a strict weak order; without one their behaviour is
  // undefined. The loops try every triple of the ten records, 1000 per comparator: no record is
  // less than itself, no two are less than each other, and less carries over from a and b to c.
  for (const auto& [name, less] : orders) {
    for (const json& a : list) {
      EXPECT_FALSE(less(a, a)) << name;
      for (const json& b : list) {
        if (less(a, b)) {
          EXPECT_FALSE(less(b, a)) << name;
        }
        for (const json& c : list) {
          if (less(a, b) && less(b, c)) {
            EXPECT_TRUE(less(a, c)) << name;
          }
          // Two records are equivalent when neither sorts before the other, and this must carry
          // over too. It can break when a comparator skips a key for records that lack it.
          bool abEq = !less(a, b) && !less(b, a), bcEq = !less(b, c) && !less(c, b);
          if (abEq && bcEq) {
            EXPECT_TRUE(!less(a, c) && !less(c, a)) << name;
          }
        }
      }
    }
  }
}

TEST_F(UserInfoTest, BagOrders) {
  // Red first (red grade 2 before non-red grade 5); grade; static level (2012 is level 20, the row-less record
  // counts 0); static place ascending (place 1, then 2002 of place 2, then 2006 of place 6); score; instance id.
  json list = sortSample();
  // After the red 1 and 2 and the grade 5 item 3, level 20 puts 7 ahead. Items 8 and 9 follow at
  // place 1 despite their low score, then 4 at place 2, then 6 before 5 at place 6, because str 7
  // scores higher than str 5.
  std::stable_sort(list.begin(), list.end(), [&](const json& a, const json& b) { return sortForBag(data, a, b); });
  EXPECT_EQ(ids(list), (std::vector<int>{1, 2, 3, 7, 8, 9, 4, 6, 5, 10}));

  d()["bag_equip"] = sortSample();
  info.SortEquipBag();  // red, grade, score, prop_id descending
  EXPECT_EQ(ids(d()["bag_equip"]), (std::vector<int>{1, 2, 3, 6, 7, 5, 4, 8, 9, 10}));

  json fan = sortSample();
  // The fan order is the one above turned round. Items 8 and 9 tie on its keys and keep their
  // order from the sample, so the expected list depends on stable_sort.
  std::stable_sort(fan.begin(), fan.end(), [&](const json& a, const json& b) { return sortForBagFan(data, a, b); });
  EXPECT_EQ(ids(fan), (std::vector<int>{10, 8, 9, 4, 5, 7, 6, 3, 2, 1}));

  info.sortBagEquipByScore();  // score, grade, prop_id descending
  // Red does not come first here: item 1 falls from first to seventh. Items 7, 5 and 4 have equal
  // scores and grades, so their prop ids 2012, 2006 and 2002 decide.
  EXPECT_EQ(ids(d()["bag_equip"]), (std::vector<int>{3, 2, 6, 7, 5, 4, 1, 8, 9, 10}));
}

TEST_F(UserInfoTest, PickerListHoldsOnePlaceAndSectWithoutReorderingTheBag) {
  d()["bag_equip"] = {equip(1, 2003, {{"str", 1}}), equip(2, 2014, {{"str", 9}}), equip(3, 2015, {{"str", 5}}),
                      equip(4, 2001, {{"str", 50}}), equip(5, 2003, {{"str", 3}})};
  for (json& e : d()["bag_equip"]) setEquipGradeAndScore(e);
  json before = d()["bag_equip"];
  // With a place and a sect, here 3 and 2, the method returns a sorted copy; without arguments, as
  // in the test above, it reorders the bag itself. Items 2 and 4 are dropped although their str is
  // higher than that of the ones kept.
  json picked = info.sortBagEquipByScore(3, 2);
  EXPECT_EQ(ids(picked), (std::vector<int>{3, 5, 1}));
  EXPECT_EQ(d()["bag_equip"], before);
}

TEST_F(UserInfoTest, PropOrderIsPropIdThenInstanceIdDescending) {
  d()["bag_prop"] = {{{"id", 1}, {"prop_id", 4001}}, {{"id", 2}, {"prop_id", 5001}}, {{"id", 3}, {"prop_id", 4001}}};
  // Prop 5001 comes before 4001, and of the two 4001 stacks the one with id 3 comes before id 1.
  info.sortPropById();
  EXPECT_EQ(ids(d()["bag_prop"]), (std::vector<int>{2, 3, 1}));
}

// Replies as a broken or hostile server might send them: every operation must survive each one.
TEST_F(UserInfoTest, MalformedDocumentsAndGainsNeverThrow) {
  // The documents go wrong at deeper and deeper levels: no data, data of the wrong type, sections
  // of the wrong type, and finally wrong values inside well-formed sections. The deeper ones get
  // past the early checks and reach the code behind them.
  const json documents[] = {
      json::object(),
      json(nullptr),
      json::array(),
      {{"data", nullptr}},
      {{"data", json::array()}},
      {{"data",
        {{"info", 5},
         {"bag_equip", json::object()},
         {"bag_prop", "x"},
         {"equip", json::array()},
         {"hero", json::object()},
         {"wing", 3}}}},
      {{"data",
        {{"info", {{"cash", "lots"}, {"gold", nullptr}, {"level", "9"}, {"role", 7}}},
         {"bag_equip", {nullptr, 3, {{"id", "x"}, {"attr", 5}, {"extra", "y"}, {"strengthen", "z"}}}},
         {"bag_prop", {nullptr, {{"prop_id", "5001"}}, {{"prop_id", 5001}, {"amount", "3"}}}},
         {"equip", {{"hero_1", nullptr}, {"hero_11", 5}, {"hero_12", {nullptr, {{"stone", {"a", nullptr}}}}}}},
         {"hero", {nullptr, {{"id", 11}, {"aura", "on"}, {"attr", 4}, {"star_level", 99}}}}}}},
  };
  // The faults lie in the entry itself, its prop_id, its num or its obj, and the last prop has no
  // static row. They go in as one list, so the loop has to get past each bad entry to reach the
  // next.
  const json gains = {nullptr,
                      5,
                      "x",
                      json::object(),
                      {{"prop_id", "100001"}, {"num", 5}},
                      {{"prop_id", 100001}, {"num", "5"}},
                      {{"prop_id", 100002}, {"num", nullptr}},
                      {{"prop_id", 5001}},
                      {{"prop_id", 5001}, {"obj", nullptr}},
                      {{"prop_id", 5001}, {"obj", 7}},
                      {{"prop_id", 2001}, {"obj", {{"attr", "x"}}}},
                      {{"prop_id", 2001}, {"obj", {{"attr", {{"str", "big"}}}, {"extra", 4}}}},
                      {{"prop_id", 999999}, {"obj", {{"id", 1}}}}};
  for (const json& doc : documents) {
    auto everything = [&] {
      // One info object goes through the documents in turn, so setUserInfo also has to cope with
      // whatever state the previous malformed document left behind.
      info.setUserInfo(doc);
      info.addProp(gains, true);
      info.addProp(json{{"prop_id", 100001}}, true);  // a map, not a list
      info.addPropNote(gains);
      // The same record is offered to the bag, the player and a companion, so the three kinds of
      // equipment list are each met in their malformed form.
      json e = json{{"id", 5}, {"prop_id", 2001}, {"attr", nullptr}};
      info.addEquipByObj(e, HOLDER_BAG);
      info.addEquipByObj(e, 1);
      info.addEquipByObj(e, 11);
      json notRecord = 5;
      info.addEquipByObj(notRecord, 0);
      info.getEquipByIdAndObj(5, 0);
      info.setEquipByIdAndObj(e);
      info.setEquipByIdAndObj(json{{"id", 5}, {"obj", "1"}});
      info.setEquipByIdAndObj(nullptr);
      info.removeEquipByIdAndObj(5, 1);
      info.removeEquipByIdAndObj(5, 0);
      info.removepropByPropId(5001, 2);
      info.getBookList(1);
      info.SortEquipBag();
      info.sortBagEquipByScore();
      info.sortBagEquipByScore(1, 1);
      info.sortPropById();
      info.applySpendEntry(json{{"use_type", "cash"}, {"use_num", 1}});
      info.getGold();
      info.setGold(1);
      info.getCash();
      info.addMeltFusion(3);
      info.getHero(11);
      info.getPveInfo();
    };
    // The document is printed on failure, because the loop alone would not show which one threw.
    EXPECT_NO_THROW(everything()) << doc.dump();
  }
}

}  // namespace
