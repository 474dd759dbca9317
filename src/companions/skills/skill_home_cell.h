#pragma once
// `skillHomeCell`: one slot row of the skill tab (layout companions/skills/skillHomeCell, 570 x 140) in one of three
// kinds: a slot the player's level keeps locked (with its opening level), a slot holding a skill (icon, name, level,
// MP cost, description and the move-up button) and an empty open slot, whose background opens the choose-skills
// popup. The row's background lets touches through, so the list scrolls under a finger that starts on a row.
#include <functional>
#include <memory>
#include <string>

#include "engine/layout/layout_reader.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"

inline constexpr float kSkillCellWidth = 570;
inline constexpr float kSkillCellHeight = 140;

class SkillHomeCell : public engine::LayoutOwner {
 public:
  enum Type { kLocked = 1, kSet = 2, kEmpty = 3 };
  struct Data {
    int type = kLocked;
    std::string lockText;  // locked: the opening level's text
    std::string backName;  // set and empty: the set's background
    std::string name, hp, desc, level, head;
    int order = 1;         // set: slot number 1 to 4
    std::string upText;    // set: the move-up caption
    std::string emptyText;
    std::function<void(int slot)> onSkillUp;
    std::function<void()> onSetskill;
  };

  SkillHomeCell();
  // The row's top node, which owns the cell; cellOut receives the cell.
  static std::unique_ptr<engine::Node> create(Data data, SkillHomeCell** cellOut = nullptr);
  void onClickSetskill(engine::Node& sender);
  void onClickUp(engine::Node& sender);
  const Data& data() const { return data_; }

  engine::Button* btBg = nullptr;
  engine::Node* layerLock = nullptr;
  engine::Label* lbLock = nullptr;
  engine::Node* layerSet = nullptr;
  engine::Sprite* head = nullptr;
  engine::Label* lbName = nullptr;
  engine::Label* lbLevel = nullptr;
  engine::Label* lbHp = nullptr;
  engine::Label* lbDesc = nullptr;
  engine::Label* lbOrder = nullptr;
  engine::Button* btUp = nullptr;
  engine::Node* layerEmpty = nullptr;
  engine::Label* lbEmpty = nullptr;

 private:
  Data data_;
};
