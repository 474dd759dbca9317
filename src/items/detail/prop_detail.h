#pragma once
// `PropDetail`: the prop detail popup. It shows one stackable item (a bag stack, or a goods or reward entry) with
// its icon, name and description and, for a bag stack, the one action its static type allows: use it, open one
// or up to ten (gem bags), upgrade it (gems), synthesise an artifact from 10 fragments or merge pills. In shop
// mode it only informs. It lies on the popup layer without a veil; a touch released outside its body closes it.
// A second opening while it is open does nothing.
//
// For a bag stack the popup keeps the stack's instance id and reads the stack from the player document whenever
// it acts, so a use takes off exactly the stack the player opened, and "used up" is judged on that stack.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/data/constants.h"
#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "items/icon/bag_item.h"

struct ItemsSeams;

inline constexpr double kMasterPieces = 10;

// The buttons of a prop type and their captions (text keys); what initPropDetaile shows outside shop mode.
struct PropDetailButtons {
  bool close = false, singleUse = false, open1 = false, open10 = false;
  std::string singleUseCaption, open10Caption;
  bool operator==(const PropDetailButtons&) const = default;
};
PropDetailButtons propDetailButtons(double ptype, double amount);

struct PropDetailDeps : RunView {
  std::function<void()> RefreshBagScrollLayer;
  // Lowers the stack with that instance id by n (it leaves the bag at 0); the bag's own operation.
  std::function<void(double instanceId, double n)> removePropFromBag;
  std::function<ItemsSeams*()> seams;
  // The equipment detail popup on a record that a synthesis has just made.
  std::function<void(const nlohmann::json& record)> ItemDetailEnter;
  // The main-task hook (setMainTaskByIndex).
  std::function<void(int index)> setMainTaskByIndex;
};

class PropDetail : public engine::LayoutOwner {
 public:
  PropDetail();
  PropDetail(const PropDetail&) = delete;
  PropDetail& operator=(const PropDetail&) = delete;
  void configure(PropDetailDeps deps) { deps_ = std::move(deps); }
  PropDetailDeps& deps() { return deps_; }

  void PropDetailEnter(const nlohmann::json& record, bool bInShop = false);
  void PropDetailExit();
  bool isOpen() const { return topNode_.alive(); }
  engine::Node* topNode() const { return topNode_.get(); }
  // Redraws the icon, texts and buttons from the stack as the player document holds it now.
  void RefreshPropDetail(const nlohmann::json& record);
  void doPropUse(double n);
  void doMasterPiecesUse(double n);

  void onPropDetailClose(engine::Node& sender);
  void onPropDetailSingleUse(engine::Node& sender);
  void onPropDetailOpen1(engine::Node& sender);
  void onPropDetailOpen10(engine::Node& sender);

  // The record shown: a copy, refreshed from the bag stack of the same instance id.
  nlohmann::json itemInfo;
  bool inShop = false;
  bool usePending = false;
  BagItem* icon = nullptr;

  engine::Node* mPropDetailSwallowLayer = nullptr;
  engine::Node* mPropBackLayer = nullptr;
  engine::Node* mPropDetailBgLayer = nullptr;
  engine::Label* mPropDetailName = nullptr;
  engine::Label* mPropDetailDesc = nullptr;
  engine::Label* mTitlePropDetail = nullptr;
  engine::Button* mPropDetailUserClose = nullptr;
  engine::Button* mPropDetailSingleUse = nullptr;
  engine::Button* mPropDetailOpen1 = nullptr;
  engine::Button* mPropDetailOpen10 = nullptr;

 private:
  void initPropDetaile(bool bInShop);
  // What a use or a synthesis asked for: the stack, its prop, the count and the static type that chose the use.
  struct UseRequest {
    double stackId = 0;
    double propId = 0;
    double n = 0;
    int ptype = 0;
  };
  // The bag stack of the shown instance id, or null.
  nlohmann::json* stack() const;
  nlohmann::json* stackById(double id) const;
  // The popup still shows the stack that request named.
  bool showing(const UseRequest& asked) const;
  std::optional<UseRequest> request(double n) const;
  double amount() const;
  const nlohmann::json* staticRow() const;
  std::string text(const std::string& key) const;
  // A success that leaves out the stack, the count or the kind of use confirms the ones the request named; one
  // whose gains or skill cannot be read applies nothing (the popup stays as it was).
  void used(const nlohmann::json& reply, const UseRequest& asked);
  void synthesised(const nlohmann::json& reply, const UseRequest& asked);

  PropDetailDeps deps_;
  engine::WeakHandle<engine::Node> topNode_;
  engine::Lifetime life_;
};
