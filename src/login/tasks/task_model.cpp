/*
 * Reads and changes the player's task state in place through one pointer, `tasksInfo_`, which
 * leads either into the player document or to the model's own `fetchedTasks_`. At the frame's
 * start `loginTasks` drops that pointer and `setMainTasks` finds the document's record again; a
 * later fetch replaces the record. `HomeInitMainTask` derives the quest-based entries before it
 * merges them with the server's. The hooks then edit the live records, and the merged list sees
 * the edits because it holds only positions.
 */
#include "login/tasks/task_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/run.h"
#include "core/player/user_info.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "login/guide/game_guide.h"
#include "login/home/home_layer.h"
#include "ui/frame/main_frame.h"

namespace {

using json = nlohmann::json;

// Main tasks carry `is_rewarded` as a JSON boolean, so a missing member or the number 1 counts as
// false here; daily tasks use the numbers 0 and 1 instead.
bool isTrue(const json* v) { return v && v->is_boolean() && v->get<bool>(); }

// A task record's daily block as a new day begins; a record without one is left as it is.
void startDailyBlock(json* tasks) {
  // A null record is accepted, so `newDay` can pass whatever it finds.
  json* daily = tasks ? jsonx::objectAt(*tasks, "pre_task") : nullptr;
  if (!daily) return;
  if (json* list = jsonx::arrayAt(*daily, "task_info")) {
    for (json& task : *list) {
      if (!task.is_object()) continue;
      task["end_nums"] = 0;
      task["is_rewarded"] = 0;
    }
  }
  (*daily)["activitys"] = 0;
  (*daily)["is_get_gift"] = json::array({0, 0, 0, 0, 0});
}

}  // namespace

// For example 30012 gives 3 and is a main task, while 52000 gives 5 and 300000 gives 30, which are
// not.
bool isMainTaskQuest(double questId) {
  const double prefix = std::floor(questId / 10000);
  return prefix == 3 || prefix == 4 || prefix == 7;
}

// ---- state

json* TaskModel::tasksInfo() const { return tasksInfo_ && tasksInfo_->is_object() ? tasksInfo_ : nullptr; }

void TaskModel::setTasksInfo(json* info) { tasksInfo_ = info; }

void TaskModel::fetchTasksInfo(std::function<void()> open) {
  // The callback captures `this`, so the model's lifetime token goes along with the request.
  fetchPayload("task/taskinfo", {}, life_.token(), [this, open = std::move(open)](const json& payload) {
    // A reply without a readable record keeps the one held; the tab still opens on it. The fetched state
    // replaces the player document's task record too, so the hooks that count on it afterwards (a boss win whose
    // reply lands after the fetch) keep one copy current instead of leaving the document's behind the server's.
    if (payload.is_object()) {
      // The player is looked up when the reply arrives, not when the request is sent, so the
      // payload goes into the document current at that moment.
      UserInfo* user = deps_.userInfo ? deps_.userInfo() : nullptr;
      json* data = user ? user->data() : nullptr;
      if (data && data->is_object()) {
        (*data)["task"] = payload;
        // Only the record changes here. The merged list keeps its positions until `setMainTasks`
        // runs again, so main tasks added by a longer reply are not in it before then.
        setTasksInfo(&(*data)["task"]);
      } else {
        // With no document to write into, the model keeps the payload itself; the address stays
        // valid because the model cannot be copied.
        fetchedTasks_ = payload;
        setTasksInfo(&fetchedTasks_);
      }
    }
    if (open) open();
  });
}

void TaskModel::loginTasks() {
  // The pointer must be cleared first: `setMainTasks` looks into the document only while no task
  // state is set, and would otherwise keep a record fetched earlier.
  setTasksInfo(nullptr);
  setMainTasks();
}

json* TaskModel::dailyTasks() const {
  json* info = tasksInfo();
  json* daily = info ? jsonx::objectAt(*info, "pre_task") : nullptr;
  return daily ? jsonx::arrayAt(*daily, "task_info") : nullptr;
}

json* TaskModel::serverMainTasks() const {
  json* info = tasksInfo();
  return info ? jsonx::arrayAt(*info, "main_task") : nullptr;
}

json* TaskModel::questList() const {
  UserInfo* user = deps_.userInfo ? deps_.userInfo() : nullptr;
  json* data = user ? user->data() : nullptr;
  return data ? jsonx::arrayAt(*data, "quest") : nullptr;
}

json* TaskModel::questRecord(double questId) const {
  json* quests = questList();
  if (!quests) return nullptr;
  // The first match wins; a record without a numeric id compares unequal and is passed over.
  for (json& q : *quests)
    if (jsonx::number(q, "id") == questId) return &q;
  return nullptr;
}

// ---- the merged list

json* TaskModel::serverTask(const MainTaskRef& ref) const {
  if (ref.kind != MainTaskRef::Kind::Server) return nullptr;
  json* list = serverMainTasks();
  return list && ref.index < list->size() ? &(*list)[ref.index] : nullptr;
}

QuestMainTask* TaskModel::questTask(const MainTaskRef& ref) {
  if (ref.kind != MainTaskRef::Kind::Quest || !UserMainTaskInfo || ref.index >= UserMainTaskInfo->size())
    return nullptr;
  return &(*UserMainTaskInfo)[ref.index];
}

const QuestMainTask* TaskModel::questTask(const MainTaskRef& ref) const {
  // The cast is harmless because the other overload only reads, and the result becomes const again
  // on return.
  return const_cast<TaskModel*>(this)->questTask(ref);
}

bool TaskModel::isClaimable(const MainTaskRef& ref) const {
  if (const json* t = serverTask(ref)) return isTrue(jsonx::member(*t, "is_rewarded"));
  if (const QuestMainTask* q = questTask(ref)) return q->is_rewarded;
  return false;
}

double TaskModel::ptypeOf(const MainTaskRef& ref) const {
  if (const json* t = serverTask(ref)) return jsonx::numberOr(*t, "ptype", 1);
  if (const QuestMainTask* q = questTask(ref)) return q->ptype;
  // An entry that no longer resolves gets 0 and is not claimable, so it sorts ahead of the
  // unclaimable server tasks with ptype 1.
  return 0;
}

const json* TaskModel::userMainTasksView() const {
  if (!UserMainTasks) return nullptr;
  json entries = json::array();
  // Entries that no longer resolve are left out, so the view can be shorter than the merged list.
  for (const MainTaskRef& ref : *UserMainTasks) {
    if (const json* t = serverTask(ref)) {
      entries.push_back(
          {{"ptype", ptypeOf(ref)}, {"is_rewarded", isClaimable(ref)}, {"index", jsonx::numberOr(*t, "index", 0)}});
    } else if (const QuestMainTask* q = questTask(ref)) {
      entries.push_back({{"ptype", q->ptype}, {"is_rewarded", q->is_rewarded}, {"id", q->questId}});
    }
  }
  // Each call overwrites the same `view_`, so references into an earlier result must not be kept
  // across calls.
  view_ = {{"task_type", kMainTasksType}, {"task_info", std::move(entries)}};
  return &view_;
}

// ---- the hooks

void TaskModel::setPreTaskById(double id, double n) {
  // An amount from a reply (the silver purchase's spend) that is no count at all counts nothing: progress only
  // moves forward.
  json* daily = n > 0 && std::isfinite(n) ? dailyTasks() : nullptr;
  // A rejected amount leaves the list null, which skips the counting but still refreshes the mark.
  if (daily) {
    for (json& task : *daily) {
      if (jsonx::number(task, "id") != id) continue;
      const double need = jsonx::numberOr(task, "need_num", 0);
      const double done = jsonx::numberOr(task, "end_nums", 0);
      // A task at its target is skipped, so further actions do not set `is_rewarded` to 1 again.
      // With need 5 and done 3, an amount of 1 gives 4, and an amount of 4 gives 5 and makes the
      // task claimable.
      if (done >= need) continue;
      if (done + n >= need) {
        task["end_nums"] = need;
        task["is_rewarded"] = 1;
      } else {
        task["end_nums"] = done + n;
      }
    }
  }
  refreshTaskMark();
}

void TaskModel::setMainTaskByIndex(double index) {
  // These tasks have no progress count here: one matching action makes them claimable at once.
  if (json* main = serverMainTasks()) {
    for (json& task : *main)
      if (jsonx::number(task, "index") == index) task["is_rewarded"] = true;
  }
  refreshTaskMark();
}

void TaskModel::setMainTaskByType(double questType) {
  if (UserMainTaskInfo) {
    for (QuestMainTask& entry : *UserMainTaskInfo) {
      // Only the first entry of the type is recomputed; entries without a table row have no type
      // to compare.
      if (!entry.staticData || jsonx::number(*entry.staticData, "qtype") != questType) continue;
      setMainTaskInfo(entry);
      break;
    }
  }
  refreshTaskMark();
}

void TaskModel::setQuestByType(double questType) {
  if (setQuestGiftByType) setQuestGiftByType(questType);
}

void TaskModel::newDay() {
  json* state = tasksInfo();
  startDailyBlock(state);
  UserInfo* user = deps_.userInfo ? deps_.userInfo() : nullptr;
  json* data = user ? user->data() : nullptr;
  json* own = data ? jsonx::objectAt(*data, "task") : nullptr;
  // Comparing addresses keeps one record from being reset twice. They differ when the fetched
  // record is held in the model, or when no state is set yet.
  if (own != state) startDailyBlock(own);
  refreshTaskMark();
}

// ---- building

double TaskModel::progressOf(double questType) const {
  UserInfo* user = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (!user) return 0;
  if (questType == QUEST_TYPE_LEVEL) {
    const json* self = user->userSelfInfo();
    return self ? jsonx::numberOr(*self, "level", 0) : 0;
  }
  if (questType == QUEST_TYPE_PASS) {
    // The stage progress names the highest opened stage; the last one passed is the one before it.
    const json* pve = user->getPveInfo();
    // Stage id 12 gives 11; without stage progress the result is -1, which does not reach even a
    // target of 0.
    return (pve ? jsonx::numberOr(*pve, "id", 0) : 0) - 1;
  }
  // Every remaining type ends up here as the wing level, so callers must pass only the three types
  // that `setMainTaskInfo` checks for.
  const json* data = user->data();
  const json* wing = data ? jsonx::member(*data, "wing") : nullptr;
  return wing ? jsonx::numberOr(*wing, "lv", 0) : 0;
}

void TaskModel::setMainTaskInfo(QuestMainTask& entry) const {
  // The row is looked up until it is found and then reused, so an entry made before the game data
  // was loaded can be completed by a later call.
  if (!entry.staticData) {
    const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
    entry.staticData = data && data->loaded() ? data->getMainTask(entry.questId) : nullptr;
  }
  // Without its row the task has no target, and a task without a target is never claimable.
  if (!entry.staticData) return;
  entry.numMax = jsonx::numberOr(*entry.staticData, "condition", 0);
  const auto questType = jsonx::number(*entry.staticData, "qtype");
  // Other types keep the `num` they have, which is 0 for a new entry.
  if (questType && (*questType == QUEST_TYPE_LEVEL || *questType == QUEST_TYPE_PASS || *questType == QUEST_TYPE_WING))
    entry.num = progressOf(*questType);
  entry.is_rewarded = entry.num >= entry.numMax;
}

QuestMainTask TaskModel::makeQuestMainTask(double questId) const {
  QuestMainTask entry;
  entry.questId = questId;
  setMainTaskInfo(entry);
  return entry;
}

void TaskModel::HomeInitMainTask() {
  // An empty list counts as built too, so quests added to the document later are not picked up by
  // another call.
  if (UserMainTaskInfo) return;
  std::vector<QuestMainTask> entries;
  if (const json* quests = questList()) {
    for (const json& q : *quests) {
      const auto id = jsonx::number(q, "id");
      if (id && isMainTaskQuest(*id)) entries.push_back(makeQuestMainTask(*id));
    }
  }
  // The derived list must be stored before `setMainTasks`, which merges from it, and the mark
  // comes last so that it reads the finished list.
  UserMainTaskInfo = std::move(entries);
  setMainTasks();
  refreshTaskMark();
}

void TaskModel::setMainTasks() {
  if (!tasksInfo()) {
    UserInfo* user = deps_.userInfo ? deps_.userInfo() : nullptr;
    json* data = user ? user->data() : nullptr;
    json* task = data ? jsonx::objectAt(*data, "task") : nullptr;
    if (task) setTasksInfo(task);
  }
  // Derived entries go in before the server's, and any earlier sort order is lost. The result is
  // set even when both sources are empty.
  std::vector<MainTaskRef> merged;
  if (UserMainTaskInfo)
    for (size_t i = 0; i < UserMainTaskInfo->size(); ++i) merged.push_back({MainTaskRef::Kind::Quest, i});
  if (const json* main = serverMainTasks())
    for (size_t i = 0; i < main->size(); ++i) merged.push_back({MainTaskRef::Kind::Server, i});
  UserMainTasks = std::move(merged);
}

// ---- orders

bool TaskModel::preTaskBefore(const json& a, const json& b) {
  // A task at 5 of 5 with id 9 comes before one at 2 of 5 with id 1. With both numbers missing, 0
  // equals 0 and the task counts as done.
  const bool doneA = jsonx::numberOr(a, "end_nums", 0) == jsonx::numberOr(a, "need_num", 0);
  const bool doneB = jsonx::numberOr(b, "end_nums", 0) == jsonx::numberOr(b, "need_num", 0);
  if (doneA != doneB) return doneA;
  return jsonx::numberOr(a, "id", 0) < jsonx::numberOr(b, "id", 0);
}

void TaskModel::SortPreTask(json& dailyList) {
  // The records themselves move, so a pointer to an element may lead to a different task
  // afterwards.
  if (dailyList.is_array()) std::stable_sort(dailyList.begin(), dailyList.end(), preTaskBefore);
}

void TaskModel::SortMainTask() {
  if (!UserMainTasks) return;
  // Only the references move, not the two lists they point into; entries equal in both keys keep
  // their merge order.
  std::stable_sort(UserMainTasks->begin(), UserMainTasks->end(), [this](const MainTaskRef& a, const MainTaskRef& b) {
    const bool ca = isClaimable(a);
    const bool cb = isClaimable(b);
    if (ca != cb) return ca;
    return ptypeOf(a) < ptypeOf(b);
  });
}

bool TaskModel::anyDailyClaimable() const {
  const json* daily = dailyTasks();
  if (!daily) return false;
  return std::any_of(daily->begin(), daily->end(),
                     [](const json& t) { return jsonx::numberOr(t, "is_rewarded", 0) == 1; });
}

bool TaskModel::anyMainClaimable() const {
  if (!UserMainTasks) return false;
  return std::any_of(UserMainTasks->begin(), UserMainTasks->end(),
                     [this](const MainTaskRef& r) { return isClaimable(r); });
}

void TaskModel::refreshTaskMark() const {
  if (deps_.setTaskButtonNote) deps_.setTaskButtonNote();
}

// ---- the current run's model

TaskModel* currentTaskModel() { return hasRun() ? run().findPart<TaskModel>() : nullptr; }

void setPreTaskById(double id, double n) {
  if (TaskModel* m = currentTaskModel()) m->setPreTaskById(id, n);
}
void setMainTaskByIndex(double index) {
  if (TaskModel* m = currentTaskModel()) m->setMainTaskByIndex(index);
}
void setMainTaskByType(double questType) {
  if (TaskModel* m = currentTaskModel()) m->setMainTaskByType(questType);
}
void setQuestByType(double questType) {
  if (TaskModel* m = currentTaskModel()) m->setQuestByType(questType);
}
void HomeInitMainTask() {
  if (TaskModel* m = currentTaskModel()) m->HomeInitMainTask();
}
// Unlike `HomeInitMainTask`, this leaves the derived entries and the home mark untouched.
void setMainTasks() {
  if (TaskModel* m = currentTaskModel()) m->setMainTasks();
}

