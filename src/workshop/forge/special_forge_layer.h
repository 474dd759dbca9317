#pragma once
// `SpecialForgeLayer`: the special forge. It lists the red glyph items the server offers; each make costs
// 8000 melt value and 1000 prestige whatever the offer. Any answered make closes this popup and the smelting
// popup; a successful one opens the new item's detail popup.
#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"
#include "workshop/smelt/equip_melt_layer.h"

inline constexpr double COST_FUSION = 8000;
inline constexpr double COST_PRESTIGE = 1000;
// The most offers the list shows: the server offers a handful; a longer list is cut here rather than built whole.
inline constexpr std::size_t kSpecialForgeOfferCap = 100;

namespace forge {
// Why a make sends nothing (the shortage, melt value first), or nothing when it may go on.
enum class MakeShortage { None, Fusion, Prestige };
MakeShortage makeShortage(double fusion, double prestige);
// One row of the list: the offer's description in its offer variant, its icon with the red frame, the place
// label in yellow and the make button.
std::unique_ptr<engine::Node> makeOfferRow(const RunView& view, nlohmann::json offer, std::function<void()> onMake,
                                           engine::Button** button);
// The confirmation's text key: two glyph bonuses or more ask one way, one or none the other.
const char* makeQuestion(const nlohmann::json& offer);
}  // namespace forge

class SpecialForgeLayer : public engine::LayoutOwner {
 public:
  SpecialForgeLayer();
  void configure(SmeltDeps deps, EquipMeltLayer* melt) {
    deps_ = std::move(deps);
    melt_ = melt;
  }

  void SpecialForgeLayerEnter(const nlohmann::json& offers);
  void SpecialForgeLayerExit();
  void refreshPrestige();
  // The make button of offer `index` (0-based): asks, then makes.
  void onMakeClick(int index);

  bool isOpen() const { return topNode_.alive(); }
  engine::Node* topNode() const { return topNode_.get(); }
  const nlohmann::json& offers() const { return specialForgeInfoList; }

  void onSpecialForgeLayerClose(engine::Node& sender);

  engine::Label* mTitleSepcialForge = nullptr;
  engine::Label* mDesc = nullptr;
  engine::Label* mSpecialForgePrestige = nullptr;
  engine::Button* mButtonClose = nullptr;
  engine::Node* mSpecialForgeChoose = nullptr;
  engine::ScrollView* filterScroll = nullptr;

 private:
  void make(const nlohmann::json& offer);

  SmeltDeps deps_;
  EquipMeltLayer* melt_ = nullptr;
  nlohmann::json specialForgeInfoList = nlohmann::json::array();
  nlohmann::json selectForgeInfo;
  engine::WeakHandle<engine::Node> topNode_;
  engine::Lifetime life_;
};
