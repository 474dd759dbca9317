#pragma once
// The group raid, main tab 12: a panel of the PvP tab's layer. While the raid's start countdown runs a player
// creates a raid team (for premium currency) or signs up to be matched into one; a leader kicks members at the
// price the kick counter sets. When the countdown runs out the raid is running: the server fights it round by
// round, and the round reports come later by mail (group_report.h). The view has an info panel (rules, rewards,
// countdown or round, state title, the buttons of the state table) and a roster panel (the player's team).
//
// Everything shown comes from `UserGroupInfo`, the record of the last "group/info" (the hub's group tile) or of
// a reply that replaced it. The start countdown lives in the run's countdown registry and outlives the tab, so
// its expiry still moves the raid to running and refreshes the home tab's mark; it ends with the run.
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"

class PvpHub;
class TimeDown;

inline constexpr int GROUP_STATE_END = 0;
inline constexpr int GROUP_STATE_BEGIN = 1;
inline constexpr int USER_STATE_INIT = 0;
inline constexpr int USER_STATE_MATCH = 1;
inline constexpr int USER_STATE_MEMBER = 2;
inline constexpr int USER_STATE_LEADER = 3;
inline constexpr double kGroupCreatePrice = 50;
inline constexpr int kGroupTeamMost = 10;  // shown as the team size's maximum; the server decides the real one
// The most rows the roster builds, whatever the server's member list holds: five times the size a team shows.
inline constexpr std::size_t kGroupRosterRowsMost = 50;
inline constexpr float kGroupRowHeight = 140;

// What the state table shows for a raid state and a user state.
struct GroupButtons {
  bool create = false, join = false, cancel = false, team = false, refresh = false;
  std::optional<std::string> teamCaption;  // caption set on the roster button
  enum class Wait { Hidden, Unchanged, Text } wait = Wait::Unchanged;
  std::string waitText;
  bool operator==(const GroupButtons&) const = default;
};
GroupButtons groupButtonsFor(std::optional<int> fightStatus, std::optional<int> userStatus);
// The price of the next kick: 10 x (limit + 1).
double groupKickPrice(const nlohmann::json& info);
// `IsGroupCanBaomin`: the record is there, the raid has not started and the player has not signed up.
bool IsGroupCanBaomin(const nlohmann::json* info);
// `CalGroupTotalFightnum`: the sum of the entries' power, the player's own entry (uid = selfUid) counted with
// the current fight number.
double CalGroupTotalFightnum(const nlohmann::json& list, double selfUid, double fightNum);
// The roster's order: the leader, then the player, then the others weakest first (equal power: higher level
// first).
void sortGroupMembers(nlohmann::json& members, double selfUid);
// Where the roster's scroll view starts for a content of `count` rows in a view of `viewHeight`: the first rows.
float groupRosterOffset(size_t count, float viewHeight);
float groupRosterHeight(size_t count, float viewHeight);

struct GroupRaidDeps : RunView {
  std::function<engine::Node*(const std::string& name)> frameNode;
  // The hub, whose panels the view shows and hides and whose tiles its close control brings back.
  std::function<PvpHub*()> hub;
  // The run's countdown registry.
  std::function<TimeDown*()> timeDown;
  // The guide's mark of the home tab's group button.
  std::function<void()> setGroupButtonNote;
  std::function<void(int index)> setMainTaskByIndex;
  std::function<void()> CommonCashNeed;
  std::function<void(engine::Node& button)> onPlayerDetailClick;
  // A whole number in [lo, hi] for the wait label's jitter (empty: the view's own generator).
  std::function<int(int lo, int hi)> random;
};

class GroupRaid : public engine::LayoutOwner {
 public:
  GroupRaid();
  void configure(GroupRaidDeps deps) { deps_ = std::move(deps); }
  GroupRaidDeps& deps() { return deps_; }

  nlohmann::json UserGroupInfo;  // null until the first "group/info"
  bool bGroupInited = false;
  int GroupTimerId = 0;

  void GroupEnter();
  void GroupExit();
  void setGroupInfoLayer(bool bInit = false);
  void setGroupButton();
  void setGroupWaitLabel(std::optional<std::string> note = std::nullopt);
  void refreshTeam();
  bool IsGroupCanBaomin() const { return ::IsGroupCanBaomin(&UserGroupInfo); }
  double CalGroupTotalFightnum(const nlohmann::json& list) const;

  void onGroupCreate(engine::Node& sender);
  void onGroupJoin(engine::Node& sender);
  void onGroupCancel(engine::Node& sender);
  void onGroupTeam(engine::Node& sender);
  void onGroupRefresh(engine::Node& sender);
  void onClickGroupClose(engine::Node& sender);
  void kickMember(engine::Node& kickButton);

  // True while the view's layer (tab 12) shows.
  bool tabShown() const;
  bool rosterShown() const;

  engine::Node* mGroupInfoLayer = nullptr;
  engine::Node* mGroupTeamLayer = nullptr;
  engine::Button* mGroupButtonCreate = nullptr;
  engine::Button* mGroupButtonJoin = nullptr;
  engine::Button* mGroupButtonCancel = nullptr;
  engine::Button* mGroupButtonTeam = nullptr;
  engine::Button* mGroupButtonRefresh = nullptr;
  engine::Label* mGroupCountdownLabel = nullptr;
  engine::Label* mGroupRoundDesc = nullptr;
  engine::Label* mTitleWarState = nullptr;
  engine::Label* mGroupWaitLabel = nullptr;
  engine::Node* mGroupDescLayer = nullptr;
  engine::Label* mGroupDesc1 = nullptr;
  engine::Label* mGroupDesc2 = nullptr;
  engine::Label* mGroupRewardDesc[4] = {};
  engine::Label* mGroupTeamTitle = nullptr;
  engine::Label* mGroupTeamFightnum = nullptr;
  engine::Label* mGroupTeamCount = nullptr;
  engine::Node* mGroupTeam = nullptr;

 private:
  void ensurePage();
  void GroupLayerInit();
  void onCountdownEnd();
  void flashStep();
  // The stale-state rule: true when the reply carried a fresh record, which is then shown.
  bool staleState(const nlohmann::json& payload);
  void send(const std::string& iface, std::vector<std::string> params,
            std::function<void(const nlohmann::json& payload)> onFresh);
  int userStatus() const;
  int fightStatus() const;
  double selfUid() const;
  double cash() const;
  void spendCash(std::optional<double> amount);
  std::string text(const std::string& key) const;
  std::string khText(const std::string& key) const;

  GroupRaidDeps deps_;
  engine::WeakHandle<engine::Node> page_;
  // The wait label's flashing: three channel values, their steps and directions.
  int flash_[3] = {0, 0, 0};
  bool flashUp_[3] = {true, true, true};
  std::minstd_rand rng_{20240601};
  engine::Lifetime life_;
};
