#include "core/start/start_up.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/data/core_data_fixture.h"
#include "core/net/http_send.h"
#include "engine/render/sprite_frames.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "start_up_fixture.h"

namespace {

using startup_test::StartUpTest;

const std::vector<std::string> kLoadingSheets = {"Effect", "AssetsUpdata"};

class StartUpFlowTest : public StartUpTest {
 protected:
  void SetUp() override {
    StartUpTest::SetUp();
    for (const auto& s : kLoadingSheets) writeSheet(s);
    writeSheet("Language_GE");
  }
  bool loaded(const std::string& sheet) const { return engine::SpriteFrameCache::instance().isSheetLoaded(sheet); }
  // The label of the loading scene.
  const engine::Label* loadingLabel() {
    for (const auto& child : ::run().scene->getChildren())
      if (auto* l = dynamic_cast<const engine::Label*>(child.get())) return l;
    return nullptr;
  }
  // Chooses German through the stored language (the configuration leaves the choice open).
  void chooseGerman(const std::string& edition) {
    auto config = startup_test::defaultConfig();
    config["ProjectType"] = edition;
    config["Language"] = "";
    writeConfig(config);
    auto texts = startup_test::defaultTexts();
    texts["desc_loading"] = "Laden...";
    writeTexts(edition, "GE", texts);
    storage->setString(MultiLanTables::kStoredLanguageKey, "GE");
  }
};

TEST_F(StartUpFlowTest, FirstStartRunsFromTheUpdateScreenToTheLoginScreen) {
  runEntryStep();
  EXPECT_EQ(screens, std::vector<std::string>{"update"});
  EXPECT_FALSE(hasRun());
  EXPECT_EQ(fake.count("onEnter"), 1u);

  fake.finishUpdateNoNewVersion();  // "no newer version", then ModulesClear
  ASSERT_TRUE(hasRun());
  EXPECT_EQ(screens, (std::vector<std::string>{"update", "loading"}));
  engine::Scene* scene = ::run().scene.get();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(engine::director().getRunningScene(), scene);
  EXPECT_EQ(scene->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));

  const auto& kids = scene->getChildren();
  ASSERT_EQ(kids.size(), 3u);
  EXPECT_EQ(dynamic_cast<engine::Sprite*>(kids[0].get())->getSpriteFrameName(), "MainBack.png");
  EXPECT_EQ(kids[0]->getPosition(), engine::Vec2(320, 480));
  EXPECT_EQ(dynamic_cast<engine::Sprite*>(kids[1].get())->getSpriteFrameName(), "pic_logo.png");
  EXPECT_EQ(kids[1]->getPosition(), engine::Vec2(320, 716));
  const engine::Label* label = loadingLabel();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getString(), "Loading...");
  EXPECT_EQ(label->getFontSize(), 30);
  EXPECT_EQ(label->getPosition(), engine::Vec2(320, 480));

  for (const auto& s : kLoadingSheets) EXPECT_TRUE(loaded(s)) << s;
  EXPECT_FALSE(::run().gameData().loaded());
  EXPECT_EQ(loginsOpened, 0);

  step(0.02);  // afterSceneCreate comes 0.01 s later
  EXPECT_TRUE(::run().gameData().loaded());
  EXPECT_NE(::run().gameData().getPropDataTable(1.0), nullptr);
  EXPECT_EQ(loginsOpened, 1);
  step(1);
  EXPECT_EQ(loginsOpened, 1);
}

// The current language's sheet where one is shipped (here German's, not English's), except in edition ORR.
TEST_F(StartUpFlowTest, TheLanguageSheetOfTheCurrentLanguageExceptInEditionOrr) {
  struct Case {
    const char* edition;
    bool languageSheet;
  };
  for (const Case& c : {Case{"VEX", true}, Case{"ORR", false}}) {
    SCOPED_TRACE(c.edition);
    shutDownGame();
    engine::SpriteFrameCache::instance().clear();
    chooseGerman(c.edition);
    startToLoadingScene();
    ASSERT_TRUE(hasRun());
    EXPECT_EQ(::run().lan().getLanguage(), "GE");
    EXPECT_EQ(loaded("Language_GE"), c.languageSheet);
    step(0.02);
    EXPECT_FALSE(loaded("Language_EN"));
  }
}

TEST_F(StartUpFlowTest, ALanguageSwitchShowsOnTheLoadingSceneAlready) {
  startToLoadingScene();
  ASSERT_NE(loadingLabel(), nullptr);
  EXPECT_EQ(loadingLabel()->getString(), "Loading...");
  step(0.02);
  // The language switch stores the new language first, then restarts.
  chooseGerman("VEX");
  gameEntrance();
  EXPECT_FALSE(hasRun());
  fake.finishUpdateNoNewVersion();
  ASSERT_NE(loadingLabel(), nullptr);
  EXPECT_EQ(loadingLabel()->getString(), "Laden...");
}

// Every screen after the login screen goes onto the run's scene, over the loading scene's backdrop, logo and
// label: once the login screen is up they go, so that no later picture draws them. A start that stops before the
// login screen (an undecodable game-data document, no login screen registered) keeps showing them.
TEST_F(StartUpFlowTest, TheLoadingSceneGoesOnceTheLoginScreenIsUp) {
  const std::vector<std::string> loadingPictures = {"MainBack.png", "pic_logo.png"};
  auto pictures = [] {
    std::vector<std::string> names;
    for (const auto& child : ::run().scene->getChildren())
      if (auto* sprite = dynamic_cast<const engine::Sprite*>(child.get()))
        names.push_back(sprite->getSpriteFrameName());
    return names;
  };
  startUp().openLogin = [](::Run& r) {
    r.scene->addChild(std::make_unique<engine::Sprite>("login_back.png"))->setPosition({320, 480});
  };
  startToLoadingScene();
  EXPECT_EQ(pictures(), loadingPictures);
  step(0.02);
  EXPECT_EQ(pictures(), std::vector<std::string>{"login_back.png"});
  EXPECT_EQ(loadingLabel(), nullptr);
  ASSERT_EQ(::run().scene->getChildren().size(), 1u);

  struct Case {
    const char* name;
    std::function<void()> breakTheStart;
  };
  const Case cases[] = {
      {"undecodable game data", [this] { resources.write("jsonconf", "{ not json"); }},
      {"no login screen",
       [this] {
         resources.write("jsonconf", R"({"prop": [{"id": 1}]})");
         startUp().openLogin = nullptr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.breakTheStart();
    coredata_test::LogCapture log;
    gameEntrance();
    fake.finishUpdateNoNewVersion();
    step(0.5);
    EXPECT_EQ(pictures(), loadingPictures);
    ASSERT_NE(loadingLabel(), nullptr);
    EXPECT_EQ(loadingLabel()->getString(), "Loading...");
  }
}

// The texts are one component, rebuilt by every reset: the update screen of a later entry speaks the language of
// the last reset, not the one the app started in.
TEST_F(StartUpFlowTest, TheUpdateScreenSpeaksTheLanguageOfTheLastReset) {
  auto retryTitle = [] { return startUp().updateScreen.retryButton->getTitle(engine::Button::State::Normal); };
  startToLoadingScene();
  chooseGerman("VEX");
  auto texts = startup_test::defaultTexts();
  texts["desc_loading"] = "Laden...";
  texts["button_retry"] = "Nochmal";
  writeTexts("VEX", "GE", texts);
  gameEntrance();
  EXPECT_EQ(retryTitle(), "Retry") << "the texts of the run that just ended";
  fake.finishUpdateNoNewVersion();
  ASSERT_EQ(loadingLabel()->getString(), "Laden...");
  gameEntrance();
  EXPECT_EQ(retryTitle(), "Nochmal");
  // A reset whose texts cannot be read leaves the last good ones to the update screen.
  resources.write(MultiLanTables::mainFile("VEX", "GE"), "not json");
  fake.finishUpdateNoNewVersion();
  EXPECT_FALSE(hasRun());
  gameEntrance();
  EXPECT_EQ(retryTitle(), "Nochmal");
}

TEST_F(StartUpFlowTest, TheTestFlagIsReadByTheLoadingStep) {
  auto config = startup_test::defaultConfig();
  config["TestVersion"] = 1;
  writeConfig(config);
  startToLoadingScene();
  EXPECT_FALSE(::run().bTestVersion);
  step(0.02);
  EXPECT_TRUE(::run().bTestVersion);
}

TEST_F(StartUpFlowTest, AGameDataDocumentThatDoesNotDecodeStopsOnTheLoadingScene) {
  resources.write("jsonconf", "{ not json");
  coredata_test::LogCapture log;
  startToLoadingScene();
  step(0.5);
  EXPECT_EQ(loginsOpened, 0);
  EXPECT_FALSE(::run().gameData().loaded());
  EXPECT_EQ(engine::director().getRunningScene(), ::run().scene.get());
  EXPECT_TRUE(log.contains("script error"));
}

TEST_F(StartUpFlowTest, AMissingGameDataDocumentStopsTheStartToo) {
  std::filesystem::remove(dir() / "jsonconf");
  coredata_test::LogCapture log;
  startToLoadingScene();
  step(0.5);
  EXPECT_EQ(loginsOpened, 0);
  EXPECT_TRUE(log.contains("jsonconf"));
}

TEST_F(StartUpFlowTest, AfterARestartTheLoginGoesToTheLoginAddressWithRequestNumberOne) {
  startUp().openLogin = [](::Run&) { 
    HttpSend("game/login", {"uid=7"}, [](const nlohmann::json&) {}, request_options::kGameLogin);
  };
  startToLoadingScene();
  step(0.02);
  ASSERT_EQ(transport.posts.size(), 1u);
  transport.answerLast(200, R"({"ret":0})");
  HttpSend("user/info", {}, [](const nlohmann::json&) {});
  ASSERT_EQ(transport.posts.size(), 2u);
  EXPECT_NE(transport.posts[1].body.find("request_num=2"), std::string::npos);

  gameEntrance();
  fake.finishUpdateNoNewVersion();
  step(0.02);
  ASSERT_EQ(transport.posts.size(), 3u);
  EXPECT_EQ(transport.posts[2].url, "http://login.test/game/login");
  EXPECT_NE(transport.posts[2].body.find("request_num=1"), std::string::npos);
}

TEST_F(StartUpFlowTest, GameEntranceDelayRestartsOnceAfterATenthOfASecond) {
  startToLoadingScene();
  step(0.02);
  ASSERT_TRUE(hasRun());
  gameEntranceDelay();
  gameEntranceDelay();  // a second request before the first has acted
  step(0.05);
  EXPECT_TRUE(hasRun());
  EXPECT_EQ(fake.count("onEnter"), 1u);
  step(0.1);
  EXPECT_FALSE(hasRun());
  EXPECT_EQ(fake.count("onEnter"), 2u);
  step(1);
  EXPECT_EQ(fake.count("onEnter"), 2u);
  EXPECT_EQ(screens.back(), "update");
}

TEST_F(StartUpFlowTest, ABrokenConfigurationAtTheResetLeavesNoRun) {
  runEntryStep();
  std::filesystem::remove(dir() / MultiLanTables::mainFile("VEX", "EN"));
  coredata_test::LogCapture log;
  fake.finishUpdateNoNewVersion();  // the reset fails behind the native part's guard
  EXPECT_FALSE(hasRun());
  EXPECT_TRUE(log.contains("script error"));
  EXPECT_EQ(engine::director().getRunningScene(), startUp().updateScreen.scene.get());
}

TEST_F(StartUpFlowTest, AStartNamesTheSheetsItLacksOnceInOneLine) {
  // The start asks only for the sheets it ships: with all of them there it names none; a lost one is named once.
  struct Case {
    const char* what;
    std::vector<std::string> gone;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"every sheet shipped", {}, {}},
      {"the effect sheet lost",
       {"Effect"},
       {"sprite sheets not found under sheets/ (their frames draw as placeholders): Effect"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shutDownGame();
    engine::SpriteFrameCache::instance().clear();
    for (const auto& gone : c.gone) std::filesystem::remove(dir() / "sheets" / (gone + ".json"));
    coredata_test::LogCapture log;
    startToLoadingScene();
    step(0.02);
    ASSERT_EQ(loginsOpened, 1);
    loginsOpened = 0;
    std::vector<std::string> lines;
    for (const auto& l : log.lines)
      if (l.find("sprite sheet") != std::string::npos) lines.push_back(l);
    EXPECT_EQ(lines, c.lines);
  }
}

}  // namespace
