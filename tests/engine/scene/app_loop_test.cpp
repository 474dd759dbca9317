#include "engine/scene/app_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/layout/demo_screen.h"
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

}  // namespace
}  // namespace engine
