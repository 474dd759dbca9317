#pragma once
// `LifetimeCardLayer`, the lifetime card (always present): a player who has charged 880 or more makes the card
// once for 888 premium currency; the card then gives premium currency once a day, taken with a button. Each
// filling asks the server for the card's state and shows the panel only on an accepted answer; a refused or
// failed answer returns the activity tab to its list, so the centre is never left empty.
#include <nlohmann/json.hpp>

#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "events/charge/charge_panel_kit.h"

class LifetimeCardLayer final : public ActivityPanelObject, public engine::LayoutOwner {
 public:
  LifetimeCardLayer();
  static ActivityPanel make(const ActivityPanelContext& context, ChargeDeps deps);

  // `setLifeTime`: asks for the card's state, then draws and shows the panel.
  void setLifeTime();
  // Shows the face `cardflag` names.
  void ReCard();

  void onActPayBack(engine::Node& sender);
  void onActHelpClick(engine::Node& sender);
  void onClickPay(engine::Node& sender);
  void onClickMackCard(engine::Node& sender);
  void onClickGetGold(engine::Node& sender);
  void onClickLifecard(engine::Node& sender);

  int cardflag = 1;  // 1 the front, 0 the back
  engine::Node* topNode = nullptr;
  engine::Sprite* pic_Title_ActLifetime = nullptr;
  engine::Label* lbLifetimeTitle = nullptr;
  engine::Sprite* life_card_zheng = nullptr;
  engine::Sprite* life_card_fan = nullptr;
  engine::Label* lbCardDescZheng1 = nullptr;
  engine::Label* lbCardDescTettle = nullptr;
  engine::Label* lbCardDesc1 = nullptr;
  engine::Label* lbLifeCardDesc1 = nullptr;
  engine::Label* lbLifeCardDesc2 = nullptr;
  engine::Label* lbLifeCardDesc3 = nullptr;
  engine::Button* btPay = nullptr;
  engine::Button* btMackCard = nullptr;
  engine::Button* btGetGold = nullptr;
  engine::Button* mActPayBack = nullptr;

 private:
  void drawState(const nlohmann::json& data);
  nlohmann::json* active() const;

  ChargeDeps deps_;
  ActivityPanelContext context_;
  engine::Lifetime life_;
};
