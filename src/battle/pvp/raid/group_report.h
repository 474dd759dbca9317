#pragma once
// The reports of a group raid: the round list of a raid log, which a mail's view button opens ("group/log"), and
// the report of one round (also the result popup of a companion clash fight), where the two sides' fighters
// stand with their kills and scores.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"

class PopupRoot;

// GroupFightReport `status`: the player's side won, lost, or had no opponent.
inline constexpr int kReportLost = 0;
inline constexpr int kReportWon = 1;
inline constexpr int kReportBye = 2;

// Round list row i (1..n): its centre height, and the list's content height and initial offset.
float groupRoundRowY(size_t n, size_t i);
float groupRoundContentHeight(size_t n);
float groupRoundOffset(size_t n);
// Round report entry j (1..m, m the longer side).
float groupFighterY(size_t m, size_t j);
float groupFighterContentHeight(size_t m);
float groupFighterOffset(size_t m);
// A side in report order: more kills first, equal kills by higher score.
void sortGroupFighters(nlohmann::json& side);

struct GroupReportDeps {
  // The player's name (`UserSelfInfo.name`).
  std::function<std::string()> selfName;
  std::function<void(engine::Node& button)> onPlayerDetailClick;
};

class GroupReports {
 public:
  void configure(GroupReportDeps deps) { deps_ = std::move(deps); }

  // "group/log" with the mail's log id and match; a successful reply opens the round list of its `log`.
  void GetGroupBattleInfo(double logid, const nlohmann::json& match);
  PopupRoot* ShowGroupBattleResult(const nlohmann::json& log);
  // Nothing (null) for a report without a status or for a bye.
  PopupRoot* ShowGroupFight(nlohmann::json report);

 private:
  std::string selfName() const { return deps_.selfName ? deps_.selfName() : std::string(); }

  GroupReportDeps deps_;
  engine::Lifetime life_;
};
