#pragma once
// `skillChangeCell`: one row of the choose-skills popup (layout companions/skills/skillChangeCell, 570 x 140): a
// skill of the player's class with its icon, level, name, description and MP cost. A row whose skill the player's
// level already allows ("available") carries the choose control: the chosen mark, and the disabled cover while the
// set is full and the row is not chosen; any other row shows the lock and the level it needs, and is never chosen.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/layout/layout_reader.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/color_layer.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"

class SkillChangeCell : public engine::LayoutOwner {
 public:
  struct Data {
    nlohmann::json skilldataself;  // the skill's static row
    std::string backName;          // the shown set's background
    std::string name, desc, level;
    std::string hpText;            // MP cost (available) or the level it needs (locked)
    bool available = false;
    bool chosen = false;   // the shown set holds the skill
    bool disabled = false; // the set is full without it
    std::function<void()> changeOthers;
    std::function<void(SkillChangeCell& row)> onChosen;  // after a tap changed the mark (the guide's steps)
  };

  SkillChangeCell();
  static std::unique_ptr<engine::Node> create(Data data, SkillChangeCell** cellOut = nullptr);
  void onClickChoose(engine::Node& sender);

  double skillId() const;
  bool available() const { return data_.available; }
  bool isChosen() const;
  bool isDisabled() const;
  void setDisabled(bool on);

  engine::Sprite* imBg = nullptr;
  engine::Sprite* inSkillHead = nullptr;
  engine::Label* lbLevel = nullptr;
  engine::Label* lbName = nullptr;
  engine::Label* lbDesc = nullptr;
  engine::Label* lbHp = nullptr;
  engine::Node* layerButton = nullptr;
  engine::Button* btChoose = nullptr;
  engine::Sprite* imChoose = nullptr;
  engine::ColorLayer* imDisable = nullptr;
  engine::Sprite* imLock = nullptr;

 private:
  Data data_;
};
