/*
 * Builds a complete small game environment for each test and dismantles it afterwards. SetUp
 * writes the files a start reads, then points the process-wide start-up object and the engine's
 * handlers at the fixture's fakes and recorders. A test drives the flow with startToLoadingScene()
 * and step() and reads what the recorders collected. Derived fixtures call this SetUp first and
 * then replace single files, builders or seams, since it overwrites them all.
 */
#pragma once
// The life-cycle tests' world: a temporary resource root with a configuration, texts, sheets and a game-data
// document; a fresh director on the fake clock; the recording native fake; a fake transport; and the entry
// step's seams filled with recorders. Everything is put back in TearDown.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/fresh_director.h"
#include "core/start/start_up.h"
#include "core/data/core_data_fixture.h"
#include "engine/scene/clock.h"
#include "engine/scene/director.h"
#include "engine/scene/error_boundary.h"
#include "engine/platform/local_storage.h"
#include "engine/render/renderer.h"
#include "engine/scene/screen_events.h"
#include "engine/render/sprite_frames.h"
#include "native/fake_native.h"
#include "core/net/request_path_fakes.h"

namespace startup_test {

inline nlohmann::json defaultConfig() {
  // Language is fixed to EN here; a test that wants the stored language to decide must set it to
  // an empty string.
  return {{"ReleaseVersion", 1},           {"TestVersion", 0},
          {"ProjectType", "VEX"},          {"Language", "EN"},
          {"IsMarketClosed", 1},           {"LoginAddress", "http://login.test/"},
          {"Version", "1.2.3"}};
}

// Tests copy this set and change single entries, such as desc_loading, to see which language's
// file was read.
inline nlohmann::json defaultTexts() {
  return {{"AU_startDownload", "Download"},
          {"button_retry", "Retry"},
          {"AU_curProcess", "Progress: "},
          {"AU_remindBag", "Packages: "},
          {"AU_curVersion", "Version: "},
          {"AU_isExit", "Leave?"},
          {"AU_isLoading", "Downloading..."},
          {"AU_updateEvent_0", "ev0"},
          {"AU_updateEvent_1", "ev1"},
          {"AU_updateEvent_2", "ev2"},
          {"AU_updateEvent_3", "ev3"},
          {"AU_updateEvent_4", "ev4"},
          {"AU_updateEvent_5", "ev5"},
          {"AU_updateEvent_6", "ev6"},
          {"AU_updateEvent_7", "ev7"},
          {"desc_loading", "Loading..."}};
}

// The start-up object holds plain pointers to the transport and the ui recorder, and several
// callbacks capture this. None of them may survive the fixture, which is why TearDown clears them
// one by one.
class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::freshDirector(clock);
    engine::SpriteFrameCache::instance().clear();
    engine::clearSearchPaths();
    // The storage file lies inside the temporary resource root, so stored switches and languages
    // do not pass from one test to another.
    storage = std::make_unique<engine::LocalStorage>((dir() / "storage.json").string());
    engine::setLocalStorage(storage.get());

    writeConfig(defaultConfig());
    writeTexts("VEX", "EN", defaultTexts());
    // Both editions get texts, so a test can switch ProjectType to ORR by rewriting the
    // configuration alone.
    writeTexts("ORR", "EN", defaultTexts());
    resources.write("jsonconf", R"({"prop": [{"id": 1}]})");

    StartUp& s = startUp();
    s.transport = &transport;
    s.signing = RequestSigning{reqtest::fakeSignature, [](const std::string& v) { return native::rfc3986Encode(v); }};
    // The seams are emptied before some are filled, so the unfilled ones hold their defaults and
    // not leftovers of an earlier test.
    s.seams = UiSeams{};
    s.seams.requestUi = &ui;
    // Nothing is asked here: the label is recorded and the OK action kept, so that a test can
    // confirm by calling confirmOk. Every label is kept, but only the latest action.
    s.seams.showSmallPopupWithCancel = [this](const RequestPopupLabel& label, std::function<void()> onOk) {
      confirms.push_back(label);
      confirmOk = std::move(onOk);
    };
    s.seams.exitGame = [this] { ++exits; };
    s.builders = RunBuilders{};
    s.openLogin = [this](::Run&) { ++loginsOpened; };
    connectNativeCallbacks();
    installScriptErrorHandler();
    engine::setScreenShownHandler([this](const std::string& name) { screens.push_back(name); });
  }

  void TearDown() override {
    // The game is shut down first, while transport, ui, storage and clock are still connected,
    // because ending a run may still use them. The connections are cut only after that.
    shutDownGame();
    engine::director().reset();
    StartUp& s = startUp();
    s.transport = nullptr;
    s.signing = RequestSigning{};
    s.seams = UiSeams{};
    s.builders = RunBuilders{};
    s.openLogin = nullptr;
    native::client() = native::ClientCallbacks{};
    native::clearPosts();
    engine::setScreenShownHandler({});
    engine::setScriptErrorHandler({});
    engine::SpriteFrameCache::instance().clear();
    engine::clearSearchPaths();
    engine::setLocalStorage(nullptr);
    engine::setClock(nullptr);
  }

  std::filesystem::path dir() const { return std::filesystem::path(engine::resourceRoot()); }

  void writeConfig(const nlohmann::json& config) { resources.write("GameConfig.json", config.dump()); }
  // Writes all three text files of an edition and language. Only the main file gets the given
  // texts; the other two are empty JSON objects.
  void writeTexts(const std::string& edition, const std::string& language, const nlohmann::json& texts) {
    resources.write(MultiLanTables::mainFile(edition, language), texts.dump());
    resources.write(MultiLanTables::khFile(edition, language), "{}");
    resources.write(MultiLanTables::nameFile(edition, language), "{}");
  }
  // A sheet with one 4x4 frame, so loading it succeeds.
  void writeSheet(const std::string& name) {
    // The picture is saved straight to its path, so the directory has to exist first.
    std::filesystem::create_directories(dir() / "sheets");
    engine::Image image;
    image.width = 4;
    image.height = 4;
    // 4 x 4 pixels with 4 channels make 64 bytes; with all of them at 255 the picture is opaque
    // white.
    image.rgba.assign(4 * 4 * 4, 255);
    engine::savePng(image, (dir() / "sheets" / (name + ".png")).string());
    // The frame name is derived from the sheet: "Effect" gives Effect.png with one frame,
    // Effect_frame.png, that covers the whole picture.
    resources.write("sheets/" + name + ".json",
                    nlohmann::json{{"image", name + ".png"},
                                   {"frames", {{name + "_frame.png", {{"x", 0}, {"y", 0}, {"w", 4}, {"h", 4}}}}}}
                        .dump());
  }

  // Runs frames of 1/60 s on the fake clock.
  void step(double seconds) { engine::director().runFor(clock, seconds); }

  // The first start: the entry step and the update layer's "no newer version" with the reset.
  void startToLoadingScene() {
    // Stops with the loading scene shown and the loading step still pending; a step(0.02)
    // afterwards opens the login screen.
    runEntryStep();
    fake.finishUpdateNoNewVersion();
  }

  engine::FakeClock clock;
  coredata_test::TempResources resources;
  std::unique_ptr<engine::LocalStorage> storage;
  native::FakeNative fake;
  reqtest::FakeTransport transport;
  reqtest::RecordingUi ui;
  std::vector<RequestPopupLabel> confirms;
  std::function<void()> confirmOk;
  int exits = 0;
  // Counted by the default openLogin only, so it stays at 0 in tests that install their own.
  int loginsOpened = 0;
  std::vector<std::string> screens;
};

}  // namespace startup_test
