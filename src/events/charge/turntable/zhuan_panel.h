#pragma once
// The turntable, kind 17 (`ACT_TYPE_ZHUAN`, present while the activity block has a `daily_lottery` record): a
// wheel of eight prizes and spins granted by the server (`left`, raised by charges). One or ten spins are drawn
// by the server; the pointer then turns onto the drawn prize and only at the end of the turn are the gains (in
// the bag from the reply on) announced. A turn that ends after the player left the panel still announces them
// but redraws nothing that is not on show; a reply naming a prize the wheel lacks announces at once, no slot.
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/layout/layout_reader.h"
#include "engine/layout/timeline_player.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "events/charge/charge_panel_kit.h"

// The gains of a turn with the entries of one prop (equipment excepted) joined into one, their `num` added, in the
// order each prop first appears.
nlohmann::json sameGainsJoined(const nlohmann::json& gains);

// The layout's timeline that brings the wheel in as the panel opens.
inline constexpr const char* kOpeningTimeline = "dazhuanpan";

class ZhuanPanel final : public ActivityPanelObject, public engine::LayoutOwner {
 public:
  ZhuanPanel();
  static ActivityPanel make(const ActivityPanelContext& context, ChargeDeps deps);

  // `setZhuanAct`: shows and fills the panel.
  void setZhuanAct();
  void onZhuanpanClick(engine::Node& sender);
  void onZhuanpanClick10(engine::Node& sender);
  void onActZhuanBack(engine::Node& sender);
  void onActZhuanPay(engine::Node& sender);
  void onActZhuanHelp(engine::Node& sender);
  // Whether the pointer is turning (the spin and back buttons are off meanwhile).
  bool turning() const { return turning_; }

  engine::Node* mActZhuan = nullptr;
  engine::Sprite* pic_Title_ActZhuan = nullptr;
  engine::Label* lb_fkzzz_time = nullptr;
  engine::Label* lb_fkzzz_timenub = nullptr;
  engine::Label* mActZhuanDesc1 = nullptr;
  engine::Label* mActZhuanDesc2 = nullptr;
  engine::Label* mActZhuanDesc3 = nullptr;
  engine::Node* mActZhuanItem[kWheelPrizes] = {};
  engine::Sprite* mActZhuanZhen = nullptr;
  engine::Button* btZhuanpan1 = nullptr;
  engine::Button* btZhuanpan10 = nullptr;
  engine::Button* mActZhuanBack = nullptr;
  engine::Button* mActZhuanPay = nullptr;

 private:
  nlohmann::json* record() const { return context_.info ? context_.info() : nullptr; }
  void spin(int times);
  void turnTo(int idx, nlohmann::json gains);
  void turned(const nlohmann::json& gains);
  bool onShow() const;
  void buildPrizes();

  ChargeDeps deps_;
  ActivityPanelContext context_;
  std::unique_ptr<engine::TimelinePlayer> timelines_;
  bool prizesBuilt_ = false;
  bool turning_ = false;
  engine::Lifetime life_;
};
