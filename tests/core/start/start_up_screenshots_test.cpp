// Headless pictures of the update screen (after a new-app and a network-error event, with progress), its exit
// question drawn by the popup kit, and the loading scene, compared with tests/reference/core/start/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/reference_image.h"
#include "engine/render/sdl_renderer.h"
#include "start_up_fixture.h"
#include "ui/toolkit/request_ui.h"
#include "ui/ui_context.h"

namespace {

class StartUpScreenshots : public startup_test::StartUpTest {
 protected:
  void SetUp() override {
    StartUpTest::SetUp();
    // The placeholder sizes of the real resources, so the pictures show the screens' proportions.
    if (const char* real = std::getenv("CLIENT_RESOURCES")) {
      std::ifstream in(std::filesystem::path(real) / "sheets" / "placeholders.json");
      std::stringstream text;
      text << in.rdbuf();
      if (!text.str().empty()) resources.write("sheets/placeholders.json", text.str());
      // The screens' own art and the popup kit's, so the pictures show what the player sees.
      std::filesystem::create_directories(dir() / "sheets");
      for (const char* sheet : {"AssetsUpdata", "Popup"}) {
        for (const char* ext : {".json", ".png"}) {
          const auto from = std::filesystem::path(real) / "sheets" / (std::string(sheet) + ext);
          if (std::filesystem::exists(from))
            std::filesystem::copy_file(from, dir() / "sheets" / (std::string(sheet) + ext),
                                       std::filesystem::copy_options::overwrite_existing);
        }
      }
    }
    // Between runs the popup kit reads the entry step's texts, as in the app.
    auto texts = startup_test::defaultTexts();
    texts["button_cancel"] = "Cancel";
    texts["button_ok"] = "OK";
    writeTexts("VEX", "EN", texts);
    entryContext.lan = &startUp().lan;
    entryContext.config = &startUp().config;
    setUiContext(&entryContext);
    fillUiSeams(startUp().seams, requestUi);
    renderer = engine::SdlRenderer::createOffscreen(640, 960);
    ASSERT_NE(renderer, nullptr);
    engine::director().setRenderer(renderer.get());
  }
  void TearDown() override {
    engine::director().setRenderer(nullptr);
    StartUpTest::TearDown();
    setUiContext(nullptr);
  }
  void shoot(const std::string& name) {
    step(0.05);
    EXPECT_TRUE(testing_support::matchesReference(*renderer, "core/start/" + name));
  }

  PopupRequestUi requestUi;
  UiContext entryContext;
  std::unique_ptr<engine::SdlRenderer> renderer;
};

TEST_F(StartUpScreenshots, UpdateScreenExitQuestionAndLoadingScene) {
  runEntryStep();
  fake.sendAssetsUpdateSetCurVersion(1, 2, 3);
  fake.sendAssetsUpdateSetPackageNumber(4);
  fake.sendAssetsUpdateEvent(native::kUpdateNewAppNeeded);
  fake.sendAssetsUpdateEvent(native::kUpdateNetworkError);
  fake.sendAssetsUpdateSetPercent(42);
  shoot("update");

  engine::director().queueKey(engine::KeyCode::Back);
  shoot("update_exit");

  fake.finishUpdateNoNewVersion();
  engine::director().stepFrame(0);  // the loading scene before its sheets and document
  EXPECT_TRUE(testing_support::matchesReference(*renderer, "core/start/loading"));
}

}  // namespace
