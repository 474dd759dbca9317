#pragma once
// The idle battle loop: from the first entry into the game until the return to the login it ticks once a
// second, asks the game server for the next fight (a queued arena challenge, else a queued stage boss, else an
// idle fight on the current stage), applies the reply at once (sync block, rewards, level change, new stage,
// offline gains), plays the returned record back one sub-step per tick, writes the result lines, rests for the
// cycle the server sets, and asks again.
//
// The gap between ticks is read from the engine's boot clock, which only moves forward and counts the time
// the device slept: a wall clock set back neither stalls the loop, nor does one set forward log the player out.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "battle/loop/battle_screen.h"
#include "battle/loop/battle_sync.h"
#include "battle/view/fight_playback.h"
#include "core/net/http_request.h"
#include "core/run_view.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/types.h"

struct RewardApply;

enum BattleStateValue { BATTLE_NONE = 0, BATTLE_FIGHT = 1, BATTLE_REST = 2, BATTLE_QUEST = 3 };

inline constexpr int RESET_FIGHT_WAIT = 3;
inline constexpr int BACK_TO_LOGIN_WAIT = 3600;
// Pacing after a refused fight request: 5 s, doubling up to 60 s, back to none after a success.
inline constexpr int kFirstErrorPause = 5;
inline constexpr int kLongestErrorPause = 60;
inline constexpr engine::Color3 kRewardColor{210, 64, 0};

// The targets of the next request; other screens set them between ticks, they never call the loop.
struct BattleTargets {
  int NextPvepassId = 0;
  int bFightWithBoss = 0;  // pass whose boss is fought next, 0 none
  double ArnerFightId = 0;  // uid of the queued arena opponent, 0 none
  double ArnerFightRank = 0;
  // The arena's record ("arena/info"); its challenge count `num` drops with each arena fight fought.
  nlohmann::json UserArenaInfo = nlohmann::json::object();
};

// One entry of the battle view's countdowns.
struct CountdownEntry {
  double leftTime = 0;
  CountLabel timeLabel;  // may be empty
  std::function<void()> timeupCallBack;
  bool extra = false;  // the count between parentheses
};

// What the loop reaches outside the battle subsystem. Every slot may stay empty: it then does nothing.
// The run's view (the player document's bag among it) and the hooks into the rest of the game.
struct BattleLinks : RunView {
  // Sends one game request through the request path (HttpSend).
  std::function<void(const std::string& iface, std::vector<std::string> params, ReplyCallback callback)> send;
  std::function<bool()> NetWorkLock;  // true while a request is in flight
  std::function<void(const std::string& eventName)> setSDKEvent;
  std::function<void(const std::string& text, std::optional<engine::Color3> colour)> CommonNote;
  std::function<void(bool on)> setHeroTNote;
  std::function<void(bool on)> setMailNote;
  std::function<void()> HeroLayerInit;
  // The server's day change, which a reset block brings: the daily tasks start the day anew (TaskModel::newDay).
  std::function<void()> newTaskDay;
  std::function<void(const nlohmann::json& expinfo)> SetUserLevelInfo;
  // UserInfo:addProp; true when a piece of equipment joined the bag.
  std::function<bool(const nlohmann::json& items)> addProp;
  std::function<void()> RefreshBagScrollLayer;
  std::function<void(const nlohmann::json& openBoxNum)> DeleteBattleKey;
  std::function<void(const nlohmann::json& offline, int passId)> OutlinePopup;
  std::function<void(int questType)> setMainTaskByType;
  std::function<void(int index)> setMainTaskByIndex;
  std::function<void(int id, int n)> setPreTaskById;
  std::function<void()> pveFailedPopup;
  // The offer of boss attempts (a ticket, else the purchase) when none are left: the stage map's boss screens,
  // with the fight to resume (fight type 2, the pass).
  std::function<void(int fightType, int passId)> BossNumNeed;
  // The spinner in a modal popup that swallows every touch (the suspension path).
  std::function<void()> showSuspendSpinner;
  // The native logout and the return to the entry (gameEntrance).
  std::function<void()> logoutAndRestart;
  ActivitySeam activities;
};

class BattleLoop {
 public:
  BattleLoop(BattleScreen& screen, FightTexts texts, BattleLinks links, engine::LifetimeToken owner);
  ~BattleLoop();

  // CommonBattleLayerInit's part: BATTLE_QUEST, TimeBegin = now, the one-second tick. Without the player record
  // (the player document is not there yet) the loop waits: each tick looks for it in the run's document, and no
  // fight is asked for before it is found.
  void start(nlohmann::json* userSelfInfo, nlohmann::json* pveInfo);
  // UpdateBattleTime: one tick.
  void UpdateBattleTime();
  void registTimer(double seconds, CountLabel label, std::function<void()> callback, bool parentheses);
  void FightRest(int seconds);
  void BattleWaitForServer(int seconds);

  void pveFightCallback(const nlohmann::json& reply);
  void pvpFightCallback(const nlohmann::json& reply);

  BattleTargets targets;
  int BattleState = BATTLE_NONE;
  int BattleCountdown = 0;
  long long TimeBegin = 0;
  std::vector<CountdownEntry> CountdownTimerArr;
  bool tickRunning() const { return tickId_ != 0; }
  // The player record the loop reads and writes (UserSelfInfo); null while it waits for the document.
  nlohmann::json* userSelfInfo() const { return self_; }
  bool requestBack() const { return battleRequestBack_; }
  int fightType() const { return fightType_; }
  FightPlayback& playback() { return *playback_; }
  // Seconds still to wait before the next request after a refused one (0: none).
  int errorPause() const { return errorPause_; }

 private:
  enum class RequestKind { Idle, Boss, Arena };
  static long long nowSecond();
  void countdownPass(long long gap);
  void stateStep();
  // The player record and the stage record, from the run's player document once it holds them; false while not.
  bool documentBound();
  void sendRequest();
  void suspend();
  void BattleRest();
  void startPlayback(const nlohmann::json& record);
  // Marks the reply as come back; false (after the pause is set) when it was refused.
  bool replyCameBack(const nlohmann::json& reply);
  void failedReply();
  void applySync(const nlohmann::json& sync);
  std::string text(const std::string& key) const { return texts_.text(key); }
  RewardApply rewardApply() const;
  // The player takes part in the three-day blessing (its box lines are listed).
  bool boxBlessing() const;

  BattleScreen& screen_;
  FightTexts texts_;
  BattleLinks links_;
  engine::LifetimeToken owner_;
  std::unique_ptr<FightPlayback> playback_;
  nlohmann::json* self_ = nullptr;  // UserSelfInfo
  nlohmann::json* pve_ = nullptr;   // UserPveInfo
  uint64_t tickId_ = 0;
  bool battleRequestBack_ = true;
  RequestKind sentKind_ = RequestKind::Idle;
  nlohmann::json battleRequestData_ = nlohmann::json::object();
  int fightType_ = 0;
  int errorPause_ = 0;           // the pause after the last refused reply, 0 after a success
  long long quietUntil_ = 0;     // no request before this boot second
  bool suspended_ = false;
};
