#pragma once
// `WishesLayer`, the three-day blessing (present while the activity block has `daily_boxBlessing`): one gift on
// each of three days; the day whose gift is open (`awardId` 1 to 3) has its button enabled, and a take closes
// it (`awardId` 0) until the next login brings the next day's.
#include <nlohmann/json.hpp>

#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "events/charge/charge_panel_kit.h"

class WishesLayer final : public ActivityPanelObject, public engine::LayoutOwner {
 public:
  WishesLayer();
  static ActivityPanel make(const ActivityPanelContext& context, ChargeDeps deps);

  // The kind's filler: the open day's button, the time left once, the title picture.
  void fill();
  void onActPayBack(engine::Node& sender);
  void onActHelpClick(engine::Node& sender);
  void onClickBtGetKey1(engine::Node& sender);
  void onClickBtGetKey2(engine::Node& sender);
  void onClickBtGetKey3(engine::Node& sender);

  engine::Node* topNode = nullptr;
  engine::Sprite* pic_Title_ActBless = nullptr;
  engine::Label* lbTime = nullptr;
  engine::Button* btGetKey[3] = {};
  engine::Button* mActPayBack = nullptr;

 private:
  void take(int day);
  // The activity block's `daily_boxBlessing` (the kind's entry carries no `info`).
  nlohmann::json* record() const;

  ChargeDeps deps_;
  ActivityPanelContext context_;
  engine::Lifetime life_;
};
