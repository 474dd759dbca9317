#pragma once
// The flash sale, kind 7 (`ACT_TYPE_FLASH`, present while the activity block carries `limit_purchase`): a list of
// offers bought with premium currency, each limited per player and open from a VIP level; bundles are also limited
// by a stock that the whole server shares and are bought through a popup that shows their contents, single items
// at once from their row. The list is fetched at every opening and again after every purchase; a list that could
// not be fetched leaves the one shown before.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "events/tab/event_panel.h"

inline constexpr int kFlashSaleBundle = 1;
inline constexpr int kFlashSaleSingle = 2;
inline constexpr float kFlashSaleCellWidth = 570;
inline constexpr float kFlashSaleCellHeight = 150;
// The most offers the sale draws from a reply: a sale runs a handful, so no real reply comes near it.
inline constexpr std::size_t kMaxFlashSaleOffers = 50;
inline constexpr int kFlashSaleSlots = 4;

// What is left of a limit, never below 0.
double flashSaleLeft(const nlohmann::json& offer, const char* limit, const char* used);
// The buy button's state: the VIP level reaches `vip_min` and the player's own purchases are left and, for a
// bundle, the server's stock too; any other offer type is never buyable.
bool flashSaleBuyable(const nlohmann::json& offer, double vip);

class FlashSaleLayer;

// One offer row (layout events/flashsale/FlashSaleCell, 570 x 150).
class FlashSaleCell final : public engine::LayoutOwner {
 public:
  FlashSaleCell();
  static engine::Size getCellSize() { return {kFlashSaleCellWidth, kFlashSaleCellHeight}; }
  std::unique_ptr<engine::Node> create(const nlohmann::json& info, FlashSaleLayer& panel, double vip,
                                       const GameData* data);
  void onClickRButton(engine::Node&);
  void onClickButtonHear(engine::Node&);

  nlohmann::json info;

 private:
  FlashSaleLayer* panel_ = nullptr;
};

// The bundle popup (layout events/flashsale/FlashSaleTan): buy mode asks before the purchase, view mode shows the
// contents; up to four items, each with its prop popup.
class FlashSaleTan final : public engine::LayoutOwner {
 public:
  enum Mode { Buy = 1, View = 2 };
  FlashSaleTan();
  std::unique_ptr<engine::Node> create(const nlohmann::json& info, Mode type, FlashSaleLayer& panel,
                                       const GameData* data);
  void onClickBtTanBuy(engine::Node&);
  void onClickBtTanCancel(engine::Node&) { close(); }
  void onClickBtTanClose(engine::Node&) { close(); }
  void onclickButton(int i);
  void close();

  nlohmann::json info;
  Mode type = View;
  engine::NodeHandle root;

 private:
  FlashSaleLayer* panel_ = nullptr;
};

class FlashSaleLayer final : public EventPanel {
 public:
  FlashSaleLayer();
  static ActivityPanel make(const ActivityPanelContext& context, EventPanelDeps deps);
  void initUI();

  // `setFlashSela`: shows the panel and fetches the offers.
  void setFlashSela();
  // `refreshFlashSela`: the buy action of a row.
  void refreshFlashSela(const nlohmann::json& offer);
  // `showFlasjsela`: the view action of a row.
  void showFlasjsela(const nlohmann::json& offer);
  // The purchase (from a single item's row or the bundle popup's buy button); `bought` runs after the reply
  // was applied.
  void buy(const nlohmann::json& offer, std::function<void()> bought = {});
  void showItem(const nlohmann::json& item) const { showPropDetail(item); }
  bool hasCashFor(const nlohmann::json& offer);

  void onActPayBack(engine::Node&) { back(); }
  void onActHelpClick(engine::Node&) { showHelp("actiflashsale"); }

  engine::Node* scrollLayer = nullptr;
  // The open bundle popup, if any.
  FlashSaleTan* popup() const {
    return tan_ && tan_->root.get() && tan_->root.get()->getParent() ? tan_.get() : nullptr;
  }
  const std::vector<std::unique_ptr<FlashSaleCell>>& cells() const { return cells_; }

 private:
  void openPopup(const nlohmann::json& offer, FlashSaleTan::Mode mode);
  void build(const nlohmann::json& offers);

  std::vector<std::unique_ptr<FlashSaleCell>> cells_;
  std::vector<std::unique_ptr<FlashSaleCell>> retired_;
  std::unique_ptr<FlashSaleTan> tan_;
  std::unique_ptr<FlashSaleTan> retiredTan_;
};
