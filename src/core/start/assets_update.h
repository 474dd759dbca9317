#pragma once
// The update screen: shown by every entry and restart while the native update layer brings the resources up to
// date, and driven by it through the AssetsUpdate* calls back (progress, packages, version, event id). It lives
// outside every run: it needs only the entry step's texts and the popup kit. Its back-key handler serves the
// run's loading scene too.
//
// The screen keeps weak handles to its nodes: a late report of the native layer after the screen was replaced
// by the loading scene changes nothing.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/widgets/button.h"
#include "engine/scene/director.h"
#include "engine/widgets/label.h"
#include "engine/widgets/progress_bar.h"

struct UiSeams;

// Channel whose own exit replaces the exit question.
inline constexpr const char* kSdkUcAndroid = "SDK_UC_ANDROID";

struct AssetsUpdateDeps {
  std::function<std::string(const std::string& key)> text;  // `MultiLan` of the entry step's tables
  UiSeams* seams = nullptr;                                  // the exit question; none: the back key is ignored
  std::function<void()> retry;                               // `gameEntrance`
};

class AssetsUpdate {
 public:
  explicit AssetsUpdate(AssetsUpdateDeps deps);

  // The screen's parts, replaced at every build.
  engine::WeakHandle<engine::Scene> scene;
  engine::WeakHandle<engine::Label> percentLabel;
  engine::WeakHandle<engine::Label> packageNumberLabel;
  engine::WeakHandle<engine::Label> curVersionLabel;
  engine::WeakHandle<engine::Node> progressGroup;
  engine::WeakHandle<engine::ProgressBar> progressBar;
  engine::WeakHandle<engine::Button> downloadButton;
  engine::WeakHandle<engine::Button> retryButton;

  // Builds the screen on a new scene and makes it the running scene (the frame caches are emptied first).
  void AssetsUpdateEnter();
  void AssetsUpdateSetPercent(double percent);
  void AssetsUpdateSetPercentString(const std::string& text);
  void AssetsUpdateSetPackageNumber(int64_t count);
  void AssetsUpdateSetCurVersion(int major, int minor, int patch);
  // Ids 0 to 6 show their own text, any other the text of "AU_updateEvent_7"; 1 offers the retry, 5 the download.
  void AssetsUpdateEvent(int eventId);
  // The download button's handler.
  void AssetsUpdateDownloadApp();
  // Exist for the native layer; they do nothing.
  void AssetsUpdateUpdate() {}
  void AssetsUpdateExit() {}

  // The back key: the channel's exit on "SDK_UC_ANDROID", else the exit question. Other keys do nothing.
  void onKeyReleased(engine::KeyCode key);
  // Registers onKeyReleased on a scene; the handler goes with the scene.
  void listenForKeys(engine::Scene& target);

 private:
  std::string text(const std::string& key) const;

  AssetsUpdateDeps deps_;
};
