#pragma once
// `HeroSkillCell`: one skill slot of the refresh popup (layout companions/refresh/HeroSkillCell, 544 x 124).
// Exactly one of its three layers shows: the slot's skill with its lock toggle (`layerSkill`), an open slot
// without a skill (`layerUnlock`), or a slot that opens at a later level (`layerLock`). The row draws the
// companion's record and the player's level as they stand when it is made, with the popup's locks of that moment
// (the popup makes its rows anew at every redraw).
#include <functional>
#include <memory>
#include <vector>

#include "companions/growth/growth_deps.h"
#include "engine/layout/layout_reader.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"

class HeroSkillCell : public engine::LayoutOwner {
 public:
  struct Data {
    GrowthDeps deps;
    GrowthCompanion companion;
    std::vector<int> locks;                // the popup's lock list
    std::function<void(int slot)> choose;  // the popup's lock toggle
    int i = 1;                             // the slot, 1..4
  };

  HeroSkillCell();
  static engine::Size getCellSize() { return {544, 124}; }
  static std::unique_ptr<engine::Node> create(Data data, HeroSkillCell** cellOut = nullptr);
  void initUI();
  void onClickChoose(engine::Node& sender);

  engine::Node* layerSkill = nullptr;
  engine::Sprite* inSkillHead = nullptr;
  engine::Label* lbName = nullptr;
  engine::Label* lbHp = nullptr;
  engine::Label* lbDesc = nullptr;
  engine::Node* imLocked = nullptr;
  engine::Button* btChoose = nullptr;
  engine::Node* layerUnlock = nullptr;
  engine::Label* lbUnlock = nullptr;
  engine::Node* layerLock = nullptr;
  engine::Label* lbLock = nullptr;

 private:
  Data data_;
};
