#pragma once
// `SkillChangeLayer`: the choose-skills popup of the skill tab. It lists every skill of the player's class in the
// game data's order, marks those of the shown set, and lets the player choose up to the open slot count among the
// skills the level allows; saving hands the chosen ids, in list order, to the tab's save, and closes the popup
// before the reply. Built on each opening; cancel closes it and sends nothing.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"

class GameGuide;
class SkillChangeCell;

inline constexpr int GUIDE_STEP_SKILL_CHANGE = 11, GUIDE_STEP_SKILL_CHOOSE = 12, GUIDE_STEP_SKILL_SAVE = 13;

class SkillChangeLayer : public engine::LayoutOwner {
 public:
  struct Data {
    RunView view;
    std::function<GameGuide*()> guide;
    int skillShowType = 1;
    nlohmann::json skillTable = nlohmann::json::array();  // the shown set
    // Sends the chosen ids (joined by commas) as the shown set.
    std::function<void(const std::string& ids)> saveFunc;
  };

  SkillChangeLayer();
  // Opens the popup on the popup layer; the popup's root owns it. Null when there is no popup layer.
  static SkillChangeLayer* open(Data data);
  void onSaveClick(engine::Node& sender);
  void onCloseClick(engine::Node& sender);
  // Every available row: the disabled cover while as many rows as open slots are chosen and the row is not.
  void changeOthers();
  // The chosen ids of the available rows, in list order, joined by commas.
  std::string chosenIds() const;

  std::vector<SkillChangeCell*> rows;
  int skillCountLimit = 0;
  engine::Label* lbHeader = nullptr;
  engine::Node* mSkillChangeList = nullptr;
  engine::Button* buttonSave = nullptr;
  engine::Button* mButtonClose = nullptr;

 private:
  void build();
  Data data_;
};
