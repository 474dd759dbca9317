#pragma once
// The tasks tab (tab 14): today's activity points with a bar and five chests above two lists, daily and main.
// The frame builds a new page on every entry into the tab and removes it on every exit, so the page never
// outlives one visit. A row claims its reward once its task is done and otherwise leads the player to the screen
// where the task is done; a chest at its points is claimed, a chest out of reach shows what it holds.
//
// The page reads and changes the task model's state and applies rewards to the player document. A claim the
// server granted changes the task state even when the page has gone meanwhile; only the redraw needs the page.
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/progress_bar.h"
#include "login/tasks/task_model.h"
#include "ui/frame/frame_seams.h"

class Reply;

class MainFrame;
class Run;
class UserInfo;

inline constexpr int kTasksTab = 14;
inline constexpr int kChestCount = 5;
// Chest i opens at 20 x i points; the bar is full at 110.
inline constexpr double kChestPointsStep = 20;
inline constexpr double kActivityBarFull = 110;
inline constexpr const char* kActivityBarFrame = "loading_task_2.png";
inline constexpr float kTaskCellWidth = 580;
inline constexpr float kTaskCellHeight = 150;
// The most rows the task list builds: a day has a few dozen tasks and the main line a handful at a time.
inline constexpr std::size_t kTaskRowsMost = 100;

// The chests' previews: fixed on the device, they do not decide what a claim gives.
struct ChestPreviewItem {
  double propId;
  double amount;
};
inline constexpr std::array<std::array<ChestPreviewItem, 2>, kChestCount> kChestPreviews = {{
    {{{100002, 200000}, {100003, 20}}},
    {{{100001, 30}, {100004, 4}}},
    {{{100001, 50}, {100013, 5}}},
    {{{100001, 100}, {100012, 1}}},
    {{{100001, 200}, {100302, 16}}},
}};
// x of icon k (1 to m) of m on the 560-wide preview popup.
double chestPreviewIconX(int k, int m);

// Where an undone task leads: first a tab (0: none), then a follow-up screen.
enum class TaskJumpAction { None, Shop, Arena, Family, Melt, Team, Group, HeroToken, Wing };
struct TaskJump {
  int tab = 0;
  TaskJumpAction then = TaskJumpAction::None;
  bool operator==(const TaskJump&) const = default;
};
// The jumps by daily id, server main-task index and derived main-task quest type; none for an id or index the
// tables lack.
std::optional<TaskJump> dailyTaskJump(double id);
std::optional<TaskJump> mainTaskJump(double index);
TaskJump questTaskJump(double questType);

// The screens the jumps open. The frame's navigation handlers fill the first four; the others belong to the
// battle, companion and equipment subsystems, which fill them when they are built (an empty slot does nothing).
struct TaskJumpSeams {
  std::function<void(int tab)> showTab;  // `ShowNew`
  FrameSeam<void()> onShopClick{"onShopClick"};
  FrameSeam<void()> onArenaClick{"onArenaClick"};
  FrameSeam<void()> onFamilyClick{"onFamilyClick"};
  FrameSeam<void()> onMainMelt{"onMainMelt"};
  FrameSeam<void()> onTeamClick{"onTeamClick"};
  FrameSeam<void()> onGroupClick{"onGroupClick"};
  FrameSeam<void()> onMainHeroToken{"onMainHeroToken"};
  FrameSeam<void()> onEquipButtonWing{"onEquipButtonWing"};
};

struct TasksTabDeps : RunView {
  std::function<TaskModel*()> model;
  // A reward icon of the display type `BAG_ITEM_TYPE_GET_AWARD` for {prop_id, amount}; empty: a plain icon of
  // the prop's picture and amount.
  std::function<std::unique_ptr<engine::Node>(const nlohmann::json& reward)> rewardIcon;
};

class TasksTab;
class TasksLayer;

// `TaskCell`: one row, of the layout TaskCell (580 x 150), its own layout owner.
class TaskCell : public engine::LayoutOwner {
 public:
  // The row's entry: a daily task by its position in `pre_task.task_info`, or an entry of the merged main list.
  struct Info {
    int my_type = 1;  // 1 daily, 2 main
    size_t dailyIndex = 0;
    MainTaskRef main;
  };
  TaskCell(TasksLayer& page, Info info);
  static std::unique_ptr<engine::Node> create(TasksLayer& page, Info info);
  void initUI();

  void onClickLJ(engine::Node& sender);
  void onClickMianTaskLJ(engine::Node& sender);

  engine::Node* ly_pre = nullptr;
  engine::Label* lb_pretask_name = nullptr;
  engine::Label* lb_pretask_jindu = nullptr;
  engine::Label* lb_pretask_jiangli = nullptr;
  engine::Button* bt_ling_jiang = nullptr;
  engine::Label* lb_pre_button = nullptr;
  engine::Node* ly_date = nullptr;
  engine::Label* lb_main_task_name = nullptr;
  engine::Label* lb_mian_task_desc = nullptr;
  engine::Button* bt_main_task_lj = nullptr;
  engine::Label* lb_main_task_desc1 = nullptr;

  TasksLayer& tasksLayer;
  Info info;
};

// `TasksLayer`: the page, of the layout TasksLayer, its own layout owner.
class TasksLayer : public engine::LayoutOwner {
 public:
  explicit TasksLayer(TasksTab& tab);
  // `TasksLayer:create` (data): the page's root, which owns the page.
  static std::unique_ptr<engine::Node> create(TasksTab& tab, const nlohmann::json& data);
  void initUI();
  void updateScroll();
  void refreshProgress();
  void setNode();

  void onClickChangeType(engine::Node& sender);
  void onClickBox(engine::Node& sender);

  // The chest preview popup of chest i (1 to 5).
  void showChestPreview(int chest);

  int seeType = 1;
  engine::Button* bt_changetype_1 = nullptr;
  engine::Button* bt_changetype_2 = nullptr;
  std::array<engine::Button*, kChestCount> bt_box{};
  engine::Node* im_progressBar = nullptr;
  engine::Label* lb_hyd = nullptr;
  engine::Label* lb_hyd_num = nullptr;
  engine::Label* lb_bt_pre = nullptr;
  engine::Label* lb_bt_main = nullptr;
  engine::Label* task_title = nullptr;
  engine::Node* mTasksScrollLayer = nullptr;
  engine::ProgressBar* progressBar = nullptr;
  // The rows of the list shown, top to bottom.
  std::vector<TaskCell*> cells;

  TasksTab& tab;
  engine::Node* root = nullptr;

 private:
  std::array<std::string, kChestCount> boxFrames_;
};

// The tab's state in the run: the page of the current visit and where rows lead.
class TasksTab {
 public:
  TasksTab() = default;
  TasksTab(const TasksTab&) = delete;
  TasksTab& operator=(const TasksTab&) = delete;

  void configure(TasksTabDeps deps) { deps_ = std::move(deps); }
  TasksTabDeps& deps() { return deps_; }
  TaskJumpSeams jumps;

  // A new page with an empty data table.
  std::unique_ptr<engine::Node> createPage();
  // The page of the current visit, or null.
  TasksLayer* page() const;

  TaskModel* model() const { return deps_.model ? deps_.model() : nullptr; }
  UserInfo* userInfo() const { return deps_.userInfo ? deps_.userInfo() : nullptr; }
  // Goes where the jump says: the tab first (which takes the page down), then the follow-up.
  void jump(const TaskJump& jump);

  // The reply handlers; each applies a granted claim to the task state and the player document, then redraws
  // the page when it is still there.
  void dailyClaimed(const nlohmann::json& reply);
  void chestClaimed(int chest, const nlohmann::json& reply);
  void mainClaimed(double index, const nlohmann::json& reply);
  void questClaimed(double questId, const nlohmann::json& reply);

  engine::LifetimeToken token() const { return life_.token(); }

 private:
  // A claim's gain list at key is a list of gains or absent: the claim is applied only then, gains and all.
  static bool readableGains(const Reply& reply, const char* key, const char* what);
  void addAndAnnounce(const Reply& reply, const char* key) const;
  // The page's list after a claim, or the home task mark when the page has gone.
  void redrawList() const;

  TasksTabDeps deps_;
  engine::WeakHandle<engine::Node> page_;
  engine::Lifetime life_;
};

TasksTab* currentTasksTab();
