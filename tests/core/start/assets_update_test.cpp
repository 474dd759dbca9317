/*
 * Drives the asset update screen from start-up and checks it from outside, with a fake native
 * layer feeding in events and recording the calls the screen makes. Reports sent through the fake
 * change labels, buttons and the progress bar. Button presses and the Back key lead back to native
 * calls, a confirmation or an exit. Scene changes and queued keys are checked after a frame step,
 * so the order of send, step and check matters. The last test stands apart: it needs real resource
 * files and checks the sprite sheet's contents.
 */
#include "core/start/assets_update.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/widgets/sprite.h"
#include "engine/render/sprite_frames.h"
#include "start_up_fixture.h"

namespace {

using startup_test::StartUpTest;

// The entry step runs in SetUp, so every test in this fixture begins with the update screen
// already entered and one onEnter call already recorded.
class AssetsUpdateTest : public StartUpTest {
 protected:
  void SetUp() override {
    StartUpTest::SetUp();
    runEntryStep();
  }
  // Look widgets up through this after each change instead of keeping pointers, because a retry
  // puts a different scene behind the same screen object.
  AssetsUpdate& screen() { return startUp().updateScreen; }
  // The key is only queued here; the frame step that follows lets the director deliver it before
  // the caller checks the result.
  void pressBack() {
    engine::director().queueKey(engine::KeyCode::Back);
    step(1.0 / 60);
  }
};

TEST_F(AssetsUpdateTest, BuildsTheLayoutInOrderAndStartsTheNativeUpdate) {
  ASSERT_TRUE(screen().scene.alive());
  engine::Scene* scene = screen().scene.get();
  EXPECT_EQ(engine::director().getRunningScene(), scene);
  EXPECT_EQ(scene->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
  EXPECT_EQ(scene->getPosition(), engine::Vec2(320, 480));
  EXPECT_EQ(screens, std::vector<std::string>{"update"});

  // The lookup can yield null, so the assertion stops the test before the arguments are read.
  const auto* onEnter = fake.last("onEnter");
  ASSERT_NE(onEnter, nullptr);
  EXPECT_EQ(onEnter->args, (std::vector<std::string>{"http://login.test/", "1.2.3"}));

  const auto& kids = scene->getChildren();
  // Must stay an ASSERT: the checks below index children 0 to 7 directly and would read past the
  // end of a shorter list.
  ASSERT_EQ(kids.size(), 8u);
  // A child that is not a sprite gives "?", so a wrong layout fails as a readable string mismatch
  // instead of a null dereference.
  auto spriteFrame = [](const engine::Node* n) {
    auto* s = dynamic_cast<const engine::Sprite*>(n);
    return s ? s->getSpriteFrameName() : std::string("?");
  };
  EXPECT_EQ(spriteFrame(kids[0].get()), "MainBack.png");
  EXPECT_EQ(kids[1].get(), screen().downloadButton.get());
  EXPECT_EQ(kids[2].get(), screen().retryButton.get());
  EXPECT_EQ(kids[3].get(), screen().packageNumberLabel.get());
  EXPECT_EQ(kids[4].get(), screen().percentLabel.get());
  EXPECT_EQ(kids[5].get(), screen().curVersionLabel.get());
  EXPECT_EQ(spriteFrame(kids[6].get()), "pic_logo.png");
  EXPECT_EQ(kids[7].get(), screen().progressGroup.get());

  EXPECT_EQ(kids[0]->getPosition(), engine::Vec2(320, 480));
  // The product is 716.16, which binary floating point cannot hold exactly, hence a tolerance
  // instead of equality.
  EXPECT_NEAR(kids[6]->getPositionY(), 0.746 * 960, 1e-3);

  struct ButtonCase {
    engine::Button* button;
    const char* title;
  };
  // Both buttons start hidden and occupy the same spot, so visibility and child order decide what
  // the player sees.
  for (const ButtonCase& c : {ButtonCase{screen().downloadButton.get(), "Download"},
                              ButtonCase{screen().retryButton.get(), "Retry"}}) {
    SCOPED_TRACE(c.title);
    EXPECT_FALSE(c.button->isVisible());
    EXPECT_EQ(c.button->getPosition(), engine::Vec2(320, 450));
    EXPECT_EQ(c.button->getContentSize(), engine::Size(257, 79));
    EXPECT_EQ(c.button->getBackgroundFrameName(engine::Button::State::Normal), "button_creatname.png");
    EXPECT_EQ(c.button->getTitle(), c.title);
    EXPECT_EQ(c.button->getTitleFontSize(), 30);
  }
  struct LabelCase {
    engine::Label* label;
    float y;
  };
  for (const LabelCase& c : {LabelCase{screen().packageNumberLabel.get(), 400},
                             LabelCase{screen().percentLabel.get(), 350},
                             LabelCase{screen().curVersionLabel.get(), 300}}) {
    EXPECT_EQ(c.label->getString(), "");
    EXPECT_EQ(c.label->getFontSize(), 22);
    EXPECT_EQ(c.label->getPosition(), engine::Vec2(320, c.y));
  }
  engine::Node* group = screen().progressGroup.get();
  EXPECT_FALSE(group->isVisible());
  EXPECT_EQ(group->getPosition(), engine::Vec2(320, 200));
  EXPECT_EQ(group->getContentSize(), engine::Size(600, 40));
  // Guards the two indexed reads below. The background sprite has to come first and the bar
  // second.
  ASSERT_EQ(group->getChildrenCount(), 2u);
  EXPECT_EQ(spriteFrame(group->getChildren()[0].get()), "pic_enterloading01.png");
  EXPECT_EQ(group->getChildren()[1].get(), screen().progressBar.get());
  EXPECT_EQ(screen().progressBar->getSpriteFrameName(), "pic_enterloading02.png");
  EXPECT_EQ(screen().progressBar->getDirection(), engine::BarDirection::LeftToRight);
}

TEST_F(AssetsUpdateTest, EmptiesTheFrameCachesAndLoadsItsSheet) {
  // Stale is loaded before the screen is entered a second time, so its disappearance proves that
  // entering empties the cache and doesn't merely add a sheet.
  writeSheet("Stale");
  writeSheet("AssetsUpdata");
  auto& frames = engine::SpriteFrameCache::instance();
  ASSERT_TRUE(frames.loadSheet("Stale"));
  screen().AssetsUpdateEnter();
  EXPECT_FALSE(frames.isSheetLoaded("Stale"));
  EXPECT_TRUE(frames.isSheetLoaded("AssetsUpdata"));
}

TEST_F(AssetsUpdateTest, EachEventShowsItsTextAndItsButtons) {
  struct Case {
    int id;
    const char* text;
    bool retry;
  };
  // All cases run on one screen, so order counts: id 2 after id 1 also proves that the retry
  // button is hidden again. Ids 9 and -1 show the same text as 7, which covers values outside the
  // known range. Id 5 is absent because the new-app event, tested separately, shows the download
  // button.
  const Case cases[] = {{0, "ev0", false}, {1, "ev1", true},  {2, "ev2", false}, {3, "ev3", false},
                        {4, "ev4", false}, {6, "ev6", false}, {7, "ev7", false}, {9, "ev7", false},
                        {-1, "ev7", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    fake.sendAssetsUpdateEvent(c.id);
    EXPECT_EQ(screen().percentLabel->getString(), c.text);
    EXPECT_EQ(screen().retryButton->isVisible(), c.retry);
    EXPECT_FALSE(screen().downloadButton->isVisible());
    EXPECT_FALSE(screen().progressGroup->isVisible());  // an event alone never shows the bar
  }
}

TEST_F(AssetsUpdateTest, NewAppThenNetworkErrorShowsBothButtonsRetryAbove) {
  fake.sendAssetsUpdateEvent(native::kUpdateNewAppNeeded);
  EXPECT_EQ(screen().percentLabel->getString(), "ev5");
  EXPECT_TRUE(screen().downloadButton->isVisible());
  // The second event must add the retry button without hiding the download button left by the
  // first.
  fake.sendAssetsUpdateEvent(native::kUpdateNetworkError);
  EXPECT_TRUE(screen().downloadButton->isVisible());
  EXPECT_TRUE(screen().retryButton->isVisible());
  EXPECT_EQ(screen().downloadButton->getPosition(), screen().retryButton->getPosition());
  const auto& kids = screen().scene->getChildren();
  auto indexOf = [&](const engine::Node* n) {
    for (size_t i = 0; i < kids.size(); ++i)
      if (kids[i].get() == n) return i;
    return kids.size();
  };
  // With equal positions, only the order among siblings separates the two buttons; a higher index
  // means the retry button is the later child.
  EXPECT_GT(indexOf(screen().retryButton.get()), indexOf(screen().downloadButton.get()));
}

TEST_F(AssetsUpdateTest, ProgressPackagesAndVersionFillTheirLabels) {
  // A numeric report does three things at once: it reveals the bar, sets its fill and writes the
  // text. 42.5 is exact in binary, so no rounding blurs the comparison.
  fake.sendAssetsUpdateSetPercent(42.5);
  EXPECT_TRUE(screen().progressGroup->isVisible());
  EXPECT_FLOAT_EQ(screen().progressBar->getPercentage(), 42.5f);
  EXPECT_EQ(screen().percentLabel->getString(), "Progress: 42.5%");
  // The string report writes to the same label and replaces the percentage text.
  fake.sendAssetsUpdateSetPercentString("almost");
  EXPECT_EQ(screen().percentLabel->getString(), "almost");
  fake.sendAssetsUpdateSetPackageNumber(3);
  EXPECT_EQ(screen().packageNumberLabel->getString(), "Packages: 3");
  // Three parts of different lengths would expose swapped or padded numbers: 1, 20 and 300 must
  // give 1.20.300.
  fake.sendAssetsUpdateSetCurVersion(1, 20, 300);
  EXPECT_EQ(screen().curVersionLabel->getString(), "Version: 1.20.300");
}

TEST_F(AssetsUpdateTest, DownloadAsksTheNativeLayerAndGreysTheButton) {
  fake.sendAssetsUpdateEvent(native::kUpdateNewAppNeeded);
  ASSERT_TRUE(screen().downloadButton->activate());
  EXPECT_EQ(fake.count("DownloadApp"), 1u);
  engine::Button* b = screen().downloadButton.get();
  EXPECT_FALSE(b->isEnabled());
  EXPECT_EQ(b->getColor(), (engine::Color3{96, 96, 96}));
  // The title is checked for both states because the button has just been disabled, and a title
  // set only for Normal could leave the old text showing.
  EXPECT_EQ(b->getTitle(engine::Button::State::Normal), "Downloading...");
  EXPECT_EQ(b->getTitle(engine::Button::State::Disabled), "Downloading...");
  EXPECT_FALSE(b->activate());  // a disabled button cannot start a second download
  EXPECT_EQ(fake.count("DownloadApp"), 1u);
}

TEST_F(AssetsUpdateTest, RetryRestartsTheUpdateOnANewScreen) {
  fake.sendAssetsUpdateEvent(native::kUpdateNetworkError);
  // Kept only to compare addresses; it must not be dereferenced once the retry has replaced the
  // scene.
  engine::Scene* first = screen().scene.get();
  ASSERT_TRUE(screen().retryButton->activate());
  // One call comes from SetUp and the second from the retry.
  EXPECT_EQ(fake.count("onEnter"), 2u);
  EXPECT_NE(screen().scene.get(), first);
  EXPECT_FALSE(screen().retryButton->isVisible());
  // The running scene is compared only after a frame has passed, giving the director the chance to
  // switch.
  step(1.0 / 60);
  EXPECT_EQ(engine::director().getRunningScene(), screen().scene.get());
}

TEST_F(AssetsUpdateTest, BackKeyAsksBeforeLeavingAndOkLeaves) {
  pressBack();
  ASSERT_EQ(confirms.size(), 1u);
  EXPECT_EQ(confirms[0].text, "Leave?");
  EXPECT_EQ(confirms[0].fontSize, 30);
  // Showing the question must not exit by itself; the count moves from 0 to 1 only after the
  // confirmation.
  EXPECT_EQ(exits, 0);
  confirmOk();
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(fake.count("exitSdk"), 0u);
}

TEST_F(AssetsUpdateTest, BackKeyOnTheUcChannelUsesTheChannelExit) {
  // The platform is changed after the screen was entered, so the channel has to be looked up when
  // the key is handled, not remembered from entry.
  fake.sdkPlatform = kSdkUcAndroid;
  pressBack();
  EXPECT_EQ(fake.count("exitSdk"), 1u);
  EXPECT_TRUE(confirms.empty());
}

TEST_F(AssetsUpdateTest, OtherKeysDoNothing) {
  engine::director().queueKey(engine::KeyCode::Menu);
  // The same step as for Back, so the key has had its chance to be delivered and the absence of a
  // reaction means something.
  step(1.0 / 60);
  EXPECT_TRUE(confirms.empty());
  EXPECT_EQ(fake.count("exitSdk"), 0u);
}

TEST_F(AssetsUpdateTest, TheLoadingSceneSharesTheBackKey) {
  fake.finishUpdateNoNewVersion();
  // Has to hold before run() is used below.
  ASSERT_TRUE(hasRun());
  EXPECT_EQ(engine::director().getRunningScene(), run().scene.get());
  pressBack();
  EXPECT_EQ(confirms.size(), 1u);
}

TEST_F(AssetsUpdateTest, LateReportsAfterTheScreenWasReplacedChangeNothing) {
  fake.finishUpdateNoNewVersion();
  step(1.0 / 60);  // the update scene is destroyed at the end of the frame
  EXPECT_FALSE(screen().scene.alive());
  // The screen object outlives its scene, so these reports reach it with its scene handle already
  // dead. They must neither touch the old widgets nor replace the running scene.
  fake.sendAssetsUpdateSetPercent(10);
  fake.sendAssetsUpdateEvent(native::kUpdateNetworkError);
  fake.sendAssetsUpdateSetCurVersion(1, 0, 0);
  EXPECT_EQ(engine::director().getRunningScene(), run().scene.get());
}

// The screen empties the frame cache and loads only its own sheet, which the loading scene uses too: the game's
// sheet must carry every picture of both, or the first thing a player sees is placeholder panels.
TEST(AssetsUpdateArt, TheGamesSheetCarriesEveryPictureOfTheUpdateAndLoadingScreens) {
  // Runs only when the environment variable points to real resources; otherwise the test is
  // reported as skipped, not passed.
  const char* real = std::getenv("CLIENT_RESOURCES");
  if (!real) GTEST_SKIP() << "CLIENT_RESOURCES names the game's resources";
  coredata_test::TempResources resources;
  std::filesystem::create_directories(std::filesystem::path(engine::resourceRoot()) / "sheets");
  for (const char* file : {"AssetsUpdata.json", "AssetsUpdata.png"}) {
    // Without copy options, copy_file throws if the source is missing or the target exists, so a
    // wrong resource path fails the test here.
    std::filesystem::copy_file(std::filesystem::path(real) / "sheets" / file,
                               std::filesystem::path(engine::resourceRoot()) / "sheets" / file);
  }
  auto& frames = engine::SpriteFrameCache::instance();
  // The cache is a single shared instance, so frames left by an earlier test could hide a picture
  // missing from the sheet. The closing clear protects later tests in the same way.
  frames.clear();
  ASSERT_TRUE(frames.loadSheet("AssetsUpdata"));
  for (const char* name : {"MainBack.png", "pic_logo.png", "button_creatname.png", "pic_enterloading01.png",
                           "pic_enterloading02.png"}) {
    // EXPECT lets the loop continue, so one run names every missing picture.
    EXPECT_NE(frames.find(name), nullptr) << name;
  }
  frames.clear();
}

}  // namespace
