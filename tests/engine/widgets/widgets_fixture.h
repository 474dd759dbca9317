#pragma once
// Set-up shared by the widget, layout and rendering tests: a scratch resource root that a test fills with the
// files it needs, and a clean sprite-frame cache.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/layout/resources.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/engine_fixture.h"
#include "support/temp_dir.h"

namespace engine::testing_support {

class ScratchResources {
 public:
  ScratchResources() {
    setResourceRoot(root_.path().string());
    SpriteFrameCache::instance().clear();
  }
  ~ScratchResources() {
    SpriteFrameCache::instance().clear();
    setResourceRoot("");
  }
  void write(const std::string& rel, const std::string& content) const {
    auto p = root_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
  std::string root() const { return root_.path().string(); }

 private:
  ::testing_support::TempDir root_{"widgets-test"};
};

// EngineTest with a scratch resource root.
class WidgetTest : public EngineTest {
 protected:
  ScratchResources res;
};

}  // namespace engine::testing_support
