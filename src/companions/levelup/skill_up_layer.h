#pragma once
// `SkillUpLayer`: the skill level-up popup, open from player level 30. It lists the skills of the player's class
// that the level allows, each with the skill books its next level costs; a level-up tests the books and the rule
// that a skill rises no higher than the player's level, then asks "skill/levelup". The reply's spent books leave
// the bag, the skill's new record goes into the player document, and every row is redrawn.
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"

class GameGuide;
class SkillUpCell;

inline constexpr int GUIDE_STEP_SKILL_LEVELUP_ROW = 22;

struct SkillUpDeps : RunView {
  std::function<GameGuide*()> guide;
};

class SkillUpLayer : public engine::LayoutOwner {
 public:
  // Opens the popup from the skill tab's button (below level 30 only the note); null when nothing opened.
  static SkillUpLayer* onSkillLevelupClick(const SkillUpDeps& deps, engine::Button* levelupButton);
  SkillUpLayer();
  void onCloseClick(engine::Node& sender);
  void onCilckHelp(engine::Node& sender);
  void onSkillLevelup(double id);
  // The reply of "skill/levelup" (the rows are redrawn while the popup is open).
  static void applyLevelup(const SkillUpDeps& deps, const nlohmann::json& reply);
  void updateRows();

  std::vector<SkillUpCell*> rows;
  engine::Node* scrollLayer = nullptr;
  engine::Button* mButtonClose = nullptr;
  engine::Label* lbBooks = nullptr;

 private:
  void build();
  SkillUpDeps deps_;
};
