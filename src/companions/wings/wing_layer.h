#pragma once
// The wing screen (`WingLayer`): the player's attributes, the wing's bonuses at its level with the gains of the
// next, the price of the next attempt against what the player holds, the luck, the stars of the stage and its
// picture; one attempt or a run of up to ten ("wing/upgrade"), the attribute detail, help, and a pop-over with the
// gallery of the five stages and the wing ranking ("wing/rank").
//
// The equipment tab makes a new screen at every press of its wing button and puts its root into the tab's wing
// host; the root owns the screen. The back button removes it; so does the tab when it empties its host.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "companions/wings/wing_rank.h"
#include "companions/wings/wing_rules.h"
#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/progress_bar.h"
#include "engine/widgets/sprite.h"

struct WingDeps : RunView {
  // Shows or hides the main frame's big title strip.
  std::function<void(bool visible)> setTitleStripVisible;
  // The guide's step report (`handMyStepClick`).
  std::function<void(int step, engine::Node* button)> handMyStepClick;
  std::function<void(double index)> setMainTaskByIndex;
  std::function<void(double questType)> setMainTaskByType;
  // The "DUN" edition's avatar wing on the equipment tab; empty for the editions without one.
  std::function<void()> redrawAvatarWing;
  // The other player's detail ("user/equip" for the uid in the button's name).
  std::function<void(engine::Node& button)> onPlayerDetailClick;
  // The help popup of a key (`HelpPopup`).
  std::function<void(const std::string& key)> showHelp;
  // The attribute detail popup of the player (`MorepertyPopup`).
  std::function<void()> openMoreProperty;
};

// Applies the payload of a successful "wing/upgrade" (both buttons) to the player document, with its notes and task
// hooks: the screen that asked need not stand any more.
void applyWingUpgrade(const WingDeps& deps, const nlohmann::json& payload);

class WingLayer : public engine::LayoutOwner {
 public:
  WingLayer();

  // `new` + `create`: loads the layout, makes the swallowing layers, runs initUI; the root owns the screen.
  static std::unique_ptr<engine::Node> create(WingDeps deps);
  // The screen a root made by create holds, or null.
  static WingLayer* of(engine::Node& root);

  void initUI();
  void setWingHome();
  void setPicLayerUI(int stage);

  void onActPayBack(engine::Node& sender);
  void onClickUpdate(engine::Node& sender);
  void onClickUpdateAll(engine::Node& sender);
  void onClickMore(engine::Node& sender);
  void onClickTan(engine::Node& sender);
  void onUpHelpClick(engine::Node& sender);
  void onClickPic(engine::Node& sender);
  void onClickRank(engine::Node& sender);
  void onClickTanClose(engine::Node& sender);
  void onClickPicWings(engine::Node& sender);

  // The rows of the ranking page, in list order.
  const std::vector<WingRankcell*>& rankRows() const { return rankRows_; }
  // Replies of the running upgrade-all run, or none outside a run.
  std::optional<int> runReplies() const { return runReplies_; }

  engine::Node* topNode = nullptr;
  double wingNum = 0;
  engine::ProgressBar* progressBar = nullptr;

  engine::Node* layerWing = nullptr;
  engine::Node* layerTan = nullptr;
  engine::Node* layerPic = nullptr;
  engine::Node* layerRank = nullptr;
  engine::Node* swallowLayer1 = nullptr;
  engine::Node* swallowLayer2 = nullptr;
  engine::Label* lb_wing_tan_title = nullptr;
  engine::Label* lb_wing_layer_title = nullptr;
  engine::Button* mActPayBack = nullptr;
  engine::Button* btUpdate = nullptr;
  engine::Button* btUpdateAll = nullptr;
  engine::Button* btMore = nullptr;
  engine::Button* btTan = nullptr;
  engine::Button* mHelpIcon = nullptr;
  engine::Button* btPic = nullptr;
  engine::Button* btRank = nullptr;
  engine::Button* btTanClose = nullptr;
  engine::Button* btPicWings[5] = {};
  engine::Label* lbRole = nullptr;
  engine::Sprite* icoRole = nullptr;
  // The attribute block: caption and value, in the order power, str, int, damage, hp, sta, agi, mp.
  engine::Label* attrCaption[8] = {};
  engine::Label* attrValue[8] = {};
  // The bonus lines: hp, minimum damage, maximum damage, penetration; caption, value, gain.
  engine::Label* bonusCaption[4] = {};
  engine::Label* bonusValue[4] = {};
  engine::Label* bonusGain[4] = {};
  engine::Label* lbWingNum = nullptr;
  engine::Sprite* iconGold = nullptr;
  engine::Label* lbCashNum = nullptr;
  engine::Sprite* imLucyBar = nullptr;
  engine::Label* lbLuckNum = nullptr;
  engine::Sprite* imStart[10] = {};
  engine::Sprite* im_wing_wings = nullptr;
  engine::Sprite* im_tan_wings = nullptr;
  // The gallery lines: hp, maximum damage, minimum damage, penetration; caption and value.
  engine::Label* picCaption[4] = {};
  engine::Label* picValue[4] = {};
  engine::Node* layerWingRankScroll = nullptr;

 private:
  nlohmann::json* wingRecord() const;
  double level() const;
  double role() const;
  WingMeans means() const;
  std::optional<WingsRow> row(double level) const;
  bool affordable() const;
  void sendUpgrade();
  // After a reply was applied: the redraw, and the next attempt of a run.
  void upgradeReplied();

  WingDeps deps_;
  // Set while an upgrade-all run goes on: the replies applied so far.
  std::optional<int> runReplies_;
  std::vector<WingRankcell*> rankRows_;
};

// The sheets the wing and hero-token screens draw from.
void loadWingSheets();
