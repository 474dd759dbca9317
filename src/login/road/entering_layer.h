#pragma once
// The entering screen: a progress bar and a status text over the road from the start button to the first display
// of the main frame, in four fixed steps that the Parts doing the work set ("game/main", "user/info", the frame's
// bag step, the finish). Its end removes the login and character-creation screens and shows the main frame.
// One GameEnteringLayer per run (a part of the run); the screen exists at most once at a time.
#include <string>

#include "engine/widgets/label.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/node.h"
#include "engine/widgets/progress_bar.h"

class Run;
struct LoginRoadState;

class GameEnteringLayer : public engine::LayoutOwner {
 public:
  static constexpr int REQUEST_USER_INFO = 10;
  static constexpr int PREPARE_USER_INFO = 40;
  static constexpr int GENERATE_BAG_INFO = 75;
  static constexpr int FINISH = 100;
  // The end follows the last step after this long.
  static constexpr float kExitDelay = 0.6f;

  GameEnteringLayer();
  GameEnteringLayer(const GameEnteringLayer&) = delete;
  GameEnteringLayer& operator=(const GameEnteringLayer&) = delete;

  // Module load: the run, and the road's state, which names the screens the end takes away.
  void attach(Run& run, LoginRoadState& road);

  // `GameEnteringLayer:GameEnteringLayerEnter`: shows the screen at step 0.
  void GameEnteringLayerEnter();
  // `GameEnteringLayerUpdate`: the per-frame refresh of text and bar.
  void GameEnteringLayerUpdate();
  // `GameEnteringFinish`: the last step, and the end 0.6 s later.
  void GameEnteringFinish();
  // `EnteringExit`: the scheduled end.
  void EnteringExit();
  // `GameEnteringLayer:GameEnteringLayerExit`: removes this, the login and the creation screens and shows the
  // main frame.
  void GameEnteringLayerExit();
  // Takes the screen away without showing the frame (entering failed; the login screen comes back).
  void dismiss();

  // The text key of a step value; empty for any other value.
  static std::string stepTextKey(int percent);

  engine::WeakHandle<engine::Node> topNode;
  engine::Label* stringLabel = nullptr;
  engine::Node* percentLayer = nullptr;
  engine::Node* progresssprite = nullptr;
  engine::ProgressBar* progressBar = nullptr;
  // The current step; written by the callers, read every frame.
  int percent = 0;
  engine::TimerId scheduleEntry = 0;

  bool shown() const { return topNode.alive(); }

 private:
  Run* run_ = nullptr;
  LoginRoadState* road_ = nullptr;
};

// The current run's entering screen, or null.
GameEnteringLayer* currentEnteringLayer();
