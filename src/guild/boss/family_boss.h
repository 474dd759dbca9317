#pragma once
// Three features of the guild page: the daily guild sign-in (contribution, items and guild experience), the entry
// to the contribution exchange shop, and the guild boss panel: opened by the leader or a vice leader, joined by
// each member, counting down to its start and then to its retreat, inspired for premium currency, with its damage
// list. The fight is the server's; the panel shows the record's `boss`, runs one countdown entry of the registry
// and sends the actions.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/progress_bar.h"
#include "guild/home/guild_context.h"

inline constexpr int SHOP_TYPE_FAMILY = 4;

// The damage list's rows in their order: damage descending, then level descending.
void sortDamageList(nlohmann::json& list);

class FamilyBoss : public engine::LayoutOwner {
 public:
  explicit FamilyBoss(GuildContext& context);

  // `SetBossInfo`: draws the panel from the record's boss; with `init` it also (re)starts the countdown from `count`.
  void SetBossInfo(bool init);
  // Unregisters the countdown entry (the id is kept; the next drawing of an open boss registers a new one).
  void stopCountdown();
  int FamalyTimerId = 0;

  void onFamilySign();
  void onFamilyShop();
  void onFamilyBossOpen(engine::Node& sender);
  void onFamilyBossJoin(engine::Node& sender);
  void onFamilyBossAdd(engine::Node& sender);
  void onFamilyBossList(engine::Node& sender);
  void sendOpenBoss(double cost);
  void showDamageList(const nlohmann::json& list);

  engine::Node* mBossState1 = nullptr;
  engine::Node* mBossState2 = nullptr;
  engine::Label* mBossLevel = nullptr;
  engine::Label* mBossExp = nullptr;
  engine::Label* mBossHp = nullptr;
  engine::Node* mBossBlood = nullptr;
  engine::Label* mBossDesc1 = nullptr;
  engine::Label* mBossDesc2 = nullptr;
  engine::Label* mBossDesc3 = nullptr;
  engine::Label* lbBossCountDown = nullptr;
  engine::Label* mBossCountDown = nullptr;
  engine::Button* mFamilyBossOpen = nullptr;
  engine::Button* mFamilyBossJoin = nullptr;
  engine::Button* mFamilyBossAdd = nullptr;
  engine::Button* mFamilyBossList1 = nullptr;
  engine::Button* mFamilyBossList2 = nullptr;
  engine::ProgressBar* hpBar = nullptr;
  // `FamilyBossData`: the static row of the boss last drawn.
  nlohmann::json FamilyBossData;

 private:
  void ensurePanel();
  nlohmann::json& boss();
  void startCountdown(double seconds, bool start);

  GuildContext& ctx_;
  engine::WeakHandle<engine::Node> panel_;
  engine::Lifetime life_;
};
