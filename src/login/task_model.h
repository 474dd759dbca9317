#pragma once
// The task model: daily tasks, the server's main tasks and the main tasks derived on the device from the login
// quests, the merged main list the tasks tab and the home task mark read, and the four task hooks every feature
// calls from the success branch of the reply of an action a task counts.
//
// `UserTasksInfo` is the task state: the player document's own `task` record from login on, replaced whole by
// every "task/taskinfo" reply. The main frame keeps it in its navigation record, which the home task button's
// fetch replaces, so the model reads it through a slot and never keeps a copy. Entries of the merged list are
// references (kind and position) into `main_task` and `UserMainTaskInfo`, resolved at every read: a change made
// through one list is seen through the other at once, and a list that was replaced meanwhile can never be read
// through a stale pointer.
//
// The hooks send nothing and never fail: an id, index or type that matches nothing changes nothing, and progress
// clamps at its target. The server is the authority; its next reply is the truth.
//
// All state is one TaskModel, a part of the run (run().part<TaskModel>()); the free functions at the end act on
// the current run's model and do nothing outside a run.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/lifetime.h"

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

struct TaskModelDeps {
  std::function<UserInfo*()> userInfo;
  std::function<const GameData*()> gameData;
  // Where `UserTasksInfo` is kept (the main frame's navigation record). Empty: the model's own slot.
  std::function<nlohmann::json*&()> tasksInfoSlot;
  // `GameGuide:setTaskButtonNote`: the home task mark.
  std::function<void()> setTaskButtonNote;
  // The home tab's recomputation of the first quest gift of a type and of its gift mark; the quest-gift list is
  // the home tab's own. Empty: nothing happens.
  std::function<void(double questType)> setQuestGiftByType;
};

class TaskModel {
 public:
  TaskModel() = default;
  TaskModel(const TaskModel&) = delete;
  TaskModel& operator=(const TaskModel&) = delete;

  void configure(TaskModelDeps deps) { deps_ = std::move(deps); }
  TaskModelDeps& deps() { return deps_; }

  // `UserTasksInfo`, or null while it is unset (or not a record).
  nlohmann::json* tasksInfo() const;
  void setTasksInfo(nlohmann::json* info);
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
  nlohmann::json* ownSlot_ = nullptr;
  mutable nlohmann::json view_;
  engine::Lifetime life_;
};

// The hooks of the current run's model; nothing outside a run or before the model's builder ran.
void setPreTaskById(double id, double n = 1);
void setMainTaskByIndex(double index);
void setMainTaskByType(double questType);
void setQuestByType(double questType);
void HomeInitMainTask();
void setMainTasks();

// Points the model at the frame's `UserTasksInfo`, fills the frame's setMainTasks slot, and, with a guide, the
// guide's reads of the task state and the home task mark.
void attachTaskModelToFrame(TaskModel& model, MainFrame& frame, GameGuide* guide);
// The run builder: makes the run's TaskModel and attaches it to the run's main frame and guide. Runs after the
// builders of the frame and the guide.
void buildTaskModel(Run& run);
TaskModel* currentTaskModel();
