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
#include "companions/refresh/hero_skill_cell.h"
#include "engine/layout/layout_reader.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"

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
// The locks a refresh reply names: its slots 1..4 in order, each once; none when the reply has no lock list.
std::optional<std::vector<int>> refreshLocksOf(const nlohmann::json& payload);

inline constexpr double kSkillRefreshLevel = 15;

// Layout companions/refresh/HeroSkillLayer; its rows are `HeroSkillCell`s in a list that opens at slot 1.
class HeroSkillLayer : public engine::LayoutOwner {
 public:
  HeroSkillLayer();
  static HeroSkillLayer* onHeroSkill(const GrowthDeps& deps, GrowthCompanion companion);

  void onClickChoose(int slot);
  void onClickRefresh(engine::Node& sender);
  void onClickClose(engine::Node& sender);
  void refreshReplied(const nlohmann::json& reply);
  void updateScroll();
  void setRefreshCos();

  const GrowthCompanion& companion() const { return companion_; }
  const std::vector<int>& SkillLockedArr() const { return locks_; }

  // The four rows, slot 1 first; rebuilt by every updateScroll.
  std::array<HeroSkillCell*, 4> rows{};
  engine::Node* swallowLayerSmall = nullptr;
  engine::Label* title_hero_skill = nullptr;
  engine::Label* lb_desc_1 = nullptr;
  engine::Label* lb_desc_2 = nullptr;
  engine::Label* lb_desc_3 = nullptr;
  engine::Node* mHeroSkillScrollLayer = nullptr;
  engine::Button* btRefresh = nullptr;
  engine::Button* btClose = nullptr;

 private:
  void initUI();
  std::string text(const std::string& key) const { return deps_.text(key); }

  GrowthDeps deps_;
  GrowthCompanion companion_;
  std::vector<int> locks_;
};
