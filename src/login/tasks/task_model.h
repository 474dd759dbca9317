#pragma once
// The task model: daily tasks, the server's main tasks and the main tasks derived on the device from the login
// quests, the merged main list the tasks tab and the home task mark read, and the four task hooks every feature
// calls from the success branch of the reply of an action a task counts.
//
// `UserTasksInfo` is the task state: the player document's own `task` record from login on, replaced whole by
// every "task/taskinfo" reply, which the home task button asks for before the tasks tab opens. The model keeps
// the fetched record itself and points at the document's one otherwise, never at a copy. Entries of the merged list are
// references (kind and position) into `main_task` and `UserMainTaskInfo`, resolved at every read: a change made
// through one list is seen through the other at once, and a list that was replaced meanwhile can never be read
// through a stale pointer.
//
// The hooks send nothing and never fail: an id, index or type that matches nothing changes nothing, progress
// clamps at its target, and an amount that is not positive counts nothing. The server is the authority; its next reply
// is the truth.
//
// All state is one TaskModel, a part of the run (run().part<TaskModel>()); the free functions at the end act on
// the current run's model and do nothing outside a run.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/run_view.h"
#include "engine/scene/lifetime.h"
#include "ui/frame/frame_seams.h"

class GameData;
class GameGuide;
class MainFrame;
class Run;
class UserInfo;

// Quest types of the quest and main-task tables.
inline constexpr int QUEST_TYPE_LEVEL = 3;  // player level
inline constexpr int QUEST_TYPE_PASS = 4;   // last stage passed
inline constexpr int QUEST_TYPE_PAY = 5;
inline constexpr int QUEST_TYPE_FIRST = 6;
inline constexpr int QUEST_TYPE_WING = 7;  // wing level

// The daily tasks, with the successful reply after which each feature counts one (amount 1 unless noted). Every
// caller runs the hook only where the reply's result code is 0.
enum class PreTaskId : int {
  QuickFight = 1,         // "pve/fast"
  BossWin = 2,            // "pve/fight" for a boss, when the reply reports a win
  LuckShopRefresh = 3,    // "shop/refresh" with id 3
  ArenaChallenge = 4,     // "arena/fight", unless the reply refuses the challenge (status 1)
  CompanionTraining = 5,  // "hire/ctrain"
  CompanionStarUp = 6,    // "hire/star": one count per entry of the used items, by that entry's count
  ClashFight = 7,         // "herogroup/fight", won or lost
  ClashInspire = 8,       // "herogroup/inspire"
  GuildBossInspire = 9,   // "union/inspire"
  ForgeShopBuy = 10,      // "shop/buy" with id 1
  Refine = 11,            // "equip/refine" or "equip/advrefine", each only with the message "ok"
  SilverPurchase = 12,    // "shop/gold", one or all: by the currency spent (the reply's use_num)
  HeroTokenTask = 13,     // "wing/tokenuse", from the token's popup in the bag and from the hero token screen
  MasteryDraw = 14,       // "skill/lottery"
};

// The server's main tasks, with the successful reply after which each feature makes one claimable. An action
// that counts on both lists runs both hooks (a quick fight counts QuickFight and MainTaskIndex::QuickFight).
enum class MainTaskIndex : int {
  BossWin = 1,             // "pve/fight" for a boss, won
  BossSweep = 2,           // "pve/fastboss"
  BossTicket = 3,          // "item/use" of a boss ticket: the no-attempt prompt, or the prop detail with t 4
  QuickFight = 4,          // "pve/fast"
  LuckShopRefresh = 5,     // "shop/refresh"
  LuckShopBuy = 6,         // "shop/buy" with id 3
  Melt = 7,                // "equip/fusion", the melt screen and batch melt
  Strengthen = 8,          // "equip/strengthen"
  SkillSetSaved = 9,       // "hero/skill"
  ArtifactFeed = 10,       // "equip/swallow"
  BonusTransfer = 11,      // "equip/inherit"
  Refine = 12,             // "equip/refine", message "ok"
  AdvancedRefine = 13,     // "equip/advrefine", message "ok"
  GuildJoined = 14,        // "union/request" unless its status is 1, or "union/create"
  GuildBossJoined = 15,    // "union/joinboss" unless its join status is 1; also when the guild screen draws it joined
  ArenaChallenge = 16,     // "arena/fight", unless refused
  ArenaRefresh = 17,       // "arena/refresh"
  RaidTeam = 18,           // "group/join" or "group/create", unless the reply reports changed raid data
  CompanionTraining = 19,  // "hire/ctrain"
  CompanionSkillRefresh = 20,  // "hire/srefresh"
  CompanionStarUp = 21,        // "hire/star"
  PillMerge = 22,              // "hire/propup"
  ClashFight = 23,             // "herogroup/fight"
  GemBag = 24,                 // "item/use" whose reply has t 5 and carries items
  GemSocket = 25,              // "equip/stone"
  GemUpgrade = 26,             // "item/stoneupgrade", successful or not
  AuraActivated = 27,          // "hire/auraActive", message "ok"
  SkillLevelUp = 28,           // "skill/levelup"
  HeroTokenTask = 29,          // "wing/tokenuse", from the bag's token popup and from the hero token screen
  HeroTokenMerge = 30,         // "wing/tokenmerge"
  WingUpgrade = 31,            // "wing/upgrade", whether the level rose or only the luck
  MasteryDraw = 32,            // "skill/lottery"
  MasteryLearned = 33,         // "item/use" whose reply has t 16 and brings a skill the player lacked
  MasteryMerge = 34,           // "skill/fusion", successful or not
  MasteryExchange = 35,        // "skill/exchange"
};
// The derived main tasks are recomputed (`setMainTaskByType`) with QUEST_TYPE_LEVEL after every level-up,
// QUEST_TYPE_PASS after a won fight that opens a new stage and QUEST_TYPE_WING after a wing upgrade that raised
// the level; the payment refresh calls `setQuestByType` with QUEST_TYPE_FIRST, then QUEST_TYPE_PAY, when it finds
// more premium currency than before.

// A quest whose id divided by 10000 and rounded down is 3, 4 or 7 is a main task; every other quest is a quest
// gift of the home tab.
bool isMainTaskQuest(double questId);

// `QuestMainTask`: a main task derived from a quest record of the player document.
struct QuestMainTask {
  double questId = 0;                          // the id of `dynamicData`, the quest record itself
  const nlohmann::json* staticData = nullptr;  // its `main_task` row; the game data outlives the run's state
  double num = 0;
  double numMax = 0;
  bool is_rewarded = false;
  int ptype = 2;
};

// One entry of the merged main list.
struct MainTaskRef {
  enum class Kind { Server, Quest };
  Kind kind = Kind::Server;
  size_t index = 0;  // position in `main_task` / in `UserMainTaskInfo`
  bool operator==(const MainTaskRef&) const = default;
};

struct TaskModelDeps : RunView {
  // `GameGuide:setTaskButtonNote`: the home task mark.
  std::function<void()> setTaskButtonNote;
};

class TaskModel {
 public:
  TaskModel() = default;
  TaskModel(const TaskModel&) = delete;
  TaskModel& operator=(const TaskModel&) = delete;

  void configure(TaskModelDeps deps) { deps_ = std::move(deps); }
  TaskModelDeps& deps() { return deps_; }
  // The home tab's recomputation of the first quest gift of a type and of its gift mark; the quest-gift list is
  // the home tab's own. Empty: nothing happens.
  FrameSeam<void(double questType)> setQuestGiftByType{"HomeLayer:setQuestByType"};

  // `UserTasksInfo`, or null while it is unset (or not a record).
  nlohmann::json* tasksInfo() const;
  void setTasksInfo(nlohmann::json* info);
  // The last "task/taskinfo" payload, which `UserTasksInfo` points at once a fetch succeeded.
  const nlohmann::json& fetchedTasks() const { return fetchedTasks_; }
  // The home task button: fetches "task/taskinfo", makes it the task state and calls `open` (the switch to the
  // tasks tab); a refusal changes nothing.
  void fetchTasksInfo(std::function<void()> open);
  // The frame's start: the document's own task record becomes the task state again, then the merged list.
  void loginTasks();
  // `pre_task.task_info` and `main_task` of the task state; null when absent.
  nlohmann::json* dailyTasks() const;
  nlohmann::json* serverMainTasks() const;
  // The player document's quest list, and the record of a quest id in it; null when absent.
  nlohmann::json* questList() const;
  nlohmann::json* questRecord(double questId) const;

  // `UserMainTaskInfo`: unset until `HomeInitMainTask` builds it once per login.
  std::optional<std::vector<QuestMainTask>> UserMainTaskInfo;
  // `UserMainTasks.task_info`: unset until the first `setMainTasks`; rebuilt, never edited (sorting reorders it).
  std::optional<std::vector<MainTaskRef>> UserMainTasks;
  static constexpr int kMainTasksType = 2;

  // An entry of the merged list: the server main task, or the derived one; null when the list it points into
  // no longer has that position.
  nlohmann::json* serverTask(const MainTaskRef& ref) const;
  QuestMainTask* questTask(const MainTaskRef& ref);
  const QuestMainTask* questTask(const MainTaskRef& ref) const;
  // Whether the entry can be claimed now (`is_rewarded` true), and its `ptype` (1 server, 2 derived).
  bool isClaimable(const MainTaskRef& ref) const;
  double ptypeOf(const MainTaskRef& ref) const;
  // The merged list as the home task mark reads it: {task_type 2, task_info [{ptype, is_rewarded, index | id}]},
  // made from the live entries at each call. Null while the merged list is unset.
  const nlohmann::json* userMainTasksView() const;

  // ---- the hooks
  void setPreTaskById(double id, double n = 1);
  void setMainTaskByIndex(double index);
  void setMainTaskByType(double questType);
  void setQuestByType(double questType);

  // The server's day change (a fight reply's reset block): the daily block starts the new day as the server
  // starts it: no progress, nothing to claim, no points, no chest claimed. The document's own task record follows
  // as well when a fetched record is the state. Ends with the home task mark.
  void newDay();

  // ---- building
  // Completes a derived entry from the game data and the player document.
  void setMainTaskInfo(QuestMainTask& entry) const;
  // A new derived entry for a quest record, completed.
  QuestMainTask makeQuestMainTask(double questId) const;
  void HomeInitMainTask();
  void setMainTasks();

  // ---- orders
  // `SortPreTask`: done first (`end_nums` equals `need_num`), then ascending id; sorts the list in place.
  static void SortPreTask(nlohmann::json& dailyList);
  static bool preTaskBefore(const nlohmann::json& a, const nlohmann::json& b);
  // `SortMainTask`: claimable first, then ascending ptype; sorts the merged list in place.
  void SortMainTask();

  // Whether some daily task has `is_rewarded` 1, and whether some entry of the merged list can be claimed.
  bool anyDailyClaimable() const;
  bool anyMainClaimable() const;

  void refreshTaskMark() const;
  // Ends with the model: the slots it filled in the frame and the guide check it.
  engine::LifetimeToken token() const { return life_.token(); }

 private:
  double progressOf(double questType) const;

  TaskModelDeps deps_;
  nlohmann::json* tasksInfo_ = nullptr;
  nlohmann::json fetchedTasks_;
  mutable nlohmann::json view_;
  engine::Lifetime life_;
};

// The hooks of the current run's model; nothing outside a run or before the model's builder ran.
void setPreTaskById(double id, double n = 1);
void setMainTaskByIndex(double index);
inline void setPreTaskById(PreTaskId id, double n = 1) { setPreTaskById(static_cast<double>(id), n); }
inline void setMainTaskByIndex(MainTaskIndex index) { setMainTaskByIndex(static_cast<double>(index)); }
void setMainTaskByType(double questType);
void setQuestByType(double questType);
void HomeInitMainTask();
void setMainTasks();

TaskModel* currentTaskModel();
