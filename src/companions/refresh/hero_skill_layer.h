#pragma once
// `HeroSkillLayer`: the skill refresh popup of one companion. Its four rows show the companion's skill slots
// (a skill, an open empty slot, or a slot that opens at a later level); rows holding a skill can be locked, and
// the server draws new skills for the others ("hire/srefresh") for premium currency: the day's base price from
// the `consume` table, once more for every lock. The currency is not tested on the device; the server refuses a
// shortage. Locks live in the open popup only (after a refresh, as the server returned them).
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "companions/growth/growth_deps.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"

class GameData;

// The price of the next refresh after `todayCount` today with that many locks, or none past the day's table.
std::optional<double> refreshPrice(const GameData& data, double todayCount, size_t locks);
// Why a refresh is refused before it is sent, in the order tested.
enum class RefreshRefusal { None, AllLocked, Level, DailyLimit };
// Locks at or above the open slots refuse (a row beyond the open slots that holds a skill can be locked too).
RefreshRefusal refreshRefusal(size_t locks, int openSlots, double level, bool refreshLeft);
// The lock toggle: an unlocked slot goes to the end of the list, a locked one leaves it.
void toggleLock(std::vector<int>& locks, int slot);
// "2,1": the slots in the order they were locked.
std::string lockParam(const std::vector<int>& locks);

inline constexpr double kSkillRefreshLevel = 15;

class HeroSkillLayer {
 public:
  static HeroSkillLayer* onHeroSkill(const GrowthDeps& deps, GrowthCompanion companion);

  void onClickChoose(int slot);
  void onClickRefresh();
  void refreshReplied(const nlohmann::json& reply);
  void updateScroll();
  void setRefreshCos();

  const GrowthCompanion& companion() const { return companion_; }
  const std::vector<int>& SkillLockedArr() const { return locks_; }

  struct Row {
    engine::Node* layerSkill = nullptr;
    engine::Node* layerUnlock = nullptr;
    engine::Node* layerLock = nullptr;
    engine::Label* lbName = nullptr;
    engine::Label* lbHp = nullptr;
    engine::Label* lbDesc = nullptr;
    engine::Label* lbUnlock = nullptr;
    engine::Label* lbLock = nullptr;
    engine::Sprite* inSkillHead = nullptr;
    engine::Node* imLocked = nullptr;
    engine::Button* btChoose = nullptr;
  };
  std::array<Row, 4> rows{};
  engine::Label* lb_desc_1 = nullptr;
  engine::Label* lb_desc_2 = nullptr;
  engine::Label* lb_desc_3 = nullptr;
  engine::Button* btRefresh = nullptr;

 private:
  void build(engine::Node& content);
  void buildRow(engine::Node& area, int i);
  std::string text(const std::string& key) const { return deps_.text(key); }

  GrowthDeps deps_;
  GrowthCompanion companion_;
  std::vector<int> locks_;
  engine::Lifetime life_;
};
