#include "engine/play/play_runner.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/engine_fixture.h"
#include "engine/scene/screen_events.h"
#include "engine/scene/test_input.h"
#include "engine/widgets/button.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"

namespace engine::play {
namespace {

using State = PlayRunner::State;

class PlayRunnerTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    setScreenShownHandler([this](const std::string& name) {
      if (runner) runner->screenShown(name);
    });
    setPopupShownHandler([this](const std::string& name) {
      if (runner) runner->popupShown(name);
    });
  }
  void TearDown() override {
    setScreenShownHandler({});
    setPopupShownHandler({});
    runner.reset();
    EngineTest::TearDown();
  }

  void start(const std::string& text) {
    std::string error;
    auto play = parsePlay("t.play", text, &error);
    ASSERT_TRUE(play.has_value()) << error;
    runner = std::make_unique<PlayRunner>(
        std::move(*play),
        [this](const std::string& file) {
          shots.push_back(file);
          return file != "unwritable.png";
        },
        PlayRunner::DocumentCheck{}, [this] { return held; });
  }
  // One frame of the loop, then the play's turn.
  State turn(double dt = 1.0 / 60) {
    frame(static_cast<float>(dt));
    return runner->update();
  }
  State turns(int n) {
    State s = runner->state();
    for (int i = 0; i < n && s == State::Running; ++i) s = turn();
    return s;
  }
  // A 100x60 button at (x, y) that counts its presses.
  Button* button(const std::string& name, float x, float y, int* presses, Node* parent = nullptr) {
    auto b = std::make_unique<Button>();
    b->setName(name);
    b->setContentSize({100, 60});
    b->setPosition(x, y);
    b->setOnTouchUpInside([presses](Button&) { ++*presses; });
    return (parent ? parent : scene)->addChild(std::move(b));
  }
  // A full-canvas layer that swallows every touch, as a popup's veil does.
  Node* veil() {
    auto n = std::make_unique<Node>();
    n->setContentSize({640, 960});
    n->setName("veil");
    Node* raw = scene->addChild(std::move(n), 10);
    TouchHandlers h;
    h.began = [](const Touch&) { return true; };
    h.hits = [](Vec2) { return true; };
    h.swallow = true;
    director().events().addTouchListener(raw, std::move(h));
    return raw;
  }

  // A vertical list of the given view at (x, y), its content three views tall, shown from the top.
  ScrollView* list(float x, float y, Size view) {
    auto content = std::make_unique<Node>();
    content->setContentSize({view.width, view.height * 3});
    auto sv = std::make_unique<ScrollView>(view, std::move(content));
    sv->setPosition(x, y);
    sv->setDirection(ScrollView::Direction::Vertical);
    sv->setContentOffset({0, -view.height * 2});
    return scene->addChild(std::move(sv));
  }

  std::unique_ptr<PlayRunner> runner;
  std::vector<std::string> shots;
  bool held = false;  // what the program's touch hold says
};

TEST_F(PlayRunnerTest, TapsTheNodeThroughTheTouchQueueAndWaitsAFrameAfterEachPress) {
  int presses = 0;
  button("ok", 100, 100, &presses);
  start("tap ok\ntap ok\n");
  EXPECT_EQ(runner->update(), State::Running);
  EXPECT_EQ(presses, 0) << "the press is queued, not delivered behind the frame's back";
  EXPECT_EQ(turn(), State::Running);
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(turn(), State::Done);
  EXPECT_EQ(presses, 2);
}

TEST_F(PlayRunnerTest, TapsThePointOfTheCanvasAndTheTopmostOfTwoNodesOfOneName) {
  int lower = 0, upper = 0, other = 0;
  button("twin", 100, 100, &lower);
  button("twin", 140, 120, &upper);
  button("other", 400, 700, &other);
  start("tap twin\ntap 410 710\n");
  EXPECT_EQ(turns(5), State::Done);
  EXPECT_EQ(upper, 1);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(other, 1);
}

TEST_F(PlayRunnerTest, ADragPressesMovesInStepsAndReleasesWhereItEnds) {
  ScrollView* items = list(0, 0, {640, 960});
  // A listener over the list that lets every touch through to it, as a row's button does.
  auto n = std::make_unique<Node>();
  n->setContentSize({640, 960});
  Node* area = scene->addChild(std::move(n), 1);
  std::vector<std::string> seen;
  TouchHandlers h;
  h.began = [&seen](const Touch& t) {
    seen.push_back("began " + std::to_string(static_cast<int>(t.getLocation().y)));
    return true;
  };
  h.moved = [&seen](const Touch&) { seen.push_back("moved"); };
  h.ended = [&seen](const Touch& t) { seen.push_back("ended " + std::to_string(static_cast<int>(t.getLocation().y))); };
  h.hits = [](Vec2) { return true; };
  h.swallow = false;
  director().events().addTouchListener(area, std::move(h));
  start("drag 320 300 320 650\n");
  EXPECT_EQ(turns(3), State::Done);
  ASSERT_EQ(seen.size(), 13u);
  EXPECT_EQ(seen.front(), "began 300");
  EXPECT_EQ(seen[5], "moved");
  EXPECT_EQ(seen.back(), "ended 650");
  // The list followed the finger all the way, and stopped where it was let go.
  EXPECT_FLOAT_EQ(items->getContentOffset().y, -1920 + 350);
}

// What a request puts up for a moment (its touch blocker) would take the whole drag: the drag waits until a
// touch at its start moves the list again; a swallowing button inside the list hands the touch on to it.
TEST_F(PlayRunnerTest, ADragWaitsUntilATouchAtItsStartMovesAList) {
  ScrollView* items = list(0, 100, {640, 600});
  int presses = 0;
  Button* row = button("row", 320, 1400, &presses, items->getContainer());  // under the drag's start
  row->setSwallowTouches(true);
  Node* cover = veil();
  start("drag 320 300 320 500\n");
  EXPECT_EQ(findDraggableList({320, 300}), nullptr);
  EXPECT_EQ(turns(10), State::Running);
  EXPECT_FLOAT_EQ(items->getContentOffset().y, -1200) << "nothing moved the list under the veil";
  cover->removeFromParent();
  EXPECT_EQ(findDraggableList({320, 300}), items);
  EXPECT_EQ(turns(3), State::Done) << runner->error();
  EXPECT_FLOAT_EQ(items->getContentOffset().y, -1200 + 200);
  EXPECT_EQ(presses, 0) << "a drag is a scroll, not a press";
}

// How far down a list a row lies can hang on the game's progress (the stage map grows with the stages opened): a
// play scrolls to it as a player would, in drags that fit the view, and does nothing when the row is in view.
TEST_F(PlayRunnerTest, ScrollToDragsTheListUntilTheNodesMiddleIsInView) {
  ScrollView* items = list(0, 100, {640, 600});  // shows the container's top third, 1200..1800
  int presses = 0;
  button("seen", 320, 1500, &presses, items->getContainer());
  button("far", 320, 150, &presses, items->getContainer());
  start("scroll to seen 5\nscroll to far 5\ntap far\n");
  EXPECT_EQ(turns(1), State::Running);
  EXPECT_FLOAT_EQ(items->getContentOffset().y, -1200) << "a row in view needs no drag";
  EXPECT_EQ(turns(20), State::Done) << runner->error();
  EXPECT_EQ(presses, 1) << "the far row came within reach of a tap";
  EXPECT_TRUE(items->visibleWorldRect().contains(engine::test_input::centerOf(*findTouchableNode("far"))));
  EXPECT_GT(items->getContentOffset().y, -200) << "the list moved by more than one view's drag";
}

TEST_F(PlayRunnerTest, ScrollToFailsWhenTheListCannotBringTheNodeIntoView) {
  ScrollView* items = list(0, 100, {640, 600});
  items->setTouchEnabled(false);
  int presses = 0;
  button("far", 320, 150, &presses, items->getContainer());
  button("loose", 320, 800, &presses);
  start("scroll to far 1\n");
  State s = State::Running;
  for (double t = 0; t < 2 && s == State::Running; t += 0.25) s = turn(0.25);
  EXPECT_EQ(s, State::Failed);
  EXPECT_EQ(runner->error(), "t.play:1: no node \"far\" came into its list's view within 1 s (a touch in its list reaches none of "
            "its listeners)");
  EXPECT_FLOAT_EQ(items->getContentOffset().y, -1200);
  start("scroll to loose 5\n");
  EXPECT_EQ(turns(2), State::Failed);
  EXPECT_NE(runner->error().find("lies in no list"), std::string::npos) << runner->error();
}

// The back key waits while the program holds touches back (a request's blocker takes the key and closes nothing),
// then goes out, so what it closes does not hang on whether a background request happened to be out.
TEST_F(PlayRunnerTest, TheBackKeyWaitsWhileARequestHoldsTouchesBack) {
  std::vector<KeyCode> keys;
  Lifetime life;
  director().events().addKeyListener([&](KeyCode k) { keys.push_back(k); }, life.token());
  held = true;
  start("key back\n");
  EXPECT_EQ(turns(10), State::Running);
  EXPECT_TRUE(keys.empty());
  held = false;
  EXPECT_EQ(turns(3), State::Done) << runner->error();
  EXPECT_EQ(keys, std::vector<KeyCode>{KeyCode::Back});

  keys.clear();
  held = true;
  start("key back now\n");
  EXPECT_EQ(turns(2), State::Done) << "at once, for a play that shows what the blocker does with the key";
  EXPECT_EQ(keys, std::vector<KeyCode>{KeyCode::Back});
}

// A tap waits while what stands in its way lasts, then goes out: a veil over the named node, or for a bare point,
// which names no node whose reach could be asked, the program's own hold on touches (a request's blocker).
TEST_F(PlayRunnerTest, ATapWaitsUntilItsTouchWouldReachWhatItPresses) {
  struct Case {
    const char* play;
    bool veiled;
    bool holding;
  };
  const Case cases[] = {{"tap ok\n", true, false}, {"tap 150 130\n", false, true}};
  for (const Case& c : cases) {
    int presses = 0;
    Button* ok = button("ok", 100, 100, &presses);
    Node* cover = c.veiled ? veil() : nullptr;
    held = c.holding;
    start(c.play);
    EXPECT_EQ(turns(10), State::Running) << c.play;
    EXPECT_EQ(presses, 0) << c.play;
    if (cover) cover->removeFromParent();
    held = false;
    EXPECT_EQ(turns(3), State::Done) << c.play << runner->error();
    EXPECT_EQ(presses, 1) << c.play;
    ok->removeFromParent();
  }
}

TEST_F(PlayRunnerTest, ANodeUnderASwallowingLayerIsNotThereForAPlay) {
  int presses = 0;
  Button* ok = button("ok", 100, 100, &presses);
  EXPECT_EQ(findTouchableNode("ok"), ok);
  Node* cover = veil();
  EXPECT_EQ(findTouchableNode("ok"), nullptr);
  cover->setVisible(false);
  EXPECT_EQ(findTouchableNode("ok"), ok);
  ok->setEnabled(false);
  EXPECT_EQ(findTouchableNode("ok"), nullptr);
  ok->setEnabled(true);
  ok->setVisible(false);
  EXPECT_EQ(findTouchableNode("ok"), nullptr);
}

TEST_F(PlayRunnerTest, WaitNodeWaitsUntilTheNodeCanBeTouched) {
  int presses = 0;
  button("ok", 100, 100, &presses);
  Node* cover = veil();
  start("wait node ok\ntap ok\n");
  EXPECT_EQ(turns(10), State::Running);
  cover->removeFromParent();
  EXPECT_EQ(turns(3), State::Done);
  EXPECT_EQ(presses, 1);
}

TEST_F(PlayRunnerTest, WaitsAreMetByLinesThatCameAfterTheLastPress) {
  int presses = 0;
  button("go", 100, 100, &presses);
  start("wait screen login\ntap go\nwait screen login\nwait popup news\nwait screen frame\nwait screen \"tab home\"\n");
  screenShown("login");
  popupShown("news");  // before the press: no answer to it
  EXPECT_EQ(runner->update(), State::Running);
  EXPECT_EQ(turn(), State::Running) << "the press went out; the login line before it does not count";
  screenShown("login");
  EXPECT_EQ(runner->update(), State::Running);
  popupShown("news");
  // Two screens in one frame meet two waits in a row.
  screenShown("frame");
  screenShown("tab home");
  EXPECT_EQ(runner->update(), State::Done);
}

TEST_F(PlayRunnerTest, SleepCountsGameSecondsAndTypeFillsTheFocusedBox) {
  auto box = std::make_unique<EditBox>();
  box->setContentSize({200, 40});
  box->setPosition(200, 400);
  box->setName("name");
  EditBox* edit = scene->addChild(std::move(box));
  start("sleep 2\ntap name\ntype \"Road Runner\"\n");
  EXPECT_EQ(runner->update(), State::Running);
  EXPECT_EQ(turn(1.0), State::Running);
  EXPECT_EQ(turn(0.5), State::Running);
  EXPECT_EQ(turn(0.6), State::Running) << "two seconds have passed: the tap goes out";
  EXPECT_EQ(turns(3), State::Done) << runner->error();
  EXPECT_EQ(edit->getText(), "Road Runner");
}

TEST_F(PlayRunnerTest, KeyBackGoesThroughTheKeyQueueAndShotSavesTheFrame) {
  std::vector<KeyCode> keys;
  Lifetime life;
  director().events().addKeyListener([&](KeyCode k) { keys.push_back(k); }, life.token());
  start("key back\nshot home.png\n");
  EXPECT_EQ(runner->update(), State::Running);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(turn(), State::Done);
  EXPECT_EQ(keys, std::vector<KeyCode>{KeyCode::Back});
  EXPECT_EQ(shots, std::vector<std::string>{"home.png"});
}

// A kept picture is a finished screen: a frame that drew a placeholder panel, or a bitmap label in the system font
// because its font was not found, fails the shot and names what it lacks.
TEST_F(PlayRunnerTest, AShotOfAFrameWithAStandInFailsAndNamesWhatIsMissing) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<Node>()> make;
    const char* message;
  };
  const Case cases[] = {
      {"a frame no sheet has", [] { return std::make_unique<Sprite>("no_sheet_has_this.png"); },
       "t.play:1: the frame saved as home.png draws placeholder panels for pictures no loaded sheet has: "
       "no_sheet_has_this.png"},
      {"a bitmap font that is not shipped", [] { return std::make_unique<BitmapLabel>("12", "no_such_number"); },
       "t.play:1: the frame saved as home.png draws the system font for bitmap fonts not found: no_such_number"},
  };
  auto renderer = SdlRenderer::createOffscreen(640, 960);
  ASSERT_NE(renderer, nullptr);
  director().setRenderer(renderer.get());
  SpriteFrameCache::instance().clear();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Node* shown = scene->addChild(c.make());
    shown->setPosition(320, 480);
    start("shot home.png\n");
    EXPECT_EQ(turn(), State::Failed);
    EXPECT_EQ(runner->error(), c.message);
    shown->removeFromParent();
  }
  director().setRenderer(nullptr);
}

// Every step that cannot be done names the play file and its own line.
TEST_F(PlayRunnerTest, AStepThatCannotBeDoneFailsWithItsLine) {
  struct Case {
    const char* play;
    double seconds;  // how long the frames run
    const char* message;
  };
  const Case cases[] = {
      {"sleep 0\ntap nope\n", 11,
       "t.play:2: no visible node \"nope\" that a touch reaches came within 10 s (none is shown)"},
      {"tap covered\n", 11,
       "t.play:1: no visible node \"covered\" that a touch reaches came within 10 s (a touch at its middle goes to "
       "\"veil\")"},
      {"drag 400 500 400 700\n", 11,
       "t.play:1: no list that a touch at 400 500 moves came within 10 s (a touch there goes to \"veil\")"},
      {"drag 50 900 50 700\n", 11,
       "t.play:1: no list that a touch at 50 900 moves came within 10 s (no list is shown there)"},
      {"tap 150 130\n", 11, "t.play:1: the program held every touch back for 10 s: no tap at 150 130 went out"},
      {"key back\n", 11, "t.play:1: the program held every touch back for 10 s: the back key did not go out"},
      {"wait node covered 2\n", 3,
       "t.play:1: no node \"covered\" that a touch reaches came within 2 s (a touch at its middle goes to \"veil\")"},
      {"# one\nwait screen frame 2\n", 3, "t.play:2: no screen \"frame\" came within 2 s (the last was \"login\")"},
      {"wait popup news 1.5\n", 2, "t.play:1: no popup \"news\" came within 1.5 s"},
      {"type hello\n", 0.1, "t.play:1: no edit box has the focus"},
      {"expect screen frame\n", 0.1, "t.play:1: the screen is \"login\", not \"frame\""},
      {"\n\nshot unwritable.png\n", 0.1, "t.play:3: cannot save the frame as unwritable.png"},
  };
  int presses = 0;
  button("covered", 100, 100, &presses);
  list(300, 300, {300, 400});
  veil();
  held = true;
  screenShown("login");
  for (const Case& c : cases) {
    start(c.play);
    State s = State::Running;
    for (double t = 0; t < c.seconds && s == State::Running; t += 0.25) s = turn(0.25);
    EXPECT_EQ(s, State::Failed) << c.play;
    EXPECT_EQ(runner->error(), c.message) << c.play;
  }
  EXPECT_EQ(presses, 0);
}

// `expect node NAME text TEXT` waits until the node shows the text (a change's reply comes later than its tap) and
// says what it shows when it never does.
TEST_F(PlayRunnerTest, ExpectTextWaitsForTheNodeToShowItAndSaysWhatItShows) {
  auto* label = scene->addChild(std::make_unique<Label>("1,000", 20.0f));
  label->setName("lbGold");
  int presses = 0;
  button("ok", 100, 100, &presses)->setTitle(Button::State::Normal, "Buy");
  start("expect node lbGold text 1,200 5\nexpect node ok text Buy\n");
  EXPECT_EQ(turns(10), State::Running);
  label->setString("1,200");
  EXPECT_EQ(turns(3), State::Done);

  struct Case {
    const char* play;
    const char* message;
  };
  const Case cases[] = {
      {"expect node lbGold text 9 2\n",
       "t.play:1: the node \"lbGold\" did not show \"9\" within 2 s (it shows \"1,200\")"},
      {"expect node nope text 9 2\n", "t.play:1: the node \"nope\" did not show \"9\" within 2 s (none is shown)"},
  };
  for (const Case& c : cases) {
    start(c.play);
    State st = State::Running;
    for (double t = 0; t < kPressWaitSeconds + 2 && st == State::Running; t += 0.25) st = turn(0.25);
    EXPECT_EQ(st, State::Failed) << c.play;
    EXPECT_EQ(runner->error(), c.message) << c.play;
  }
}

// `expect document` starts the program's check once and waits for its one answer.
TEST_F(PlayRunnerTest, ExpectDocumentWaitsForTheProgramsCheckAndFailsWithWhatItFound) {
  struct Case {
    const char* play;
    bool answers;
    std::string failure;  // what the check answers
    std::string message;
  };
  const Case cases[] = {
      {"expect document\ntap nope\n", true, "",
       "t.play:2: no visible node \"nope\" that a touch reaches came within 10 s (none is shown)"},
      {"expect document\n", true, "info.gold: 5 here, 6 on the server",
       "t.play:1: the document is not the server's: info.gold: 5 here, 6 on the server"},
      {"expect document 2\n", false, "", "t.play:1: the document check did not answer within 2 s"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto play = parsePlay("t.play", c.play, &error);
    ASSERT_TRUE(play.has_value()) << error;
    int started = 0;
    PlayRunner::Finished answer;
    runner = std::make_unique<PlayRunner>(std::move(*play), nullptr, [&](PlayRunner::Finished done) {
      ++started;
      answer = std::move(done);
    });
    EXPECT_EQ(turns(5), State::Running) << c.play;
    EXPECT_EQ(started, 1) << "one check, however long it takes";
    if (c.answers) answer(c.failure);
    State st = State::Running;
    for (double t = 0; t < kPressWaitSeconds + 2 && st == State::Running; t += 0.25) st = turn(0.25);
    EXPECT_EQ(st, State::Failed) << c.play;
    EXPECT_EQ(runner->error(), c.message) << c.play;
  }
  // A program without a check fails the step; an answer after the runner is gone reaches nothing.
  PlayRunner::Finished late;
  {
    std::string error;
    PlayRunner without(*parsePlay("t.play", "expect document\n", &error), nullptr);
    EXPECT_EQ(without.update(), State::Failed);
    EXPECT_EQ(without.error(), "t.play:1: this program has no document check");
    PlayRunner with(*parsePlay("t.play", "expect document\n", &error), nullptr,
                    [&late](PlayRunner::Finished done) { late = std::move(done); });
    with.update();
  }
  late("");
}

TEST_F(PlayRunnerTest, ARunThatEndsFirstFailsTheStepItWasOn) {
  start("sleep 10\nwait screen frame\n");
  EXPECT_EQ(turn(), State::Running);
  runner->runEnded();
  EXPECT_EQ(runner->state(), State::Failed);
  EXPECT_EQ(runner->error(), "t.play:1: the run ended before the play finished");
}

}  // namespace
}  // namespace engine::play
