/*
 * Plays a recorded fight one small step at a time. InitFightLayer takes its own copy of the
 * record, builds the fighters of both teams and logs the enemies; each FightStep call then plays
 * one part of the current step and erases it from the copy, so what is left in the record is the
 * progress. fightRound_ and roundTag_ point at the current round and step, both counted from 1.
 * Attacks and skills go through playAction, which changes the fighters and writes a log line.
 * onEnded tells the owner that the fight is over.
 */
#include "battle/view/fight_playback.h"

#include <cmath>

#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/json_access.h"
#include "engine/scene/actions.h"
#include "engine/scene/log.h"
#include "engine/widgets/label.h"
#include "ui/toolkit/text_helpers.h"

using nlohmann::json;

namespace {

constexpr engine::Color3 kLeftColour{0, 100, 192};
constexpr engine::Color3 kRightColour{210, 0, 255};
constexpr float kRowTop = 230;

// The fields that one sub-step plays, in the order they are played.
constexpr const char* kPlayedFields[] = {"r", "h", "m", "s", "t", "x", "f"};

int intOf(const json& obj, const char* key, int fallback = 0) { return jsonx::integerOr<int>(obj, key, fallback); }

}  // namespace

// The label grows for half a second, waits for another half and removes itself, so the caller has
// nothing to clean up.
void showFightAreaLabel(engine::Node& fightLayer, const std::string& text, engine::Color3 colour) {
  auto label = std::make_unique<engine::Label>(text, FontSize4);
  label->setColor(colour);
  // A dark edge keeps the text readable on the light sky of the fight area (the defeat grey had none).
  label->enableOutline(engine::Color4{20, 16, 30, 255});
  label->setPosition(POS_FIGHT_MIDDLE);
  engine::Label* shown = fightLayer.addChild(std::move(label), 20);
  shown->runAction(engine::sequence(engine::scaleTo(0.5f, 1.2f), engine::delayTime(0.5f), engine::removeSelf()));
}

// Without language tables the key itself is returned. The tables are fetched on each call, so a
// change of tables takes effect with the next text.
std::string FightTexts::text(const std::string& key) const {
  const MultiLanTables* tables = lan ? lan() : nullptr;
  return tables ? tables->MultiLan(key) : key;
}

std::string FightTexts::khText(const std::string& key) const {
  const MultiLanTables* tables = lan ? lan() : nullptr;
  return tables ? tables->KHMultiLan(key) : key;
}

FightPlayback::FightPlayback(BattleScreen& screen, FightTexts texts) : screen_(screen), texts_(std::move(texts)) {}

// Types 1 and 2 carry a literal name, which is shown as it is. For the other types the field is a
// language key.
std::string FightPlayback::fighterName(const json& row) const {
  std::string n = jsonx::textOr(row, "n");
  int type = intOf(row, "t");
  return type == 1 || type == 2 ? n : text(n);
}

// The record is taken by value because playing it erases fields. Anything that is not an object
// becomes an empty record, which FightStep ends at once.
void FightPlayback::InitFightLayer(json record, double win) {
  FightStepData_ = record.is_object() ? std::move(record) : json::object();
  win_ = win;
  engine::Node& area = screen_.fightLayer();
  // This destroys the actors of the previous fight, so the plain pointers to them are dropped in
  // the next line. The two lists made there are what lets fighter index sides 0 and 1.
  area.removeAllChildren();
  actors_.assign(2, {});

  const json& teams = jsonx::arrayOrEmpty(FightStepData_, "a");
  // A boss is a type 4 fighter whose monster row has pass_id 0. The fallback of -1 keeps a row
  // without that field from counting as one.
  auto isBoss = [this](const json& row) {
    if (intOf(row, "t") != 4 || !texts_.data()) return false;
    const json* monster = texts_.data()->getMonster(jsonx::numberOr(row, "i", 0));
    return monster && jsonx::numberOr(*monster, "pass_id", -1) == 0;
  };

  // The first enemy alone decides the background. With a type other than 2 or 4 the previous
  // picture stays.
  if (teams.size() >= 2 && teams[1].is_array() && !teams[1].empty()) {
    const json& first = teams[1][0];
    int type = intOf(first, "t");
    if (type == 2) {
      screen_.setFightBackground("map_pve.png");
    } else if (type == 4) {
      screen_.setFightBackground(isBoss(first) ? "map_pvp_boss.png" : "map_pvp.png");
    }
  }

  ActorLooks looks{[texts = texts_](const std::string& key) { return texts.text(key); }, texts_.hitEffectFrames};
  for (size_t side = 0; side < 2 && side < teams.size(); ++side) {
    if (!teams[side].is_array()) continue;
    const bool left = side == 0;
    float y = kRowTop;
    for (const json& row : teams[side]) {
      // The limit counts actors built, not rows read: a row that is not an object takes no place.
      // The member numbers that fighter resolves follow the same count.
      if (actors_[side].size() >= kFightersPerSideMost) break;
      if (!row.is_object()) continue;
      int type = intOf(row, "t");
      auto actor = std::make_unique<BattleActor>(left ? "left" : "right", type, looks);
      const bool boss = isBoss(row);
      // Small fighters are scaled to 0.7, stand 50 from the edge and take 70 of height; the others
      // stand at 60 and take 90. Three small ones on the right stand at x 590 with y 230, 160 and
      // 90.
      const bool small = type == 3 || (type == 4 && !boss);
      actor->setAnchorPoint({left ? 0.0f : 1.0f, 1.0f});
      actor->setScale(small ? 0.7f : 1.0f);
      float edge = small ? 50 : 60;
      actor->setPosition(left ? edge : 640 - edge, y);
      y -= small ? 70 : 90;
      if (!left && type == 4 && !small) actor->setActorBoss();
      actor->setMaxHp(jsonx::numberOr(row, "h", 0));
      actor->setMaxSp(jsonx::numberOr(row, "m", 0));
      int id = intOf(row, "i");
      if (type == 1 || type == 2) {
        if (texts_.playerHead) actor->setHead(texts_.playerHead(id, intOf(row, "s")));
      } else if (type == 3) {
        const json* hero = texts_.data() ? texts_.data()->getHeroRoleData(id) : nullptr;
        actor->setHead("hero_circle_icon_" + jsonx::numberText(hero ? jsonx::numberOr(*hero, "role", 0) : 0) +
                       ".png");
      } else if (type == 4) {
        actor->setHead("monster_" + std::to_string(id) + ".png");
      }
      actor->setLevelAndName(jsonx::numberOr(row, "l", 0), fighterName(row));
      // The fight area owns the actor. The pointer kept here is valid until the area's children
      // are removed.
      actors_[side].push_back(area.addChild(std::move(actor)));
    }
  }

  LogEntry encounter;
  encounter.fontSize = FontSize2;
  // The enemies are the right team: their names take the colour of the side that is not the player's.
  const MarkupPalette sides{kLeftColour, engine::kWhite, kRightColour};
  if (teams.size() >= 2 && teams[1].is_array()) {
    size_t named = 0;
    for (const json& row : teams[1]) {
      if (!row.is_object()) continue;
      if (named++ >= kFightersPerSideMost) break;
      MarkupChanges changes = {{"{#level}", jsonx::numberText(jsonx::numberOr(row, "l", 0))},
                               {"{#actor}", fighterName(row)},
                               {"{#hp}", jsonx::numberText(jsonx::numberOr(row, "h", 0))}};
      for (const ColorSegment& piece : CreatePlainValueColorLabel(text("GBLa_findEnemy"), changes, sides))
        encounter.add(piece.str, piece.color);
      encounter.br();
    }
  }
  screen_.AddDescContent(encounter);
  fightRound_ = 1;
  roundTag_ = 1;
}

// Resolves a team (0 or 1) and a member counted from 1, so team 1, member 2 is actors_[1][1].
// Missing, non-numeric or out-of-range values give null, and the ranges are checked before the
// casts.
BattleActor* FightPlayback::fighter(const json& team, const json& member) const {
  auto k = jsonx::number(team);
  auto i = jsonx::number(member);
  if (!k || !i || (*k != 0 && *k != 1) || *i < 1) return nullptr;
  const auto& list = actors_[static_cast<size_t>(*k)];
  if (*i > static_cast<double>(list.size())) return nullptr;
  return list[static_cast<size_t>(*i) - 1];
}

// Does one thing per call, so the caller's rhythm sets the speed of the fight. onEnded is the
// signal to stop calling: the position is not reset until the next InitFightLayer.
void FightPlayback::FightStep() {
  json* rounds = jsonx::arrayAt(FightStepData_, "b");
  if (!rounds || rounds->empty()) {
    if (onEnded) onEnded();
    return;
  }
  json& round = (*rounds)[static_cast<size_t>(fightRound_) - 1];
  const size_t steps = round.is_array() ? round.size() : 0;
  // Moving on to the next round uses up a call in which nothing is played. After the last round,
  // the same call ends the fight.
  if (static_cast<size_t>(roundTag_) > steps) {
    roundTag_ = 1;
    ++fightRound_;
    if (static_cast<size_t>(fightRound_) > rounds->size()) FightEnd();
    return;
  }

  json& step = round[static_cast<size_t>(roundTag_) - 1];
  BattleActor* actor = step.is_object() ? fighter(step.value("k", json()), step.value("i", json())) : nullptr;
  if (!actor) {
    engine::logLine("battle: step " + std::to_string(fightRound_) + "." + std::to_string(roundTag_) +
                    " names no fighter of the record; skipped");
    // Moving past the step is what keeps a faulty record from holding the playback at the same
    // place forever.
    ++roundTag_;
    return;
  }
  BattleActor* target = nullptr;
  // A step may have no target, for which null is passed on. Only a target that is named but not
  // found causes the step to be skipped.
  if (step.contains("n") && step.contains("o")) {
    target = fighter(step["n"], step["o"]);
    if (!target) {
      engine::logLine("battle: step " + std::to_string(fightRound_) + "." + std::to_string(roundTag_) +
                      " names no target of the record; skipped");
      ++roundTag_;
      return;
    }
  }
  const bool leftActs = intOf(step, "k") == 0;
  // The colours follow the acting side, so a fighter's name keeps its team's colour whether it
  // strikes or is struck.
  palette_.colorF = leftActs ? kLeftColour : kRightColour;
  palette_.colorE = leftActs ? kRightColour : kLeftColour;

  if (json* ticks = jsonx::member(step, "r")) {
    if (ticks->is_array() && !ticks->empty()) {
      // The entry is copied because erasing it from the array would invalidate a reference. One
      // entry is played per call, so a step with two entries in "r" takes two calls before its
      // action.
      const json tick = (*ticks)[0];
      ticks->erase(0);
      actor->hpChange(jsonx::numberOr(tick, "v", 0), false);
      actor->deleteState(intOf(tick, "i"));
    }
    if (!ticks->is_array() || ticks->empty()) step.erase("r");
  } else if (step.contains("h")) {
    actor->hpChange(jsonx::numberOr(step, "h", 0), false);
    step.erase("h");
  } else if (step.contains("m")) {
    actor->spChange(jsonx::numberOr(step, "m", 0));
    step.erase("m");
  } else if (step.contains("s") || step.contains("t")) {
    playAction(step, *actor, target);
  } else if (step.contains("x")) {
    actor->hpChange(jsonx::numberOr(step, "x", 0), false);
    step.erase("x");
  } else if (step.contains("f")) {
    actor->hpChange(jsonx::numberOr(step, "f", 0), false);
    step.erase("f");
  }

  // The step is finished only when none of the played fields is left; other fields do not hold it
  // back. With two entries in "r" and an attack, the third call plays the attack and also moves
  // on.
  bool more = false;
  for (const char* field : kPlayedFields) more = more || step.contains(field);
  if (!more) ++roundTag_;
}

// kind selects both the change made to the fighters and the log text. A plain attack is kind 1; a
// skill begins with its effect number, which the result in "t" may still override.
void FightPlayback::playAction(json& step, BattleActor& actor, BattleActor* target) {
  int kind = 1;
  std::string skill = text("GBLa_battleNorAtk");
  double value = jsonx::numberOr(step, "v", 0);
  std::string extra;

  if (step.contains("s")) {
    const json* row = texts_.data() ? texts_.data()->getSkill(jsonx::numberOr(step, "s", 0)) : nullptr;
    skill = " " + text(row ? jsonx::textOr(*row, "name") : std::string()) + " ";
    int effect = intOf(step, "e");
    kind = effect;
    // Effect 4 plays in two calls. The first acts as a kind 1 hit and keeps "s", with "e" changed
    // to 9; since "t" is erased at the end, the second call cannot repeat the hit and only gives
    // the actor the value in "y", logged as kind 4.
    if (effect == 4) {
      kind = 1;
      step["e"] = 9;  // the lifesteal part plays on the next tick
    } else {
      if (effect == 9) {
        value = jsonx::numberOr(step, "y", 0);
        actor.hpChange(value, false);
        kind = 4;
      }
      if (step.contains("p")) actor.useSkill(jsonx::numberOr(step, "p", 0));
      step.erase("s");
    }
  }

  const int result = intOf(step, "t", 1);
  if (step.contains("t")) {
    // This runs before the new states are added, so it cannot affect states that the same action
    // brings.
    actor.ReduceRound(fightRound_);
    if (target && step.contains("b")) {
      target->AddState(intOf(step, "b"), intOf(step, "c"));
      target->updateState();
    }
    for (const json& more : jsonx::arrayOrEmpty(step, "z")) {
      BattleActor* holder = intOf(more, "w") == 1 ? &actor : target;
      if (!holder) continue;
      holder->AddState(intOf(more, "b"), intOf(more, "c"));
      holder->updateState();
    }
    if (result == 2) extra = "(" + text("lan_dodge") + ")";
    if (result == 3) extra = "(" + text("lan_critical") + ")";
    // Results 4 to 6 replace the kind by one that no branch below handles, so such an action
    // changes no hit points and leaves only its log line and states.
    if (result == 4) kind = 7;
    if (result == 5) kind = 8;
    if (result == 6) kind = 6;
  }

  if (kind == 3 && target) {
    target->spChange(value);
  } else if (kind == 1 || kind == 2) {
    double amount = value;
    if (kind == 1 && step.contains("l")) {
      double extraDamage = jsonx::numberOr(step, "l", 0);
      // With a value of 100 and an "l" of 20, the target's change is 120, while the log shows 100
      // as the value and mentions the 20 in the extra text.
      amount = value + extraDamage;
      extra += formatTextOf(text("GBLa_battleDesc_9"), extraDamage);
      if (target && step.contains("u")) target->spChange(-jsonx::numberOr(step, "u", 0));
    }
    step.erase("l");
    step.erase("u");
    if (target && step.contains("t") && result == 3) {
      target->hpChange(amount, true);
    } else if (target && step.contains("t") && result == 2) {
      target->noteMiss();
    } else if (target) {
      target->hpChange(amount, false);
    }
  }
  // Erased only here, because the branches above still test for it. Leaving it in would make
  // FightStep play the action again.
  step.erase("t");
  AddAttackDesc(fightRound_, actor.name, target ? target->name : std::string(), skill, kind, value, extra);
}

// kind chooses the template. The value is written without its sign, so the template's wording has
// to say whether it is a loss or a gain.
void FightPlayback::AddAttackDesc(int round, const std::string& actor, const std::string& target,
                                  const std::string& skill, int kind, double value, const std::string& extra) {
  LogEntry entry;
  entry.fontSize = FontSize3;
  MarkupChanges changes = {{"{#round}", std::to_string(round)},
                           {"{#actor1}", actor},
                           {"{#skill}", skill},
                           {"{#actor2}", target},
                           {"{#value}", jsonx::numberText(std::fabs(value))}};
  for (const ColorSegment& piece :
       CreatePlainValueColorLabel(text("GBLa_battleDesc_" + std::to_string(kind)), changes, palette_))
    entry.add(piece.str, piece.color);
  entry.add(" " + extra, engine::kBlack);
  screen_.AddDescContent(entry);
}

// Any win_ other than 1 or 0 ends the fight without a label. onEnded is called right after the
// label is started, without waiting for it to disappear.
void FightPlayback::FightEnd() {
  auto kh = [this](const std::string& key) { return texts_.khText(key); };
  if (win_ == 1) {
    showFightAreaLabel(screen_.fightLayer(), kh("battle_value_win"), COLOR_FNT_UserTilte);
  } else if (win_ == 0) {
    showFightAreaLabel(screen_.fightLayer(), kh("battle_value_dead"), COLOR_FNT_CommonDisableGray);
  }
  if (onEnded) onEnded();
}
