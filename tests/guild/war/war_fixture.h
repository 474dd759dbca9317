#pragma once
// The guild war page on the guild page's fixture: the guild record of the player (a leader unless told) with
// members in the three war teams, war records of each phase, and lookups into the page and its popups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guild/guild_fixture.h"
#include "guild/war/battle_list_layer.h"
#include "guild/war/guild_war_layer.h"
#include "guild/war/war_rules.h"

namespace guildwartest {

using namespace guildtest;

inline json warMatch(int64_t id1, const std::string& name1, int64_t id2, const std::string& name2, int64_t win) {
  return {{"id1", id1}, {"name1", name1}, {"id2", id2}, {"name2", name2}, {"win_id", win}};
}

// Three team fights: side 1 wins the first two, the third is not fought.
inline json threeFights() {
  json side1 = json::array({{{"uid", kMe}, {"name", "Aldric"}, {"kill", 2}, {"score", 40}},
                            {{"uid", 0}, {"name", "guild_war_filler"}, {"kill", 2}, {"score", 70}}});
  json side2 = json::array({{{"name", "Ash 1"}, {"kill", 1}, {"score", 20}}});
  return json::array({{{"status", 1}, {"self_log", side1}, {"vs_log", side2}},
                      {{"status", 0}, {"self_log", side1}, {"vs_log", side2}},
                      {{"status", 2}}});
}

// A first round of 32 in which the player's guild (5001, "Iron Wolves") plays slot 1 and wins; `decided` first
// matches are decided (side 1 winning).
inline json firstRound(int decided) {
  json m = json::object();
  for (int i = 1; i <= 16; ++i) {
    const int64_t a = i == 1 ? 5001 : 9000 + 2 * i, b = 9001 + 2 * i;
    json entry = warMatch(a, i == 1 ? "Iron Wolves" : "Clan " + std::to_string(a), b, "Clan " + std::to_string(b),
                          i <= decided ? a : 0);
    if (i <= decided) entry["blog"] = threeFights();
    m[guildwar::matchKey(1, i)] = entry;
  }
  return m;
}

inline json warRecord(int currentBattle, json matrix = firstRound(16), json inspires = json::object(),
                      int inBattle = 1) {
  json info = {{"current_battle", currentBattle},
               {"matrix", std::move(matrix)},
               {"matrix_pre", nullptr},
               {"last_pos", {{"5001", 2}, {"9004", 9}}},
               {"next_date", "2026-12-27 21:16:05"},
               {"inspires", std::move(inspires)}};
  json list = json::array({{{"id", 9004}, {"name", "Clan 9004"}, {"total_power", 90000}},
                           {{"id", 5001}, {"name", "Iron Wolves"}, {"total_power", 52000}},
                           {{"id", 9010}, {"name", "Clan 9010"}, {"total_power", 41000}}});
  return {{"info", info},
          {"my_union", {{"total_power", 52000}}},
          {"enemy_union", {{"total_power", 48000}}},
          {"is_in_battle", inBattle},
          {"unionList", list}};
}

class WarTest : public GuildTest {
 protected:
  // The guild page with the player at `position`, three members in teams 1, 1, 2 and one in none.
  void openGuildAs(int position = kPositionLeader) {
    json me = member(kMe, "Aldric", position, 3000);
    me["union_battle_team"] = 1;
    json bera = member(2, "Bera", 10, 2500);
    bera["union_battle_team"] = 1;
    json cato = member(3, "Cato", 100, 1800);
    cato["union_battle_team"] = 2;
    openGuild(guildRecord({me, bera, cato, member(4, "Dara", 100, 900)}, 2));
  }
  // The war button, then the "union/khbattleinfo" reply.
  void openWar(const json& data) {
    tap(node("mBtnGuildAct1"));
    ASSERT_TRUE(lastIs("union/khbattleinfo"));
    ok(data);
  }
  GuildWar& war() { return screens->war; }
  GuildWarLayer* page() { return war().guildWarLayer.get(); }
  engine::Node* pageNode(const std::string& name) const {
    const GuildWarLayer* p = screens->war.guildWarLayer.get();
    return p ? p->node(name) : nullptr;
  }
  std::string pageText(const std::string& name) const {
    auto* l = dynamic_cast<engine::Label*>(pageNode(name));
    return l ? l->getString() : "<none>";
  }
  bool pageShown() const { return screens->war.pageOpen(); }
};

}  // namespace guildwartest
