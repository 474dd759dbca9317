/*
 * Builds the tasks page, with a daily and a main task list, a points bar and a row of chests, and
 * applies the replies to reward claims. TasksLayer draws the page and makes one TaskCell for each
 * row. A click on a row or chest sends a claim, jumps to where the task is done, or shows what a
 * chest holds. Claim replies go to TasksTab rather than to the page, so a claim still reaches the
 * model when the page has closed meanwhile. TasksTab changes the model first and then has the
 * page, if it is still there, draw itself again from that data.
 */
#include "login/tasks/tasks_layer.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "core/run.h"
#include "engine/render/sprite_frames.h"
#include "login/guide/attention_marks.h"
#include "ui/frame/frame_nav.h"
#include "ui/frame/main_frame.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

namespace {

using json = nlohmann::json;
using engine::Vec2;

constexpr const char* kSheet = "Tasks";
constexpr const char* kClaimFrame = "button_reward.png";
constexpr const char* kGoFrame = "button_killboss.png";
constexpr float kPointsGap = 5;

// The roots own their layout owners, so handlers and members go with the nodes.
class TasksRoot final : public engine::Layer {
 public:
  std::unique_ptr<TasksLayer> owner;
};
// updateScroll() casts the node it gets from TaskCell::create() to this type without a check, so
// create() has to keep returning a TaskCellRoot.
class TaskCellRoot final : public engine::Node {
 public:
  std::unique_ptr<TaskCell> owner;
};

std::string num(double v) { return jsonx::numberText(v); }

// A number from a reply as a tag or a table key: only whole numbers within the range of int.
int wholeInt(double v, int fallback = 0) {
  // The range is tested before the cast, so 3000000000 gives the fallback rather than a different
  // number.
  const auto w = jsonx::wholeNumber(v);
  return w && *w >= std::numeric_limits<int>::min() && *w <= std::numeric_limits<int>::max() ? static_cast<int>(*w)
                                                                                             : fallback;
}

// Null until there is a context whose game data has finished loading, so callers need a path that
// works without it.
const GameData* gameData() {
  const UiContext* ctx = currentUiContext();
  return ctx && ctx->gameData && ctx->gameData->loaded() ? ctx->gameData : nullptr;
}

// "prop name: amount  " for each reward, one after another.
std::string rewardsLine(const json& items) {
  std::string line;
  if (!items.is_array()) return line;
  for (const json& item : items) {
    line += uiText("prop_name_" + num(jsonx::numberOr(item, "prop_id", 0)));
    line += ": " + num(jsonx::numberOr(item, "amount", 0)) + "  ";
  }
  return line;
}

// Empty when the quest has no static data or is of a type not handled here. A stage that cannot be
// looked up is named by its number instead.
std::string questTaskName(const QuestMainTask& q) {
  if (!q.staticData) return {};
  const double questType = jsonx::numberOr(*q.staticData, "qtype", 0);
  const double condition = jsonx::numberOr(*q.staticData, "condition", 0);
  if (questType == QUEST_TYPE_LEVEL) return formatTextOf(uiText("task_main_level"), condition);
  if (questType == QUEST_TYPE_WING) return formatTextOf(uiText("task_main_wing_level"), condition);
  if (questType == QUEST_TYPE_PASS) {
    const GameData* data = gameData();
    const json* stage = data ? data->getPass(condition) : nullptr;
    const std::string stageName = stage ? uiText(jsonx::textOr(*stage, "name")) : num(condition);
    return formatTextOf(uiText("task_main_boss"), stageName);
  }
  return {};
}

// 1 means a reward is waiting. A missing flag or another value counts as nothing to claim, so this
// alone does not tell "not finished" from "already taken".
bool dailyClaimable(const json& task) { return jsonx::numberOr(task, "is_rewarded", 0) == 1; }

void setRowButton(engine::Button& button, engine::Label& caption, bool claim) {
  SetCommonButtonSprite(button, claim ? kClaimFrame : kGoFrame);
  caption.setString(uiText(claim ? "task_pre_desc4" : "task_pre_desc3"));
}

double chestFlag(const json& daily, int chest) {
  const json& flags = jsonx::arrayOrEmpty(daily, "is_get_gift");
  // Chests count from 1 and the array from 0. A list too short for the chest reads as claimed, so
  // missing data does not offer a reward.
  const size_t i = static_cast<size_t>(chest - 1);
  // Only an explicit 0 says "not yet claimed", as the home task mark reads it.
  return i < flags.size() ? jsonx::numberOr(flags[i], 1) : 1;
}

const json& dailyBlock(const TaskModel* model) {
  // Static, because the function returns a reference: the empty object has to outlive the call
  // when there is no model or no task data.
  static const json kNone = json::object();
  const json* info = model ? model->tasksInfo() : nullptr;
  return info ? jsonx::objectOrEmpty(*info, "pre_task") : kNone;
}

// A plain reward icon: the prop's picture with its amount, for as long as no item icon widget is built.
std::unique_ptr<engine::Node> plainRewardIcon(const json& reward) {
  const engine::Size size{BAG_ITEM_SIZE, BAG_ITEM_SIZE};
  auto icon = CreateLayer(size);
  icon->addChild(CreateCommonSprite("prop_" + num(jsonx::numberOr(reward, "prop_id", 0)) + ".png", Pos(size)));
  // Anchored at its right edge, 6 in from the icon's side, so a longer amount grows to the left
  // and stays inside the icon.
  auto amount = CreateCommonLabel(num(jsonx::numberOr(reward, "amount", 0)), Vec2(size.width - 6, 14), FontSize2,
                                  COLOR_WHITE, Vec2(1, 0.5f));
  amount->enableOutline({0, 0, 0, 255});
  icon->addChild(std::move(amount));
  return icon;
}

}  // namespace

// Splits a width of 460, starting at x = 50, into m equal slots and gives the centre of slot k,
// counted from 1. With m = 2 the slots are 230 wide and the centres are 165 and 395. m must not be
// 0.
double chestPreviewIconX(int k, int m) { return 50 + (460.0 / m) * (k - 0.5); }

// Tab 0 in a jump means "stay on the current tab", see TasksTab::jump(). Id 10 thus shows tab 1
// and then runs Melt, while id 4 only runs Arena. An id that is not a whole number within int
// becomes -1 and gives no jump, like an unlisted one.
std::optional<TaskJump> dailyTaskJump(double id) {
  using A = TaskJumpAction;
  switch (wholeInt(id, -1)) {
    case 1:
    case 2:
      return TaskJump{2, A::None};
    case 3:
    case 12:
      return TaskJump{0, A::Shop};
    case 4:
      return TaskJump{0, A::Arena};
    case 5:
    case 6:
      return TaskJump{6, A::None};
    case 7:
    case 8:
      return TaskJump{0, A::Team};
    case 9:
      return TaskJump{0, A::Family};
    case 10:
      return TaskJump{1, A::Melt};
    case 11:
      return TaskJump{3, A::None};
    case 13:
      return TaskJump{1, A::HeroToken};
    case 14:
      return TaskJump{5, A::None};
    default:
      return std::nullopt;
  }
}

// Follows the same scheme as dailyTaskJump(), but the numbers are a separate series: 7 is Team
// there and Melt here. The cases are grouped by destination, not by number.
std::optional<TaskJump> mainTaskJump(double index) {
  using A = TaskJumpAction;
  switch (wholeInt(index, -1)) {
    case 1:
    case 2:
    case 4:
      return TaskJump{2, A::None};
    case 3:
    case 10:
    case 12:
      return TaskJump{4, A::None};
    case 5:
    case 6:
      return TaskJump{0, A::Shop};
    case 7:
      return TaskJump{1, A::Melt};
    case 8:
    case 11:
    case 13:
      return TaskJump{3, A::None};
    case 9:
    case 28:
    case 32:
    case 33:
    case 34:
    case 35:
      return TaskJump{5, A::None};
    case 27:
      return TaskJump{6, A::None};
    case 29:
    case 30:
      return TaskJump{1, A::HeroToken};
    case 31:
      return TaskJump{3, A::Wing};
    // Each of these leads to where the action that counts it is done: guild join and guild boss to the guild,
    // arena challenge and refresh to the arena, the raid team to the group raid, the companion actions to the
    // companions, the clash fight to the clash, a gem bag to the bag, socketing and upgrading gems to the
    // equipment.
    case 14:
    case 15:
      return TaskJump{0, A::Family};
    case 16:
    case 17:
      return TaskJump{0, A::Arena};
    case 18:
      return TaskJump{0, A::Group};
    case 19:
    case 20:
    case 21:
    case 22:
      return TaskJump{6, A::None};
    case 23:
      return TaskJump{0, A::Team};
    case 24:
      return TaskJump{4, A::None};
    case 25:
    case 26:
      return TaskJump{3, A::None};
    default:
      return std::nullopt;
  }
}

// Unlike the two tables above this gives a jump for every type. Whatever is not a level or pass
// quest, including the 0 passed for a quest without static data, ends at tab 3 with Wing.
TaskJump questTaskJump(double questType) {
  if (questType == QUEST_TYPE_LEVEL || questType == QUEST_TYPE_PASS) return {2, TaskJumpAction::None};
  return {3, TaskJumpAction::Wing};
}

// ---- TaskCell

TaskCell::TaskCell(TasksLayer& page, Info info_) : tasksLayer(page), info(info_) {
  // The names are bound in the constructor because create() hands this object to loadLayout()
  // straight afterwards. They are keys shared with the layout, so a spelling such as
  // "lb_mian_task_desc" can only change in both places together.
  bindMember("ly_pre", ly_pre);
  bindMember("lb_pretask_name", lb_pretask_name);
  bindMember("lb_pretask_jindu", lb_pretask_jindu);
  bindMember("lb_pretask_jiangli", lb_pretask_jiangli);
  bindMember("bt_ling_jiang", bt_ling_jiang);
  bindMember("lb_pre_button", lb_pre_button);
  bindMember("ly_date", ly_date);
  bindMember("lb_main_task_name", lb_main_task_name);
  bindMember("lb_mian_task_desc", lb_mian_task_desc);
  bindMember("bt_main_task_lj", bt_main_task_lj);
  bindMember("lb_main_task_desc1", lb_main_task_desc1);
  bindHandler("onClickLJ", &TaskCell::onClickLJ);
  bindHandler("onClickMianTaskLJ", &TaskCell::onClickMianTaskLJ);
}

// The order matters: the owner must exist before the layout is loaded into it, and initUI() uses
// the members that loading fills in. The returned node owns the cell, so the page must outlive the
// node, as the cell keeps a reference to it.
std::unique_ptr<engine::Node> TaskCell::create(TasksLayer& page, Info info) {
  auto root = std::make_unique<TaskCellRoot>();
  root->owner = std::make_unique<TaskCell>(page, info);
  engine::LayoutResult layout = engine::loadLayout("login/tasks/TaskCell", *root->owner);
  root->setContentSize(layout.cellSize.value_or(engine::Size(kTaskCellWidth, kTaskCellHeight)));
  root->addChild(std::move(layout.root));
  root->owner->initUI();
  return root;
}

// A row keeps only its place in the daily list or a reference to a main task, and looks the task
// up here and again on a click. When the lookup fails, the function returns early and the
// remaining texts and button stay as the layout set them.
void TaskCell::initUI() {
  TaskModel* model = tasksLayer.tab.model();
  const bool daily = info.my_type == 1;
  ly_pre->setVisible(daily);
  ly_date->setVisible(!daily);
  if (!model) return;
  if (daily) {
    const json* list = model->dailyTasks();
    if (!list || info.dailyIndex >= list->size()) return;
    const json& task = (*list)[info.dailyIndex];
    const double id = jsonx::numberOr(task, "id", 0);
    const double done = jsonx::numberOr(task, "end_nums", 0);
    const double need = jsonx::numberOr(task, "need_num", 0);
    lb_pretask_name->setString(uiText("task_pre_name" + num(id)));
    lb_pretask_jindu->setString(uiText("task_pre_desc2") + num(done) + "/" + num(need));
    lb_pretask_jiangli->setString(uiText("task_pre_desc1") + num(jsonx::numberOr(task, "integral", 0)));
    // A task at its target whose reward was taken (is_rewarded other than 1) says so on a disabled button: the
    // server refuses a second claim, and there is nothing left to do for it today.
    setRowButton(*bt_ling_jiang, *lb_pre_button, done == need);
    // With 3/3 and is_rewarded 1 the button claims; with 3/3 and another value it is disabled and
    // gets its own caption; with 1/3 it is the "go" button. The caption is replaced after
    // setRowButton(), which would otherwise overwrite it.
    const bool claimed = done == need && !dailyClaimable(task);
    bt_ling_jiang->setEnabled(!claimed);
    if (claimed) lb_pre_button->setString(uiText("task_pre_desc5"));
    bt_ling_jiang->setTag(wholeInt(id));
    return;
  }
  // A main row refers either to a task from the server's list or to a quest. The lookups are tried
  // in that order, and a reference that matches neither leaves the row unfilled.
  if (const json* task = model->serverTask(info.main)) {
    const double index = jsonx::numberOr(*task, "index", 0);
    lb_main_task_name->setString(uiText("task_main_name" + num(index)));
    lb_mian_task_desc->setString(rewardsLine(jsonx::arrayOrEmpty(*task, "item")));
    bt_main_task_lj->setTag(wholeInt(index));
  } else if (const QuestMainTask* quest = model->questTask(info.main)) {
    lb_main_task_name->setString(questTaskName(*quest));
    lb_mian_task_desc->setString(quest->staticData ? rewardsLine(jsonx::arrayOrEmpty(*quest->staticData, "item"))
                                                   : std::string());
    bt_main_task_lj->setTag(quest->staticData ? wholeInt(jsonx::numberOr(*quest->staticData, "qtype", 0)) : 0);
  } else {
    return;
  }
  // Both kinds share this button, and the model's isClaimable() decides its look.
  // onClickMianTaskLJ() asks the same question, so the button shown and the action taken agree.
  setRowButton(*bt_main_task_lj, *lb_main_task_desc1, model->isClaimable(info.main));
}

// Reads the task afresh, so the click acts on the current numbers. At the target it claims, or
// does nothing if no reward is waiting; short of the target it jumps, if the id has a destination.
void TaskCell::onClickLJ(engine::Node&) {
  TasksTab& tab = tasksLayer.tab;
  TaskModel* model = tab.model();
  const json* list = model ? model->dailyTasks() : nullptr;
  if (!list || info.dailyIndex >= list->size()) return;
  const json& task = (*list)[info.dailyIndex];
  const double id = jsonx::numberOr(task, "id", 0);
  if (jsonx::numberOr(task, "end_nums", 0) == jsonx::numberOr(task, "need_num", 0)) {
    if (!dailyClaimable(task)) return;
    // The callback holds the tab and its token, not this cell: a redraw destroys the cells, and
    // the reply may come later. The token has to be tested before the pointer is used.
    TasksTab* t = &tab;
    engine::LifetimeToken alive = tab.token();
    HttpSend("task/completepretask", {"id=" + num(id)}, [t, alive](const json& reply) {
      if (alive) t->dailyClaimed(reply);
    });
    return;
  }
  if (auto jump = dailyTaskJump(id)) tab.jump(*jump);
}

// Server tasks and quests are claimed through different requests and finished by different
// handlers, mainClaimed() and questClaimed(). A task that is not claimable jumps instead.
void TaskCell::onClickMianTaskLJ(engine::Node&) {
  TasksTab& tab = tasksLayer.tab;
  TaskModel* model = tab.model();
  if (!model) return;
  TasksTab* t = &tab;
  engine::LifetimeToken alive = tab.token();
  const bool claimable = model->isClaimable(info.main);
  if (const json* task = model->serverTask(info.main)) {
    // Copied out as a number for the callback, since the task pointer leads into a list that can
    // change before the reply arrives.
    const double index = jsonx::numberOr(*task, "index", 0);
    if (claimable) {
      HttpSend("task/maintaskreward", {"index=" + num(index)}, [t, alive, index](const json& reply) {
        if (alive) t->mainClaimed(index, reply);
      });
    } else if (auto jump = mainTaskJump(index)) {
      tab.jump(*jump);
    }
    return;
  }
  const QuestMainTask* quest = model->questTask(info.main);
  if (!quest) return;
  if (claimable) {
    const double questId = quest->questId;
    HttpSend("user/gift", {"id=" + num(questId)}, [t, alive, questId](const json& reply) {
      if (alive) t->questClaimed(questId, reply);
    });
    return;
  }
  tab.jump(questTaskJump(quest->staticData ? jsonx::numberOr(*quest->staticData, "qtype", 0) : 0));
}

// ---- TasksLayer

TasksLayer::TasksLayer(TasksTab& tab_) : tab(tab_) {
  bindMember("bt_changetype_1", bt_changetype_1);
  bindMember("bt_changetype_2", bt_changetype_2);
  // Binds "bt_box_1" to bt_box[0] and so on: names and button tags count from 1, the array from 0.
  for (int i = 0; i < kChestCount; ++i) bindMember("bt_box_" + std::to_string(i + 1), bt_box[i]);
  bindMember("im_progressBar", im_progressBar);
  bindMember("lb_hyd", lb_hyd);
  bindMember("lb_hyd_num", lb_hyd_num);
  bindMember("lb_bt_pre", lb_bt_pre);
  bindMember("lb_bt_main", lb_bt_main);
  bindMember("task_title", task_title);
  bindMember("mTasksScrollLayer", mTasksScrollLayer);
  bindHandler("onClickChangeType", &TasksLayer::onClickChangeType);
  bindHandler("onClickBox", &TasksLayer::onClickBox);
}

std::unique_ptr<engine::Node> TasksLayer::create(TasksTab& tab, const json& /*data*/) {
  engine::SpriteFrameCache::instance().loadSheet(kSheet);
  engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);  // the chests' previews
  auto root = std::make_unique<TasksRoot>();
  root->setContentSize(CommonSize);
  root->owner = std::make_unique<TasksLayer>(tab);
  TasksLayer& self = *root->owner;
  engine::LayoutResult layout = engine::loadLayout("login/tasks/TasksLayer", self);
  root->addChild(std::move(layout.root));
  self.root = root.get();
  // Must be set before initUI(), whose updateScroll() reads it to choose the list. The page opens
  // on the daily tasks.
  self.seeType = 1;
  self.initUI();
  return root;
}

void TasksLayer::initUI() {
  // The bar takes the placeholder's place; the placeholder stays, hidden, so the owner table never names a
  // node that has gone.
  auto bar = CreateCommonBar(kActivityBarFrame, im_progressBar->getPosition());
  bar->setAnchorPoint(im_progressBar->getAnchorPoint());
  im_progressBar->setVisible(false);
  if (engine::Node* parent = im_progressBar->getParent())
    progressBar = parent->addChild(std::move(bar), im_progressBar->getLocalZOrder());
  // Keeps each chest's first picture before refreshProgress() can change it; that function needs
  // it to show a chest whose points are not reached.
  for (int i = 0; i < kChestCount; ++i)
    boxFrames_[i] = bt_box[i]->getBackgroundFrameName(engine::Button::State::Normal);
  lb_bt_pre->setString(uiText("task_title_1"));
  lb_bt_main->setString(uiText("task_title_2"));
  updateScroll();
  refreshProgress();
}

// Rebuilds the rows of the chosen list from the model. The main task references are renewed first,
// because the marks and the rows below are worked out from them. The bar and the chest pictures
// are not touched; refreshProgress() does those.
void TasksLayer::updateScroll() {
  TaskModel* model = tab.model();
  if (!model) return;
  model->setMainTasks();
  model->refreshTaskMark();
  setNode();

  std::vector<TaskCell::Info> rows;
  if (seeType == 1) {
    task_title->setString(uiText("task_title_1"));
    if (json* daily = model->dailyTasks()) {
      // Sorts the model's own list in place, before the positions are stored in the rows. A later
      // reordering without a redraw would leave the cells pointing at other tasks.
      TaskModel::SortPreTask(*daily);
      for (size_t i = 0; i < daily->size(); ++i) rows.push_back({1, i, {}});
    }
  } else {
    task_title->setString(uiText("task_title_2"));
    model->SortMainTask();
    // Dereferenced without a check, which relies on setMainTasks() having run above.
    for (const MainTaskRef& ref : *model->UserMainTasks) rows.push_back({2, 0, ref});
  }
  // The button of the list on show is disabled, so only the other one can be pressed.
  bt_changetype_1->setEnabled(seeType != 1);
  bt_changetype_2->setEnabled(seeType != 2);

  // Cut after sorting, so the rows dropped are those at the end of the order.
  if (rows.size() > kTaskRowsMost) rows.resize(kTaskRowsMost);
  // These are plain pointers to cells owned by the row nodes, so the old ones are dropped before
  // new rows are made.
  cells.clear();
  const float height = kTaskCellHeight * static_cast<float>(rows.size());
  auto container = std::make_unique<engine::Node>();
  container->setContentSize({kTaskCellWidth, height});
  for (size_t i = 0; i < rows.size(); ++i) {
    auto cell = TaskCell::create(*this, rows[i]);
    cells.push_back(static_cast<TaskCellRoot*>(cell.get())->owner.get());
    // y grows upwards, so the first row gets the highest place: with three rows it sits at two
    // cell heights and the last one at 0.
    cell->setPosition(0, height - kTaskCellHeight * static_cast<float>(i + 1));
    container->addChild(std::move(cell));
  }
  const float viewHeight = mTasksScrollLayer->getContentSize().height;
  // The offset lines up the top of the rows with the top of the view. Rows 900 high in a view of
  // 500 start at -400; rows only 200 high start at 300.
  CreateScrollViewByFather(*mTasksScrollLayer, std::move(container), Vec2(0, viewHeight - height));
}

// Draws the points, the bar and the chests from the daily block. Without a model the block is
// empty, which counts as 0 points.
void TasksLayer::refreshProgress() {
  const json& daily = dailyBlock(tab.model());
  const double points = jsonx::numberOr(daily, "activitys", 0);
  lb_hyd->setString(uiText("task_desc1"));
  lb_hyd_num->setString(num(points));
  // Placed by the label's right edge, so the label's text has to be set before this is measured.
  lb_hyd_num->setPositionX(lb_hyd->getBoundingBox().maxX() + kPointsGap);
  // Capped at 100, as the points can pass kActivityBarFull. Half of that value fills the bar to
  // 50.
  if (progressBar) progressBar->setPercentage(static_cast<float>(std::min(points / kActivityBarFull, 1.0) * 100));
  for (int i = 1; i <= kChestCount; ++i) {
    engine::Button* box = bt_box[i - 1];
    // Chest i needs i times kChestPointsStep. Once that is reached, an unclaimed chest gets its
    // "_2" picture and can be pressed, and a claimed one is disabled.
    if (points >= kChestPointsStep * i) {
      if (chestFlag(daily, i) == 0) {
        box->setEnabled(true);
        SetCommonButtonSprite(*box, "box_task_" + std::to_string(i) + "_2.png");
      } else {
        box->setEnabled(false);
      }
    } else {
      // A chest not yet reached stays enabled because a press shows its contents. Its first
      // picture is put back in case an earlier draw had changed it.
      box->setEnabled(true);
      SetCommonButtonSprite(*box, boxFrames_[i - 1]);
    }
  }
}

// Sets or removes the attention marks on the chests and the two list buttons. The chest test is
// the one refreshProgress() uses for a claimable chest, and the two have to change together.
void TasksLayer::setNode() {
  TaskModel* model = tab.model();
  const json& daily = dailyBlock(model);
  const double points = jsonx::numberOr(daily, "activitys", 0);
  for (int i = 1; i <= kChestCount; ++i) {
    engine::Button* box = bt_box[i - 1];
    if (points >= kChestPointsStep * i && chestFlag(daily, i) == 0) {
      const engine::Size s = box->getContentSize();
      AddNewNoteEffect(*box, Vec2(s.width * 0.85f, s.height * 0.85f));
    } else {
      removeAttentionMark(*box);
    }
  }
  auto tabMark = [](engine::Button& button, bool on) {
    if (!on) {
      removeAttentionMark(button);
      return;
    }
    // The list buttons carry their mark at their lower edge, turned upside down.
    if (engine::Node* mark = AddNewNoteEffect(button, Vec2(button.getContentSize().width * 0.2f, 0)))
      mark->setScale(-1);
  };
  tabMark(*bt_changetype_1, model && model->anyDailyClaimable());
  tabMark(*bt_changetype_2, model && model->anyMainClaimable());
}

void TasksLayer::onClickChangeType(engine::Node& sender) {
  // A tag other than 2 selects the daily list, so seeType is only ever set to 1 or 2.
  seeType = sender.getTag() == 2 ? 2 : 1;
  updateScroll();
}

void TasksLayer::onClickBox(engine::Node& sender) {
  const int chest = sender.getTag();
  // This check also protects showChestPreview() and chestClaimed(), which use chest - 1 as an
  // array index without testing it again.
  if (chest < 1 || chest > kChestCount) return;
  const double points = jsonx::numberOr(dailyBlock(tab.model()), "activitys", 0);
  if (points < kChestPointsStep * chest) {
    showChestPreview(chest);
    return;
  }
  TasksTab* t = &tab;
  engine::LifetimeToken alive = tab.token();
  HttpSend("task/acreward", {"id=" + std::to_string(chest)}, [t, alive, chest](const json& reply) {
    if (alive) t->chestClaimed(chest, reply);
  });
}

void TasksLayer::showChestPreview(int chest) {
  const auto& items = kChestPreviews[static_cast<size_t>(chest - 1)];
  auto content = CreateLayer(POPUP_SIZE_SML);
  const int m = static_cast<int>(items.size());
  for (int k = 1; k <= m; ++k) {
    const json reward = {{"prop_id", items[k - 1].propId}, {"amount", items[k - 1].amount}};
    // The icon builder is optional and may also return null; either way the plain icon is used.
    std::unique_ptr<engine::Node> icon = tab.deps().rewardIcon ? tab.deps().rewardIcon(reward) : nullptr;
    if (!icon) icon = plainRewardIcon(reward);
    // Centred, because chestPreviewIconX() gives the middle of a slot rather than its left edge.
    icon->setAnchorPoint({0.5f, 0.5f});
    icon->setPosition(static_cast<float>(chestPreviewIconX(k, m)), POPUP_SIZE_SML.height / 2);
    content->addChild(std::move(icon));
  }
  CommonCreatePopupSmall(std::nullopt, std::move(content), true);
}

// ---- TasksTab

std::unique_ptr<engine::Node> TasksTab::createPage() {
  auto root = TasksLayer::create(*this, json::object());
  // A weak handle, as the caller owns the page. It lets page() notice that the node has gone.
  page_ = engine::WeakHandle<engine::Node>(root.get());
  return root;
}

// Null when no page was made, when it has gone or when it has been cleaned up. Reply handlers run
// at a later time, so they ask for the page again on each use.
TasksLayer* TasksTab::page() const {
  auto* root = dynamic_cast<TasksRoot*>(page_.get());
  return root && !root->isCleanedUp() ? root->owner.get() : nullptr;
}

// Shows the tab first, unless it is 0, and then runs the action. {3, Wing} shows tab 3 and then
// calls onEquipButtonWing(); {2, None} only changes the tab.
void TasksTab::jump(const TaskJump& jump) {
  if (jump.tab != 0 && jumps.showTab) jumps.showTab(jump.tab);
  switch (jump.then) {
    case TaskJumpAction::None:
      break;
    case TaskJumpAction::Shop:
      jumps.onShopClick();
      break;
    case TaskJumpAction::Arena:
      jumps.onArenaClick();
      break;
    case TaskJumpAction::Family:
      jumps.onFamilyClick();
      break;
    case TaskJumpAction::Melt:
      jumps.onMainMelt();
      break;
    case TaskJumpAction::Team:
      jumps.onTeamClick();
      break;
    case TaskJumpAction::Group:
      jumps.onGroupClick();
      break;
    case TaskJumpAction::HeroToken:
      jumps.onMainHeroToken();
      break;
    case TaskJumpAction::Wing:
      jumps.onEquipButtonWing();
      break;
  }
}

// Checks the gains without adding them; addAndAnnounce() does that. They are optional, so a reply
// without the key passes and only unreadable gains fail.
bool TasksTab::readableGains(const Reply& reply, const char* key, const char* what) {
  ReplyChanges changes(reply, what);
  return changes.gains(key, ReplyNeed::Optional).ok();
}

// Call it only after readableGains() has accepted the same key. Without player info nothing is
// added and no note is shown.
void TasksTab::addAndAnnounce(const Reply& reply, const char* key) const {
  UserInfo* info = userInfo();
  if (!info) return;
  const json& items = reply.array(key);
  info->addProp(items);
  info->addPropNote(items);
}

void TasksTab::dailyClaimed(const json& reply) {
  if (!Reply(reply).succeeded()) return;
  TaskModel* m = model();
  json* info = m ? m->tasksInfo() : nullptr;
  if (!info) return;
  // The new block brings the points the claim gave; nothing goes into the player document. A reply without a
  // block keeps today's list rather than wiping it.
  const json& block = Reply(reply).payload();
  if (block.is_object()) (*info)["pre_task"] = block;
  // Both calls are needed: this one redraws the bar and chests, while redrawList() redraws the
  // rows and the marks.
  if (TasksLayer* p = page()) p->refreshProgress();
  redrawList();
}

// The home task mark is renewed on both paths, as updateScroll() does it too.
void TasksTab::redrawList() const {
  if (TasksLayer* p = page()) {
    p->updateScroll();
  } else if (TaskModel* m = model()) {
    // With the page gone only the home task mark is left to show the change.
    m->refreshTaskMark();
  }
}

void TasksTab::chestClaimed(int chest, const json& reply) {
  const Reply r(reply);
  // The gains and the chest's flag belong together: gains the client cannot read apply neither.
  if (!r.succeeded() || !readableGains(r, "items", "task/acreward")) return;
  const json& payload = r.payload();
  TaskModel* m = model();
  json* info = m ? m->tasksInfo() : nullptr;
  if (info) {
    // A flag list in the reply replaces the held one whole. Without it the held list is filled up
    // with 0 and the chest's entry set: chest 3 on [1] gives [1, 0, 1].
    const json* flags = jsonx::member(payload, "is_get_gift");
    json* daily = jsonx::ensureObject(*info, "pre_task");
    if (flags && flags->is_array() && daily) {
      (*daily)["is_get_gift"] = *flags;
    } else if (json* held = daily ? jsonx::ensureArray(*daily, "is_get_gift") : nullptr) {
      // The chest the request named is claimed, whether or not the reply lists the flags.
      while (held->size() < static_cast<size_t>(chest)) held->push_back(0);
      (*held)[static_cast<size_t>(chest - 1)] = 1;
    }
  }
  addAndAnnounce(r, "items");
  if (TasksLayer* p = page()) {
    // Only this chest changed, so its button and mark are updated directly instead of redrawing
    // the page.
    engine::Button* box = p->bt_box[static_cast<size_t>(chest - 1)];
    box->setEnabled(false);
    removeAttentionMark(*box);
  }
  if (m) m->refreshTaskMark();
}

// Swaps the claimed task for the one that follows it. The rewards are added first, so they are
// kept even if there is no model to update.
void TasksTab::mainClaimed(double index, const json& reply) {
  const Reply r(reply);
  if (!r.succeeded() || !readableGains(r, "reward", "task/maintaskreward")) return;
  const json& payload = r.payload();
  addAndAnnounce(r, "reward");
  TaskModel* m = model();
  if (!m) return;
  if (json* main = m->serverMainTasks()) {
    auto it =
        std::find_if(main->begin(), main->end(), [index](const json& t) { return jsonx::number(t, "index") == index; });
    // A task no longer in the list is not an error, and a reply without a "new" object simply
    // leaves the list one shorter.
    if (it != main->end()) main->erase(it);
    const json* next = jsonx::member(payload, "new");
    if (next && next->is_object()) main->push_back(*next);
  }
  // The references must be rebuilt after the list has changed. updateScroll() would do it, but
  // with the page gone redrawList() only refreshes the mark, which would then work from old
  // references.
  m->setMainTasks();
  redrawList();
}

void TasksTab::questClaimed(double questId, const json& reply) {
  const Reply r(reply);
  if (!r.succeeded() || !readableGains(r, "award", "user/gift")) return;
  const json& payload = r.payload();
  addAndAnnounce(r, "award");
  TaskModel* m = model();
  if (!m) return;
  // A quest is held twice, as a raw record and as an entry in UserMainTaskInfo. It is removed from
  // both, or the claimed quest would remain in one of them.
  if (json* quests = m->questList()) removeArrayById(*quests, questId);
  if (m->UserMainTaskInfo) {
    auto& entries = *m->UserMainTaskInfo;
    auto it = std::find_if(entries.begin(), entries.end(),
                           [questId](const QuestMainTask& q) { return q.questId == questId; });
    if (it != entries.end()) entries.erase(it);
  }
  const json& fresh = jsonx::arrayOrEmpty(payload, "new");
  UserInfo* user = userInfo();
  json* data = user ? user->data() : nullptr;
  json* quests = data ? jsonx::ensureArray(*data, "quest") : nullptr;
  for (const json& record : fresh) {
    const auto id = jsonx::number(record, "id");
    // A record without a readable id is skipped in both lists, so they stay in step.
    if (!id) continue;
    if (quests) quests->push_back(record);
    // The entries may not exist yet, so they are created before the first one is added.
    if (!m->UserMainTaskInfo) m->UserMainTaskInfo.emplace();
    m->UserMainTaskInfo->push_back(m->makeQuestMainTask(*id));
  }
  m->setMainTasks();
  redrawList();
}

// ---- the run's tab

TasksTab* currentTasksTab() { return hasRun() ? run().findPart<TasksTab>() : nullptr; }

