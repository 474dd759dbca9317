// Every success reply of the guild page with one field it reads absent, null or of the wrong type: a field the
// action cannot be shown without leaves the player document and the guild record exactly as they were and shows
// no success; any other field keeps only its own value. (The guild war's replies have their own table in
// war/guild_war_layer_tescpp.)
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "guild/guild_fixture.h"
#include "support/reply_builders.h"
#include "support/reply_cases.h"

namespace {

using namespace guildtest;

class GuildRepliesTest : public GuildTest {
 protected:
  // A fresh guild page: the player leads a guild of level 3 with a member and a vice leader, and the boss record.
  void openWithBoss(const json& bossRecord) {
    closePopups();
    frame->ShowNew(kTabHome);
    openGuild(guildRecord({member(kMe, "Aldric", kPositionLeader), member(2, "Bera", 100), member(3, "Cato", 10)}, 3,
                          bossRecord));
    self()["cash"] = 5000;
  }
  void openPlain() { openWithBoss(boss(STATE_NOT_OPEN)); }
  // Everything a guild reply may change: the guild record, the player record and the bag.
  json state() { return {{"guild", record()}, {"self", self()}, {"bag", data().value("bag_prop", json())}}; }
  bool shows(const char* key) {
    run(0.05);
    return uitest::labelWithText(*scene, text(key)) != nullptr;
  }
};

TEST_F(GuildRepliesTest, AFieldMissingFromASuccessReplyKeepsWhatTheDocumentHolds) {
  using testing_support::RequestFields;
  const std::vector<RequestFields> cases = {
      {"union/del",
       [this] {
         openPlain();
         screens->members.expel(json(2));
         tap(popupButton(text("button_ok")));
       },
       {{"del", 2}},
       {"del"},
       {},
       [this] { return shows("GFL_unionManger_1"); }},
      {"union/assign",
       [this] {
         openPlain();
         screens->members.appoint(json(2));
       },
       {{"touid", 2}, {"position", 10}},
       {"touid", "position"},
       {},
       [this] { return shows("GFL_unionManger_3"); }},
      {"union/transfer",
       [this] {
         openPlain();
         screens->members.transfer(json(3));
         tap(popupButton(text("button_ok")));
       },
       {{"touid", 3}},
       {"touid"},
       {},
       [this] { return shows("GFL_unionManger_7"); }},
      {"union/power",
       [this] {
         openPlain();
         screens->members.setRequirement("500");
       },
       {{"power", 500}},
       {"power"},
       {},
       [this] { return shows("GFL_unionMangerLay_5"); }},
      {"union/signin",
       [this] {
         openPlain();
         tap(node("mFamilyButton5"));
       },
       // A sign-in without items is one that gives none; items that cannot be read are the next test's.
       {{"level", 4}, {"exp", 40}, {"contribution", 20}, {"prop", testing_support::propGain(901, 100700, 3)}, {"addexp", 50}},
       {},
       {{"level", [this] { return record()["info"]["level"]; }},
        {"exp", [this] { return record()["info"]["exp"]; }},
        {"contribution", [this] { return ctx().myMember()->at("contribution"); }}},
       [this] { return shows("GFL_sign_1"); }},
      {"union/openboss",
       [this] {
         openPlain();
         screens->boss.sendOpenBoss(0);
       },
       {{"boss", boss(STATE_NOT_JOIN, 1, 60, 0, 1)}, {"cash", 500}},
       {"boss"},
       {{"cash", [this] { return self()["cash"]; }}},
       [this] { return shows("GFL_openBoss_2"); }},
      {"union/inspire",
       [this] {
         openWithBoss(boss(STATE_IS_JOIN, 2, 500, 40));
         tap(screens->boss.mFamilyBossAdd);
       },
       {{"add", 20}, {"cash", 20}},
       {"add", "cash"},
       {},
       [this] { return shows("GFL_inspire_4"); }},
  };
  testing_support::runReplyTable(
      testing_support::requestCases(cases, [this] { return state(); }),
      {[this] { return posts(); }, [this] { return lastUrl().substr(std::string("http://game.test/").size()); },
       [this](const json& payload) { ok(payload); }, [this] { run(5); }});
}

// A gain list that cannot be read is a broken reply as a whole: the sign-in pays nothing and is not shown as done,
// where it used to pay the contribution and stop at the items.
TEST_F(GuildRepliesTest, ASignInWhoseItemsCannotBeReadPaysNothing) {
  openPlain();
  tap(node("mFamilyButton5"));
  ASSERT_TRUE(lastIs("union/signin"));
  const json before = state();
  ok({{"level", 4}, {"exp", 40}, {"contribution", 20}, {"prop", json::array({{{"prop_id", "x"}}})}, {"addexp", 50}});
  EXPECT_EQ(state(), before);
  EXPECT_FALSE(shows("GFL_sign_1"));
}

// A record fetch whose reply is no record keeps the guild the page has, instead of showing the page without a guild.
TEST_F(GuildRepliesTest, AGuildFetchWithoutARecordKeepsTheRecord) {
  openPlain();
  const json before = record();
  frame->ShowNew(kTabHome);
  frame->nav.onFamilyClick();
  ASSERT_TRUE(lastIs("union/info"));
  answer({{"ret", 0}, {"msg", "ok"}, {"data", nullptr}});
  EXPECT_EQ(record(), before);
  EXPECT_TRUE(ctx().record.bUserHasFamily);
}

// A refresh reply without its list says nothing about the guilds on offer: the rows stay and no "none found".
TEST_F(GuildRepliesTest, ARefreshWithoutItsListKeepsTheRowsAndSaysNothing) {
  closePopups();
  openGuild({{"recommend", recommend(3)}});
  for (const json& reply : {json::object(), json{{"recommend", nullptr}}, json{{"recommend", "x"}}}) {
    SCOPED_TRACE(reply.dump());
    tap(node("mFamilyButton1"));
    ASSERT_TRUE(lastIs("union/refresh"));
    run(5);
    ok(reply);
    EXPECT_FALSE(shows("GFL_creatUnion_4"));
    EXPECT_NE(named("guild_row_3"), nullptr);
  }
}

// No guild list drawn from server data grows without limit: the member list, the damage list and the guilds on
// offer stop at their caps.
TEST_F(GuildRepliesTest, GuildListsStopAtTheirCaps) {
  const size_t huge = 1000;
  std::vector<json> members = {member(kMe, "Aldric", kPositionLeader)};
  for (size_t k = 0; k < huge; ++k)
    members.push_back(member(static_cast<int64_t>(10 + k), "M" + std::to_string(k), 100));
  closePopups();
  openGuild(guildRecord(members, 3, boss(STATE_IS_JOIN, 2, 500)));
  tap(node("mFamilyButton7"));
  EXPECT_NE(popupNamed("guild_member_" + std::to_string(kMaxGuildMembersShown)), nullptr);
  EXPECT_EQ(popupNamed("guild_member_" + std::to_string(kMaxGuildMembersShown + 1)), nullptr);
  closePopups();

  json damage = json::array();
  for (size_t k = 0; k < huge; ++k)
    damage.push_back({{"id", 10 + k}, {"name", "M" + std::to_string(k)}, {"damage", 5}, {"level", 1}});
  screens->boss.showDamageList(damage);
  size_t places = 0;
  uitest::collectNodes(*popups(), [&](engine::Node& n) {
    auto* l = dynamic_cast<engine::Label*>(&n);
    if (l && l->getString() == std::to_string(kMaxGuildMembersShown)) ++places;
    if (l && l->getString() == std::to_string(kMaxGuildMembersShown + 1)) places += 100;
  });
  EXPECT_EQ(places, 1u) << "the last place drawn is the cap";
  closePopups();

  frame->ShowNew(kTabHome);
  json offered = recommend(static_cast<int>(huge));
  openGuild({{"recommend", offered}});
  EXPECT_NE(named("guild_row_" + std::to_string(kMaxGuildsListed)), nullptr);
  EXPECT_EQ(named("guild_row_" + std::to_string(kMaxGuildsListed + 1)), nullptr);
}

}  // namespace
