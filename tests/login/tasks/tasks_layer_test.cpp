// The tasks tab: the lists and their rows, the points bar and the five chests, every claim against the fake
// transport, the previews, and the jumps of undone tasks.
#include "login/tasks/tasks_layer.h"

#include <gtest/gtest.h>

#include "login/guide/attention_marks.h"
#include "tasks_fixture.h"

namespace {

using json = nlohmann::json;
using taskstest::TasksTest;

// Drives the tasks page as a player would: a test prepares the player document, logs in, opens the
// tab, presses buttons and answers the recorded posts with canned replies. It then compares what
// has to agree: the document, the main tasks the model derives from its quests, and the nodes on
// the page. Edits meant for the first drawing go into the document before the page is opened. A
// claim posts and takes effect on a granted reply, while the jump of an undone task lands in calls
// without a post. The jump tables at the end are checked as plain functions, with no page.
class TasksTabTest : public TasksTest {
 protected:
  TasksLayer* page() { return tab.page(); }
  // Chests are numbered from 1, as in the claim's id, while bt_box counts from 0. i must be 1 to
  // kChestCount, since 0 would wrap to a huge index.
  engine::Button* chest(int i) { return page()->bt_box[static_cast<size_t>(i - 1)]; }
  // A cell carries the widgets of both lists, and my_type tells which set is in use: 1 for a daily
  // task, otherwise a main task. rowCaption makes the same choice and has to stay in step with
  // this one.
  engine::Button* rowButton(size_t i) {
    TaskCell* c = row(i);
    return c->info.my_type == 1 ? c->bt_ling_jiang : c->bt_main_task_lj;
  }
  std::string rowCaption(size_t i) {
    TaskCell* c = row(i);
    return (c->info.my_type == 1 ? c->lb_pre_button : c->lb_main_task_desc1)->getString();
  }
  // The assertion ends this helper alone, not the calling test, which goes on after the recorded
  // failure.
  void press(engine::Node* n) {
    ASSERT_NE(n, nullptr);
    engine::test_input::tapNode(*n);
  }
  // Scrolls row i to the top of the list, as a player would before pressing its button.
  void pressRow(size_t i) {
    // The scroll view is the first child of mTasksScrollLayer, so a list must have been built
    // before this runs.
    auto* view = dynamic_cast<engine::ScrollView*>(page()->mTasksScrollLayer->getChildren().front().get());
    ASSERT_NE(view, nullptr);
    const float height = view->getContainer()->getContentSize().height;
    // The offset places the container's bottom edge, and y grows upwards. Row i has its top at
    // height - 150 x i inside the container, so this offset brings that edge level with the top of
    // the view. With six rows the height is 900, and row 4 gives the view height minus 300; row 0
    // gives the view height minus 900, the list's opening position.
    view->setContentOffset({0, view->getViewSize().height - (height - kTaskCellHeight * static_cast<float>(i))});
    press(rowButton(i));
  }
  // The page opens on the daily list, so a test of main tasks calls this after each openTasks().
  void showMain() {
    press(page()->bt_changetype_2);
    ASSERT_EQ(page()->seeType, 2);
  }
  // A new login on the fixture document and a new page on it.
  void freshVisit() {
    setDocument(taskstest::playerDocument());
    // Dropped so that main tasks derived from the previous case's quests, including claimed or
    // appended ones, don't carry over into the new document.
    model.UserMainTaskInfo.reset();
    login();
    // tabLayer is null until the tab has been opened once, which is the case on the first round of
    // a loop.
    if (tabLayer) tabLayer->removeAllChildren();
    openTasks();
  }
  // A name that isn't in the list yields the row count, one past the last row, so callers must
  // pass a name the current list shows. The index holds only until the list is redrawn, because a
  // claim can reorder or remove rows.
  size_t rowIndexNamed(const std::string& name) {
    auto names = rowNames();
    return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
  }
};

TEST_F(TasksTabTest, TheDailyListOpensSortedWithItsTextsAndButtons) {
  login();
  ASSERT_NE(openTasks(), nullptr);
  EXPECT_EQ(page()->task_title->getString(), "Daily Tasks");
  EXPECT_EQ(page()->lb_bt_pre->getString(), "Daily Tasks");
  EXPECT_EQ(page()->lb_bt_main->getString(), "Main Tasks");
  EXPECT_FALSE(page()->bt_changetype_1->isEnabled()) << "the list shown";
  EXPECT_TRUE(page()->bt_changetype_2->isEnabled());
  // The finished task, at 20/20, comes before the undone ones.
  EXPECT_EQ(rowNames(),
            (std::vector<std::string>{"Buy Silver", "Quick Fight", "Refresh the Luck Shop", "Train a Companion"}));
  TaskCell* done = row(0);
  EXPECT_TRUE(done->ly_pre->isVisible());
  EXPECT_FALSE(done->ly_date->isVisible());
  EXPECT_EQ(done->lb_pretask_jindu->getString(), "Progress: 20/20");
  EXPECT_EQ(done->lb_pretask_jiangli->getString(), "Activity +10");
  EXPECT_EQ(rowCaption(0), "Claim");
  EXPECT_EQ(rowButton(0)->getBackgroundFrameName(engine::Button::State::Normal), "button_reward.png");
  // The tag holds the task's id, the same number the claim later sends as id=12.
  EXPECT_EQ(rowButton(0)->getTag(), 12);
  EXPECT_EQ(rowCaption(1), "Go");
  EXPECT_EQ(rowButton(1)->getBackgroundFrameName(engine::Button::State::Normal), "button_killboss.png");
  // Rows stand top to bottom, 150 each, and the list opens at its top.
  EXPECT_GT(row(0)->tasksLayer.cells.size(), 0u);
  auto* view = dynamic_cast<engine::ScrollView*>(page()->mTasksScrollLayer->getChildren().front().get());
  ASSERT_NE(view, nullptr);
  // Four rows of 150 make the height of 600.
  EXPECT_EQ(view->getContainer()->getContentSize(), engine::Size(580, 600));
  EXPECT_FLOAT_EQ(view->getContentOffset().y, view->getViewSize().height - 600);
}

// A day of five thousand tasks builds at most kTaskRowsMost rows.
TEST_F(TasksTabTest, AHugeTaskListBuildsABoundedList) {
  // The tasks are all alike, so only their number can limit the list. The check below asks for
  // exactly kTaskRowsMost rows: the surplus is cut off, and the list is not refused as a whole.
  json list = json::array();
  for (int i = 0; i < 5000; ++i) list.push_back(taskstest::dailyTask(1, 0, 3));
  daily() = list;
  login();
  openTasks();
  EXPECT_EQ(page()->cells.size(), kTaskRowsMost);
}

TEST_F(TasksTabTest, ThePointsStandFiveUnitsRightOfTheirCaptionAndFillTheBarOf110) {
  login();
  openTasks();
  EXPECT_EQ(page()->lb_hyd->getString(), "Activity today:");
  EXPECT_EQ(page()->lb_hyd_num->getString(), "45");
  // Measured from the caption's right edge rather than from a fixed x, so the number keeps its
  // distance when the caption's width changes.
  EXPECT_FLOAT_EQ(page()->lb_hyd_num->getPositionX(), page()->lb_hyd->getBoundingBox().maxX() + 5);
  ASSERT_NE(page()->progressBar, nullptr);
  EXPECT_EQ(page()->progressBar->getSpriteFrameName(), "loading_task_2.png");
  // The full bar stands for 110 points, not 100: 45 points give about 40.9 percent.
  EXPECT_NEAR(page()->progressBar->getPercentage(), 45.0 / 110 * 100, 1e-4);
  EXPECT_EQ(page()->progressBar->getPosition(), page()->im_progressBar->getPosition());
}

// One state of the points and claim flags, with the look expected of the five chests and the bar.
struct ChestCase {
  const char* name;
  double points;
  // One flag for each chest in order. 0 means not claimed; the last case gives chest 3 a 2, which
  // counts as claimed just like 1.
  json flags;
  std::array<const char*, 5> state;  // "ready", "claimed" or "closed"
  // Expected percentage, which stops at 100: 120 points would come to about 109 without the limit.
  float bar;
};

TEST_F(TasksTabTest, ChestsAreReadyClaimedOrClosedByPointsAndFlags) {
  const ChestCase cases[] = {
      {"no points", 0, {0, 0, 0, 0, 0}, {"closed", "closed", "closed", "closed", "closed"}, 0},
      {"45 points, chest 1 claimed",
       45,
       {1, 0, 0, 0, 0},
       {"claimed", "ready", "closed", "closed", "closed"},
       45.0f / 110 * 100},
      {"100 points", 100, {0, 0, 0, 0, 0}, {"ready", "ready", "ready", "ready", "ready"}, 100.0f / 110 * 100},
      {"120 points, all claimed", 120, {1, 1, 2, 1, 1}, {"claimed", "claimed", "claimed", "claimed", "claimed"}, 100},
  };
  for (const ChestCase& c : cases) {
    SCOPED_TRACE(c.name);
    setDocument(taskstest::playerDocument());
    tasks()["pre_task"]["activitys"] = c.points;
    tasks()["pre_task"]["is_get_gift"] = c.flags;
    // The model keeps a pointer to the task record, and setDocument has just replaced the
    // document, so the pointer is set again before the page reads through it.
    model.setTasksInfo(&tasks());
    // The previous case's page has to go first, so that the chests checked below are built from
    // this case's flags.
    if (tabLayer) tabLayer->removeAllChildren();
    openTasks();
    EXPECT_NEAR(page()->progressBar->getPercentage(), c.bar, 1e-3);
    for (int i = 1; i <= kChestCount; ++i) {
      SCOPED_TRACE(i);
      const std::string state = c.state[static_cast<size_t>(i - 1)];
      const std::string frame = chest(i)->getBackgroundFrameName(engine::Button::State::Normal);
      if (state == "ready") {
        EXPECT_EQ(frame, "box_task_" + std::to_string(i) + "_2.png");
        EXPECT_TRUE(chest(i)->isEnabled());
        EXPECT_TRUE(hasAttentionMark(*chest(i)));
      } else {
        EXPECT_EQ(frame, "box_task_" + std::to_string(i) + ".png");
        // A closed chest stays enabled because pressing it opens its preview; only a claimed one
        // is disabled.
        EXPECT_EQ(chest(i)->isEnabled(), state == "closed");
        EXPECT_FALSE(hasAttentionMark(*chest(i)));
      }
    }
  }
}

TEST_F(TasksTabTest, AReadyChestIsClaimedAndStaysDisabledWithoutItsMark) {
  login();
  openTasks();
  const double gold = userInfo->getGold();
  const int marks = taskMarks;
  // With 45 points and only the first flag set, chest 2 is the one that is ready.
  press(chest(2));
  ASSERT_EQ(posts(), 1u);
  EXPECT_EQ(lastInterface(), "task/acreward");
  EXPECT_TRUE(lastHas("id=2"));
  // The reply brings the whole flag array, which takes the place of the old one, and the items
  // gained. Prop 100002 is credited as gold, hence the 5000 added below.
  answer({{"is_get_gift", {1, 1, 0, 0, 0}}, {"items", json::array({{{"prop_id", 100002}, {"num", 5000}}})}});
  EXPECT_EQ(tasks()["pre_task"]["is_get_gift"], json({1, 1, 0, 0, 0}));
  EXPECT_EQ(userInfo->getGold(), gold + 5000);
  EXPECT_EQ(gainNotes.size(), 1u);
  EXPECT_FALSE(chest(2)->isEnabled());
  EXPECT_FALSE(hasAttentionMark(*chest(2)));
  // A granted claim reports exactly one change to the home task mark, counted from the value taken
  // before the press.
  EXPECT_EQ(taskMarks, marks + 1);

  // Entered again, the chest is drawn disabled from the flags.
  tabLayer->removeAllChildren();
  // There is no new login here, so the disabled state has to come from the flags the claim wrote
  // into the document, not from the old button.
  openTasks();
  EXPECT_FALSE(chest(2)->isEnabled());
  EXPECT_FALSE(hasAttentionMark(*chest(2)));
}

TEST_F(TasksTabTest, ARefusedChestClaimChangesNothing) {
  login();
  openTasks();
  // A copy, not a reference, so it keeps the state from before the press.
  const json before = tasks();
  press(chest(2));
  answer(nullptr, 7);
  EXPECT_EQ(tasks(), before);
  EXPECT_TRUE(chest(2)->isEnabled());
  EXPECT_TRUE(hasAttentionMark(*chest(2)));
  EXPECT_TRUE(gainNotes.empty());
}

TEST_F(TasksTabTest, AChestOutOfReachShowsItsPreviewWithoutAsking) {
  login();
  openTasks();
  // 45 points don't reach chest 4, so the press leads to the preview instead of a claim.
  press(chest(4));
  EXPECT_EQ(posts(), 0u);
  ASSERT_EQ(popupCount(), 1u);
  // Two icons on the 560 x 340 popup at 50 + 230 x (k - 0.5) and half its height.
  std::vector<engine::Vec2> places;
  uitest::collectNodes(*popups(), [&](engine::Node& n) {
    auto* s = dynamic_cast<engine::Sprite*>(&n);
    // Matches sprites whose frame name starts with prop_. The position is read from the parent,
    // because the sprite sits inside the icon node that the popup places.
    if (s && s->getSpriteFrameName().rfind("prop_", 0) == 0) places.push_back(n.getParent()->getPosition());
  });
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0], engine::Vec2(165, 170));
  EXPECT_EQ(places[1], engine::Vec2(395, 170));
  EXPECT_DOUBLE_EQ(chestPreviewIconX(1, 2), 165);
  // The icons share a width of 460 that starts at x = 50, so the step depends on their count: 460
  // / 2 = 230 for two, about 153.3 for three. The third of three is then centred at about 433.3.
  EXPECT_DOUBLE_EQ(chestPreviewIconX(3, 3), 50 + 460.0 / 3 * 2.5);
}

TEST_F(TasksTabTest, TheListButtonsSwitchListsAndCarryTheirMarks) {
  login();
  openTasks();
  // A daily task has is_rewarded 1 and main tasks are claimable: both list buttons are marked, upside down.
  for (engine::Button* b : {page()->bt_changetype_1, page()->bt_changetype_2}) {
    ASSERT_TRUE(hasAttentionMark(*b));
    engine::Node* mark = b->getChildByTag(GUIDE_EFFECT_TAG);
    EXPECT_FLOAT_EQ(mark->getScaleX(), -1);
    EXPECT_EQ(mark->getPosition(), engine::Vec2(b->getContentSize().width * 0.2f, 0));
  }
  showMain();
  EXPECT_EQ(page()->task_title->getString(), "Main Tasks");
  EXPECT_TRUE(page()->bt_changetype_1->isEnabled());
  EXPECT_FALSE(page()->bt_changetype_2->isEnabled());
  // Claimable tasks lead here too, and this list mixes the server's main tasks with those derived
  // from the quests.
  EXPECT_EQ(rowNames(),
            (std::vector<std::string>{"Strengthen equipment", "Reach level 30", "Make a quick fight",
                                      "Clear Greenwood Vale 1-10", "Raise your wings to level 3", "Reach level 35"}));
  TaskCell* server = row(0);
  EXPECT_FALSE(server->ly_pre->isVisible());
  EXPECT_TRUE(server->ly_date->isVisible());
  EXPECT_EQ(server->lb_mian_task_desc->getString(), "Silver: 2000  Strengthen Essence: 10  ");
  // A server task's button is tagged with its index, here 8, while a derived task's button is
  // tagged with its quest type. The tag alone therefore doesn't tell the two kinds apart.
  EXPECT_EQ(rowButton(0)->getTag(), 8);
  EXPECT_EQ(rowButton(1)->getTag(), QUEST_TYPE_LEVEL);
  EXPECT_EQ(rowCaption(1), "Claim");
  EXPECT_EQ(rowCaption(2), "Go");

  for (json& t : daily()) t["is_rewarded"] = 0;  // the one claimable daily task is gone
  // Changing the document alone redraws nothing; switching the list makes the page work out the
  // button's mark again.
  press(page()->bt_changetype_1);
  EXPECT_FALSE(hasAttentionMark(*page()->bt_changetype_1));
}

TEST_F(TasksTabTest, ADailyClaimReplacesTheDailyBlockAndRedrawsPointsAndList) {
  login();
  openTasks();
  press(rowButton(0));
  ASSERT_EQ(posts(), 1u);
  EXPECT_EQ(lastInterface(), "task/completepretask");
  EXPECT_TRUE(lastHas("id=12"));
  const double gold = userInfo->getGold();
  // The reply is a complete daily block with two tasks instead of four. The page must end up with
  // two rows, which shows that the block replaces the old one and isn't merged into it.
  json block = {{"task_type", 1},
                {"task_info", json::array({taskstest::dailyTask(1, 1, 3), taskstest::dailyTask(12, 20, 20, 10, 2)})},
                {"activitys", 55},
                {"is_get_gift", {1, 0, 0, 0, 0}}};
  answer(block);
  EXPECT_EQ(tasks()["pre_task"]["activitys"], 55);
  EXPECT_EQ(page()->lb_hyd_num->getString(), "55");
  EXPECT_EQ(page()->cells.size(), 2u);
  // The reply lists no items; what the claim earns shows in the activity points, which go from 45
  // to 55.
  EXPECT_EQ(userInfo->getGold(), gold) << "a daily claim adds nothing to the document";
  EXPECT_TRUE(gainNotes.empty());
  // The claimed task (at its target, is_rewarded 2) sorts first; its button can no longer claim or jump.
  ASSERT_EQ(rowButton(0)->getTag(), 12);
  EXPECT_FALSE(rowButton(0)->isEnabled());
  EXPECT_EQ(rowCaption(0), "Claimed");
  EXPECT_TRUE(rowButton(1)->isEnabled());
  press(rowButton(0));
  EXPECT_EQ(posts(), 1u) << "a claimed task is not claimed again";
}

TEST_F(TasksTabTest, AnUndoneDailyTaskJumpsWithoutAsking) {
  login();
  openTasks();
  press(rowButton(rowIndexNamed("Refresh the Luck Shop")));
  EXPECT_EQ(calls, (std::vector<std::string>{"onShopClick"}));
  // The shop hook only records its call here, so the page is still up for this second press. The
  // jump to tab 2 does leave the tab.
  press(rowButton(rowIndexNamed("Quick Fight")));
  EXPECT_EQ(calls, (std::vector<std::string>{"onShopClick", "tab 2"}));
  EXPECT_EQ(posts(), 0u);
  EXPECT_EQ(page(), nullptr) << "the switch took the page down";
}

TEST_F(TasksTabTest, AServerMainTaskClaimAppendsItsSuccessorOrNone) {
  struct Case {
    const char* name;
    json next;
    std::vector<double> indexes;
  };
  // The record starts with the server tasks 8 and 4. Claiming 8 removes it, and the successor, if
  // there is one, goes to the end: {4, 9} or {4}.
  const Case cases[] = {{"with a successor", taskstest::mainTask(9, false), {4, 9}},
                        {"new is JSON null", nullptr, {4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshVisit();
    showMain();
    const double cash = userInfo->getCash();
    // Posts add up over the cases of the loop, so each case counts from its own starting value.
    const size_t before = posts();
    press(rowButton(0));
    ASSERT_EQ(posts(), before + 1);
    EXPECT_EQ(lastInterface(), "task/maintaskreward");
    EXPECT_TRUE(lastHas("index=8"));
    // Here the gains come under "reward" and "new" is a single task or null; a derived task's
    // reply uses "award" and an array of quests. Prop 100001 is credited as cash.
    answer({{"reward", json::array({{{"prop_id", 100001}, {"num", 30}}})}, {"new", c.next}});
    EXPECT_EQ(userInfo->getCash(), cash + 30);
    std::vector<double> indexes;
    for (const json& t : tasks()["main_task"]) indexes.push_back(t["index"].get<double>());
    EXPECT_EQ(indexes, c.indexes);
    // The four derived tasks stay beside the server's, so the list has 4 + 2 = 6 rows with a
    // successor and 5 without.
    EXPECT_EQ(page()->cells.size(), 4 + c.indexes.size());
    EXPECT_EQ(page()->seeType, 2);
  }
}

// The two lists a claim changes must move together: the claimed quest 30006 leaves both the
// document's quests and the derived tasks, and each new quest joins both.
TEST_F(TasksTabTest, ADerivedMainTaskClaimAppendsEveryNewQuestWhateverItsPrefix) {
  login();
  openTasks();
  showMain();
  const size_t i = rowIndexNamed("Reach level 30");
  press(rowButton(i));
  EXPECT_EQ(lastInterface(), "user/gift");
  EXPECT_TRUE(lastHas("id=30006"));
  const double gold = userInfo->getGold();
  answer({{"award", json::array({{{"prop_id", 100002}, {"num", 60000}}})},
          {"new", json::array({{{"id", 30008}}, {{"id", 10002}}})}});
  EXPECT_EQ(userInfo->getGold(), gold + 60000);
  std::vector<double> quests;
  for (const json& q : data()["quest"]) quests.push_back(q["id"].get<double>());
  EXPECT_EQ(quests, (std::vector<double>{10001, 40002, 20001, 70002, 30007, 30008, 10002}));
  std::vector<double> derived;
  for (const QuestMainTask& q : *model.UserMainTaskInfo) derived.push_back(q.questId);
  // 10001 and 20001 are in the document's quests but not among the derived tasks, whereas 10002
  // from the reply is taken in. The five entries here and the two server tasks make the seven rows
  // below.
  EXPECT_EQ(derived, (std::vector<double>{40002, 70002, 30007, 30008, 10002}));
  EXPECT_EQ(page()->cells.size(), 7u);
}

TEST_F(TasksTabTest, AnUndoneMainTaskJumpsByIndexOrQuestType) {
  login();
  openTasks();
  showMain();
  press(rowButton(rowIndexNamed("Raise your wings to level 3")));
  EXPECT_TRUE(calls.empty()) << "a row scrolled out of the list's view takes no press";
  pressRow(rowIndexNamed("Raise your wings to level 3"));
  // The order matters: the tab is switched first, and the wing handler runs on the tab it belongs
  // to.
  EXPECT_EQ(calls, (std::vector<std::string>{"tab 3", "onEquipButtonWing"}));
  calls.clear();
  // The jump left the tasks tab, so the page is opened again, and it starts on the daily list.
  openTasks();
  showMain();
  press(rowButton(rowIndexNamed("Make a quick fight")));
  EXPECT_EQ(calls, (std::vector<std::string>{"tab 2"}));
  EXPECT_EQ(posts(), 0u);
}

TEST_F(TasksTabTest, AClaimGrantedAfterTheTabWasLeftStillCounts) {
  login();
  openTasks();
  press(rowButton(0));
  tabLayer->removeAllChildren();
  // Collects the removed page, so that the reply arrives with no page left. The claim must
  // therefore be applied through the model, without touching the page's nodes.
  engine::director().collectGarbage();
  EXPECT_EQ(tab.page(), nullptr);
  const int marks = taskMarks;
  answer({{"task_type", 1}, {"task_info", json::array()}, {"activitys", 55}, {"is_get_gift", {1, 0, 0, 0, 0}}});
  EXPECT_EQ(tasks()["pre_task"]["activitys"], 55);
  EXPECT_EQ(taskMarks, marks + 1) << "the home task mark shows the change";
}

// Covers the three claim paths, each with its own interface. The whole document, the rows and the
// derived tasks must stay as they were.
TEST_F(TasksTabTest, ARefusedClaimChangesNothing) {
  struct Case {
    const char* name;
    int list;
    const char* row;
    const char* interfaceName;
  };
  const Case cases[] = {{"daily", 1, "Buy Silver", "task/completepretask"},
                        {"server main", 2, "Strengthen equipment", "task/maintaskreward"},
                        {"derived main", 2, "Reach level 30", "user/gift"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshVisit();
    if (c.list == 2) showMain();
    const json before = data();
    const std::vector<std::string> rowsBefore = rowNames();
    const size_t sent = posts();
    press(rowButton(rowIndexNamed(c.row)));
    ASSERT_EQ(posts(), sent + 1);
    EXPECT_EQ(lastInterface(), c.interfaceName);
    // The refused reply still carries gains under both names the claims read. A path that credited
    // them without looking at the result code would change the cash in the document and fail the
    // comparison.
    answer({{"reward", json::array({{{"prop_id", 100001}, {"num", 30}}})},
            {"award", json::array({{{"prop_id", 100001}, {"num", 30}}})},
            {"new", nullptr}},
           5);
    EXPECT_EQ(data(), before);
    EXPECT_EQ(rowNames(), rowsBefore);
    EXPECT_EQ(model.UserMainTaskInfo->size(), 4u);
    EXPECT_TRUE(gainNotes.empty());
  }
}

TEST_F(TasksTabTest, ADailyClaimReplyWithoutABlockKeepsTodaysList) {
  login();
  openTasks();
  press(rowButton(0));
  // A granted reply whose payload is an empty array instead of a block: the four tasks and 45
  // points must survive it.
  answer(json::array());
  EXPECT_EQ(daily().size(), 4u);
  EXPECT_EQ(page()->cells.size(), 4u);
  EXPECT_EQ(page()->lb_hyd_num->getString(), "45");
}

TEST_F(TasksTabTest, AnEmptyListShowsAnEmptyListArea) {
  daily() = json::array();
  tasks()["main_task"] = json::array();
  // The main list has two sources, the server's tasks and the quests, so both have to be emptied.
  data()["quest"] = json::array();
  login();
  openTasks();
  EXPECT_TRUE(page()->cells.empty());
  showMain();
  EXPECT_TRUE(page()->cells.empty());
  EXPECT_FALSE(hasAttentionMark(*page()->bt_changetype_2));
}

struct JumpCase {
  // A double, as numbers are read from the JSON record, so fractions and values beyond the range
  // of int have to be handled as well.
  double number;
  // Empty where the number leads nowhere.
  std::optional<TaskJump> jump;
};

// In a TaskJump the first value is the tab to switch to, with 0 for no switch, and the second is
// the handler to call. {0, Shop} thus calls only the shop handler, while {2, None} only switches
// to tab 2. The last cases must give no jump: 1.5 must not be cut down to 1, and 1e20 doesn't fit
// an int, so converting it without a range check would be undefined behaviour.
TEST(TaskJumps, DailyTasksLeadToTheirScreens) {
  using A = TaskJumpAction;
  const JumpCase cases[] = {{1, TaskJump{2, A::None}},
                            {2, TaskJump{2, A::None}},
                            {3, TaskJump{0, A::Shop}},
                            {12, TaskJump{0, A::Shop}},
                            {4, TaskJump{0, A::Arena}},
                            {5, TaskJump{6, A::None}},
                            {6, TaskJump{6, A::None}},
                            {7, TaskJump{0, A::Team}},
                            {8, TaskJump{0, A::Team}},
                            {9, TaskJump{0, A::Family}},
                            {10, TaskJump{1, A::Melt}},
                            {11, TaskJump{3, A::None}},
                            {13, TaskJump{1, A::HeroToken}},
                            {14, TaskJump{5, A::None}},
                            {0, std::nullopt},
                            {15, std::nullopt},
                            {1.5, std::nullopt},
                            {1e20, std::nullopt}};
  for (const JumpCase& c : cases) EXPECT_EQ(dailyTaskJump(c.number), c.jump) << c.number;
}

// Server main tasks are looked up by index in a table of their own, so the same number can lead
// elsewhere than for a daily task: 3 opens tab 4 here but the shop there. Derived tasks go by
// quest type instead, through questTaskJump.
TEST(TaskJumps, ServerMainTasksLeadToTheirScreens) {
  using A = TaskJumpAction;
  const JumpCase cases[] = {{1, TaskJump{2, A::None}},
                            {4, TaskJump{2, A::None}},
                            {3, TaskJump{4, A::None}},
                            {12, TaskJump{4, A::None}},
                            {5, TaskJump{0, A::Shop}},
                            {7, TaskJump{1, A::Melt}},
                            {13, TaskJump{3, A::None}},
                            {9, TaskJump{5, A::None}},
                            {35, TaskJump{5, A::None}},
                            {27, TaskJump{6, A::None}},
                            {29, TaskJump{1, A::HeroToken}},
                            {31, TaskJump{3, A::Wing}},
                            {14, TaskJump{0, A::Family}},
                            {15, TaskJump{0, A::Family}},
                            {16, TaskJump{0, A::Arena}},
                            {17, TaskJump{0, A::Arena}},
                            {18, TaskJump{0, A::Group}},
                            {19, TaskJump{6, A::None}},
                            {22, TaskJump{6, A::None}},
                            {23, TaskJump{0, A::Team}},
                            {24, TaskJump{4, A::None}},
                            {26, TaskJump{3, A::None}},
                            {36, std::nullopt},
                            {0, std::nullopt},
                            {-4e18, std::nullopt}};
  for (const JumpCase& c : cases) EXPECT_EQ(mainTaskJump(c.number), c.jump) << c.number;
  EXPECT_EQ(questTaskJump(QUEST_TYPE_LEVEL), (TaskJump{2, A::None}));
  EXPECT_EQ(questTaskJump(QUEST_TYPE_PASS), (TaskJump{2, A::None}));
  EXPECT_EQ(questTaskJump(QUEST_TYPE_WING), (TaskJump{3, A::Wing}));
  EXPECT_EQ(questTaskJump(8), (TaskJump{3, A::Wing}));
}

}  // namespace
