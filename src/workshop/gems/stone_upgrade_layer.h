#pragma once
// `StoneUpGradeLayer`: the gem upgrade popup. It turns one gem of a bag stack into the gem of the next level for
// silver and, from some levels on, further gems; an attempt may fail, and the server reports the luck the attempt
// earned (one counter for the whole player), shown against a limit by the gem's level. One popup at a time,
// built on opening and removed on closing; it closes itself when the gem it shows reaches the top level.
//
// The popup keeps the bag entry id of its gem and finds the stack afresh at every redraw and reply.
#include <array>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/progress_bar.h"
#include "items/icon/bag_item.h"
#include "workshop/common/workshop_common.h"

// The luck limit shown for a gem level 1..15 (0 outside).
double upGradeLuckLimit(double level);

// What an attempt needs for a gem: the silver of its level's row and the consumed gems (a prop id and a count),
// and what the player holds of each.
struct StoneUpgradeNeeds {
  double gold = 0;
  std::optional<double> usePropId;
  double useCount = 0;
  double useHeld = 0;
  bool operator==(const StoneUpgradeNeeds&) const = default;
};
// Nothing when the gem has no static row or its level has no upgrade row.
std::optional<StoneUpgradeNeeds> stoneUpgradeNeeds(const RunView& view, const nlohmann::json& gemStack);

// What an applied "item/stoneupgrade" reply leaves: on a success, the new gem's bag stack as the reply gave it.
struct StoneUpgradeResult {
  std::optional<nlohmann::json> newGem;
};
// Applies a reply to the player document (luck, silver, the gem taken from the stack with that entry id, the gains,
// the consumed gems, main task 26) with its note, whether or not the popup still stands; nothing for a refused or
// broken reply.
std::optional<StoneUpgradeResult> applyStoneUpgradeReply(const WorkshopDeps& deps, double entry,
                                                         const nlohmann::json& reply);

class StoneUpGradeLayer : public engine::LayoutOwner {
 public:
  StoneUpGradeLayer();
  void configure(WorkshopDeps deps) { deps_ = std::move(deps); }
  WorkshopDeps& deps() { return deps_; }

  void StoneUpGradeLayerEnter(const nlohmann::json& gemStack);
  void StoneUpGradeLayerRefreshItem(const nlohmann::json& gemStack);
  void StoneUpGradeLayerExit();
  bool isOpen() const { return topNode_.alive(); }
  engine::Node* topNode() const { return topNode_.get(); }
  std::optional<double> shownEntry() const { return entry_; }

  void onStoneUpGradeBtnClick(engine::Node& sender);
  void onStoneUpGradeHelpBtnClick(engine::Node& sender);
  void onCloseStoneUpGradeBtnClick(engine::Node& sender);

  BagItem* upGradeStoneItem = nullptr;
  engine::ProgressBar* StoneUpGradePer = nullptr;
  double stoneLevel = 0;
  bool bNeedProp = false;

  engine::Label* mTitleStoneUpgrade = nullptr;
  engine::Button* mButtonUpgrade = nullptr;
  engine::Button* mStoneUpGradeClose = nullptr;
  std::array<engine::Label*, 3> mDesc{};
  engine::Node* mUpGradeStoneItemLayer = nullptr;
  engine::Label* mStoneUpGradeName = nullptr;
  engine::Label* mStoneUpGradeCost = nullptr;
  engine::Label* mStoneUpGradeConsume = nullptr;
  engine::Label* mStoneUpGradeLuck = nullptr;
  engine::Node* StoneUpGradePerDi = nullptr;

 private:
  void refreshStoneUpGradeValue();
  void upgraded(const StoneUpgradeResult& result);
  nlohmann::json* stack() const;

  WorkshopDeps deps_;
  std::optional<double> entry_;
  double propId_ = 0;
  engine::WeakHandle<engine::Node> topNode_;
  engine::Lifetime life_;
};
