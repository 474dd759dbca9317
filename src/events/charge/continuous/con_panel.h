#pragma once
// The shared panel `mActCon` of three kinds: the newbie continuous charge (`ACT_TYPE_CONPAY`), the old-server
// continuous charge (`ACT_TYPE_CONPAY_TEMP`), one reward row per number of days charged, and the daily spend
// rebate (`ACT_TYPE_DAILY`), one row per threshold of premium currency spent today. The fillers set the header
// and rebuild the rows for their kind; a row's claim asks the server for that row, applies the gains and greys
// the row. Which continuous-charge kind a row or a claim reply belongs to is the kind on show
// (`GameActShowTag`), as the panel is one for both.
#include <nlohmann/json.hpp>

#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "events/charge/charge_panel_kit.h"

inline constexpr float kConRowHeight = 150;

class ConPanel final : public engine::LayoutOwner {
 public:
  ConPanel();
  // Loads the panel hidden into the activity tab's layer (once).
  void load(engine::Node& centre, ChargeDeps deps);

  // The fillers; each does nothing while its kind is absent.
  void setConAct();
  void setTempConAct();
  void setDailyAct();
  // The daily kind's header and rows from the local record (`refreshDailyCostAct`).
  void refreshDailyCostAct();

  // The rows' claims; the button's tag is the row number.
  void SendConReward(engine::Button& sender);
  void SendDailyReward(engine::Button& sender);

  void onActConPay(engine::Node& sender);
  void onActConBack(engine::Node& sender);
  void onActConHelp(engine::Node& sender);

  engine::Node* mActCon = nullptr;
  engine::Sprite* mActConBack = nullptr;
  engine::Label* lbActConTitle = nullptr;
  engine::Label* lb_livelayer_time = nullptr;
  engine::Label* lb_livelayer_timenum = nullptr;
  engine::Label* lb_livelayer_days = nullptr;
  engine::Label* lb_livelayer_daysnum = nullptr;
  engine::Node* mActConScroll = nullptr;
  engine::Button* mActConPay = nullptr;
  engine::Button* btnActConBack = nullptr;

 private:
  // The continuous-charge kind whose panel is on show, or none.
  std::optional<ActKind> conKindOnShow() const;
  bool showHeader(ActKind kind, const char* titleKey);
  void refreshConScroll(ActKind kind);
  void refreshDailyScroll();

  ChargeDeps deps_;
  engine::Lifetime life_;
};
