#pragma once
// The world-level bonus, kind 22 (`ACT_TYPE_LEVEL`, present once the game server has been open more than 5 days):
// a player who lags more than 10 levels behind the server's world level claims bonus experience for every full
// hour since the last claim, at most 24: free, for silver or for premium currency. The server computes the
// experience; the panel checks the conditions and the costs first and applies the reply.
//
// The panel (events/worldlevel/ActLevel) is the registry's panel of the kind. Its one-hour wait runs on the kind's
// countdown, which outlives the panel: leaving the tab does not stop it and every claim tests it.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/progress_bar.h"
#include "engine/widgets/sprite.h"
#include "events/registry/activity_registry.h"

class TimeDown;

inline constexpr double REWARD_LEVEL = 10;
inline constexpr double ACT_LEVEL_COST1 = 20000;  // silver per bonus hour
inline constexpr double ACT_LEVEL_COST2 = 15;     // premium currency per bonus hour
inline constexpr double kActLevelHour = 3600;
inline constexpr double kActLevelMostHours = 24;

// The bonus percentage of a lag (world level less the player's level): ceil((lag - 10)^2 / 6) above 10, else 0.
double worldLevelBonus(double lag);
// What the time since the last claim offers: hours claimable, or the rest of the one-hour wait.
struct WorldLevelWait {
  double hours = 0;     // claimable now (0 while waiting or with a lag of 10 or less)
  bool waiting = false;
  double waitLeft = 0;  // seconds of the wait still to run
};
// An hour or more since the last claim is ready: the full hours, at most 24, when the lag is above 10.
WorldLevelWait worldLevelWait(double elapsed, double lag);
// The experience bar: the player's experience over the span of the level's experience row, in percent; full when
// there is no row or its span is not above 0.
double worldLevelBarPercent(double exp, const nlohmann::json* expRow);

struct WorldLevelDeps : RunView {
  std::function<TimeDown*()> timeDown;
  std::function<ActivityRegistry*()> registry;
  // `ExpPerHour` of the battle screen's statistics; none before the first idle fight.
  std::function<std::optional<double>()> expPerHour;
  // The level ranking (ranking kind 4).
  std::function<void(int kind)> sendRoleList;
  std::function<void(const nlohmann::json& expinfo)> SetUserLevelInfo;
  std::function<void()> CommonGoldNeed;
  std::function<void()> CommonCashNeed;
  std::function<void()> help;
};

class WorldLevelPanel final : public ActivityPanelObject, public engine::LayoutOwner {
 public:
  WorldLevelPanel();
  // Loads the panel hidden into the context's centre and hands the registry its panel.
  static ActivityPanel make(const ActivityPanelContext& context, WorldLevelDeps deps);

  // `setPayLevel`: shows the panel and fetches the world level.
  void setPayLevel();
  // Draws from the world level and claim time last received; no request.
  void redraw();
  // `onWorleLevelReward`: the button's tag chooses the claim (1 free, 2 silver, 3 premium currency).
  void onWorleLevelReward(engine::Node& sender);
  void claim(int tag);
  void onActLevelMore(engine::Node& sender);
  void onActLevelBack(engine::Node& sender);
  void onActLevelHelp(engine::Node& sender);

  // `ActWorldLevel` and the claim time of the last "activity/exp".
  double ActWorldLevel = 0;
  double getTime = 0;
  double ActLevelRewardHour = 0;
  double bonus = 0;

  engine::Node* mActLevel = nullptr;
  engine::Sprite* pic_Title_ActLevel = nullptr;
  engine::Label* lb_thewordlv_dec1 = nullptr;
  engine::Label* lb_thewordlv_dec2 = nullptr;
  engine::Label* mActLevelDesc1 = nullptr;
  engine::Label* mActLevelDesc2 = nullptr;
  engine::Label* mActLevelDesc3 = nullptr;
  engine::Label* mActLevelDesc4 = nullptr;
  engine::Label* mActLevelDesc5 = nullptr;
  engine::Label* mActLevelDesc6 = nullptr;
  engine::Label* mActLevelTime = nullptr;
  engine::Label* mActLevelExp = nullptr;
  engine::Label* mActLevelHour = nullptr;
  engine::Label* mActLevelAdd = nullptr;
  engine::Label* mActLevelCost1 = nullptr;
  engine::Label* mActLevelCost2 = nullptr;
  engine::ProgressBar* mActLevelBar = nullptr;
  engine::Node* layerActLevelDesc = nullptr;
  engine::Label* lbActLevelButton1 = nullptr;
  engine::Label* lbActLevelButton2 = nullptr;
  engine::Label* lbActLevelButton3 = nullptr;
  engine::Label* lbActLevelMore = nullptr;
  engine::Label* lbActLevelBack = nullptr;

 private:
  nlohmann::json* self() const;
  double level() const;
  double timerLeft() const;
  // The refusal of step 2 of a claim; true when the claim may go on.
  bool claimAllowed() const;
  void send(int tag);
  void claimed(const nlohmann::json& reply);
  void setFixedTexts();

  WorldLevelDeps deps_;
  ActivityPanelContext context_;
  engine::Lifetime life_;
};
