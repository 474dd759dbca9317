#include "devserver/stage_fight.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace devserver {

using nlohmann::json;

namespace {

constexpr int kMaxRounds = 15;
constexpr double kWinRate = 0.9;
constexpr double kEquipRate = 0.25;
constexpr double kBoxRate = 0.2;

struct Fighter {
  int team = 0;    // 0 left (the player's side), 1 right
  int member = 0;  // from 1 within its team
  double hp = 0;
  double mp = 0;
  double damage = 0;
  std::vector<int> skills;
  json row;  // the BattleFighter record
};

// The stage's own reward per win when the game data has it, else a curve of the stage level.
double expPerWin(const GameDataIndex& data, int passId, bool boss) {
  const json* row = data.pass(passId);
  double base = row ? num(*row, "fight_exp", 0) : 0;
  if (base <= 0) base = 10.0 + 5.0 * (passId - 1000);
  return base * (boss ? 3 : 1);
}

double goldPerWin(const GameDataIndex& data, int passId, bool boss) {
  const json* row = data.pass(passId);
  double base = row ? num(*row, "fight_gold", 0) : 0;
  if (base <= 0) base = 20.0 + 10.0 * (passId - 1000);
  return base * (boss ? 3 : 1);
}

// A monster of a level: the curve of the game data's monster table, for stages whose rows are missing.
double monsterHp(int level) { return std::ceil(80 * std::pow(level, 1.5)); }
double monsterAttack(int level) { return std::ceil(10 * std::pow(level, 1.2)); }

// The player's side is measured against monsters of the player's level: six of their lives, and a hit that
// takes more than half of one. So a player keeps winning on stages of the own level and loses on stages
// well above it, which is what holds the stage progress to the level.
Fighter playerFighter(const json& document, const GameDataIndex& data) {
  const json& info = document["info"];
  int level = std::max(1, inum(info, "level", 1));
  int role = inum(info, "role", 1);
  Fighter f;
  f.hp = 6 * monsterHp(level);
  f.mp = 100 + 10.0 * level;
  f.damage = std::ceil(0.6 * monsterHp(level));
  if (const json* row = data.playerRole(role)) f.mp += num(*row, "mp_incr", 0) * (level - 1);
  f.skills = battleSkillSet(document, data);
  f.row = {{"t", 1},
           {"i", role},
           {"s", inum(info, "sex", 1)},
           {"h", f.hp},
           {"m", f.mp},
           {"l", level},
           {"n", info.value("name", std::string())}};
  return f;
}

std::vector<Fighter> companionFighters(const json& document, const GameDataIndex& data) {
  std::vector<Fighter> list;
  if (!document.contains("hero") || !document["hero"].is_array()) return list;
  int level = std::max(1, inum(document["info"], "level", 1));
  for (const json& hero : document["hero"]) {
    if (inum(hero, "status") != 1) continue;
    int id = inum(hero, "id");
    std::string name = "hero_name_" + std::to_string(id);
    for (const json* row : data.companions()) {
      if (inum(*row, "id") == id) name = row->value("name", name);
    }
    Fighter f;
    f.hp = 3 * monsterHp(level);
    f.mp = 50 + 5.0 * level;
    f.damage = std::ceil(0.3 * monsterHp(level));
    f.row = {{"t", 3}, {"i", id}, {"s", 0}, {"h", f.hp}, {"m", f.mp}, {"l", level}, {"n", name}};
    list.push_back(f);
  }
  return list;
}

Fighter monsterFighter(const GameDataIndex& data, int monsterId, int level, bool boss) {
  Fighter f;
  f.hp = monsterHp(level) * (boss ? 7.5 : 1);
  f.damage = monsterAttack(level) * (boss ? 2.5 : 1);
  std::string name = "monster_name_" + std::to_string(monsterId);
  if (const json* row = data.monster(monsterId)) {
    name = row->value("name", name);
    level = inum(*row, "level", level);
    f.hp = num(*row, "hp", f.hp);
    f.damage = num(*row, "attack", f.damage);
  }
  f.row = {{"t", 4}, {"i", monsterId}, {"s", 0}, {"h", f.hp}, {"m", 0}, {"l", level}, {"n", name}};
  return f;
}

Fighter* firstAlive(std::vector<Fighter>& team) {
  for (Fighter& f : team) {
    if (f.hp > 0) return &f;
  }
  return nullptr;
}

int skillCost(const GameDataIndex& data, int skillId) {
  for (const json& row : data.table("skill")) {
    if (inum(row, "id") == skillId) return inum(row, "mp", 10);
  }
  return 10;
}

json emptyBoxGroup() { return json::array({nullptr, nullptr, nullptr}); }

bool isBoxKey(int propId) {
  return std::find(std::begin(kBoxKeyIds), std::end(kBoxKeyIds), propId) != std::end(kBoxKeyIds);
}

// A prop that may lie in a treasure box: anything but equipment, currency and the box keys up to the stage's level.
// No box holds a key: the client sets a gained stack to the record sent and only then takes out the keys the
// boxes used, so a key in the box of its own colour would leave the client one key short of the server.
int boxContent(const GameDataIndex& data, int level, Rng& rng) {
  std::vector<int> pool;
  for (const json& row : data.table("prop")) {
    int ptype = inum(row, "ptype");
    int id = inum(row, "id");
    if (ptype == 7 || !currencyField(id).empty() || isBoxKey(id) || inum(row, "level") > level) continue;
    pool.push_back(id);
    if (pool.size() >= 64) break;
  }
  if (pool.empty()) return kPropGold;
  return pool[static_cast<size_t>(rng.range(0, static_cast<int>(pool.size()) - 1))];
}

const json* equipmentDrop(const GameDataIndex& data, int level, int role, Rng& rng) {
  auto rows = data.equipmentUpTo(level, role);
  if (rows.empty()) return nullptr;
  // Prefer the newest items: the top third of the eligible rows by level.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const json* a, const json* b) { return inum(*a, "level") > inum(*b, "level"); });
  size_t top = std::max<size_t>(1, rows.size() / 3);
  return rows[static_cast<size_t>(rng.range(0, static_cast<int>(top) - 1))];
}

// Adds one piece of equipment, or sells it when the bag is full; counts it under its quality.
void dropEquipment(json& document, const json& row, Rng& rng, int64_t& nextItemId, json& items, json& sell,
                   double& sellGold, json* kept) {
  int quality = std::clamp(inum(row, "color", 1), 1, 5);
  json item = gainEquipment(document, row, rng, nextItemId);
  if (item.is_null()) {
    sell[quality - 1] = sell[quality - 1].get<int>() + 1;
    sellGold += 10.0 * std::max(1, inum(row, "level", 1));
    return;
  }
  items.push_back(item);
  if (kept) (*kept)[quality - 1] = (*kept)[quality - 1].get<int>() + 1;
}

}  // namespace

int fightCycleSeconds(double fightsPerHour) {
  if (fightsPerHour <= 0) return 30;
  return static_cast<int>(std::ceil(3600.0 / fightsPerHour));
}

int stageLevel(const GameDataIndex& data, int passId) {
  if (const json* row = data.pass(passId)) return std::max(1, inum(*row, "level", passId - 1000));
  return std::max(1, passId - 1000);
}

json stageStatus(const GameDataIndex& data, int passId) {
  return {{"num", kFightsPerHour},
          {"wrate", kWinRate * 100},
          {"erate", kEquipRate * 100},
          {"exp", std::floor(expPerWin(data, passId, false) * kFightsPerHour * kWinRate)},
          {"gold", std::floor(goldPerWin(data, passId, false) * kFightsPerHour * kWinRate)}};
}

namespace {

// Plays two teams against each other, round by round, each living fighter hitting the first living enemy.
FightOutcome fightTeams(std::vector<Fighter> left, std::vector<Fighter> right, const GameDataIndex& data, Rng& rng) {
  for (size_t i = 0; i < left.size(); ++i) {
    left[i].team = 0;
    left[i].member = static_cast<int>(i) + 1;
  }
  for (size_t i = 0; i < right.size(); ++i) {
    right[i].team = 1;
    right[i].member = static_cast<int>(i) + 1;
  }

  json teams = json::array();
  json leftRows = json::array();
  json rightRows = json::array();
  for (const Fighter& f : left) leftRows.push_back(f.row);
  for (const Fighter& f : right) rightRows.push_back(f.row);
  teams.push_back(leftRows);
  teams.push_back(rightRows);

  json rounds = json::array();
  bool won = false;
  bool lost = false;
  for (int round = 1; round <= kMaxRounds && !won && !lost; ++round) {
    json steps = json::array();
    for (int side = 0; side < 2 && !won && !lost; ++side) {
      std::vector<Fighter>& actors = side == 0 ? left : right;
      std::vector<Fighter>& enemies = side == 0 ? right : left;
      for (Fighter& actor : actors) {
        if (actor.hp <= 0) continue;
        Fighter* target = firstAlive(enemies);
        if (!target) break;
        json step = {{"k", actor.team}, {"i", actor.member}, {"n", target->team}, {"o", target->member}};
        double hit = actor.damage * (0.9 + 0.2 * static_cast<double>(rng.range(0, 100)) / 100.0);
        if (!actor.skills.empty() && rng.chance(0.3)) {
          int skill = actor.skills[static_cast<size_t>(rng.range(0, static_cast<int>(actor.skills.size()) - 1))];
          int cost = skillCost(data, skill);
          if (actor.mp >= cost) {
            actor.mp -= cost;
            step["s"] = skill;
            step["e"] = 1;
            step["p"] = cost;
            hit *= 1.3;
          }
        }
        int result = 1;
        if (rng.chance(0.08)) {
          result = 2;
          hit = 0;
        } else if (rng.chance(0.12)) {
          result = 3;
          hit *= 1.5;
        }
        hit = std::floor(hit);
        step["t"] = result;
        step["v"] = -hit;
        target->hp -= hit;
        if (target->hp <= 0) step["d"] = 1;
        steps.push_back(step);
        if (!firstAlive(right)) won = true;
        if (!firstAlive(left)) lost = true;
        if (won || lost) break;
      }
    }
    rounds.push_back(steps);
  }
  FightOutcome outcome;
  outcome.won = won;
  // Loss kind 1: the player's side fell; 2: the rounds ran out.
  outcome.log = {{"a", teams}, {"b", rounds}, {"s", lost ? 1 : 2}};
  return outcome;
}

std::vector<Fighter> playerTeam(const json& document, const GameDataIndex& data) {
  std::vector<Fighter> team;
  team.push_back(playerFighter(document, data));
  for (Fighter& f : companionFighters(document, data)) team.push_back(f);
  return team;
}

}  // namespace

FightOutcome simulateStageFight(const json& document, const GameDataIndex& data, int passId, bool boss, Rng& rng) {
  int level = stageLevel(data, passId);
  std::vector<Fighter> right;
  if (boss) {
    int bossId = 0;
    if (const json* row = data.pass(passId)) bossId = inum(*row, "boss");
    right.push_back(monsterFighter(data, bossId, level, true));
  } else {
    std::vector<int> ids = data.monstersOfPass(passId);
    if (ids.empty()) ids.push_back(passId * 10 + 1);
    int count = rng.range(1, 3);
    for (int i = 0; i < count; ++i) {
      right.push_back(
          monsterFighter(data, ids[static_cast<size_t>(rng.range(0, static_cast<int>(ids.size()) - 1))], level, false));
    }
  }
  return fightTeams(playerTeam(document, data), std::move(right), data, rng);
}

FightOutcome simulateArenaFight(const json& document, const json* opponent, const std::string& opponentName,
                                const GameDataIndex& data, Rng& rng) {
  std::vector<Fighter> right;
  if (opponent) {
    right = playerTeam(*opponent, data);
  } else {
    // An opponent without an account here: a player of about the challenger's level, without companions.
    json stand = json::object();
    stand["info"] = document["info"];
    int level = std::max(1, inum(document["info"], "level", 1) + rng.range(-2, 2));
    stand["info"]["level"] = level;
    stand["info"]["role"] = rng.range(1, 3);
    stand["info"]["name"] = opponentName;
    right.push_back(playerFighter(stand, data));
  }
  // The opponent's side shows as an enemy player, and its companions as companions.
  if (!right.empty()) right[0].row["t"] = 2;
  return fightTeams(playerTeam(document, data), std::move(right), data, rng);
}

json winReward(json& document, const GameDataIndex& data, int passId, bool boss, Rng& rng, int64_t& nextItemId,
               int blessingDay, bool findsBoxes) {
  int level = stageLevel(data, passId);
  int role = inum(document["info"], "role", 1);
  double exp = expPerWin(data, passId, boss);
  double gold = goldPerWin(data, passId, boss);
  json items = json::array();
  json sell = json::array({0, 0, 0, 0, 0});
  double sellGold = 0;

  if (boss || rng.chance(kEquipRate)) {
    if (const json* row = equipmentDrop(data, level, role, rng)) {
      dropEquipment(document, *row, rng, nextItemId, items, sell, sellGold, nullptr);
    }
  }

  json boxNum = json::array({0, 0, 0});
  json openBoxNum = json::array({0, 0, 0});
  json boxItem = emptyBoxGroup();
  json blessingItem = emptyBoxGroup();
  // A content drawn into a box's list; silver joins the fight's silver, anything else the gains.
  auto fill = [&](json& list) {
    int content = boxContent(data, level, rng);
    double count = content == kPropGold ? 500 : 1;
    if (!list.is_array()) list = json::array();
    list.push_back({{"id", content}, {"num", count}});
    if (content == kPropGold) {
      gold += count;
    } else {
      items.push_back(gain(document, data, content, count, rng, nextItemId));
    }
  };
  std::vector<int> found;
  if (findsBoxes && rng.chance(kBoxRate)) found.push_back(rng.range(0, 2));
  const bool blessed = boss && blessingDay >= 1 && blessingDay <= static_cast<int>(std::size(kBoxKeyIds));
  if (blessed) found.push_back(blessingDay - 1);
  for (int colour : found) {
    boxNum[colour] = boxNum[colour].get<int>() + 1;
    if (propAmount(document, kBoxKeyIds[colour]) < 1) continue;
    // Opening a box uses one key of its colour; its content joins the gains, and so does the blessing's item.
    spendProp(document, kBoxKeyIds[colour], 1);
    openBoxNum[colour] = openBoxNum[colour].get<int>() + 1;
    fill(boxItem[colour]);
    if (blessed) fill(blessingItem[colour]);
  }

  // The silver of the fight and of what was sold comes as one gain of prop 100002.
  items.insert(items.begin(), gainCurrency(document, kPropGold, gold + sellGold));
  json expinfo = gainExperience(document, data, exp);
  return {{"exp", exp},          {"gold", gold},
          {"expinfo", expinfo},  {"items", items},
          {"box_num", boxNum},   {"open_box_num", openBoxNum},
          {"box_item", boxItem}, {"box_item_boxBlessing", blessingItem},
          {"sell", sell},        {"sellgold", sellGold}};
}

json offlineReward(json& document, const GameDataIndex& data, int passId, double seconds, Rng& rng,
                   int64_t& nextItemId) {
  seconds = std::floor(std::clamp(seconds, 0.0, kOfflineCapSeconds));
  int level = stageLevel(data, passId);
  int role = inum(document["info"], "role", 1);
  int fights = static_cast<int>(seconds / fightCycleSeconds(kFightsPerHour));
  int wins = static_cast<int>(std::floor(fights * kWinRate));
  double exp = expPerWin(data, passId, false) * wins;
  double gold = goldPerWin(data, passId, false) * wins;
  json items = json::array();
  json sell = json::array({0, 0, 0, 0, 0});
  json kept = json::array({0, 0, 0, 0, 0});
  double sellGold = 0;
  int drops = std::min(20, static_cast<int>(std::floor(wins * kEquipRate)));
  for (int i = 0; i < drops; ++i) {
    const json* row = equipmentDrop(data, level, role, rng);
    if (!row) break;
    dropEquipment(document, *row, rng, nextItemId, items, sell, sellGold, &kept);
  }
  items.insert(items.begin(), gainCurrency(document, kPropGold, gold + sellGold));
  json expinfo = gainExperience(document, data, exp);
  return {{"exp", exp},
          {"gold", gold + sellGold},
          {"expinfo", expinfo},
          {"items", items},
          {"box_num", json::array({0, 0, 0})},
          {"open_box_num", json::array({0, 0, 0})},
          {"box_item", emptyBoxGroup()},
          {"box_item_boxBlessing", emptyBoxGroup()},
          {"sell", sell},
          {"equip_num", kept},
          {"time", seconds},
          {"wnum", wins},
          {"lnum", fights - wins}};
}

}  // namespace devserver
