#pragma once
// The main frame's reach into the subsystems built above it: the tabs' enter and exit functions, the gates of the
// gated tabs, the battle loop, the chat window, the activity registry, the guide, the task model, the shops, mail
// and the entering screen. Each is one callback slot that the subsystem fills when its module loads; a slot that
// is still empty does nothing (a value-returning one answers its default) and says so once in the log, so the
// frame runs with its tabs standing empty until their subsystems arrive.
//
// A subsystem fills its seams in its builders file (ui/ui_builders.cpp, login/login_builders.cpp, ...) with
// `fill`, naming itself. A seam filled twice is a wiring fault: whichever builder ran last would win, so the second
// `fill` throws and names both. Tests put their own recorders in with plain assignment.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/scene/node.h"
#include "engine/scene/types.h"

void logEmptyFrameSeam(const char* name);
[[noreturn]] void throwSeamFilledTwice(const char* name, const std::string& first, const std::string& second);

template <typename Sig>
class FrameSeam;

template <typename R, typename... A>
class FrameSeam<R(A...)> {
 public:
  explicit FrameSeam(const char* name) : name_(name) {}
  FrameSeam(const FrameSeam&) = delete;
  FrameSeam& operator=(const FrameSeam&) = delete;

  // A test's stand-in: replaces whatever is there and records no filler.
  FrameSeam& operator=(std::function<R(A...)> fn) {
    fn_ = std::move(fn);
    return *this;
  }
  // The one fill of a builder; `by` names the builders file's subsystem. A second fill throws.
  void fill(const std::string& by, std::function<R(A...)> fn) {
    if (!filledBy_.empty()) throwSeamFilledTwice(name_, filledBy_, by);
    filledBy_ = by;
    fn_ = std::move(fn);
  }
  explicit operator bool() const { return static_cast<bool>(fn_); }
  const char* name() const { return name_; }
  // Who filled the seam with `fill`; empty while no builder has.
  const std::string& filledBy() const { return filledBy_; }

  R operator()(A... args) const {
    if (fn_) return fn_(std::forward<A>(args)...);
    if (!logged_) {
      logged_ = true;
      logEmptyFrameSeam(name_);
    }
    if constexpr (!std::is_void_v<R>) return R{};
  }

 private:
  std::function<R(A...)> fn_;
  const char* name_;
  std::string filledBy_;
  mutable bool logged_ = false;
};

struct FrameSeams {
  // ---- tab screens (the tab table calls these on every switch)
  FrameSeam<void()> HomeEnter{"HomeEnter"};
  FrameSeam<void()> HomeExit{"HomeExit"};
  FrameSeam<void()> MapEnter{"MapEnter"};
  FrameSeam<void()> EquipLayerEnter{"EquipLayer:EquipLayerEnter"};
  FrameSeam<void()> EquipLayerExit{"EquipLayer:EquipLayerExit"};
  FrameSeam<void()> BagLayerEnter{"BagLayer:BagLayerEnter"};
  FrameSeam<void()> SkillLayerEnter{"SkillLayer:SkillLayerEnter"};
  FrameSeam<void()> HeroEnter{"HeroEnter"};
  FrameSeam<void()> ArenaEnter{"ArenaEnter"};
  FrameSeam<void()> PvpEnter{"PvpEnter"};
  FrameSeam<void()> PvpExit{"PvpExit"};
  FrameSeam<void()> FamilyEnter{"FamilyEnter"};
  FrameSeam<void()> FamilyExit{"FamilyExit"};
  FrameSeam<void()> ShopEnter{"ShopEnter"};
  FrameSeam<void()> ShopExit{"ShopExit"};
  FrameSeam<void()> ActEnter{"ActEnter"};
  FrameSeam<void()> ActExit{"ActExit"};
  FrameSeam<void()> GroupEnter{"GroupEnter"};
  FrameSeam<void()> GroupExit{"GroupExit"};
  FrameSeam<void()> TeamEnter{"TeamEnter"};
  FrameSeam<void()> TeamExit{"TeamExit"};
  // A new tasks screen with an empty data table; its root goes into the tasks tab's layer.
  FrameSeam<std::unique_ptr<engine::Node>()> createTasksLayer{"TasksLayer"};

  // ---- gates of the gated tabs (filled by the guide's module; an empty gate lets the tab open)
  FrameSeam<bool()> CheckSkill{"CheckSkill"};
  FrameSeam<void()> SkillNotOpen{"SkillNotOpen"};
  FrameSeam<bool()> CheckHero{"CheckHero"};
  FrameSeam<void()> HeroNotOpen{"HeroNotOpen"};
  FrameSeam<bool()> CheckArena{"CheckArena"};
  FrameSeam<void()> ArenaNotOpen{"ArenaNotOpen"};
  FrameSeam<bool()> CheckFamily{"CheckFamily"};
  FrameSeam<void()> FamilyNotOpen{"FamilyNotOpen"};
  FrameSeam<bool()> CheckGroup{"CheckGroup"};
  FrameSeam<void()> GroupNotOpen{"GroupNotOpen"};
  FrameSeam<bool()> CheckTeam{"CheckTeam"};
  FrameSeam<void()> TeamNotOpen{"TeamNotOpen"};

  // ---- what the frame starts once per login
  FrameSeam<void()> InitActArr{"InitActArr"};
  FrameSeam<void()> BattleEnter{"BattleEnter"};
  FrameSeam<void()> ChatLayerEnter{"ChatLayer:ChatLayerEnter"};
  FrameSeam<void()> ChatLayerExit{"ChatLayer:ChatLayerExit"};
  // The day of the 8-day bonus cycle (0 while the battle subsystem is not built: the bonus group hides).
  FrameSeam<double()> getActivityDay{"getActivityDay"};
  FrameSeam<void()> setMainTasks{"setMainTasks"};
  FrameSeam<void(const nlohmann::json& event)> gameEntranceDelay{"gameEntranceDelay"};
  FrameSeam<void(const nlohmann::json& event)> googlePlayRefreshDiamond{"googlePlayRefreshDiamond"};
  // Once the login's frame listens for the store's events: the store receipts that an earlier session could not
  // deliver go to the login server again.
  FrameSeam<void()> resendKeptReceipts{"resendKeptReceipts"};

  // ---- the guide (marks and hands)
  FrameSeam<void()> initGuide{"GameGuide:initGuide"};
  FrameSeam<void()> initHandGuide{"GameGuide:initHandGuide"};
  FrameSeam<void()> SetBagFullEffect{"GameGuide:SetBagFullEffect"};
  FrameSeam<void()> freeMastry{"GameGuide:freeMastry"};
  FrameSeam<void()> setTaskButtonNote{"GameGuide:setTaskButtonNote"};
  // An attention mark on the button at pos (the button's own coordinates) and scale; the mark node, or null.
  FrameSeam<engine::Node*(engine::Node& button, engine::Vec2 pos, float scale)> setButtonNote{
      "GameGuide:setButtonNote"};

  // ---- the entering screen, which gives way to the frame once the bag tab is built
  FrameSeam<void()> enteringBagStage{"GENERATE_BAG_INFO"};
  FrameSeam<void()> GameEnteringFinish{"GameEnteringFinish"};

  // ---- the records a tab shows, each its own feature's: fetched before the switch, then `open` switches
  FrameSeam<void(std::function<void()> open)> ArenaInfo{"arena/info"};
  FrameSeam<void(std::function<void()> open)> ShopInfo{"shop/info"};
  FrameSeam<void(std::function<void()> open)> FamilyInfo{"union/info"};
  FrameSeam<void(std::function<void()> open)> TasksInfo{"task/taskinfo"};

  // ---- screens the frame's handlers open
  FrameSeam<void()> EquipMeltLayerEnter{"EquipMeltLayer:EquipMeltLayerEnter"};
  FrameSeam<void()> onVipClick{"onVipClick"};
  // Opens the recharge store with the pack list and the first-charge flag (null: none); the store's root.
  FrameSeam<engine::Node*(const nlohmann::json& packs, const nlohmann::json& flag)> showPayShop{"showPayShop"};
  // The store's own close operation.
  FrameSeam<void(engine::Node& store)> closePayShop{"PAY_POPUP_ROOT:close"};
  // The mail popup, which fetches its own list.
  FrameSeam<void()> onMainMail{"GameMailLayer:onMainMail"};
  FrameSeam<void()> onFeedbackBtnClick{"onFeedbackBtnClick"};
  FrameSeam<void()> onHomeCompensateClick{"onHomeCompensateClick"};
  // The home tab's market button: the market screen, which no tab of the table shows.
  FrameSeam<void()> onHomeMarketClick{"onHomeMarketClick"};
  // The home tab's hero-token button: the hero-token screen.
  FrameSeam<void()> onMainHeroToken{"onMainHeroToken"};
  FrameSeam<void()> onFightBoss{"onFightBoss"};
  FrameSeam<void()> onBattleQuick{"onBattleQuick"};
  FrameSeam<void()> onBattleMap{"onBattleMap"};
  FrameSeam<void()> onBattleCount{"onBattleCount"};
  FrameSeam<void()> onBattleSetting{"onBattleSetting"};

  // ---- the chosen game server (set when the game is entered)
  FrameSeam<std::string()> LOGIN_SERVER_ID{"LOGIN_SERVER_ID"};
  FrameSeam<std::string()> LOGIN_SERVER_NAME{"LOGIN_SERVER_NAME"};
};
