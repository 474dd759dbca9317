#pragma once
// The engine's demo: one screen built from layouts/Demo.json with every node kind, shown by the program until
// the game's own start-up takes over, and drawn headless by a rendering test.
#include <memory>

#include "engine/widgets/button.h"
#include "engine/scene/director.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/label.h"
#include "engine/layout/layout_reader.h"
#include "engine/widgets/progress_bar.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"

namespace engine {

class DemoScene : public Scene, public LayoutOwner {
 public:
  // Loads the Demo sheet and the layout (throws LayoutError when the layout is broken).
  DemoScene();

  void onEnter() override;

  // Bound from the layout.
  Label* status = nullptr;
  Label* hpLabel = nullptr;
  ProgressBar* hpBar = nullptr;
  Button* startButton = nullptr;
  Button* healButton = nullptr;
  Button* lockedButton = nullptr;
  ScrollView* list = nullptr;
  EditBox* nameBox = nullptr;
  Sprite* star = nullptr;

  TimelinePlayer& timelines() { return *timelines_; }
  int presses() const { return presses_; }

 private:
  void onStart(Node& sender);
  void onHeal(Node& sender);
  void onLocked(Node& sender);
  void onRowUse(Node& sender);
  void onNameDone(Node& sender);
  void onListScroll(Node& sender);
  void showHp(float percent);

  std::unique_ptr<TimelinePlayer> timelines_;
  int presses_ = 0;
};

std::unique_ptr<DemoScene> createDemoScene();

}  // namespace engine
