#pragma once
// `PrepaidGiftLayer`: the one panel class of three kinds, one hidden instance each: the first charge
// (`ACT_TYPE_FIRST`, five fixed recharge tiers whose gift is claimed once the tier was charged), the new-server
// accumulated charge (`ACT_TYPE_PAY`, flag "xinfu") and the old-server one (`ACT_TYPE_PAY_TEMP`, flag "laofu"),
// whose tiers open as the premium currency charged in the run reaches their price. A row is an `AwardCell`
// (first charge) or an `AwardLeijiCell` (accumulated charge), 580 x 150, each its own layout owner.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "events/charge/charge_panel_kit.h"

inline constexpr float kAwardCellWidth = 580;
inline constexpr float kAwardCellHeight = 150;

// A tier row: its text, up to four reward icons and its claim button.
class AwardCell : public engine::LayoutOwner {
 public:
  struct Data {
    std::string caption;
    nlohmann::json items;  // entries `prop_id`, `num`
    ClaimRowState state = ClaimRowState::NotReached;
    std::function<void(AwardCell& cell)> claim;
    ItemRowDeps rowDeps;
    int row = 0;  // names the claim button "awardClaim<row>"
  };
  AwardCell();
  // Loads the row and draws it; the row node goes to the caller.
  std::unique_ptr<engine::Node> create(Data data);
  static engine::Size getCellSize() { return {kAwardCellWidth, kAwardCellHeight}; }
  void onClickButton(engine::Node& sender);
  // After an accepted claim: greyed "claimed".
  void markClaimed();

  engine::Label* lbPurchases = nullptr;
  engine::Button* buttonclike = nullptr;
  engine::Node* itemLayer1 = nullptr;
  engine::Node* itemLayer2 = nullptr;
  engine::Node* itemLayer3 = nullptr;
  engine::Node* itemLayer4 = nullptr;

 private:
  Data data_;
};
// The accumulated-charge row: the same row; its claim names the tier's price.
class AwardLeijiCell final : public AwardCell {};

class PrepaidGiftLayer final : public ActivityPanelObject, public engine::LayoutOwner {
 public:
  PrepaidGiftLayer();
  // The panel of one of the three kinds, loaded hidden into the context's centre.
  static ActivityPanel make(const ActivityPanelContext& context, ChargeDeps deps);

  // The kind's filler: `setFirstAct`, `setPayAct` or `setPayTempAct`.
  void fill();
  void setFirstAct();
  void setPayAct();
  void setPayTempAct();

  void onActPayBack(engine::Node& sender);
  void omClickBuy(engine::Node& sender);

  engine::Node* topNode = nullptr;
  engine::Button* mActPayBack = nullptr;
  engine::Button* bt_on_buy = nullptr;
  engine::Sprite* im_desc = nullptr;
  engine::Label* lb_desc = nullptr;
  engine::Label* lbActchonghaoliTitle = nullptr;
  engine::Node* layertimedesc = nullptr;
  engine::Label* lbpaydesc = nullptr;
  engine::Label* lbpaydescnum = nullptr;
  engine::Label* lbtimedesc = nullptr;
  engine::Label* lbtimenum = nullptr;
  engine::Node* scrollLayer = nullptr;
  // The rows of the last filling.
  std::vector<std::unique_ptr<AwardCell>> cells;

 private:
  void setAccumulated(ActKind kind, const char* title, const char* chargedField, const char* tiersField);
  void claimFirst(AwardCell& cell, int row);
  void claimAccumulated(AwardCell& cell, ActKind kind, double price);

  ChargeDeps deps_;
  ActivityPanelContext context_;
  engine::Lifetime life_;
};
