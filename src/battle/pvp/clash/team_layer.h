#pragma once
// The companion clash, main tab 13: a panel of the PvP tab's layer. The server hands the player up to twelve
// enemy teams (an enemy player with his companions); the player fights them one at a time, with a cooldown the
// server sets after each fight. Beaten teams open four reward boxes (box i at 3 x i beaten); inspiration (a
// percentage bonus) is bought with premium currency, and the enemy set is reset a number of times a day that
// the VIP level allows. The server decides every fight and reward; the panel shows the record and sends choices.
//
// Everything shown comes from `UserTeamInfo`, the record of the last "herogroup/info" or "herogroup/reset". The
// cooldown lives in the run's countdown registry: it is set from every reply's value, runs on when the panel is
// closed to the hub, stops when another tab is chosen, and ends with the run.
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"

class GroupReports;
class PvpHub;
class TimeDown;

inline constexpr int TEAM_ENEMY_COUNT = 12;
inline constexpr int kTeamBoxCount = 4;
// The most member rows an enemy team's popup builds: a team is a player and his companions, four at most.
inline constexpr std::size_t kClashTeamRowsMost = 10;
inline constexpr double kTeamInspirePrice = 20;
inline constexpr double kTeamInspireMost = 100;
inline constexpr int kTeamResetOfferBelowVip = 6;

// One item of a box preview: a prop and its amount.
struct ClashPreviewItem {
  int propId;
  double amount;
  bool operator==(const ClashPreviewItem&) const = default;
};
// The three items box i (1..4) shows while locked, for a player of level L.
std::array<ClashPreviewItem, 3> clashBoxPreview(int box, double level);
// The sum of `status` over the enemy list.
int clashBeaten(const nlohmann::json& record);
enum class ClashBox { Taken, Ready, Locked };
ClashBox clashBoxState(const nlohmann::json& record, int box, int beaten);
// Tile n's place in the 4-column grid: its row from the top (1..3) and column (1..4).
std::pair<int, int> clashTileCell(int n);

struct TeamLayerDeps : RunView {
  std::function<engine::Node*(const std::string& name)> frameNode;
  std::function<PvpHub*()> hub;
  std::function<TimeDown*()> timeDown;
  std::function<GroupReports*()> reports;
  // The resets a day of the player's VIP level (`UserVipInfo.hero_group`).
  std::function<double()> heroGroupLimit;
  std::function<void(int id)> setPreTaskById;
  std::function<void(int index)> setMainTaskByIndex;
  std::function<void()> CommonCashNeed;
  std::function<engine::Node*(engine::Node& button, engine::Vec2 pos, float scale)> setButtonNote;
  // A reward icon for {prop_id, amount} (empty: a plain picture with the amount).
  std::function<std::unique_ptr<engine::Node>(const nlohmann::json& reward)> rewardIcon;
};

class TeamLayer : public engine::LayoutOwner {
 public:
  TeamLayer();
  void configure(TeamLayerDeps deps) { deps_ = std::move(deps); }
  TeamLayerDeps& deps() { return deps_; }

  nlohmann::json UserTeamInfo;  // null until the first "herogroup/info"
  int TeamTimerId = 0;
  int TeamPopupTimerId = 0;
  bool bTeamInited = false;

  void TeamEnter();
  void TeamExit();
  void RefreshTeamLayer();
  void SetTeamEnemy();
  void SetTeamCountdown();
  void SetTeamBox();
  void SetResetLabel();
  void SetInspireLabel();

  void onEnemyClicked(int n);
  void onChallenge(int n);
  void onBoxClicked(int box, int beaten);
  void onTeamResetClick(engine::Node& sender);
  void onTeamInspireClick(engine::Node& sender);
  void onClickTeam_Close(engine::Node& sender);

  // The seconds of cooldown left on the panel's countdown (0 when none runs).
  double cooldownLeft() const;

  engine::Node* mTeamEnemyLayer = nullptr;
  engine::Node* mTeamBoxLayer = nullptr;
  engine::Button* mTeamButtonInspire = nullptr;
  engine::Button* mTeamButtonReset = nullptr;
  engine::Label* mTeamDesc[7] = {};  // mTeamDesc1 .. mTeamDesc7

 private:
  void ensurePage();
  void TeamLayerInit();
  void showReady();
  void showResult(bool won);
  std::string text(const std::string& key) const;
  double selfNumber(const char* key) const;

  TeamLayerDeps deps_;
  engine::WeakHandle<engine::Node> page_;
  engine::WeakHandle<engine::Node> enemyPopup_;
  engine::Lifetime life_;
};
