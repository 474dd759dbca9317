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

namespace engine::testing_support {

class ScratchResources {
 public:
  ScratchResources() {
    static int counter = 0;
    root_ = std::filesystem::temp_directory_path() /
            ("widgets_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    std::filesystem::create_directories(root_);
    setResourceRoot(root_.string());
    SpriteFrameCache::instance().clear();
  }
  ~ScratchResources() {
    SpriteFrameCache::instance().clear();
    setResourceRoot("");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  void write(const std::string& rel, const std::string& content) const {
    auto p = root_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
  std::string root() const { return root_.string(); }

 private:
  std::filesystem::path root_;
};

// EngineTest with a scratch resource root.
class WidgetTest : public EngineTest {
 protected:
  ScratchResources res;
};

}  // namespace engine::testing_support
