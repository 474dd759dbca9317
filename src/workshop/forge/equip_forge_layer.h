#pragma once
// `EquipForgeLayer`: the forge. It sells the current offer of the server's shop 1 (one item of equipment) for melt
// value, and draws a new offer on a refresh: free while the opening reply's free refreshes last, then for
// premium currency. A reply without an offer (its list absent, null or empty) shows "no offer" and disables the
// purchase. Closing it rewrites the smelting popup's melt value line.
#include <nlohmann/json.hpp>

#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "items/icon/bag_item.h"
#include "workshop/smelt/equip_melt_layer.h"

// The premium currency one paid refresh costs: both the screen's test and its own subtraction.
inline constexpr double kForgeRefreshCash = 20;
// The shop the forge sells from.
inline constexpr int kForgeShop = 1;

namespace forge {
// The offer of a shop-1 payload member (`info` or `newinfo`): the first entry of its list, or null when the
// list is absent, null, empty or its first entry is no record.
nlohmann::json offerOf(const nlohmann::json& shop);
}  // namespace forge

class EquipForgeLayer : public engine::LayoutOwner {
 public:
  EquipForgeLayer();
  void configure(SmeltDeps deps, EquipMeltLayer* melt) {
    deps_ = std::move(deps);
    melt_ = melt;
  }

  // Opens with the payload of a shop-1 "shop/info" reply; nothing while open.
  void EquipForgeLayerEnter(const nlohmann::json& data);
  void EquipForgeLayerExit();
  // Shows an offer (null: "no offer", the purchase disabled) with the free refreshes left.
  void RefreshEquipForgeLayer(nlohmann::json offer, int freeRefreshes);

  bool isOpen() const { return topNode_.alive(); }
  engine::Node* topNode() const { return topNode_.get(); }
  const nlohmann::json& offer() const { return forgeEquipDataTable; }
  int freeRefreshes() const { return ForgeRefreshNum; }

  void onForgeBuyBtnClick(engine::Node& sender);
  void onForgeRefreshBtnClick(engine::Node& sender);
  void onEquipForgeHelpBtnClick(engine::Node& sender);
  void onCloseEquipForgeBtnClick(engine::Node& sender);

  engine::Label* mTitleEquipForge = nullptr;
  engine::Label* mForgeDesc1 = nullptr;
  engine::Label* mForgeNote = nullptr;
  engine::Label* mForgeFreeTimes = nullptr;
  engine::Label* mForgeCost = nullptr;
  engine::Label* mForgeEquipPlace = nullptr;
  engine::Button* mButtonMake = nullptr;
  engine::Button* mButtonRefresh = nullptr;
  engine::Button* mButtonClose = nullptr;
  engine::Node* mForgeItemLayer = nullptr;

 private:
  void sendRefresh();

  SmeltDeps deps_;
  EquipMeltLayer* melt_ = nullptr;
  nlohmann::json forgeEquipDataTable;
  int ForgeRefreshNum = 0;
  engine::Node* description_ = nullptr;
  engine::WeakHandle<engine::Node> topNode_;
  engine::Lifetime life_;
};
