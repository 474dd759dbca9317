#pragma once
// The free cards (`ACT_TYPE_FREE`, always present): three gifts, each claimed once: row 1 without condition,
// row 2 from level 15, row 3 from VIP 4. The gates are not drawn on the rows: a gated row's button stays enabled
// and its gate is told when it is pressed, with no request.
#include <nlohmann/json.hpp>

#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "events/charge/charge_panel_kit.h"

inline constexpr float kFreeRowStep = 146;

class FreeCardPanel final : public ActivityPanelObject, public engine::LayoutOwner {
 public:
  FreeCardPanel();
  static ActivityPanel make(const ActivityPanelContext& context, ChargeDeps deps);

  // `setFreeAct`: fills and shows the panel.
  void setFreeAct();
  // `SendFreeReward`: the claim of the pressed row (its tag).
  void SendFreeReward(engine::Button& sender);
  void onActPayPay(engine::Node& sender);
  void onActPayBack(engine::Node& sender);

  engine::Node* mActPay = nullptr;
  engine::Sprite* mActPayTotSprite = nullptr;
  engine::Label* lbActPayTitle = nullptr;
  engine::Label* lbActPayDesc = nullptr;
  engine::Label* mActPayDesc = nullptr;
  engine::Node* mActPayScroll = nullptr;
  engine::Button* mActPayPay = nullptr;
  engine::Button* btnActPayBack = nullptr;

 private:
  void freeCardRewardCallback(const nlohmann::json& envelope, engine::WeakHandle<engine::Button> pressed);

  ChargeDeps deps_;
  ActivityPanelContext context_;
  engine::Lifetime life_;
};
