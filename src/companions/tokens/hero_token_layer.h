#pragma once
// The hero token's detail popup (`HeroTokenLayer`), opened by a tap on a token in the bag: what its task asks and
// pays, how many tokens were accepted today, and three actions: accept it as a task ("wing/tokenuse"), sell one
// for silver ("wing/tokensell", after a confirmation panel), or go to the merge popup.
#include <memory>
#include <nlohmann/json.hpp>

#include "companions/tokens/token_deps.h"
#include "engine/layout/layout_reader.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"

class HeroTokenLayer : public engine::LayoutOwner {
 public:
  HeroTokenLayer();
  // `new` + `create`: the popup of the bag stack `info`; its root owns it and goes onto the popup layer.
  static std::unique_ptr<engine::Node> create(TokenDeps deps, const nlohmann::json& info);
  static HeroTokenLayer* of(engine::Node& root);
  void initUI();

  void onClickSell(engine::Node& sender);
  void onClickCloseTan(engine::Node& sender);
  void onClickTanSell(engine::Node& sender);
  void onCilckAdd(engine::Node& sender);
  void onCilckGet(engine::Node& sender);
  void onClickClose(engine::Node& sender);

  nlohmann::json info;
  engine::Node* topNode = nullptr;
  engine::Label* hero_token_title = nullptr;
  engine::Label* lb_token_name = nullptr;
  engine::Sprite* im_token_biankuang = nullptr;
  engine::Sprite* imToken = nullptr;
  engine::Label* lb_token_desc = nullptr;
  engine::Label* lbAims = nullptr;
  engine::Label* lbAimsDesc = nullptr;
  engine::Label* lbReward = nullptr;
  engine::Label* lbRewardDesc = nullptr;
  engine::Label* lbRemind = nullptr;
  engine::Label* lbRemindDesc = nullptr;
  engine::Button* btSell = nullptr;
  engine::Button* btAdd = nullptr;
  engine::Button* btGet = nullptr;
  engine::Button* btnClose = nullptr;
  engine::Node* layerTan = nullptr;
  engine::Label* lb_wing_sell_title = nullptr;
  engine::Label* lb_wing_sell_desc = nullptr;
  engine::Button* btCloseTan = nullptr;
  engine::Button* btTanSell = nullptr;
  engine::Node* swallowLayer = nullptr;
  engine::Node* swallowLayer1 = nullptr;

 private:
  double propId() const;
  void close();
  TokenDeps deps_;
};
