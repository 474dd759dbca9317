// The shipped plays that a test checks beyond their own end (each play ends by holding the client's document
// against the server's): what the stand-in servers answered and keep afterwards. Each runs as scripts/launch runs
// it (play_runs.h), on the starting account its file names.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "play_runs.h"

namespace {

using nlohmann::json;
using plays::ClientRun;
using Answered = std::map<std::string, std::vector<int>>;

// The amount of a prop over every stack of the bag.
double held(const json& document, int propId) {
  double n = 0;
  for (const auto& stack : document["bag_prop"])
    if (stack["prop_id"] == propId) n += stack["amount"].get<double>();
  return n;
}

class ShippedPlayChecks : public plays::PlayRuns {
 protected:
  // What one account of the last run's servers keeps beyond its document, read under the state's lock.
  template <class F>
  auto account(F&& read) {
    return servers().servers().state().with([&](devserver::DevState& st) {
      const devserver::Account* last = nullptr;
      for (auto& [id, a] : st.accounts())
        if (a.document.contains("info") && (!last || a.uid > last->uid)) last = &a;
      return read(*last);
    });
  }
};

// The item screens, played by a new account: every item request is answered as asked, the refused sale of the
// locked ring never leaves the device, the mastery book goes from the stack the player opened.
TEST_F(ShippedPlayChecks, TheItemScreensPlayIsAnsweredAsAskedAndUsesTheOpenedStack) {
  runAndFinish("item_screens.play");
  if (HasFailure()) return;
  Answered answered = this->answered();
  EXPECT_EQ(answered["equip/load"], (std::vector<int>{0, 0})) << "the guide's weapon and the ring";
  EXPECT_EQ(answered["equip/swap"], std::vector<int>{0});
  EXPECT_EQ(answered["equip/lock"], std::vector<int>{0});
  EXPECT_EQ(answered["equip/unlock"], std::vector<int>{0});
  EXPECT_EQ(answered["item/sell"], std::vector<int>{0}) << "the locked ring's sale was refused on the device";
  EXPECT_EQ(answered["item/use"], std::vector<int>{0});
  EXPECT_EQ(answered["shop/bagslot"], std::vector<int>{0});
  EXPECT_EQ(answered["item/autosell"], std::vector<int>{0});
  const json doc = document();
  // The sect's book: its second stack (83) went, the first (79) stays.
  std::set<double> books;
  for (const auto& stack : doc["bag_prop"])
    if (stack["prop_id"] == 102311) books.insert(stack["id"].get<double>());
  EXPECT_EQ(books, std::set<double>{79});
  EXPECT_EQ(doc["info"]["bagslots"], 80);
  EXPECT_EQ(doc["equip"]["hero_1"].size(), 2u);
}

// The charge activities' play: a pack bought, then every charge panel's claim and both spins accepted by the
// stand-in server, whose account holds the claims afterwards; the boss fought after the blessing's key opened the
// blessing's box.
TEST_F(ShippedPlayChecks, TheChargeActivitiesPlayLeavesTheClaimsOnTheServersAccount) {
  runAndFinish("charge_activities.play");
  if (HasFailure()) return;
  // The boss fought with the blessing's first-day key opened the day's blue box, which gave the blessing's item;
  // the sweep after it was answered.
  bool blessedBox = false;
  for (const auto& r : servers().servers().requestLog())
    if (r.interfaceName == "pve/fight" && r.boxBlessing.is_array() && !r.boxBlessing.empty() &&
        r.boxBlessing[0].is_array() && !r.boxBlessing[0].empty())
      blessedBox = true;
  EXPECT_TRUE(blessedBox);
  Answered answered = this->answered();
  EXPECT_EQ(answered["pve/fastboss"], std::vector<int>{0});
  for (const char* iface : {"activity/rewardFirstPay", "activity/activeLifeVipCard", "activity/rewardLifeVipCard",
                            "activity/conpayaward", "activity/rewardNServerPay", "activity/lottery",
                            "activity/lotteryTen", "activity/freecard", "activity/vip", "activity/boxblessingaward"})
    EXPECT_EQ(answered[iface], std::vector<int>{0}) << iface;
  const json doc = document();
  const json& info = doc["info"];
  EXPECT_EQ(info["firstpay_extra"], json({{"103", 1}}));
  EXPECT_EQ(info["conpay_reward"], 1);
  EXPECT_EQ(info["free_card"], json::array({1}));
  EXPECT_EQ(info["vip_benefit"], 1);
  const json& act = doc["activity"];
  EXPECT_EQ(act["newserver_pay"]["reward"], json({{"300", 1}}));
  EXPECT_EQ(act["daily_lottery"]["left"], 1);
  EXPECT_EQ(act["has_life_vip_card"], 1);
  EXPECT_EQ(act["life_vip_card"], 1);
  EXPECT_EQ(act["daily_boxBlessing"]["awardId"], 0);
}

// The activity tab's event panels: each request answered as asked, and the day's purchases and hunt kept by the
// server.
TEST_F(ShippedPlayChecks, TheEventPanelsPlayKeepsTheDaysPurchasesAndHunt) {
  runAndFinish("event_panels.play");
  if (HasFailure()) return;
  Answered answered = this->answered();
  EXPECT_EQ(answered["activity/makeStone"], std::vector<int>{0});
  EXPECT_EQ(answered["activity/IndianaJonesInfo"], std::vector<int>{0});
  EXPECT_EQ(answered["activity/buyIndianaJones"], std::vector<int>{0});
  EXPECT_EQ(answered["activity/buyLimitPurchase"], (std::vector<int>{0, 0}));
  EXPECT_EQ(answered["activity/limitPurchaseInfo"], (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(answered["activity/rankInfo"], std::vector<int>{0});
  const devserver::EventPanelsRecord record = account([](const devserver::Account& a) { return a.eventPanels; });
  EXPECT_EQ(record.bought, (std::map<int, int>{{1, 1}, {2, 1}}));
  EXPECT_EQ(record.huntsToday, 1);
  EXPECT_EQ(record.freeHuntsToday, 1);
  const json doc = document();
  EXPECT_EQ(doc["activity"]["Indiana_Jones"]["free_used_today"], 1);
  EXPECT_EQ(held(doc, 101405), 1) << doc["bag_prop"].dump();
}

// The stage screens end to end: the stage play (the ticket used, an attempt bought, a sweep, a fast fight and the
// idle fights meanwhile), then the same account two hours later, whose first fight brings the report of the time
// away; whatever the clock of the run before stood at.
TEST_F(ShippedPlayChecks, TheStagePlayThenTwoHoursAwayBringTheReport) {
  const std::vector<ClientRun> runs = runPlay(plays::shippedPlay("stage_map_offline.play"));
  ASSERT_EQ(runs.size(), 2u);
  for (const ClientRun& r : runs) {
    ASSERT_EQ(r.status, 0) << r.text();
    ASSERT_TRUE(r.has("play: done")) << r.text();
  }
  for (const char* popup : {"popup: buytimes", "popup: confirm", "popup: cleanboss", "popup: battlefast"})
    EXPECT_TRUE(runs[0].has(popup)) << popup << "\n" << runs[0].text();
  EXPECT_TRUE(runs[1].has("popup: offlinereport")) << runs[1].text();
  EXPECT_EQ(held(document(), 100012), 0) << "the one ticket was used";
}

TEST_F(ShippedPlayChecks, ThePvpPlayCreatesARaidTeamReadsItsReportAndFightsTheClash) {
  const ClientRun run = runAndFinish("pvp_raid_clash.play");
  if (HasFailure()) return;
  for (const char* popup : {"popup: creatdw", "popup: battleresult", "popup: checkresult", "popup: hfqunp"})
    EXPECT_TRUE(run.has(popup)) << popup << "\n" << run.text();
}

TEST_F(ShippedPlayChecks, TheWorkshopPlayStrengthensRefinesAndSetsGemsAsTheServerKeepsIt) {
  runAndFinish("workshop.play");
  if (HasFailure()) return;
  Answered answered = this->answered();
  EXPECT_EQ(answered["equip/strengthen"], std::vector<int>(5, 0));
  EXPECT_EQ(answered["equip/refine"], (std::vector<int>{0, 0}));
  EXPECT_EQ(answered["equip/slot"], (std::vector<int>{0, 0}));
  EXPECT_EQ(answered["equip/stone"], (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(answered["equip/unloadstone"], std::vector<int>{0});
  EXPECT_EQ(answered["item/stoneupgrade"], std::vector<int>{0});
  // The necklace of quality 3 (instance 29): +5, four pores, its two gems, the sapphire and the ruby set again
  // after the second refine, in the record that refine left.
  const json doc = document();
  json necklace;
  for (const auto& e : doc["equip"]["hero_1"])
    if (e["id"] == 29) necklace = e;
  ASSERT_TRUE(necklace.is_object()) << doc["equip"].dump();
  EXPECT_EQ(necklace["strengthen"], 5);
  EXPECT_EQ(necklace["slots"], 4);
  EXPECT_EQ(necklace["stone"], (json::array({101403, 101103, 101303, 101202})));
}

// The red swords of the play's player (instances 1 to 12, the plain level-20 sword 13): fed twice and the bonus
// moved.
TEST_F(ShippedPlayChecks, TheArtifactPlayFeedsTwiceAndMovesTheBonus) {
  runAndFinish("artifact.play");
  if (HasFailure()) return;
  Answered answered = this->answered();
  EXPECT_EQ(answered["equip/swallow"], (std::vector<int>{0, 0}));
  EXPECT_EQ(answered["equip/inherit"], std::vector<int>{0});
  const json doc = document();
  std::map<int, json> bag;
  for (const auto& e : doc["bag_equip"]) bag[e["id"].get<int>()] = e;
  // The auto-select fed 2 to 7 (6 to rise 1 -> 3 with 2 over), the hand 8 and 9 (2 more, 4 of the 5 to level 4);
  // then the artifact moved from 1 to the level-20 sword 13.
  for (int fed = 2; fed <= 9; ++fed) EXPECT_TRUE(bag[fed]["master"].is_null()) << fed;
  EXPECT_FALSE(bag[9]["glyph"].is_null()) << "the main item has no glyph to take in";
  EXPECT_FALSE(bag[10]["glyph"].is_null());
  EXPECT_FALSE(bag[11]["master"].is_null()) << "never the locked one";
  EXPECT_TRUE(bag[1]["master"].is_null());
  EXPECT_EQ(bag[13]["master_level"], 3);
  EXPECT_EQ(bag[13]["master_exp"], 4);
}

TEST_F(ShippedPlayChecks, TheSmithsPlayMeltsBuysAndMakesAsTheServerKeepsIt) {
  runAndFinish("smelt_forge.play");
  if (HasFailure()) return;
  Answered answered = this->answered();
  // The automatic six, the two picked by hand, the batch of white items left.
  EXPECT_EQ(answered["equip/fusion"], (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(answered["shop/info"], std::vector<int>{0});
  EXPECT_EQ(answered["shop/buy"], std::vector<int>{0});
  EXPECT_EQ(answered["shop/refresh"], std::vector<int>{0});
  EXPECT_EQ(answered["equip/makeinfo"], std::vector<int>{0});
  EXPECT_EQ(answered["equip/make"], std::vector<int>{0});
  // No white item that the batch melt saw is left (the forge's purchase and the special item are the two newest
  // records of those); a red glyph item from the special forge is in the bag; the prestige paid for it. The idle
  // fights go on through the play, and how many come after the batch melt depends on how fast the machine runs
  // the client: what they bring after it is not the melt's to take.
  std::set<double> broughtLater;
  int fusions = 0;
  for (const devserver::RequestRecord& r : servers().servers().requestLog()) {
    if (r.interfaceName == "equip/fusion") ++fusions;
    if (fusions == 3 && r.interfaceName == "pve/fight")
      broughtLater.insert(r.equipmentGained.begin(), r.equipmentGained.end());
  }
  json doc = document();
  json& bagEquip = doc["bag_equip"];
  for (auto e = bagEquip.begin(); e != bagEquip.end();)
    e = broughtLater.count((*e)["id"].get<double>()) ? bagEquip.erase(e) : e + 1;
  std::vector<double> ids;
  for (const auto& e : doc["bag_equip"]) ids.push_back(e["id"].get<double>());
  std::sort(ids.begin(), ids.end());
  ASSERT_GE(ids.size(), 2u);
  const double newest = ids[ids.size() - 2];
  int whites = 0, glyphItems = 0;
  for (const auto& e : doc["bag_equip"]) {
    if (e["id"].get<double>() >= newest) {
      if (e.contains("glyph") && e["glyph"].is_object()) ++glyphItems;
      continue;
    }
    const bool plain = !e.contains("extra") || e["extra"].is_null() || e["extra"].empty();
    const bool red = (e.contains("glyph") && !e["glyph"].is_null()) || (e.contains("master") && !e["master"].is_null());
    if (plain && !red && (e["stone"].is_null() || e["stone"].empty()) && e.value("locked", 0) == 0) ++whites;
  }
  EXPECT_EQ(whites, 0) << doc["bag_equip"].dump();
  EXPECT_EQ(glyphItems, 1) << "the special forge's item";
  EXPECT_EQ(doc["info"]["prestige"], 500);
}

TEST_F(ShippedPlayChecks, TheForgeGuideIsReportedOnceAndItsHandLeadsToTheMelt) {
  runAndFinish("smelt_guide.play");
  if (HasFailure()) return;
  Answered answered = this->answered();
  EXPECT_EQ(answered["user/guide"], std::vector<int>{0});
  EXPECT_EQ(document()["info"]["guide"], 8388607) << "the server keeps the forge guide's bit";
  EXPECT_EQ(answered["equip/fusion"], std::vector<int>{0}) << "the melt button's press under the hand";
}

// A token accepted, its task collected, four merged, a run of wing attempts.
TEST_F(ShippedPlayChecks, TheWingsPlayAcceptsCollectsMergesAndUpgradesAsTheServerKeepsIt) {
  runAndFinish("wings_tokens.play");
  if (HasFailure()) return;
  Answered answered = this->answered();
  EXPECT_EQ(answered["wing/tokenuse"], std::vector<int>{0});
  EXPECT_EQ(answered["wing/tokenreward"], std::vector<int>{0});
  EXPECT_EQ(answered["wing/tokenmerge"], std::vector<int>{0});
  EXPECT_EQ(answered["wing/upgrade"].size(), 10u) << "a run of ten with the means for more";
  for (int ret : answered["wing/upgrade"]) EXPECT_EQ(ret, 0);
  EXPECT_FALSE(answered["wing/rank"].empty());
  const json doc = document();
  EXPECT_EQ(doc["wing"]["day_limit"], 1);
  EXPECT_TRUE(doc["wing"]["lv"].get<double>() > 0 || doc["wing"]["luck"].get<double>() > 0);
  const json tasks = account([](const devserver::Account& a) { return a.wings.tasks; });
  EXPECT_TRUE(tasks.empty()) << tasks.dump();
  EXPECT_EQ(held(doc, 100701), 9 - 1 - 4) << "one accepted, four merged, of eight and the starter bag's one";
  EXPECT_EQ(held(doc, 100702), 1);
}

// Three tomes fused, the free single draw and the discounted ten-draw.
TEST_F(ShippedPlayChecks, TheMasteryPlayFusesAndDrawsAsTheServerKeepsIt) {
  runAndFinish("mastery.play");
  if (HasFailure()) return;
  Answered answered = this->answered();
  EXPECT_EQ(answered["skill/fusion"], std::vector<int>{0});
  EXPECT_EQ(answered["skill/lottery"], (std::vector<int>{0, 0}));
  const json doc = document();
  EXPECT_EQ(doc["info"]["free_book"], 1);
  EXPECT_EQ(doc["info"]["skill_book"], 1);
  EXPECT_EQ(doc["info"]["cash"], 5000 - 1500);
  for (int fused : {102112, 102122, 102132}) EXPECT_EQ(held(doc, fused), 0) << "the three tomes were fused";
}

// The character made by the guest play, logged in again: a skill moved, one levelled, the second companion sent to
// fight.
TEST_F(ShippedPlayChecks, TheCompanionsPlayMovesASkillLevelsOneAndSendsTheSecondCompanionToFight) {
  const ClientRun run = runAndFinish("companions.play");
  if (HasFailure()) return;
  EXPECT_TRUE(run.has("popup: jnshuom")) << run.text();
  const json doc = document();
  const json& set = doc["info"]["pve_skill"];
  ASSERT_EQ(set.size(), 4u) << doc["info"].dump();
  const int role = doc["info"]["role"].get<int>();
  // A new account's set is its class's first four skills in order; the third moved into the second slot.
  EXPECT_EQ(set, json({role * 100 + 1, role * 100 + 3, role * 100 + 2, role * 100 + 4}));
  EXPECT_EQ(doc["skill"][0]["level"], 2) << doc["skill"].dump();
  for (const auto& hero : doc["hero"]) EXPECT_EQ(hero["status"], hero["id"] == 12 ? 1 : 0) << hero.dump();
  EXPECT_EQ(held(doc, 100600), 2);
}

// Trains, refreshes with one lock, stars up, merges pills and activates an aura.
TEST_F(ShippedPlayChecks, TheGrowthPlayTrainsRefreshesStarsUpMergesAndActivatesAnAura) {
  runAndFinish("companion_growth.play");
  if (HasFailure()) return;
  Answered answered = this->answered();
  for (const char* name : {"hire/ctrain", "hire/csave", "hire/srefresh", "hire/star", "hire/propup", "hire/auraActive"})
    EXPECT_EQ(answered[name], std::vector<int>{0}) << name;
  const json doc = document();
  const json& first = doc["hero"][0];
  EXPECT_EQ(first["star_level"], 3) << first.dump();
  EXPECT_EQ(first["aura"], json({1, 0, 0}));
  EXPECT_EQ(first["skill"][0], 101) << "the locked slot kept its skill";
  EXPECT_EQ(doc["info"]["skill_refresh"], 1);
  EXPECT_EQ(doc["info"]["hero_star"]["hero_11"], 1);
  // The idle fights of the play add their silver on top of what the screens spent.
  EXPECT_GE(doc["info"]["gold"].get<double>(), 500000 - 36 * 500 - 50000 - 200000);
}

// The seller's play, then the buyer's on the same servers: one player's listing is bought by the other.
TEST_F(ShippedPlayChecks, TheShopPlaysFinishInTheirOrderAndOnePlayersListingIsBoughtByTheOther) {
  runAndFinish("shops_2_buyer.play");
  if (HasFailure()) return;
  servers().servers().state().with([](devserver::DevState& st) {
    const json& listings = st.market["listings"];
    const auto mine = std::find_if(listings.begin(), listings.end(),
                                   [](const json& l) { return l.value("seller", int64_t{0}) != 0; });
    ASSERT_NE(mine, listings.end()) << st.market.dump();
    EXPECT_TRUE(mine->value("sold", false));
    const devserver::Account* buyer = nullptr;
    for (auto& [id, account] : st.accounts())
      if (account.uid != (*mine)["seller"].get<int64_t>()) buyer = &account;
    ASSERT_NE(buyer, nullptr);
    const auto& bag = buyer->document["bag_equip"];
    EXPECT_TRUE(std::any_of(bag.begin(), bag.end(), [&](const json& e) {
      return e["prop_id"] == (*mine)["obj"]["prop_id"] && e["extra"] == (*mine)["obj"]["extra"];
    }));
  });
}

// The founder runs through a season's first rounds: the teams panel shows him in the team the guild record gives
// him, he moves to team 2 and inspires the guild; the servers' guild record keeps the move.
TEST_F(ShippedPlayChecks, TheGuildWarPlayMovesTheFounderToTeamTwoAndInspires) {
  runAndFinish("guild_5_war.play");
  if (HasFailure()) return;
  Answered answered = this->answered();
  EXPECT_EQ(answered["union/battleteam"], std::vector<int>{0});
  EXPECT_EQ(answered["union/khubinspire"], std::vector<int>{0});
  servers().servers().state().with([](devserver::DevState& st) {
    ASSERT_EQ(st.guildWorld.guilds.size(), 4u) << "the three stand-in guilds and the founded one";
    const json& founded = st.guildWorld.guilds.back();
    ASSERT_EQ(founded["member"].size(), 1u);
    EXPECT_EQ(founded["member"][0]["union_battle_team"], 2);
  });
}

}  // namespace
