#pragma once
// The playback of one battle record: one fighter widget per fighter, one encounter line per enemy, then one
// sub-step per tick of the battle loop (buff ticks, regeneration, the action with its log line, lifesteal and
// reflected damage), ending with the win or lose label. The record is consumed: each sub-step removes the
// field that it played from its step.
//
// Names are plain text in the log: a name goes into a line after the line's markup has been split into its
// coloured pieces, so markup characters in a player-chosen name can neither recolour nor cut the line.
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "battle/loop/battle_screen.h"
#include "battle/view/battle_actor.h"
#include "core/data/constants.h"
#include "core/run_view.h"
#include "ui/toolkit/color_markup.h"

class GameData;

inline constexpr engine::Vec2 POS_FIGHT_MIDDLE{320, 110};
// The most fighters a side shows: a side is the player and his three companions, or a group of monsters; the
// rest of a longer list is neither drawn nor named in the log.
inline constexpr std::size_t kFightersPerSideMost = 8;
// Low in the fight area, under the lowest row of fighters, so the rest text never lies over a name or a bar.
inline constexpr engine::Vec2 POS_FIGHT_DOWN{320, 12};

// The texts and tables the battle reads: the run's view (texts and game data), and the battle's own looks.
struct FightTexts : RunView {
  // SetMyHead(role, sex, 1): the round portrait frame of a player.
  std::function<std::string(int role, int sex)> playerHead;
  int hitEffectFrames = 9;

  // The text of a key in the main and in the secondary table; the key itself while no texts are loaded.
  std::string text(const std::string& key) const;
  std::string khText(const std::string& key) const;
  // The game data, or null while it is not loaded.
  const GameData* data() const { return gameData ? gameData() : nullptr; }
};

// The label that grows to 1.2 over 0.5 s in the middle of the fight area, stays 0.5 s and goes.
void showFightAreaLabel(engine::Node& fightLayer, const std::string& text, engine::Color3 colour);

class FightPlayback {
 public:
  FightPlayback(BattleScreen& screen, FightTexts texts);

  // Called when the record has ended (FightEnd, or a record without rounds): the loop's BATTLE_REST.
  std::function<void()> onEnded;

  // InitFightLayer with the record; win is the reply's `win` (1 win label, 0 lose label, other none).
  void InitFightLayer(nlohmann::json record, double win);
  void FightStep();
  void FightEnd();

  const std::vector<std::vector<BattleActor*>>& FightActor() const { return actors_; }
  int fightRound() const { return fightRound_; }
  int roundTag() const { return roundTag_; }
  const nlohmann::json& record() const { return FightStepData_; }

 private:
  BattleActor* fighter(const nlohmann::json& team, const nlohmann::json& member) const;
  std::string fighterName(const nlohmann::json& row) const;
  void playAction(nlohmann::json& step, BattleActor& actor, BattleActor* target);
  void AddAttackDesc(int round, const std::string& actor, const std::string& target, const std::string& skill,
                     int kind, double value, const std::string& extra);
  std::string text(const std::string& key) const { return texts_.text(key); }

  BattleScreen& screen_;
  FightTexts texts_;
  nlohmann::json FightStepData_ = nlohmann::json::object();
  double win_ = 0;
  int fightRound_ = 1;
  int roundTag_ = 1;
  MarkupPalette palette_;
  std::vector<std::vector<BattleActor*>> actors_{2};
};
