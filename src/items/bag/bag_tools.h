#pragma once
// Three tools of the bag's equipment list: the filter panel (which equipment the list shows: a place, a grade
// of plain items, red items or all), the batch-sell panel (every plain, unlocked item without gems of one grade
// from white to purple in one request) and the expansion button (10 more slots for 100 premium currency, up to
// 500). The two panels are the halves of the bag layout's popup part `mBagPopLayer`, which the bag's first build
// moves onto the popup layer, hidden; opening one panel shows the part with that panel only.
//
// The tools are a part of the bag screen: their nodes and handlers are bound into the bag's layout table, and
// they reach the bag's list through the host's callbacks.
#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"

inline constexpr double kBagSlotPrice = 100;
inline constexpr double kBagSlotStep = 10;
inline constexpr double kBagSlotsStart = 50;
inline constexpr double kBagSlotsMost = 500;
inline constexpr int kFilterRed = 16;

// The purchases still open at a slot count: 45 at 50 slots, 0 at 500.
double bagExpansionsLeft(double bagslots);

// The counts the two panels show, from one walk of the bag's equipment: per place 1..10 (red items too), per
// grade 1..5 of plain items, the red items and all items; and the sellable candidates of grades 1..4.
struct BagEquipCounts {
  std::array<int, 18> filter{};  // index = the filter value 1..17
  std::array<int, 5> autoSell{};  // index = grade 1..4
};
BagEquipCounts countBagEquipment(const nlohmann::json& bagEquip, const GameData* data);
// Why a batch sell of grade g is refused (the note's key), or none.
std::optional<const char*> batchSellRefusal(const nlohmann::json& bagEquip, int grade, int count);

// What the tools ask of the bag screen.
struct BagToolsHost {
  std::function<void(int filter)> applyFilter;  // refreshEquipList(filter), then refreshEquipLayer
  std::function<void()> relayoutFromTop;        // the remembered count to none, then RefreshBagScrollLayer
  std::function<void()> refrehBagCapCapbility;
};

struct BagToolsDeps : RunView {
  std::function<void()> CommonCashNeed;
  std::function<void()> SetBagFullEffect;
};

class BagTools {
 public:
  void configure(BagToolsDeps deps, BagToolsHost host) {
    deps_ = std::move(deps);
    host_ = std::move(host);
  }
  // Binds the tools' nodes and handlers into the bag layout's table.
  void bindInto(engine::LayoutOwner& owner);
  // After the bag's layout is loaded: captions, and the popup part onto the popup layer, hidden.
  void attach();
  bool popupShown() const;

  void onBagLayerEquipFilter(engine::Node& sender);
  void onBagFilterOptionClick(engine::Node& sender);
  void onBagFilterColorClick(engine::Node& sender);
  void onBagFilterAll(engine::Node& sender);
  void onBagFilterClose(engine::Node& sender);
  void onBagLayerBatchSell(engine::Node& sender);
  void onBagEquipSell(engine::Node& sender);
  void onBagBatchSellClose(engine::Node& sender);
  void onBagLayerEnlargeBtnClick(engine::Node& sender);

  std::array<int, 18> equipFilterCount{};
  std::array<int, 5> autoSellCount{};
  bool sellPending = false;

  engine::Node* mBagPopLayer = nullptr;
  engine::Node* mBagFilterPanel = nullptr;
  engine::Node* mBagSellPanel = nullptr;
  engine::Button* mBagLayerEquipFilter = nullptr;
  engine::Button* mBagLayerBatchSell = nullptr;
  engine::Button* mBagEnlargeBt = nullptr;
  engine::Label* mTitleFilterLabel = nullptr;
  engine::Button* mBagLayerFilterClose = nullptr;
  std::array<engine::Button*, 11> mBagEquipFilterOption{};
  std::array<engine::Button*, 7> mBagEquipFilterColor{};
  engine::Button* mBagEquipFilterAll = nullptr;
  engine::Label* mTitleAutoSell = nullptr;
  engine::Button* mBagLayerSellClose = nullptr;
  std::array<engine::Button*, 5> mBagLayerSellButton{};
  engine::Label* mBagAutosellDesc = nullptr;
  engine::Label* mBatchSellWhite = nullptr;
  engine::Label* mBatchSellGreen = nullptr;
  engine::Label* mBatchSellBlue = nullptr;
  engine::Label* mBatchSellPerge = nullptr;

 private:
  std::string text(const std::string& key) const;
  std::string khText(const std::string& key) const;
  nlohmann::json* bagEquip() const;
  nlohmann::json* self() const;
  void choose(int filter);
  void hidePopup();
  void sold(const nlohmann::json& reply);
  void expand();
  void expanded(const nlohmann::json& reply);

  BagToolsDeps deps_;
  BagToolsHost host_;
  engine::WeakHandle<engine::Node> popup_;
  engine::Lifetime life_;
};
