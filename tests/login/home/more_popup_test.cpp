// The "more" popup: what a single- and a multi-language build offer, the privacy page, logout, and the language
// switch: the tag table, the confirmation, and a full restart that brings the new language to the loading scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "core/start/start_up_fixture.h"
#include "engine/render/sprite_frames.h"
#include "home_fixture.h"
#include "login/home/more_popup.h"

namespace hometest {
namespace {

// The first loop is a round trip over kLanguageButtons, so a button added to the table with an id
// the lookup does not know fails here. 99 and -1 are ids that must fall back to "EN" and not to an
// empty code.
TEST(LanguageTags, EachButtonsIdNamesItsCodeAndAnythingElseIsEnglish) {
  for (const LanguageButton& b : kLanguageButtons) EXPECT_EQ(languageCodeForTag(b.deviceLanguageId), b.code);
  EXPECT_EQ(languageCodeForTag(99), "EN");
  EXPECT_EQ(languageCodeForTag(-1), "EN");
}

// The setting ends in a slash here and has none in the fixture below, yet both must give the same
// address with a single slash before "en". The second load has no PublisherAddress and must give
// an empty string, which also shows that the address of the first load does not linger in the
// config.
TEST(PrivacyAddress, PublisherSettingAndFixedPath) {
  GameConfig config;
  config.loadConfigText(R"({"PublisherAddress": "https://www.publisher.example/"})");
  EXPECT_EQ(privacyPageAddress(config), "https://www.publisher.example/en/privacypolicy.html");
  config.loadConfigText(R"({"ProjectType": "VEX"})");
  EXPECT_EQ(privacyPageAddress(config), "");
}

class MorePopup : public HomeTest {
 protected:
  // Call this before buildHome(), as the tests here do, so that the home is built on a run that
  // already has "Language": "ALL". Without the call a test runs on the single-language build.
  void multiLanguageBuild() {
    loadRun(R"({"ReleaseVersion": 0, "TestVersion": 1, "ProjectType": "VEX", "Language": "ALL",
                "PublisherAddress": "https://www.publisher.example", "LoginAddress": "http://127.0.0.1:1/"})");
  }
  // The check is an EXPECT because gtest's ASSERT macros return without a value and cannot be used
  // in a function that returns a reference.
  GameHomeMoreLayer& open() {
    more.onMainMore();
    EXPECT_NE(more.popup(), nullptr);
    return *more.popup();
  }
  // Searches only the topmost popup, so once a confirmation is open its buttons are found and not
  // those of the "more" popup below. Gives null when no popup is open or the caption is not there.
  engine::Button* popupButton(const std::string& caption) const {
    engine::Node* top = popupTop();
    return top ? uitest::buttonTitled(*top, caption) : nullptr;
  }
};

TEST_F(MorePopup, SingleLanguageBuildOffersNoLanguagePanel) {
  buildHome();
  GameHomeMoreLayer& p = open();
  // The button and its caption are separate nodes, so both have to be hidden; checking one would
  // miss a label left behind without its button.
  EXPECT_FALSE(p.btChangeLan->isVisible());
  EXPECT_FALSE(p.lbChangeLan->isVisible());
  EXPECT_TRUE(p.btPrivacy->isVisible());
  EXPECT_TRUE(p.btLogout->isVisible());
  EXPECT_FALSE(p.layerChangeLan->isVisible());
  EXPECT_EQ(p.lbTitle->getString(), lan.KHMultiLan("title_moreduo"));
}

TEST_F(MorePopup, PrivacyOpensThePublishersPage) {
  multiLanguageBuild();
  buildHome();
  // Counted after buildHome(), so that requests sent while the home is built do not matter. The
  // equal count at the end shows that the page is opened through the platform hook alone.
  const size_t sent = rig.transport.posts.size();
  tap(open().btPrivacy);
  EXPECT_EQ(hooks, (std::vector<std::string>{"openUrl https://www.publisher.example/en/privacypolicy.html"}));
  EXPECT_EQ(rig.transport.posts.size(), sent);
}

TEST_F(MorePopup, LogoutIsTheProfilesConfirmation) {
  buildHome();
  tap(open().btLogout);
  // The first tap only opens the confirmation; the entrance hook is expected once, after its ok
  // button.
  tap(popupButton(lan.MultiLan("button_ok")));
  EXPECT_EQ(hooks, (std::vector<std::string>{"gameEntrance"}));
}

TEST_F(MorePopup, LanguagePanelAndItsCloseButton) {
  multiLanguageBuild();
  buildHome();
  GameHomeMoreLayer& p = open();
  EXPECT_TRUE(p.btChangeLan->isVisible());
  // Index 2 is German in both languageLabels and languageButtons; the tests below rely on the same
  // position.
  EXPECT_EQ(p.languageLabels[2]->getString(), lan.MultiLan("lan_change_ge"));
  tap(p.btChangeLan);
  EXPECT_TRUE(p.layerChangeLan->isVisible());
  // The panel takes the place of the first page within the same popup, so exactly one of the two
  // layers shows at a time.
  EXPECT_FALSE(p.tanLayer->isVisible());
  // The panel's close button closes the whole popup.
  tap(p.btCloseChangeLan);
  // Closing has to run to its end before the popup pointer can be expected to be null.
  settle();
  EXPECT_EQ(more.popup(), nullptr);
}

TEST_F(MorePopup, TheLanguageInUseChangesNothingAnotherAsksFirst) {
  multiLanguageBuild();
  buildHome();
  GameHomeMoreLayer& p = open();
  tap(p.btChangeLan);
  // Counted with the language panel already open, so one more popup can only be the confirmation.
  const size_t before = popupCount();
  tap(p.languageButtons[0]);  // English, the language in use
  EXPECT_EQ(popupCount(), before);
  EXPECT_TRUE(hooks.empty());

  tap(p.languageButtons[2]);  // German
  // Fatal on purpose: without the confirmation the next lines would look for its buttons in the
  // wrong popup.
  ASSERT_EQ(popupCount(), before + 1);
  tap(popupButton(lan.MultiLan("button_cancel")));
  settle();
  // Cancel must leave the key absent, not merely unchanged, since a stored language would be
  // picked up at the next start.
  EXPECT_FALSE(storage->has(MultiLanTables::kStoredLanguageKey));
  EXPECT_TRUE(hooks.empty());

  // The same button asks again after a cancel. Only ok stores the code, and the restart hook
  // follows, so the next start finds "GE".
  tap(p.languageButtons[2]);
  tap(popupButton(lan.MultiLan("button_ok")));
  EXPECT_EQ(storage->getString(MultiLanTables::kStoredLanguageKey), "GE");
  EXPECT_EQ(hooks, (std::vector<std::string>{"gameEntrance"}));
}

TEST_F(MorePopup, AnUnknownTagSwitchesToEnglish) {
  multiLanguageBuild();
  // Only the language code changes to "FR"; the string tables are handed back as they were, so
  // captions still match. With "EN" in use, the fallback of tag 42 would be the current language
  // and no confirmation would open.
  lan.setTables("FR", lan.stringTable(), lan.stringTableKH(), lan.stringTableName());
  buildHome();
  // Called directly because none of the buttons carries this tag.
  more.changeLanguage(42);
  tap(popupButton(lan.MultiLan("button_ok")));
  EXPECT_EQ(storage->getString(MultiLanTables::kStoredLanguageKey), "EN");
}

// ---- the restart into the new language

class LanguageRestart : public startup_test::StartUpTest {
 protected:
  // Prepares a project with two languages whose texts differ only in desc_loading. The label on
  // the loading scene therefore tells which table was read, and the separate sheets tell which
  // language's images are loaded.
  void SetUp() override {
    StartUpTest::SetUp();
    nlohmann::json config = startup_test::defaultConfig();
    config["Language"] = "ALL";
    writeConfig(config);
    nlohmann::json en = startup_test::defaultTexts();
    nlohmann::json ge = en;
    ge["desc_loading"] = "Wird geladen...";
    writeTexts("VEX", "EN", en);
    writeTexts("VEX", "GE", ge);
    writeSheet("Language_EN");
    writeSheet("Language_GE");
    // The popup's layout, from the project's resources into the test's own root.
    const std::filesystem::path source =
        std::filesystem::path(CLIENT_TEST_SOURCE_DIR) / "resources" / "layouts" / "login" / "home" /
        "GameHomeMoreLayer.json";
    std::ifstream in(source);
    ASSERT_TRUE(in.good()) << source;
    std::stringstream text;
    text << in.rdbuf();
    // The start-up reads from the test's own resource root, so the popup could not be built from
    // its layout without this copy. The assertion above stops the setup if the source is not
    // readable.
    resources.write("layouts/login/home/GameHomeMoreLayer.json", text.str());
    // The run's "more" popup, restarting through the start-up path as the profile's logout does.
    startUp().builders.screens = {[this](::Run& r) {
      // This runs for each Run that is built, so the run after the restart gets its own wiring.
      // The getters capture that run by reference and must not be called once it is gone.
      HomeMore& more = r.part<HomeMore>();
      MoreDeps d;
      d.lan = [&r]() -> const MultiLanTables* { return &r.lan(); };
      d.editionTables = [&r]() -> const EditionTables* { return &r.editionTables(); };
      d.config = [&r]() -> const GameConfig* { return &r.config(); };
      // What the restart finds: the restart itself drops the old sheet, which would hide one left behind.
      d.onSureLogout = [this] {
        // Read before gameEntrance(), since afterwards the sheet is gone in either case and the
        // check would prove nothing.
        enSheetAtLogout = engine::SpriteFrameCache::instance().isSheetLoaded("Language_EN");
        gameEntrance();
      };
      more.configure(std::move(d));
    }};
  }
  // Stays empty until the logout hook runs, so the test can tell "the hook was never called" from
  // "the sheet was already unloaded".
  std::optional<bool> enSheetAtLogout;
  bool sceneShows(const std::string& text) const {
    engine::Scene* scene = engine::director().getRunningScene();
    return scene && uitest::labelWithText(*scene, text) != nullptr;
  }
};

TEST_F(LanguageRestart, TheLoadingSceneComesBackInTheNewLanguage) {
  startToLoadingScene();
  ASSERT_TRUE(hasRun());
  EXPECT_EQ(run().lan().getLanguage(), "EN");
  EXPECT_TRUE(sceneShows("Loading..."));
  EXPECT_TRUE(engine::SpriteFrameCache::instance().isSheetLoaded("Language_EN"));

  // This reference belongs to the first run. The restart destroys that run, so nothing below the
  // ok tap may use it.
  HomeMore& more = run().part<HomeMore>();
  more.onMainMore();
  ASSERT_NE(more.popup(), nullptr);
  engine::test_input::tapNode(*more.popup()->btChangeLan);
  engine::test_input::tapNode(*more.popup()->languageButtons[2]);
  engine::Scene* scene = engine::director().getRunningScene();
  // The caption is looked up in the old language, because the tables switch only with the restart.
  engine::Button* ok = uitest::buttonTitled(*scene, run().lan().MultiLan("button_ok"));
  ASSERT_NE(ok, nullptr);
  engine::test_input::tapNode(*ok);

  EXPECT_EQ(storage->getString(MultiLanTables::kStoredLanguageKey), "GE");
  EXPECT_EQ(enSheetAtLogout, std::optional<bool>(false)) << "the old language's sheet is unloaded before the restart";
  EXPECT_FALSE(engine::SpriteFrameCache::instance().isSheetLoaded("Language_EN"));
  // The restart drops the old run at once, and the new one does not exist until the update check
  // has been answered.
  EXPECT_FALSE(hasRun());
  step(0.1);
  // The restart passes through the update check again. Answering "no new version" lets the start
  // go on to load the texts of the stored language.
  fake.finishUpdateNoNewVersion();
  // The loading scene's label, read before the login screen covers it (and it goes).
  EXPECT_TRUE(sceneShows("Wird geladen..."));
  // One more step builds the new run; only then can its language and sheet be read.
  step(0.1);
  ASSERT_TRUE(hasRun());
  EXPECT_EQ(run().lan().getLanguage(), "GE");
  EXPECT_TRUE(engine::SpriteFrameCache::instance().isSheetLoaded("Language_GE"));
}

}  // namespace
}  // namespace hometest
