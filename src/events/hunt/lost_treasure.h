#pragma once
// The treasure hunt, kind 6 (`ACT_TYPE_FIND`, present while the activity block carries `Indiana_Jones`): the
// player opens a chest once or ten times, paying premium currency except for the day's free single hunts. Every
// hunt gives ordinary items; now and then one also wins the advanced prize aimed at (three items shown), which
// the player collects from the prize popup, after which the server names the next aim. The server decides every
// outcome; the panel checks the day's limits and the price at the tap, applies the reply and redraws.
//
// A hunt leaves 0.65 s after its tap (the chest's opening). The request path's lock cannot see a request not sent
// yet, so the panel refuses further hunt taps from the tap until the reply (or until the send is given up).
#include <nlohmann/json.hpp>
#include <string>

#include "events/tab/event_panel.h"

inline constexpr int kHuntSlots = 3;
inline constexpr const char* kChestOpen = "duobao_fullbox.png";
inline constexpr const char* kChestClosed = "duobao_closebox.png";
// The chest's scale back to normal and the wait before the request leaves, and before the chest closes again.
inline constexpr float kChestScaleTime = 0.15f;
inline constexpr float kHuntSendDelay = 0.5f;
inline constexpr float kChestCloseDelay = 2.0f;

// The refusal a hunt meets at its tap, given the state then: a daily limit ("GAL_find_desc10"), too little premium
// currency, or none. Ten hunts never use free hunts.
enum class HuntRefusal { None, DailyLimit, Cash };
struct HuntCounts {
  double maxPerDay = 0, todayUsed = 0, freePerDay = 0, freeUsedToday = 0, priceOne = 0, priceTen = 0, cash = 0;
};
HuntRefusal huntRefusal(const HuntCounts& counts, int times);

class LostTreasureLayer final : public EventPanel {
 public:
  LostTreasureLayer();
  static ActivityPanel make(const ActivityPanelContext& context, EventPanelDeps deps);
  void initUI();

  // `setLostTreasure`: shows the panel and asks for the hunt state.
  void setLostTreasure();
  void onClickBtHunt1(engine::Node&) { hunt(1); }
  void onClickBtHunt10(engine::Node&) { hunt(10); }
  void onClickBtPreview(engine::Node&);
  void onClickBtTanOk(engine::Node&);
  void onClickBtTanCancel(engine::Node&);
  void onclickButton(int i);
  void onActPayBack(engine::Node&) { back(); }
  void onActHelpClick(engine::Node&) { showHelp("actilosttre"); }

  // The hunt state (the data of the last accepted "activity/IndianaJonesInfo") and the last hunt result; null
  // until their first replies.
  nlohmann::json IndianaJonesInfo;
  nlohmann::json buyIndianaJonesInfo;
  double free_per_day = 0;
  double max_per_day = 0;
  // From a hunt's tap until its reply.
  bool hunting = false;

  engine::Node* tanLayer = nullptr;

 private:
  void hunt(int times);
  void send(int times);
  void sendHunt(engine::LifetimeToken alive, int times);
  void hunted(int times, const nlohmann::json& payload);
  void drawCounts(double freeUsed);
  void drawSlots();
  void openPopup(bool prize);
  void closeChest();
  const nlohmann::json* aim() const;
};
