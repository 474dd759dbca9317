#pragma once
// `SkillLayer`: the skill tab (main tab 5). It shows one of the player's two skill sets (1 the PvE set
// `pve_skill`, 2 the arena set `pvp_skill` of the player record) as four slot rows, switches between the sets,
// opens the choose-skills popup, moves a skill one slot up, and opens the level-up and mastery popups. The server
// keeps the sets: every change sends the whole new set with "hero/skill" and the tab adopts the set the reply
// returns, written into the player record's own list.
//
// Built at the first entry into the tab, afterwards shown and redrawn; the shown set stays as the player left it.
#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"

class GameGuide;
class SkillHomeCell;

inline constexpr int kSkillSetPve = 1, kSkillSetArena = 2;
inline constexpr int GUIDE_STEP_SKILL_LEVELUP = 21, GUIDE_STEP_SKILL_MASTER = 31, GUIDE_STEP_SKILL_MASTER_DRAW = 32;

struct SkillLayerDeps : RunView {
  // The frame's tab-5 layer (`CommonSkillLayer`).
  std::function<engine::Node*()> tabLayer;
  // The frame's table of named nodes, where the guide finds the tab's buttons.
  std::function<engine::NodeTable*()> frameNames;
  std::function<GameGuide*()> guide;
  // The level-up popup (the level test is the popup's).
  std::function<void(engine::Button* levelupButton)> openLevelup;
  // The mastery popup; its single-draw button for the guide's next hand (null while there is none).
  std::function<engine::Node*()> openMastery;
};

class SkillLayer : public engine::LayoutOwner {
 public:
  SkillLayer();
  SkillLayer(const SkillLayer&) = delete;
  SkillLayer& operator=(const SkillLayer&) = delete;
  void configure(SkillLayerDeps deps) { deps_ = std::move(deps); }
  SkillLayerDeps& deps() { return deps_; }

  void SkillLayerEnter();
  void SkillLayerExit();
  void updateSkillLayer();
  void onSkillUp(int slot);
  void skillChangeCallback(const nlohmann::json& reply);

  void onSkillMoreSkillBtnClick(engine::Node& sender);
  void onSkillLevelupClick(engine::Node& sender);
  void onSkillMasterClick(engine::Node& sender);
  void onSkillTypeChange(engine::Node& sender);

  // The set of that number in the player record (created empty when missing), or null without a record.
  nlohmann::json* skillTable(int set) const;
  // Sends the set as the new set of that number.
  void sendSet(int set, const std::string& ids);

  int skillShowType = kSkillSetPve;
  bool isCreated = false;
  engine::Node* topNode = nullptr;
  // The slot rows of the last redraw, slot 1 first.
  std::vector<SkillHomeCell*> rows;

  engine::Button* mSkillBattleSkillBtn = nullptr;
  engine::Button* mSkillArenaSkillBtn = nullptr;
  engine::Label* mSkillTitle = nullptr;
  engine::Node* mSkillScrollLayer = nullptr;
  engine::Button* mSkillChangeBtn = nullptr;
  engine::Button* mSkillLevelupBtn = nullptr;
  engine::Button* mSkillMasterBtn = nullptr;

 private:
  bool built() const { return isCreated && rootHandle_.alive(); }
  std::string text(const std::string& key) const;
  double playerLevel() const;
  GameGuide* guide() const { return deps_.guide ? deps_.guide() : nullptr; }
  void attentionMarks();

  SkillLayerDeps deps_;
  engine::WeakHandle<engine::Node> rootHandle_;
  engine::Lifetime life_;
};
