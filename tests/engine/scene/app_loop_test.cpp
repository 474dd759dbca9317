#include "engine/scene/app_loop.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/layout/demo_screen.h"
#include "engine/platform/device.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/scroll_view.h"
#include "engine/scene/screen_events.h"
#include "engine/widgets/widgets_fixture.h"

namespace engine {
namespace {

std::optional<AppOptions> parse(std::vector<const char*> args, std::string* error = nullptr) {
  args.insert(args.begin(), "client");
  return parseAppOptions(static_cast<int>(args.size()), args.data(), error);
}

TEST(AppOptionsTest, ReadsEveryFlag) {
  auto o = parse({"--headless", "--seconds", "2.5", "--screenshot", "out.png", "--resources", "/tmp/res"});
  ASSERT_TRUE(o.has_value());
  EXPECT_TRUE(o->headless);
  EXPECT_DOUBLE_EQ(o->seconds, 2.5);
  EXPECT_EQ(o->screenshot, "out.png");
  EXPECT_EQ(o->resources, "/tmp/res");
  auto plain = parse({});
  ASSERT_TRUE(plain.has_value());
  EXPECT_FALSE(plain->headless);
  EXPECT_DOUBLE_EQ(plain->seconds, 0);
}

TEST(AppOptionsTest, RejectsABadCommandLine) {
  for (std::vector<const char*> bad : {std::vector<const char*>{"--seconds"},
                                       {"--seconds", "soon"},
                                       {"--seconds", "-1"},
                                       {"--screenshot"},
                                       {"--fullscreen"}}) {
    std::string error;
    EXPECT_FALSE(parse(bad, &error).has_value()) << bad.front();
    EXPECT_FALSE(error.empty());
  }
}

class AppLoopTest : public testing_support::EngineTest {
 protected:
  void TearDown() override {
    director().setRenderer(nullptr);
    EngineTest::TearDown();
  }
};

TEST_F(AppLoopTest, HeadlessRunSaysWhichScreenCameUpAndSavesTheLastFrame) {
  std::string shot =
      (std::filesystem::temp_directory_path() / ("app_loop_shot_" + std::to_string(::getpid()) + ".png")).string();
  std::filesystem::remove(shot);
  AppOptions o;
  o.headless = true;
  o.screenshot = shot;
  AppLoop app(o);
  ASSERT_TRUE(app.init());
  EXPECT_TRUE(app.headless());
  ::testing::internal::CaptureStdout();
  app.frame(0);
  screenShown("first");
  director().runScene(createDemoScene());
  for (int i = 0; i < 30; ++i) {
    clock.advance(1.0 / 60);
    app.frame(1.0 / 60);
  }
  // Quitting from the start-up ends the loop before its first frame; the screenshot is still written.
  int rc = app.run([&] { app.requestQuit(); });
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "screen: first\nscreen: demo\n");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(lastScreenShown(), "demo");
  auto bytes = readResourceBytes(shot);  // not below the root: refused
  EXPECT_FALSE(bytes.has_value());
  std::ifstream in(shot, std::ios::binary);
  std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto img = decodeImage(png);
  ASSERT_TRUE(img.has_value());
  EXPECT_EQ(img->width, 640);
  EXPECT_EQ(img->height, 960);
  std::filesystem::remove(shot);
}

TEST_F(AppLoopTest, TheLoopEndsCleanlyWhenTheGameLeavesOrASignalAsksWithTheShellsStatus) {
  // A play that is still going (a long sleep) when the run ends: the leave question's OK ends the run before the
  // play, a failed play; a signal only cuts it short, and the run reports the signal.
  const std::string play =
      (std::filesystem::temp_directory_path() / ("app_loop_play_" + std::to_string(::getpid()) + ".play")).string();
  std::ofstream(play) << "sleep 1000\n";
  struct Case {
    std::string name;
    std::function<void()> stop;
    bool withPlay;
    int rc;
  };
  const std::vector<Case> cases = {
      {"the leave question's OK", [] { requestExit(); }, false, 0},
      {"Ctrl+C", [] { std::raise(SIGINT); }, false, 130},
      {"SIGTERM", [] { std::raise(SIGTERM); }, false, 143},
      {"the leave question's OK during a play", [] { requestExit(); }, true, AppLoop::kPlayFailed},
      {"Ctrl+C during a play", [] { std::raise(SIGINT); }, true, 130},
      {"SIGTERM during a play", [] { std::raise(SIGTERM); }, true, 143},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppOptions o;
    o.headless = true;
    if (c.withPlay) o.play = play;
    AppLoop app(o);
    ASSERT_TRUE(app.init());
    // Asked from inside a frame, as the game does it; a loop that does not hear it is ended after ten frames.
    int frames = 0;
    Lifetime hook;
    director().addFrameHook(
        [&] {
          if (++frames == 1) c.stop();
          if (frames == 10) app.requestQuit();
        },
        hook.token());
    ::testing::internal::CaptureStderr();
    int rc = app.run({});
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, c.rc) << err;
    EXPECT_EQ(frames, 1) << "ended after the frame that asked";
    clearExitRequest();
  }
  std::filesystem::remove(play);
  // The handlers of the process are back: a signal no longer goes to a loop.
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(AppLoopTest, TheWindowCarriesTheGamesName) {
  AppOptions o;
  AppLoop app(o);
  ASSERT_TRUE(app.init());
  if (app.headless()) GTEST_SKIP() << "no window can be opened here";
  app.setWindowTitle("Orrindel");
  EXPECT_EQ(app.windowTitle(), "Orrindel");
  app.setWindowTitle("");
  EXPECT_EQ(app.windowTitle(), "Orrindel") << "an empty name keeps the title";
}

TEST_F(AppLoopTest, TypedTextReachesTheFocusedBoxWholeAndTheWheelScrollsTheListUnderThePointer) {
  AppOptions o;
  o.headless = true;
  AppLoop app(o);
  ASSERT_TRUE(app.init());
  auto* box = scene->makeChild<EditBox>(Size(300, 50), "field.png");
  box->setPosition(320, 300);
  box->focus();
  for (const char* typed : {"G", "r\xC3\xBC", "\xE8\xA3\x85", "\xED\x95\x9C"}) {  // "G", "rü", 装, 한
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", typed);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  app.frame(0);
  EXPECT_EQ(box->getText(), "Gr\xC3\xBC\xE8\xA3\x85\xED\x95\x9C");

  // The wheel: a list of 600 in a view of 200 at the top left corner, opened at its top. Without a window the
  // pointer is at the window's origin, the canvas' top left corner.
  auto container = std::make_unique<Layer>();
  container->setContentSize({200, 600});
  auto* list = scene->makeChild<ScrollView>(Size(200, 200), std::move(container));
  list->setPosition(0, 760);
  list->setContentOffset({0, -400});
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -1;
  wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  ASSERT_EQ(SDL_PushEvent(&wheel), 1);
  app.frame(0);
  int mx = 0, my = 0;
  SDL_GetMouseState(&mx, &my);
  Vec2 pointer = director().windowToDesign({static_cast<float>(mx), static_cast<float>(my)});
  ASSERT_TRUE(list->visibleWorldRect().contains(pointer)) << pointer.x << "," << pointer.y;
  EXPECT_EQ(list->getContentOffset(), Vec2(0, -400 + kWheelStep));
}

}  // namespace
}  // namespace engine
