#pragma once
// The widget of one fighter in the fight area: HP bar with current over maximum HP, an MP bar for players, the
// head with its frame, a boss badge, a death mark, the level and name line, floating numbers for every change,
// the miss picture, the hit animation and the line of the fighter's states with their rounds left. It computes
// nothing of the fight: every number comes from the battle record.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/node.h"

namespace engine {
class Label;
class ProgressBar;
class Sprite;
class RichText;
}  // namespace engine

inline constexpr int ACTOR_SIDE_LEFT = -1;
inline constexpr int ACTOR_SIDE_RIGHT = 1;
inline constexpr float ACTOR_MIDDLE = 120;
inline constexpr engine::Size ACTOR_SIZE{240, 80};
enum BattleFontType { FONT_TYPE_DAMAGE = 1, FONT_TYPE_CRIT = 2, FONT_TYPE_HP_RECOVER = 3, FONT_TYPE_SP_RECOVER = 4 };

struct ActorState {
  int state = 0;
  std::string name;  // empty: the id has no display name
  int round = 0;
  bool bPre = false;  // ids 16 and 17 count down only on their own ticks
};

// The most states a fighter carries at once: the game has about twenty kinds, and a fight that names more new ids
// than this keeps the ones it had (a known state still takes its new duration).
inline constexpr std::size_t kActorStatesMost = 32;

// What the widget needs from outside: texts of the buff names and the edition's hit-effect frame count.
struct ActorLooks {
  std::function<std::string(const std::string& key)> MultiLan;
  int hitEffectFrames = 9;
};

// The display name of a buff id (empty for ids without one).
std::string buffDisplayName(int id, const ActorLooks& looks);
// BattleActorTest: removes the first entry with 0 or fewer rounds left and answers false, or answers true.
bool BattleActorTest(std::vector<ActorState>& states);

class BattleActor : public engine::Node {
 public:
  // side "left" or "right"; any other side leaves the widget empty.
  BattleActor(const std::string& side, int fighterType, ActorLooks looks);

  void setMaxHp(double v);
  void setMaxSp(double v);
  void setHead(const std::string& frame);
  void setLevelAndName(double level, const std::string& name);
  void setActorBoss();

  void hpChange(double delta, bool crit);
  void spChange(double delta);
  void useSkill(double cost);
  void noteMiss();
  void AddState(int id, int rounds);
  void updateState();
  void ReduceRound(int fightRound);
  void deleteState(int id);

  int type = ACTOR_SIDE_LEFT;
  int actorType = 1;
  bool bNeedSp = false;
  std::optional<double> maxHp, maxSp, hp, sp;
  std::string name;
  std::vector<ActorState> state;
  int round = 0;

  engine::Label* hpLabel = nullptr;
  engine::ProgressBar* hpBar = nullptr;
  engine::ProgressBar* spBar = nullptr;
  engine::Sprite* headSprite = nullptr;
  engine::Sprite* bossSprite = nullptr;
  engine::Sprite* hitSprite = nullptr;
  engine::Sprite* deathSprite = nullptr;
  engine::Label* nameLabel = nullptr;
  engine::Node* stateLayer = nullptr;
  // The text of the state line as last drawn ("[name rounds]" per state shown), for readers of the widget.
  std::string stateText;

 private:
  float x(float k) const { return ACTOR_MIDDLE + k * static_cast<float>(type); }
  void note(int fontType, double value);
  void floatNode(std::unique_ptr<engine::Node> node);
  void hitAction();
  void updateHp();
  void updateSp();
  void dropExpired();

  static constexpr int kHitMoveTag = 0x4A17;

  ActorLooks looks_;
  bool built_ = false;
};
