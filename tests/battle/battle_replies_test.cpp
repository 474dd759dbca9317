// Every successful reply of the battle screens (settings, arena, clash, raid, the hub's records, boss attempts)
// with one of its fields absent, JSON null or of the wrong type, each on a fresh fixture: a field the reply only
// echoes from the request is read as the request named it; a part the reply may leave out keeps its own value
// while the rest is applied; any other keeps what the document holds, and nothing shows as done.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "battle/arena/arena_layer.h"
#include "battle/boss/boss_attempts.h"
#include "battle/pvp/pvp_fixture.h"
#include "battle/settings/battle_setting.h"
#include "core/data/constants.h"
#include "support/reply_cases.h"

namespace {

using nlohmann::json;
using pvptest::clashRecord;
using pvptest::member;
using pvptest::raidRecord;
using testing_support::BrokenOutcome;
using testing_support::FieldForm;

// The alias below names this class as a template argument, and the class in turn takes that alias
// in its list of bases, so the name has to be declared ahead of both.
class BattleReplies;
using Case = testing_support::ReplyFieldCase<BattleReplies>;

// This is the id of one stack in the bag, not a prop id: the "item/use" replies name it in "id",
// while tickets() finds the same stack by PROP_ID_BOSS_NUM.
constexpr double kTicket = 64;  // the bag stack of boss tickets

// The PvP screens of the PvP fixture, with the arena tab (keeping its own record), the settings popup and the
// boss attempts beside them, on the same frame and request path.
class BattleReplies : public pvptest::PvpTest, public testing::WithParamInterface<std::tuple<Case, FieldForm>> {
 public:
  // The base SetUp runs first because the rest writes to the player document and takes nodes from
  // the frame. The values are starting points the cases compare against: only 201 is set, one boss
  // attempt is left, none is bought, and two tickets are in the bag. The callbacks look the
  // document up when they are called and capture the fixture, which owns the screens.
  void SetUp() override {
    PvpTest::SetUp();
    self()["setting"] = json::array({201});
    self()["boss_num"] = 1;
    self()["buy_boss_num"] = 0;
    self()["vip"] = 3;
    data()["bag_prop"] = json::array({{{"id", kTicket}, {"prop_id", PROP_ID_BOSS_NUM}, {"amount", 2}}});
    ArenaDeps a;
    a.setView(frame->deps());
    a.frameNode = [this](const std::string& name) { return frame->node(name); };
    a.CommonCashNeed = [this] { ++cashNeeds; };
    a.setMainTaskByIndex = [this](int i) { mainTasks.push_back(i); };
    arena.configure(std::move(a));
    BattleSettingDeps s;
    s.userSelfInfo = [this] { return &self(); };
    settings.configure(std::move(s));
    BossDeps b;
    b.texts.lan = [this] { return &lan; };
    b.texts.gameData = [this] { return &gameData; };
    b.texts.userInfo = [this] { return userInfo.get(); };
    b.CommonCashNeed = [this] { ++cashNeeds; };
    boss.configure(std::move(b));
  }
  // The cases are free functions and lambdas outside the class, so they drive the fixture and read
  // it through these public members.
  void reply(const json& payload) { answer(payload); }
  json& me() { return self(); }
  double cash() { return userInfo->getCash(); }
  // A bag without a ticket stack gives a null pointer and counts as 0 tickets.
  double tickets() {
    const json* s = userInfo->getPropByPropid(PROP_ID_BOSS_NUM);
    return s ? (*s)["amount"].get<double>() : 0;
  }
  bool shows(const std::string& key) { return noted(key); }
  void ok() { pressOk(); }
  void tapOn(engine::Node* n) { tap(n); }
  engine::Node* inPopups(const std::string& name) { return popupNode(name); }
  // Tile names count from 1 while the record's "list" counts from 0, so tile 2 is the entry that
  // clashStatus reads at index 1.
  engine::Node* clashTile(int n) { return find(*team->mTeamEnemyLayer, "teamEnemy" + std::to_string(n)); }
  engine::Node* rosterNode(const std::string& name) { return find(*raid->mGroupTeam, name); }
  void openRaidWith(const json& record) { openRaid(record); }
  void openClashWith(const json& record) { openClash(record); }
  // Filled by the arena's setMainTaskByIndex callback, so an empty list means that no main task
  // was marked.
  std::vector<int>& tasksMarked() { return mainTasks; }
  GroupRaid& raidView() { return *raid; }
  TeamLayer& clash() { return *team; }
  PvpHub& pvpHub() { return *hub; }

  ArenaLayer arena;
  BattleSetting settings;
  BossAttempts boss;
};

// Two of these records differ only in "num", so that number alone tells whether a later reply
// replaced the first: 2 is loaded and 4 is sent.
json arenaRecord(double num) {
  return {{"self", {{"idx", 412}}},
          {"player", json::array({{{"uid", 9001}, {"name", "Rival"}, {"idx", 411}}})},
          {"num", num}};
}
// Fetches and answers once before the step under test, so that a broken reply afterwards meets a
// record with num 2 and opponent 9001 that it could damage.
void loadArena(BattleReplies& t) {
  t.arena.fetchArenaInfo({});
  t.reply(arenaRecord(2));
}
json leaderTeam() { return json::array({member(100234, "Aldric", 5000, 32, 1), member(7, "Brisa", 3000, 30)}); }
// The team button is tapped before the roster is searched, because the node named after uid 7 is
// dereferenced and must be there by then. The kick itself waits for the OK of its dialog.
void kickBrisa(BattleReplies& t) {
  t.openRaidWith(raidRecord(0, 3, 300, leaderTeam(), 1));
  t.tapOn(t.raidView().mGroupButtonTeam);
  t.raidView().kickMember(*t.rosterNode("7"));
  t.ok();
}
// Looks for the uid instead of counting members, so removing the wrong member does not pass as the
// kick that was asked for.
bool brisaGone(BattleReplies& t) {
  for (const json& m : t.raidView().UserGroupInfo["member"])
    if (m["uid"] == 7) return false;
  return true;
}
// Box 1 is entry 0 of "award", the entry the three box cases read.
void claimBoxOne(BattleReplies& t) {
  t.openClashWith(clashRecord(12, 3));
  t.clash().onBoxClicked(1, 3);
}
// The held countdown is set to 7 only after the challenge has been pressed. A reply that is
// applied in full brings 30, so 7 afterwards proves that the cooldown was kept.
void challengeTile(BattleReplies& t) {
  t.openClashWith(clashRecord(12, 0, 0));
  t.tapOn(t.clashTile(2));
  t.tapOn(t.inPopups("teamChallenge"));
  t.clash().UserTeamInfo["countdown"] = 7;  // what the record holds when the reply comes
}
json fightReport() {
  return {{"round", 1}, {"status", 1}, {"vs", "Rival 2"}, {"self_log", json::array()}, {"vs_log", json::array()}};
}
// An entry without a status reads as -1, which cannot be mistaken for the 1 of a beaten tile.
double clashStatus(BattleReplies& t) { return t.clash().UserTeamInfo["list"][1].value("status", -1.0); }

// The need for an attempt is raised directly, so the ticket dialog comes up although the fixture
// still has one attempt left.
void useTicket(BattleReplies& t) {
  t.boss.BossNumNeed({1, 1002});
  t.ok();
}

// No pending choice is handed over, so the purchase stands alone and the case sees only what the
// reply changes.
void buyAttempts(BattleReplies& t) {
  t.boss.BuyBossPopup(std::nullopt);
  t.ok();
}

// Starts from user_status 0, so the 3 in the reply's record shows that the raid was taken over.
void createRaid(BattleReplies& t) {
  t.openRaidWith(raidRecord(0, 0));
  t.tapOn(t.raidView().mGroupButtonCreate);
  t.ok();
}

// The tap alone sends the request; unlike the raid and the reset there is no dialog to confirm.
void inspire(BattleReplies& t) {
  t.openClashWith(clashRecord(12, 0));
  t.tapOn(t.clash().mTeamButtonInspire);
}

// Each entry gives a name, the steps that send the request, a whole reply, the field to break, the
// expected outcome, a check that the reply took effect and, where something must stay, a reading
// of what is held. AsAsked expects the effect, Keeps expects no effect and an unchanged reading,
// and KeepsField expects the effect with only the reading unchanged. A last list limits the forms
// a field is broken in.
std::vector<Case> cases() {
  // From 1 attempt and 2 tickets, one use gives 2 and 1. Both are checked because a broken "id" or
  // "n" must still add the attempt and take the ticket, as the request named stack 64 and one
  // piece.
  auto bossTicketUsed = [](BattleReplies& t) { return t.me()["boss_num"] == 2 && t.tickets() == 1; };
  return {
      // "user/setting": the saved list is the server's; a success without one saved what the request sent.
      {"SettingsSaved",
       [](BattleReplies& t) {
         // The popup is entered before its icon is tapped, and the document still holds 201 alone
         // until the save is answered.
         t.settings.BattleSettingEnter();
         t.tapOn(t.settings.mBattleSettingIcon[0]);  // 101 on; 201 stays on
         t.settings.onBattleSettingSave(*t.settings.mDesc5);
       },
       {{"setting", json::array({101, 201})}},
       "setting",
       BrokenOutcome::AsAsked,
       [](BattleReplies& t) {
         // The popup has to close as well: with the list broken, the save still counts as done and
         // stores what was sent.
         return t.me()["setting"] == json::array({101, 201}) && !t.settings.shown();
       }},
      // "arena/info", "arena/buy", "arena/refresh".
      {"ArenaRecord",
       [](BattleReplies& t) {
         loadArena(t);
         t.arena.fetchArenaInfo({});
       },
       arenaRecord(4), "", BrokenOutcome::Keeps, [](BattleReplies& t) { return t.arena.UserArenaInfo()["num"] == 4; },
       [](BattleReplies& t) { return t.arena.UserArenaInfo(); }},
      {"ArenaPurchase",
       [](BattleReplies& t) {
         loadArena(t);
         t.arena.onArenaBuy();
         t.ok();
       },
       {{"count", 3}},
       "count",
       BrokenOutcome::Keeps,
       [](BattleReplies& t) { return t.arena.UserArenaInfo()["num"] != 2 || t.shows("GALa_buySucceed"); },
       [](BattleReplies& t) {
         // The challenges and the cash are read together, since a purchase whose count is
         // unreadable must not take the price either.
         return json{t.arena.UserArenaInfo()["num"], t.cash()};
       }},
      {"ArenaOpponents",
       [](BattleReplies& t) {
         // Opponent 9001 is loaded and 9002 is offered. The marked main task is the sign of
         // success, so a broken list must leave both the old opponent and the task alone.
         loadArena(t);
         engine::Node button;  // the tab's page is not built; the handler reads no sender
         t.arena.onArenaChange(button);
       },
       json::array({{{"uid", 9002}, {"name", "Other"}, {"idx", 300}}}), "", BrokenOutcome::Keeps,
       [](BattleReplies& t) { return !t.tasksMarked().empty(); },
       [](BattleReplies& t) { return t.arena.UserArenaInfo()["player"]; }},
      // The hub's records.
      {"RaidRecord",
       [](BattleReplies& t) {
         // The record is put in place directly with status 1, so the hub's fetch has something to
         // overwrite; a reply that is read brings status 3.
         t.raidView().UserGroupInfo = raidRecord(0, 1);
         t.pvpHub().onGroupClick();
       },
       {{"info", raidRecord(0, 3)}},
       "info",
       BrokenOutcome::Keeps,
       [](BattleReplies& t) { return t.raidView().UserGroupInfo["user_status"] == 3; },
       [](BattleReplies& t) { return t.raidView().UserGroupInfo; }},
      {"ClashRecord",
       [](BattleReplies& t) {
         // As with the raid, a held record that differs from the reply is needed, or keeping it
         // and replacing it would look the same.
         t.clash().UserTeamInfo = clashRecord(12, 1);
         t.pvpHub().onTeamClick();
       },
       clashRecord(12, 5), "", BrokenOutcome::Keeps,
       [](BattleReplies& t) { return pvptest::clashRecord(12, 5) == t.clash().UserTeamInfo; },
       [](BattleReplies& t) { return t.clash().UserTeamInfo; }},
      // "herogroup/award": the box the request named is taken; gains that cannot be read apply nothing.
      {"ClashBoxFlags",
       claimBoxOne,
       {{"item", json::array({{{"prop_id", PROP_ID_GOLD}, {"num", 40000}}})}, {"award", {1, 0, 0, 0}}},
       "award",
       BrokenOutcome::AsAsked,
       [](BattleReplies& t) { return t.clash().UserTeamInfo["award"][0] == 1; }},
      {"ClashBoxWithoutGains",
       claimBoxOne,
       {{"item", json::array({{{"prop_id", PROP_ID_GOLD}, {"num", 40000}}})}, {"award", {1, 0, 0, 0}}},
       "item",
       BrokenOutcome::AsAsked,
       [](BattleReplies& t) { return t.clash().UserTeamInfo["award"][0] == 1; },
       {},
       {FieldForm::Absent, FieldForm::Null}},
      {"ClashBoxGainsUnreadable",
       claimBoxOne,
       {{"item", json::array({{{"prop_id", PROP_ID_GOLD}, {"num", 40000}}})}, {"award", {1, 0, 0, 0}}},
       "item",
       BrokenOutcome::Keeps,
       [](BattleReplies& t) { return t.clash().UserTeamInfo["award"][0] == 1; },
       [](BattleReplies& t) {
         // "item" is split by form between two cases. Absent or null means a box without gains,
         // and the box is still marked as taken. A wrong type means gains that were sent but
         // cannot be read, so neither the gold nor the flags may move.
         return json{t.me()["gold"], t.clash().UserTeamInfo["award"]};
       },
       {FieldForm::WrongType}},
      // "herogroup/inspire": the percent is what it did; a spend the reply does not name is not taken.
      {"ClashInspiration",
       inspire,
       {{"use_cash", 20}, {"inspire", 10}},
       "inspire",
       BrokenOutcome::Keeps,
       [](BattleReplies& t) { return t.shows("GFL_inspire_4"); },
       [](BattleReplies& t) {
         // Without a readable percent even the readable spend of 20 is left alone, so cash and
         // inspiration stay together.
         return json{t.cash(), t.clash().UserTeamInfo["inspire"]};
       }},
      {"ClashInspirationSpend",
       inspire,
       {{"use_cash", 20}, {"inspire", 10}},
       "use_cash",
       BrokenOutcome::KeepsField,
       [](BattleReplies& t) { return t.clash().UserTeamInfo["inspire"] == 10; },
       [](BattleReplies& t) { return json{t.cash()}; }},
      // "herogroup/fight": the report is what the fight was; the cooldown keeps without one.
      {"ClashFightReport",
       challengeTile,
       {{"log", fightReport()}, {"countdown", 30}},
       "log",
       BrokenOutcome::Keeps,
       [](BattleReplies& t) { return clashStatus(t) == 1 || t.inPopups("teamResultWin") != nullptr; },
       [](BattleReplies& t) {
         // The countdown of 30 in this reply is readable, yet it must not be applied without the
         // report: the tile keeps its status and the countdown stays 7.
         return json{clashStatus(t), t.clash().UserTeamInfo["countdown"]};
       }},
      {"ClashFightCooldown",
       challengeTile,
       {{"log", fightReport()}, {"countdown", 30}},
       "countdown",
       BrokenOutcome::KeepsField,
       [](BattleReplies& t) { return clashStatus(t) == 1; },
       [](BattleReplies& t) { return t.clash().UserTeamInfo["countdown"]; }},
      {"ClashReset",
       [](BattleReplies& t) {
         // The held record differs from the one in the reply, so a reset that was wrongly applied
         // shows in the comparison of the whole record.
         t.openClashWith(clashRecord(12, 6));
         t.tapOn(t.clash().mTeamButtonReset);
         t.ok();
       },
       clashRecord(12, 0), "", BrokenOutcome::Keeps, [](BattleReplies& t) { return t.shows("team_desc9"); },
       [](BattleReplies& t) { return t.clash().UserTeamInfo; }},
      // "group/create", "group/join", "group/kick".
      {"RaidCreated",
       createRaid,
       {{"cash", 50}, {"info", raidRecord(0, 3, 200, leaderTeam())}},
       "info",
       BrokenOutcome::Keeps,
       [](BattleReplies& t) { return t.shows("GGL_creatTeam_1"); },
       [](BattleReplies& t) {
         // An unreadable "info" must leave the cash as well, though the reply names 50. The next
         // case is the reverse: the raid is created and only the cash stays.
         return json{t.cash(), t.raidView().UserGroupInfo};
       }},
      {"RaidCreatedSpend",
       createRaid,
       {{"cash", 50}, {"info", raidRecord(0, 3, 200, leaderTeam())}},
       "cash",
       BrokenOutcome::KeepsField,
       [](BattleReplies& t) { return t.raidView().UserGroupInfo["user_status"] == 3; },
       [](BattleReplies& t) { return json{t.cash()}; }},
      {"RaidJoined",
       [](BattleReplies& t) {
         // Joining moves user_status from 0 to 1, so the status left at 0 and the missing notice
         // together show that nothing was joined.
         t.openRaidWith(raidRecord(0, 0));
         t.tapOn(t.raidView().mGroupButtonJoin);
       },
       {{"user_status", 1}},
       "user_status",
       BrokenOutcome::Keeps,
       [](BattleReplies& t) { return t.shows("GFL_openBoss_8"); },
       [](BattleReplies& t) { return t.raidView().UserGroupInfo["user_status"]; }},
      {"RaidKicked", kickBrisa, {{"kick", 7}, {"cash", 20}, {"limit", 2}}, "kick", BrokenOutcome::AsAsked, brisaGone},
      {"RaidKickCounter",
       kickBrisa,
       {{"kick", 7}, {"cash", 20}, {"limit", 2}},
       "limit",
       BrokenOutcome::KeepsField,
       brisaGone,
       [](BattleReplies& t) { return t.raidView().UserGroupInfo["limit"]; }},
      {"RaidKickSpend",
       kickBrisa,
       {{"kick", 7}, {"cash", 20}, {"limit", 2}},
       "cash",
       BrokenOutcome::KeepsField,
       brisaGone,
       [](BattleReplies& t) { return json{t.cash()}; }},
      // The boss ticket ("item/use") and the purchase of attempts ("shop/buybossnum").
      {"BossTicketStack", useTicket, {{"id", kTicket}, {"n", 1}}, "id", BrokenOutcome::AsAsked, bossTicketUsed},
      {"BossTicketCount", useTicket, {{"id", kTicket}, {"n", 1}}, "n", BrokenOutcome::AsAsked, bossTicketUsed},
      {"BossPurchase",
       buyAttempts,
       {{"boss_num", 6}, {"buy_boss_num", 1}},
       "boss_num",
       BrokenOutcome::Keeps,
       [](BattleReplies& t) { return t.shows("map_desc1"); },
       [](BattleReplies& t) {
         // Without a readable boss_num the purchase did not happen for the player: no price is
         // paid and both counters stay at 1 and 0. When only buy_boss_num is broken, the attempts
         // still become 6.
         return json{t.cash(), t.me()["boss_num"], t.me()["buy_boss_num"]};
       }},
      {"BossPurchaseCount",
       buyAttempts,
       {{"boss_num", 6}, {"buy_boss_num", 1}},
       "buy_boss_num",
       BrokenOutcome::KeepsField,
       [](BattleReplies& t) { return t.me()["boss_num"] == 6; },
       [](BattleReplies& t) { return t.me()["buy_boss_num"]; }},
  };
}

// googletest builds a new fixture for each pair of case and form, so changes made by one run never
// reach the next.
TEST_P(BattleReplies, ABrokenFieldKeepsTheDocumentOrReadsAsTheRequest) {
  testing_support::checkReplyField<BattleReplies>(*this, std::get<0>(GetParam()), std::get<1>(GetParam()));
}

// The table is expanded into pairs of case and form here. ClashBoxWithoutGains, for one, runs as
// absent and null but not as a wrong type. The name function gives each pair the distinct name
// that googletest requires.
INSTANTIATE_TEST_SUITE_P(EveryReply, BattleReplies, testing::ValuesIn(testing_support::replyFieldRuns(cases())),
                         testing_support::replyFieldRunName<BattleReplies>);

}  // namespace
