/*
 * Checks the popups a request puts on screen and how they are wired into a run. The first fixture
 * calls PopupRequestUi directly and then lets a real HttpRequestPath drive it over a fake
 * transport, from blocker and spinner to the retry or error popup. The second checks the seams,
 * the context a run installs and the log switch, then presses the back key with popups and
 * requests in various states. The popup layer is the shared state: its number of children and its
 * last child tell what is up.
 */
#include "ui/toolkit/request_ui.h"

#include <gtest/gtest.h>

#include "core/data/core_data_fixture.h"
#include "core/net/request_path_fakes.h"
#include "core/run.h"
#include "core/start/assets_update.h"
#include "ui/toolkit/text_helpers.h"
#include "core/ui_seams.h"
#include "ui/ui_fixture.h"

namespace {

using engine::Size;
using engine::Vec2;
using uitest::buttonTitled;
using uitest::UiTest;

class RequestPopups : public UiTest {
 protected:
  PopupRequestUi ui;
  // The last child is the one drawn on top and the first to get a touch; null when no popup is up.
  engine::Node* top() const { return popupCount() ? popups()->getChildren().back().get() : nullptr; }
  // Searches the whole scene, not just the popup layer, and gives the first match or null, so
  // callers check the pointer before they use it.
  engine::Sprite* frameOf(const std::string& name) {
    auto found = uitest::spritesWithFrame(*scene, name);
    return found.empty() ? nullptr : found[0];
  }
};

// Before any popup has made the popup layer (a login screen without its news) the blocker makes it, as the
// frame does, and swallows every touch all the same.
TEST_F(RequestPopups, BlockerMakesThePopupLayerWhenNoneIsThere) {
  ASSERT_EQ(popups(), nullptr);
  int below = 0, taps = 0;
  auto* screen = scene->addChild(CreateLayer({640, 960}, std::nullopt, Vec2(320, 480)), 1);
  SetTouchEventForLayer(*screen, [&](const engine::Touch&) { ++below; });
  // The number handed back stands for this blocker in shown() and removeTouchBlocker(); 0 would
  // mean that none was put up.
  const int blocker = ui.showTouchBlocker([&] { ++taps; });
  ASSERT_NE(blocker, 0);
  ASSERT_NE(popups(), nullptr);
  EXPECT_EQ(ui.shown(blocker)->getParent(), popups());
  engine::test_input::tap({320, 480});
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(below, 0);
  ui.removeTouchBlocker(blocker);
  // The same tap as before now reaches the screen, which shows that the blocker alone was holding
  // it back.
  engine::test_input::tap({320, 480});
  EXPECT_EQ(below, 1);
}

TEST_F(RequestPopups, BlockerSwallowsEveryTouch) {
  addRootLayers();
  int below = 0, taps = 0;
  auto* game = scene->addChild(CreateLayer({640, 960}, std::nullopt, Vec2(320, 480)), 1);
  SetTouchEventForLayer(*game, [&](const engine::Touch&) { ++below; });
  // holdsTouches() is read before, during and after the blocker, so an answer that is stuck at
  // either value fails.
  EXPECT_FALSE(ui.holdsTouches());
  int blocker = ui.showTouchBlocker([&] { ++taps; });
  ASSERT_NE(blocker, 0);
  EXPECT_TRUE(ui.holdsTouches()) << "what a play's tap at a bare point waits for";
  ASSERT_NE(ui.shown(blocker), nullptr);
  EXPECT_EQ(ui.shown(blocker)->getBoundingBox(), engine::Rect(0, 0, 640, 960));
  // One unit inside two opposite corners and the centre, so a blocker that falls short of the
  // screen edge is noticed.
  for (Vec2 p : {Vec2(1, 1), Vec2(320, 480), Vec2(639, 959)}) engine::test_input::tap(p);
  EXPECT_EQ(taps, 3);
  EXPECT_EQ(below, 0);
  ui.removeTouchBlocker(blocker);
  EXPECT_EQ(ui.shown(blocker), nullptr);
  EXPECT_FALSE(ui.holdsTouches());
  engine::test_input::tap({320, 480});
  EXPECT_EQ(below, 1);
  ui.removeTouchBlocker(blocker);  // twice: nothing
  // A blocker that went with its layer (a reset) holds nothing either.
  ASSERT_NE(ui.showTouchBlocker([] {}), 0);
  // This takes the blocker away without removeTouchBlocker(), so holdsTouches() has to look at
  // whether the node still exists and not at a remembered number.
  popups()->removeAllChildren();
  EXPECT_FALSE(ui.holdsTouches());
}

TEST_F(RequestPopups, SpinnerIsAModalPopupThatTurnsAndPulses) {
  int spinner = ui.showSpinner();
  ASSERT_EQ(popupCount(), 1u) << "made on a popup layer of its own when the frame has none";
  auto* base = frameOf("pic_loading_1.png");
  auto* turning = frameOf("pic_loading_2.png");
  auto* still = frameOf("pic_loading_3.png");
  auto* pulsing = frameOf("pic_loading_4.png");
  // Checked in one go before the pointers are used, since frameOf() gives null for a missing
  // picture.
  ASSERT_TRUE(base && turning && still && pulsing);
  for (auto* s : {base, turning, still, pulsing})
    EXPECT_FALSE(s->isPlaceholder()) << "the spinner brings its own pictures: " << s->getSpriteFrameName();
  const Vec2 centre = Pos(base->getContentSize());
  // The three upper pictures are children of the base, all at one point and stacked 1, 2, 3, so
  // they move and vanish together with it.
  for (auto [s, z] : {std::pair{turning, 1}, std::pair{still, 2}, std::pair{pulsing, 3}}) {
    EXPECT_EQ(s->getParent(), base);
    EXPECT_EQ(s->getPosition(), centre);
    EXPECT_EQ(s->getLocalZOrder(), z);
  }
  EXPECT_FALSE(ui.holdsTouches()) << "the spinner is a popup of its own, not the request's blocker";
  run(1.0);
  // One second is a sixth of the 6 s turn, so 360 / 6 = 60 degrees, with the negative sign giving
  // the direction.
  EXPECT_NEAR(turning->getRotation(), -60, 0.5);
  EXPECT_NEAR(turning->getOpacity(), 130, 2);
  EXPECT_NEAR(pulsing->getOpacity(), 180, 2);
  // 2.3 s have now passed in all, and both fading pictures are back at full opacity.
  run(1.3);
  EXPECT_NEAR(turning->getOpacity(), 255, 2);
  EXPECT_NEAR(pulsing->getOpacity(), 255, 2);
  // Brings the total to 1.0 + 1.3 + 3.7 = 6.0 s, the length of one turn.
  run(3.7);
  // A full turn may end slightly short or slightly over: -359.8 leaves 359.8 and -360.2 leaves
  // 0.2. Both are within half a degree of the start, so both ends of the range are accepted.
  const float turn = std::fabs(std::fmod(turning->getRotation(), 360.0f));
  EXPECT_TRUE(turn < 0.5f || turn > 359.5f) << "one turn every 6 s: " << turning->getRotation();
  EXPECT_EQ(still->getOpacity(), 255);
  ui.hideSpinner(spinner);
  EXPECT_EQ(popupCount(), 0u);
}

TEST_F(RequestPopups, RetryErrorAndQuitPopupsCallBackInTheirOrder) {
  addRootLayers();
  struct Case {
    const char* name;
    std::function<void(std::function<void()>)> show;
    const char* press;
    int wantCalls;
    // Matters only for the rows that expect a call.
    bool openDuringCall;
  };
  const RequestPopupLabel label{"Something went wrong", 30, {480, 180}};
  // Retry calls while its popup is still up, quit closes first and calls afterwards, and the error
  // popup takes no function, so its row ignores the one it is given.
  const std::vector<Case> cases = {
      {"retry", [&](auto cb) { ui.showRetryPopup(label, cb); }, "Retry", 1, true},
      {"error", [&](auto) { ui.showErrorPopup(label); }, "OK", 0, false},
      {"quit", [&](auto cb) { ui.showQuitPopup(label, "Leave", cb); }, "Leave", 1, false},
  };
  for (const auto& c : cases) {
    int calls = 0;
    bool openWhenCalled = false;
    c.show([&] {
      ++calls;
      // Exactly one popup is up in each round, so a count of 1 during the call means it has not
      // been closed yet.
      openWhenCalled = popupCount() == 1;
    });
    ASSERT_EQ(popupCount(), 1u) << c.name;
    engine::Node* popup = top();
    auto* text = uitest::labelWithText(*popup, label.text);
    ASSERT_NE(text, nullptr) << c.name;
    EXPECT_EQ(text->getContentSize(), Size(480, 180)) << c.name;
    EXPECT_EQ(text->getFontSize(), 30);
    EXPECT_EQ(uitest::nodesOf<engine::Button>(*popup).size(), 1u) << c.name << ": one way out only";
    tap(buttonTitled(*popup, c.press));
    EXPECT_EQ(calls, c.wantCalls) << c.name;
    if (c.wantCalls) {
      EXPECT_EQ(openWhenCalled, c.openDuringCall) << c.name;
    }
    EXPECT_EQ(popupCount(), 0u) << c.name;
  }
  // A box of another width shows that the text area follows the label handed in and is not fixed
  // at 480 x 180.
  ui.showErrorPopup({"dev detail", 30, {400, 180}});
  EXPECT_EQ(uitest::labelWithText(*top(), "dev detail")->getContentSize(), Size(400, 180));
}

TEST_F(RequestPopups, RawReplyPopupScrollsItsTextAndCanBeClosed) {
  addRootLayers();
  std::string raw = "LastRequestBackData: ";
  // Sixty copies make the text taller than the 510 high view, so there is something to scroll and
  // touches on the view stay enabled.
  for (int i = 0; i < 60; ++i) raw += "<html><body>Bad Gateway</body></html> ";
  ui.showRawReplyPopup("prompt", {raw, 30, {490, 510}});
  ASSERT_EQ(popupCount(), 1u);
  engine::Node* popup = top();
  EXPECT_NE(uitest::labelWithText(*popup, "Notice"), nullptr);
  auto views = uitest::nodesOf<engine::ScrollView>(*popup);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0]->getViewSize(), Size(490, 510));
  EXPECT_TRUE(views[0]->isTouchEnabled());
  tap(uitest::buttonWithFrame(*popup, "icon_close.png"));
  EXPECT_EQ(popupCount(), 0u);
}

// The request path drawing with the real popups: blocker, spinner after 1 s, retry popup, error popup.
TEST_F(RequestPopups, RequestPathShowsItsPopupsOnScreen) {
  addRootLayers();
  reqtest::FakeTransport transport;
  int exits = 0;
  RequestPathSettings settings{[] { return std::string("http://127.0.0.1:1/"); }, [] { return true; },
                               [] { return false; }, [this](const std::string& k) { return lan.MultiLan(k); },
                               [&] { ++exits; }};
  RequestSigning signing{reqtest::fakeSignature, [](const std::string& v) { return v; }};
  // The path gets the address of this pointer and not the object itself, so the drawing side can
  // be exchanged while the path lives on. The slot must therefore outlive the path.
  RequestUi* uiSlot = &ui;
  // Using the director's scheduler ties the path's delays to the time that run() lets pass; with
  // another scheduler the spinner would not appear below.
  HttpRequestPath path(HttpRequestPathDeps{transport, signing, &uiSlot, engine::director().scheduler(), settings});

  int replies = 0;
  std::vector<std::string> items{"id=5"};
  path.send("equip/strengthen", items, [&](const nlohmann::json&) { ++replies; });
  ASSERT_EQ(popupCount(), 1u) << "the touch blocker";
  // Just past the 1 s delay of the spinner. The count goes to 2 because the blocker stays up
  // beside it.
  run(1.1);
  EXPECT_EQ(popupCount(), 2u) << "the spinner after 1 s";
  EXPECT_FALSE(uitest::spritesWithFrame(*popups(), "pic_loading_1.png").empty());

  // A server error gives the caller no reply. It is offered for a retry, and replies rises only
  // when the second post succeeds.
  transport.answerLast(500, "");
  ASSERT_EQ(popupCount(), 1u) << "blocker and spinner gone, the retry popup up";
  EXPECT_NE(uitest::labelWithText(*top(), lan.MultiLan("httpreq_desc1")), nullptr);
  // The retry popup closes with this press and the request goes out again under a new blocker, so
  // the count stays at 1.
  tap(buttonTitled(*top(), "Retry"));
  ASSERT_EQ(transport.posts.size(), 2u);
  EXPECT_EQ(transport.posts[1].body, transport.posts[0].body) << "the very same request";
  EXPECT_EQ(popupCount(), 1u) << "a new blocker while the retry is out";
  transport.answerLast(200, R"({"ret":0,"msg":"ok","data":{}})");
  EXPECT_EQ(replies, 1);
  EXPECT_EQ(popupCount(), 0u);

  std::vector<std::string> more{"id=6"};
  path.send("equip/strengthen", more, [&](const nlohmann::json&) { ++replies; });
  // A reply with a nonzero ret is still a reply: the caller's function runs, replies becomes 2,
  // and the popup with the text for code 7 comes up as well.
  transport.answerLast(200, R"({"ret":7,"msg":"no"})");
  EXPECT_EQ(replies, 2);
  ASSERT_EQ(popupCount(), 1u);
  EXPECT_NE(uitest::labelWithText(*top(), lan.MultiLan("error_7")), nullptr);
  tap(buttonTitled(*top(), "OK"));
  EXPECT_EQ(popupCount(), 0u);
  // None of these failures may lead to the function that leaves the game.
  EXPECT_EQ(exits, 0);
}

}  // namespace

namespace {

class ToolkitWiring : public UiTest {};

TEST_F(ToolkitWiring, SeamsOfTheCoreReachTheToolkit) {
  addRootLayers();
  PopupRequestUi requestUi;
  UiSeams seams;
  fillUiSeams(seams, requestUi);
  EXPECT_EQ(seams.requestUi, &requestUi);
  // Calling an empty std::function throws, so all five are checked before the first one is used.
  ASSERT_TRUE(seams.notes.note && seams.notes.noteList && seams.showSmallPopupWithCancel && seams.addSideRect &&
              seams.exitGame);
  seams.notes.note("one note");
  // One single note and a list of two make the three children counted below, all still there after
  // 0.2 s.
  seams.notes.noteList({{"green", COLOR_GREEN}, {"red", COLOR_RED}});
  run(0.2);
  engine::Layer* notes = ctx.roots.NOTE_LAYER.get();
  ASSERT_EQ(notes->getChildrenCount(), 3u);
  EXPECT_EQ(uitest::labelWithText(*notes, "red")->getColor(), COLOR_RED);

  int oks = 0;
  // The seam takes a plain label description; the popup it opens lands on the same popup layer and
  // closes on OK like the others.
  seams.showSmallPopupWithCancel({"Leave the game?", 30, {480, 180}}, [&] { ++oks; });
  ASSERT_EQ(popupCount(), 1u);
  tap(buttonTitled(*popups(), "OK"));
  EXPECT_EQ(oks, 1);
  EXPECT_EQ(popupCount(), 0u);
}

TEST_F(ToolkitWiring, TheRunsContextIsCurrentForTheRunsLife) {
  // Removes the fixture's context, so that the one found after the build can only be the run's.
  setUiContext(nullptr);
  // Declared outside the block because the run holds its address and has to be destroyed before
  // it.
  reqtest::FakeTransport transport;
  {
    ::Run r(RunServices{&transport, RequestSigning{reqtest::fakeSignature, [](const std::string& v) { return v; }},
                      nullptr});
    r.build(RunBuilders{{buildUiContext}, {}});
    UiContext* made = currentUiContext();
    ASSERT_NE(made, nullptr);
    // The current context is the very part the run owns, and its pointers lead to the run's own
    // tables, so it must not be used after the run has ended.
    EXPECT_EQ(made, r.findPart<UiContext>());
    EXPECT_EQ(made->lan, &r.lan());
    EXPECT_EQ(made->edition, &r.editionTables());
    EXPECT_EQ(made->gameData, &r.gameData());
    EXPECT_EQ(made->winSize, engine::Size(640, 960));
    EXPECT_EQ(uiText("button_ok"), r.lan().MultiLan("button_ok"));
    r.end();
    // end() has to clear the current context while the run still exists; otherwise the pointer
    // would be left dangling at the end of the block.
    EXPECT_EQ(currentUiContext(), nullptr);
  }
  // Leaves no request entry behind for the tests that follow.
  setRequestEntry(nullptr);
}

TEST_F(ToolkitWiring, AReleaseBuildSilencesTheGameLogAsTheModulesLoad) {
  struct Case {
    int release;
    bool silenced;
  };
  for (const Case& c : {Case{1, true}, Case{0, false}}) {
    SCOPED_TRACE(c.release);
    setUiContext(nullptr);
    // The switch is shared by the whole process. Each round starts from false, so a true seen
    // during the build was set by that build.
    setCclogSilenced(false);
    coredata_test::TempResources resources;
    // The release number is the one setting that differs between the two rounds, so it alone
    // decides the outcome.
    resources.write("GameConfig.json", R"({"ReleaseVersion": )" + std::to_string(c.release) +
                                           R"(, "TestVersion": 0, "ProjectType": "VEX", "Language": "EN"})");
    // The table names follow the project type and language in the config above; empty objects are
    // enough because no text is read here.
    for (const char* table : {"LAN_VEX_EN", "LAN_KH_VEX_EN", "LAN_NAME_VEX_EN"})
      resources.write(std::string("localization/") + table + ".json", "{}");
    reqtest::FakeTransport transport;
    {
      ::Run r(RunServices{&transport, RequestSigning{reqtest::fakeSignature, [](const std::string& v) { return v; }},
                        nullptr});
      // Before any screen of the run exists: nothing the builders after the toolkit print may be written.
      r.build(RunBuilders{{buildUiContext, [&](::Run&) { EXPECT_EQ(cclogSilenced(), c.silenced); }}, {}});
      r.end();
    }
    setRequestEntry(nullptr);
    // Turns the log back on, since the release round would otherwise mute it for later tests.
    setCclogSilenced(false);
  }
}

TEST_F(ToolkitWiring, TheBackKeyClosesTheTopPopupFirstAndAsksToLeaveOnceAtMost) {
  // A sequence of steps: "open" a popup with a close icon, "retry" a popup the request waits for, "back" the
  // back key, "cancel"/"ok" the leave question's buttons; then what is up and whether the game was left.
  struct Case {
    std::vector<std::string> steps;
    size_t popups;
    bool asking;  // the topmost popup is the leave question
    int exits;
  };
  // With nothing open, back toggles the leave question: the first press asks, the second closes
  // it, the third asks again. An ordinary popup is closed before anything is asked. A retry popup
  // is not closed by back, so after "retry", "back" two are up, the question above it, and another
  // back takes away the question alone.
  const std::vector<Case> cases = {
      {{"back"}, 1, true, 0},
      {{"back", "back"}, 0, false, 0},
      {{"back", "back", "back"}, 1, true, 0},
      {{"back", "cancel"}, 0, false, 0},
      {{"back", "cancel", "back"}, 1, true, 0},
      {{"back", "ok"}, 0, false, 1},
      {{"open", "back"}, 0, false, 0},
      {{"open", "open", "back"}, 1, false, 0},
      {{"open", "back", "back"}, 1, true, 0},
      {{"retry", "back"}, 2, true, 0},
      {{"retry", "back", "back"}, 1, false, 0},
  };
  addRootLayers();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.steps));
    // Popups left by the previous sequence would change both the count and what back finds on top.
    popups()->removeAllChildren();
    PopupRequestUi requestUi;
    UiSeams seams;
    fillUiSeams(seams, requestUi);
    int exits = 0;
    seams.exitGame = [&] { ++exits; };
    // The screens' own back key: the update screen's handler, which the loading scene and the frame share.
    AssetsUpdate update({[](const std::string& key) { return key == "AU_isExit" ? "Leave?" : key; }, &seams, {}});
    // Each sequence gets its own screen, removed at the end of the round, so that a single handler
    // answers the back key.
    auto* screen = scene->addChild(std::make_unique<engine::Scene>());
    update.listenForKeys(*screen);
    for (const std::string& step : c.steps) {
      if (step == "open") {
        CommonCreatePopupMid(std::nullopt, CreateLayer({100, 100}), true);
      } else if (step == "retry") {
        requestUi.showRetryPopup({"again?", 30, {480, 180}}, [] {});
      } else if (step == "back") {
        engine::test_input::pressBack();
      } else {
        // The buttons are sought in the topmost popup only, where the leave question must be when
        // a step answers it.
        engine::Node* top = popupCount() ? popups()->getChildren().back().get() : nullptr;
        ASSERT_NE(top, nullptr);
        tap(buttonTitled(*top, uiText(step == "ok" ? "button_ok" : "button_cancel")));
      }
    }
    EXPECT_EQ(popupCount(), c.popups);
    engine::Node* top = popupCount() ? popups()->getChildren().back().get() : nullptr;
    // The pointer is tested first because several sequences end with no popup at all.
    EXPECT_EQ(top && uitest::labelWithText(*top, "Leave?"), c.asking);
    EXPECT_EQ(exits, c.exits);
    screen->removeFromParent();
  }
  popups()->removeAllChildren();
}

// A popup stands when its screen's request goes out; the back key, pressed at each stage of that request, closes
// nothing beneath the request's blocker or its retry popup. The reply finds the popup standing, and the key closes
// it again once the request is over.
TEST_F(ToolkitWiring, TheBackKeyClosesNothingBeneathARequestInFlight) {
  using Step = std::function<void(reqtest::PathRig&)>;
  const auto ok = [](reqtest::PathRig& rig) { rig.transport.answerLast(200, R"({"ret":0})"); };
  // Answers the latest post with a server error, which brings up the retry popup.
  const auto fail = [](reqtest::PathRig& rig) { rig.transport.answerLast(500, ""); };
  // Finds the button by its node name and not by its caption, so it does not depend on the
  // language. It returns after the first match; running through the loop without one is reported
  // as a failure.
  const auto retry = [this](reqtest::PathRig&) {
    for (auto* b : uitest::nodesOf<engine::Button>(*popups()))
      if (b->getName() == "popup_retry") return tap(b);
    ADD_FAILURE() << "no retry button";
  };
  struct Case {
    const char* name;
    Step stage;   // brings the request to the stage where back is pressed
    Step finish;  // and then to its end
  };
  // Each row splits one request in two at the moment back is pressed. The undecodable reply needs
  // the most steps to finish: a tap on the blocker brings the retry popup, retry sends again, and
  // only then can an answer end it.
  const Case cases[] = {
      {"just sent", [](reqtest::PathRig&) {}, ok},
      {"spinner shown", [](reqtest::PathRig& rig) { rig.step(1.5); }, ok},
      {"failed, retry offered", fail,
       [&](reqtest::PathRig& rig) {
         retry(rig);
         ok(rig);
       }},
      {"sent again",
       [&](reqtest::PathRig& rig) {
         fail(rig);
         retry(rig);
       },
       ok},
      {"undecodable, waiting for a tap", [](reqtest::PathRig& rig) { rig.transport.answerLast(200, "junk"); },
       [&](reqtest::PathRig& rig) {
         engine::test_input::tap({320, 480});
         retry(rig);
         ok(rig);
       }},
  };
  addRootLayers();
  PopupRequestUi requestUi;
  UiSeams seams;
  fillUiSeams(seams, requestUi);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    popups()->removeAllChildren();
    // A new rig for each row starts with no request out and no posts recorded. Its slot has to
    // point at the real popups before anything is sent.
    reqtest::PathRig rig;
    rig.uiSlot = &requestUi;
    // Opened before the request is sent, so it lies beneath the blocker. It has a close icon and
    // would close on back at any other time.
    PopupRoot* popup = CommonCreatePopupMid(std::nullopt, CreateLayer({100, 100}), true);
    ASSERT_NE(popup, nullptr);
    // A handle gives null once its node is gone, so it can be asked after the popup may have been
    // destroyed, where the raw pointer could not.
    const engine::NodeHandle handle = popup->handle();
    bool replied = false;
    std::vector<std::string> items{"id=5"};
    // Becomes true only if the reply arrives and the popup is still there at that moment, so one
    // flag covers both.
    rig.path->send("equip/refine", items, [&](const nlohmann::json&) { replied = handle.get() != nullptr; });
    c.stage(rig);
    engine::test_input::pressBack();
    // Lets a frame pass before the check, so that a removal put off to the end of the frame would
    // be noticed.
    frame();
    EXPECT_NE(handle.get(), nullptr) << "the back key closed the popup under the request";
    c.finish(rig);
    EXPECT_TRUE(replied) << "the reply found its popup";
    EXPECT_FALSE(rig.path->NetWorkLock);
    // The counterpart to the press above: the same key on the same popup now closes it, so it was
    // the request that held it back.
    engine::test_input::pressBack();
    frame();
    EXPECT_EQ(handle.get(), nullptr) << "with the request over, the key closes the popup";
  }
  popups()->removeAllChildren();
}

}  // namespace
