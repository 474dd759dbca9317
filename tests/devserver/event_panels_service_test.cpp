// The stand-in game server's event panels: the flash sale's limits, stock and prices, the day's hunts with the free
// one and the advanced prize, the gem workshop's pairs and prices, the day's counts starting again each server
// day, and the ranking lists built from the accounts and the stand-in rivals.
#include "devserver/event_panels_service.h"

#include <gtest/gtest.h>

#include "devserver/activity_service.h"
#include "devserver/game_service.h"
#include "devserver/player_document.h"
#include "devserver_paths.h"

namespace {

using namespace devserver;
using nlohmann::json;

constexpr double kDay = 86400;
// One hour into day 22000, counted in days of 86400 seconds: adding kDay lands at the same hour of
// the next day, while calls made at one value of now share a day's counts.
constexpr double kNow = 22000 * kDay + 3600;

// Calls eventPanelRequest directly on a DevState and a hand-made account, so no signature, token
// or request number is involved. A test turns to another day by moving now, which call() reads
// afresh.
class EventPanelsService : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    data = GameDataIndex::fromResources(devserver::testing::resourcesDir(), &error);
    ASSERT_TRUE(data.loaded()) << error;
    // me points into state, and a test may create further accounts while using it, so creating an
    // account must leave the earlier ones at their address.
    me = &account("me", "Hero", 1, 12);
  }
  // Builds a small document: a purse of 100, VIP 0, empty bags, one free hunt a day, and workshop
  // prices 10 and 20 for level 4, which the gem test sees charged for a like and an unlike pair.
  Account& account(const std::string& id, const std::string& name, int role, int level) {
    Account& a = state.create(id, 7);
    a.document = {
        {"info", {{"uid", a.uid}, {"name", name}, {"role", role}, {"level", level}, {"vip", 0}, {"cash", 100}}},
        {"bag_equip", json::array()},
        {"bag_prop", json::array()},
        {"activity",
         {{"Indiana_Jones", {{"countdown", 100}, {"free_per_day", 1}, {"free_used_today", 0}}},
          {"stone_maker", {{"countdown", 100}, {"config", {{"4", {{"s", 10}, {"ns", 20}}}}}}}}}};
    // Items that the service gives take ids from here on, clear of the small ids that the tests
    // write into the bag by hand.
    a.nextItemId = 1000;
    return a;
  }
  json call(const std::string& iface, std::vector<std::pair<std::string, std::string>> items = {}) {
    SignedForm form;
    for (auto& [k, v] : items) form.items.push_back({k, v});
    auto reply = eventPanelRequest(state, *me, data, iface, form, now, false);
    // An interface the panels leave alone yields no reply. That fails the test here, and the null
    // JSON returned instead keeps the empty optional from being read.
    EXPECT_TRUE(reply.has_value()) << iface;
    return reply.value_or(json());
  }
  double cash() { return me->document["info"]["cash"].get<double>(); }
  double held(int propId) {
    double n = 0;
    for (const json& s : me->document["bag_prop"])
      if (s["prop_id"] == propId) n += s["amount"].get<double>();
    return n;
  }
  json offer(int id) {
    const json reply = call("activity/limitPurchaseInfo");
    for (const json& o : reply["data"]["info"])
      if (o["id"] == id) return o;
    return nullptr;
  }

  DevState state;
  GameDataIndex data;
  Account* me = nullptr;
  double now = kNow;
};

TEST_F(EventPanelsService, OtherRequestsAreLeftToTheOtherStandInsAndTheFaultModeRefuses) {
  SignedForm form;
  EXPECT_FALSE(eventPanelRequest(state, *me, data, "activity/exchange", form, now, false).has_value());
  EXPECT_EQ(eventPanelRequest(state, *me, data, "activity/rankInfo", form, now, true).value()["ret"],
            codes::kActivityRefused);
}

TEST_F(EventPanelsService, FlashSaleLimitsStockVipAndPrice) {
  struct Case {
    const char* what;
    int id;
    double vip, cash;
    int ret;
    double cost;
  };
  // The rows run in order on one account: the second bundle is refused because the row before
  // bought the one allowed. In the last sale 150 is paid and 30 comes back, so 1000 becomes 880.
  const Case cases[] = {
      {"a single item sold out on the server is still sold", 1, 0, 100, codes::kOk, 20},
      {"a bundle", 2, 0, 100, codes::kOk, 60},
      {"the bundle's one per player", 2, 0, 100, codes::kEventLimit, 0},
      {"too little currency", 3, 0, 14, codes::kNotEnoughCash, 0},
      {"from VIP 1", 4, 0, 1000, codes::kEventLimit, 0},
      {"from VIP 1, at VIP 1 (its 30 diamonds come back)", 4, 1, 1000, codes::kOk, 150 - 30},
      {"no such offer", 9, 0, 1000, codes::kNoSuchOffer, 0},
  };
  for (const Case& c : cases) {
    // VIP level and purse are set anew for each row, so a row's cost stands alone, while the
    // purchase counts carry over to the next row.
    me->document["info"]["vip"] = c.vip;
    me->document["info"]["cash"] = c.cash;
    const json reply = call("activity/buyLimitPurchase", {{"buyId", std::to_string(c.id)}});
    EXPECT_EQ(reply["ret"], c.ret) << c.what;
    EXPECT_EQ(cash(), c.cash - c.cost) << c.what;
  }
  EXPECT_EQ(held(101104), 1);
  EXPECT_EQ(offer(2)["userBought"], 1);
  EXPECT_EQ(offer(1)["serverBought"], 11);  // the others' ten and this account's one
  // The next server day starts the counts again.
  now += kDay;
  EXPECT_EQ(offer(2)["userBought"], 0);
  EXPECT_EQ(call("activity/buyLimitPurchase", {{"buyId", "2"}})["ret"], codes::kOk);
}

TEST_F(EventPanelsService, HuntsOneFreeADayThePriceAfterItAndThePrizeEveryTenth) {
  me->document["info"]["cash"] = 1000;
  json first = call("activity/buyIndianaJones", {{"times", "1"}});
  EXPECT_EQ(first["data"]["cost_cash"], 0);
  EXPECT_EQ(first["data"]["free_used_today"], 1);
  EXPECT_EQ(me->document["activity"]["Indiana_Jones"]["free_used_today"], 1);
  EXPECT_EQ(call("activity/buyIndianaJones", {{"times", "1"}})["data"]["cost_cash"], kHuntPriceOne);
  // Two hunts are behind it, so these ten run from the third to the twelfth and pass the tenth,
  // which yields the prize.
  const json ten = call("activity/buyIndianaJones", {{"times", "10"}});
  EXPECT_EQ(ten["data"]["cost_cash"], kHuntPriceTen);
  EXPECT_EQ(ten["data"]["normal_items"].size(), 10u);
  EXPECT_EQ(ten["data"]["got_adv_id"], 1);  // the tenth hunt of the day
  EXPECT_EQ(ten["data"]["new_adv_id"], 2);
  EXPECT_EQ(cash(), 1000 - kHuntPriceOne - kHuntPriceTen + 50);  // the first prize holds 50 diamonds
  const json info = call("activity/IndianaJonesInfo")["data"];
  EXPECT_EQ(info["today_used"], 12);
  EXPECT_EQ(info["aim_adv_id"], 2);
  EXPECT_EQ(call("activity/buyIndianaJones", {{"times", "3"}})["ret"], codes::kBadParameter);
  // Nine below the limit, so ten more would make one too many and the whole order is refused.
  me->eventPanels.huntsToday = kHuntMaxPerDay - 9;
  EXPECT_EQ(call("activity/buyIndianaJones", {{"times", "10"}})["ret"], codes::kEventLimit);
  // The day's free hunt is used and one more is within the limit, so the empty purse alone
  // decides.
  me->document["info"]["cash"] = 0;
  EXPECT_EQ(call("activity/buyIndianaJones", {{"times", "1"}})["ret"], codes::kNotEnoughCash);
  // With the purse still empty, success shows that the new day's hunt costs nothing.
  now += kDay;
  EXPECT_EQ(call("activity/buyIndianaJones", {{"times", "1"}})["ret"], codes::kOk);  // a new day's free hunt
}

TEST_F(EventPanelsService, TheGemWorkshopRaisesAPairOfOneLevelByItsColoursPrice) {
  // The two 101404 gems lie in separate stacks. The last digit follows the level here: a raised
  // pair of level 4 becomes 101405.
  me->document["bag_prop"] = json::array({{{"id", 1}, {"prop_id", 101404}, {"amount", 1}},
                                          {{"id", 2}, {"prop_id", 101104}, {"amount", 1}},
                                          {{"id", 3}, {"prop_id", 101404}, {"amount", 1}},
                                          {{"id", 4}, {"prop_id", 101205}, {"amount", 1}}});
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    int ret;
    double cost;
  };
  // Order matters: the unlike pair uses up one 101404 and the one 101104 for 20, leaving a single
  // 101404, which is one short for the like pair in the row after.
  const Case cases[] = {
      {"levels differ", "101404", "101205", codes::kNoSuchOffer, 0},
      {"no price for level 5", "101205", "101205", codes::kNoSuchOffer, 0},
      {"not a gem", "100300", "101404", codes::kNoSuchOffer, 0},
      {"another colour", "101404", "101104", codes::kOk, 20},
      {"the same gem needs two, across stacks", "101404", "101404", codes::kNotEnoughProps, 0},
  };
  for (const Case& c : cases) {
    const double before = cash();
    const json reply = call("activity/makeStone", {{"fromPropId", c.from}, {"toPropId", c.to}});
    EXPECT_EQ(reply["ret"], c.ret) << c.what;
    EXPECT_EQ(cash(), before - c.cost) << c.what;
  }
  EXPECT_EQ(held(101404), 1);
  EXPECT_EQ(held(101104), 0);
  EXPECT_EQ(held(101405), 1);
  me->document["bag_prop"].push_back({{"id", 9}, {"prop_id", 101404}, {"amount", 1}});
  const json same = call("activity/makeStone", {{"fromPropId", "101404"}, {"toPropId", "101404"}});
  EXPECT_EQ(same["ret"], codes::kOk);
  EXPECT_EQ(same["data"]["cost_cash"], 10);
  EXPECT_EQ(held(101404), 0);
  EXPECT_EQ(held(101405), 2);
  // Two gems are there, so the price of 10 against 5 in the purse is what refuses the pair.
  me->document["info"]["cash"] = 5;
  me->document["bag_prop"].push_back({{"id", 10}, {"prop_id", 101404}, {"amount", 2}});
  EXPECT_EQ(call("activity/makeStone", {{"fromPropId", "101404"}, {"toPropId", "101404"}})["ret"],
            codes::kNotEnoughCash);
}

TEST_F(EventPanelsService, TheRankingsHoldTheAccountsAmongTheRivals) {
  Account& other = account("other", "Mage", 2, 60);
  other.arenaRank = 1;
  account("fresh", "", 1, 99);  // no character yet: not ranked
  const json reply = call("activity/rankInfo");
  ASSERT_EQ(reply["ret"], codes::kOk);
  const json& lists = reply["data"]["rankList"];
  ASSERT_EQ(lists.size(), 4u);
  EXPECT_EQ(lists[3][0]["name"], "Mage");  // power: by level
  EXPECT_EQ(lists[1][0]["name"], "Mage");  // mages: arena rank 1 before the rival's 1 by level
  bool heroInWarriors = false;
  for (const json& e : lists[0]) heroInWarriors = heroInWarriors || e["name"] == "Hero";
  EXPECT_TRUE(heroInWarriors);
  for (const json& list : lists)
    for (const json& e : list) EXPECT_NE(e["name"], "") << list.dump();
  EXPECT_EQ(reply["data"]["power_config"].size(), 6u);
}

TEST_F(EventPanelsService, TheDaysCountsSurviveASaveAndLoad) {
  // One purchase and one free hunt leave counts above zero, so a field lost in saving would show
  // after the load.
  call("activity/buyLimitPurchase", {{"buyId", "1"}});
  call("activity/buyIndianaJones", {{"times", "1"}});
  DevState loaded;
  std::string error;
  ASSERT_TRUE(loaded.fromJson(state.toJson(), &error)) << error;
  const Account* back = loaded.byUid(me->uid);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->eventPanels.bought, (std::map<int, int>{{1, 1}}));
  EXPECT_EQ(back->eventPanels.freeHuntsToday, 1);
  // Counts without their day could not be told from those of an earlier day.
  EXPECT_EQ(back->eventPanels.day, me->eventPanels.day);
}

}  // namespace
