#pragma once
// `skillUpCell`: one row of the skill level-up popup (layout companions/levelup/skillUodateCell, 570 x 140): a
// skill the player's level allows, with its name, MP cost, level, description at that level and the skill books
// the next level costs (red while the bag holds fewer), and its level-up button; a skill the game data marks as
// not levelled shows why instead. `update` redraws the parts a level-up changes.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "companions/skills/skill_record.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"

class SkillUpCell : public engine::LayoutOwner {
 public:
  struct Data {
    nlohmann::json skilldatamean;  // the skill's static row
    RunView view;
    std::function<void(double id, SkillUpCell& row)> func;  // the popup's level-up action
  };

  SkillUpCell();
  static std::unique_ptr<engine::Node> create(Data data, SkillUpCell** cellOut = nullptr);
  void update();
  void onUpdateClike(engine::Node& sender);
  void onClickHead(engine::Node& sender);
  double skillId() const;

  engine::Label* lbLevel = nullptr;
  engine::Label* lbName = nullptr;
  engine::Label* lbHp = nullptr;
  engine::Label* lbMiaoShu = nullptr;
  engine::Label* lbShengyu = nullptr;
  engine::Node* layerUp = nullptr;
  engine::Button* btUpdate = nullptr;
  engine::Label* lbCannotUp = nullptr;
  engine::Button* btSkillHead = nullptr;

 private:
  std::string text(const std::string& key) const;
  Data data_;
};

// The books in the bag: the amount of the first stack of skill books, 0 without one.
double skillBookCount(UserInfo* info);
