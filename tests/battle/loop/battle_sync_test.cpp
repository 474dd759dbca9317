/*
 * Checks that applyActivitySync carries the activity blocks of a sync object into the matching
 * registry entries, and leaves the registry as it was when a block or an entry cannot be used.
 * Registry owns the data and hands out an ActivitySeam whose callbacks work on that same data, so
 * a test makes the call and then inspects the Registry. The redraw callbacks only count or record
 * their calls.
 */
#include "battle/loop/battle_sync.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// An activity registry of four slots: newcomer 1, daily spend 2, turntable 3, accumulated charge 4.
struct Registry {
  json list = json::array({{{"info", {{"x", 1}}}},
                           {{"info", {{"accpay", 0}}}, {"canReward", true}},
                           {{"info", {{"left", 0}}}},
                           {{"info", {{"countdown", 100}, {"accpay", 5}}}}});
  json active = {{"profit", 2}};
  int marksRemoved = 0, buttonNotes = 0;
  std::vector<double> restarted;

  // The callbacks capture this, so the Registry must outlive every seam made from it.
  // Activity_ActArr and UserActiveInfo return pointers to the members, which lets the sync write
  // straight into them.
  ActivitySeam seam() {
    ActivitySeam s;
    s.Activity_ActArr = [this] { return &list; };
    // Slots count from 1 while the list counts from 0: ACT_TYPE_PAY_TEMP gives 4 and its entry is
    // list[3]. An unknown kind gives 0.
    s.slotOf = [](const std::string& kind) {
      if (kind == "ACT_TYPE_NEW") return 1;
      if (kind == "ACT_TYPE_DAILY") return 2;
      if (kind == "ACT_TYPE_ZHUAN") return 3;
      if (kind == "ACT_TYPE_PAY_TEMP") return 4;
      return 0;
    };
    s.UserActiveInfo = [this] { return &active; };
    s.IsDailyCanReward = [](const json& info) { return info.value("accpay", 0.0) >= 100; };
    s.IsZhuanCanReward = [](const json& info) { return info.value("left", 0.0) > 0; };
    s.setActButtonNote = [this] { ++buttonNotes; };
    s.removeNoteNode = [this](json&) { ++marksRemoved; };
    s.restartCountdown = [this](json&, double seconds) { restarted.push_back(seconds); };
    return s;
  }
};

TEST(BattleSync, TheActivityPartUpdatesEachEntryThatHasARecord) {
  Registry r;
  json sync = {{"profit", 6},
               {"daily_pay", {{"accpay", 30}}},
               {"daily_lottery", {{"left", 2}}},
               {"accpay", {{"countdown", 40}, {"accpay", 9}}}};
  applyActivitySync(sync, 9, r.seam());
  EXPECT_TRUE(r.list[0].is_null());  // the newcomer slot empties after day 8
  EXPECT_EQ(r.list.size(), 4u);      // and nothing moves
  EXPECT_EQ(r.active["profit"], 6);
  EXPECT_EQ(r.list[1]["info"]["accpay"], 30);
  // 30 is below the 100 that IsDailyCanReward asks for, so the flag falls from its starting true.
  EXPECT_EQ(r.list[1]["canReward"], false);
  EXPECT_EQ(r.marksRemoved, 1);
  EXPECT_EQ(r.list[2]["info"]["left"], 2);
  // This entry starts without a canReward key, so the sync has to add it; left is 2, which is
  // above 0.
  EXPECT_EQ(r.list[2]["canReward"], true);
  EXPECT_EQ(r.buttonNotes, 1);
  EXPECT_EQ(r.list[3]["info"]["countdown"], 40);
  EXPECT_EQ(r.list[3]["info"]["accpay"], 9);
  EXPECT_EQ(r.restarted, std::vector<double>{40});
}

TEST(BattleSync, MissingRecordsAndBrokenBlocksChangeNothing) {
  struct Case {
    const char* name;
    json sync;
    double regdays;
    std::function<void(Registry&)> prepare;
  };
  // The first case sits on the day limit itself. The others use day 2, so the newcomer entry stays
  // and cannot disturb the comparison.
  const Case cases[] = {
      {"day 8 keeps the newcomer", json::object(), 8, {}},
      {"null blocks", {{"profit", nullptr}, {"daily_pay", nullptr}, {"daily_lottery", nullptr}, {"accpay", nullptr}}, 2, {}},
      {"blocks of the wrong type", {{"daily_pay", 5}, {"daily_lottery", "x"}, {"accpay", json::array()}}, 2, {}},
      {"values of the wrong type",
       {{"daily_pay", {{"accpay", "30"}}}, {"daily_lottery", {{"left", nullptr}}}, {"accpay", {{"countdown", "9"}}}}, 2, {}},
      {"entries without a record",
       {{"daily_pay", {{"accpay", 30}}}, {"daily_lottery", {{"left", 2}}}, {"accpay", {{"countdown", 40}}}},
       2,
       [](Registry& r) {
         for (size_t i = 1; i < 4; ++i) r.list[i].erase("info");
       }},
      {"empty slots",
       {{"daily_pay", {{"accpay", 30}}}, {"daily_lottery", {{"left", 2}}}, {"accpay", {{"countdown", 40}}}},
       2,
       [](Registry& r) {
         for (size_t i = 1; i < 4; ++i) r.list[i] = nullptr;
       }},
      {"no profit in the activity record", {{"profit", 6}}, 2, [](Registry& r) { r.active.erase("profit"); }},
  };
  for (const Case& c : cases) {
    Registry r;
    if (c.prepare) c.prepare(r);
    // Both copies are taken after prepare, so a difference can only come from the sync and not
    // from the case's own setup.
    const json before = r.list;
    const json activeBefore = r.active;
    applyActivitySync(c.sync, c.regdays, r.seam());
    EXPECT_EQ(r.list, before) << c.name;
    EXPECT_EQ(r.active, activeBefore) << c.name;
    EXPECT_TRUE(r.restarted.empty()) << c.name;
    EXPECT_EQ(r.buttonNotes, 0) << c.name;
  }
  // Without the activities subsystem every slot is empty: the sync asks nothing of the seam's empty slots.
  EXPECT_NO_THROW(applyActivitySync({{"daily_pay", {{"accpay", 1}}}, {"profit", 3}}, 9, ActivitySeam{}));
  // A registry whose redraw slots are empty still takes the values; only the redraws are left out.
  Registry r;
  // The copied callbacks still point at r, so what the sync writes through bare shows up in r.
  ActivitySeam bare = r.seam();
  bare.IsDailyCanReward = nullptr;
  bare.removeNoteNode = nullptr;
  bare.IsZhuanCanReward = nullptr;
  bare.setActButtonNote = nullptr;
  bare.restartCountdown = nullptr;
  applyActivitySync(
      {{"daily_pay", {{"accpay", 30}}}, {"daily_lottery", {{"left", 2}}}, {"accpay", {{"countdown", 40}}}}, 2, bare);
  EXPECT_EQ(r.list[1]["info"]["accpay"], 30);
  EXPECT_EQ(r.list[1]["canReward"], false);
  EXPECT_EQ(r.list[2]["info"]["left"], 2);
  // With left at 2 the registry's own predicate would say true; false shows that a missing
  // predicate counts as nothing to collect.
  EXPECT_EQ(r.list[2]["canReward"], false);
  EXPECT_EQ(r.list[3]["info"]["countdown"], 40);
  EXPECT_EQ(r.marksRemoved + r.buttonNotes, 0);
  EXPECT_TRUE(r.restarted.empty());
}

}  // namespace
