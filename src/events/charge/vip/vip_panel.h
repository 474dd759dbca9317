#pragma once
// The shared panel `mActVip` of two kinds, both always present: the VIP daily benefit (`ACT_TYPE_VIP_FREE`),
// the daily reward of every VIP level with one claim a day for the player's own, and the VIP gifts
// (`ACT_TYPE_VIP_GIFT`), one gift per VIP level bought once each with premium currency, which counts toward the
// daily spend rebate. And the newbie days panel `mActNew` (`ACT_TYPE_NEW`), the eight first days with today's
// picked out.
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "events/charge/charge_panel_kit.h"

inline constexpr float kVipRowHeight = 143;

class VipPanel final : public engine::LayoutOwner {
 public:
  VipPanel();
  void load(engine::Node& centre, ChargeDeps deps);

  void setVipAct();
  void refreshVipScroll();
  void setActVipRewardButton();
  void onActVipReward(engine::Node& sender);
  void setVipGiftAct();
  void refreshVipGiftScroll();
  void SendVipGiftReward(engine::Button& sender);
  void sendVipGiftBuy(int id);
  void onActVipPay(engine::Node& sender);
  void onActVipBack(engine::Node& sender);
  void onActVipHelp(engine::Node& sender);

  engine::Node* mActVip = nullptr;
  engine::Sprite* mActVipSprite = nullptr;
  engine::Label* lbActVipTitle = nullptr;
  engine::Label* mActVipDesc = nullptr;
  engine::Node* mActVipScroll = nullptr;
  engine::Button* mActVipReward = nullptr;
  engine::Button* mActVipPay = nullptr;
  engine::Button* btnActVipBack = nullptr;

 private:
  void showHeader(ActKind kind, const char* title);
  const nlohmann::json& table(const char* name) const;
  void vipGiftCallback(const nlohmann::json& envelope, int id);

  ChargeDeps deps_;
  std::vector<engine::WeakHandle<engine::Button>> giftButtons_;  // by gift id - 1, of the last filling
  engine::Lifetime life_;
};

class NewbiePanel final : public engine::LayoutOwner {
 public:
  NewbiePanel();
  void load(engine::Node& centre, ChargeDeps deps);
  // `setNewAct`: nothing while the kind is absent.
  void setNewAct();
  void onActNewBack(engine::Node& sender);
  void onActNewHelp(engine::Node& sender);

  engine::Node* mActNew = nullptr;
  engine::Sprite* pic_Title_ActNew = nullptr;
  engine::Label* mActNewDesc = nullptr;
  engine::Node* mActNewDesc2 = nullptr;
  engine::Label* mActNewCurrent = nullptr;
  engine::Button* btnActNewBack = nullptr;

 private:
  ChargeDeps deps_;
};
