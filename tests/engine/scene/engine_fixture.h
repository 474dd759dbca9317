/*
 * Lets tests drive the engine without a window or real time. SetUp swaps in the fake clock, resets
 * the shared director and puts an empty scene on stage; a test then builds nodes under it and
 * steps time with run or frame. TearDown takes the clock and the error handler out again, since
 * both refer to the fixture object. A test that wants drawing hands the director a
 * RecordingRenderer.
 */
#pragma once
// Shared set-up of the scene-graph tests: a fake clock, a fresh director with a running scene, errors captured.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/clock.h"
#include "engine/scene/director.h"
#include "engine/scene/error_boundary.h"
#include "engine/render/renderer.h"

namespace engine::testing_support {

// Records what nodes draw, in order.
class RecordingRenderer : public Renderer {
 public:
  struct Call {
    std::string what;  // "rect", "push", "pop"
    Rect rect;
    Affine world;
    Color4 color;
  };
  // calls is not cleared here, so it gathers over all frames, and drawCalls gives the running
  // total, clip entries included.
  void beginFrame(Color4) override { ++frames; }
  void endFrame() override {}
  void fillRect(const Rect& local, const Affine& world, Color4 color) override {
    calls.push_back({"rect", local, world, color});
  }
  void drawTexture(const Texture&, const Rect&, const Rect& local, const Affine& world, Color4 tint, bool,
                   bool) override {
    calls.push_back({"tex", local, world, tint});
  }
  void pushClip(const Rect& world) override { calls.push_back({"push", world, {}, {}}); }
  void popClip() override { calls.push_back({"pop", {}, {}, {}}); }
  std::unique_ptr<Texture> createTexture(const Image&) override { return nullptr; }
  Size designSize() const override { return {640, 960}; }
  Size outputSize() const override { return {640, 960}; }
  std::optional<Image> readPixels() override { return std::nullopt; }
  int drawCalls() const override { return static_cast<int>(calls.size()); }
  std::vector<Call> calls;
  int frames = 0;
};

// A node that logs its name when drawn.
class LoggingNode : public Node {
 public:
  LoggingNode(std::string name, std::vector<std::string>* log) : log_(log) { setName(std::move(name)); }
  void draw(Renderer& r, const Affine& world, Color4 displayed) override {
    if (log_) log_->push_back(getName());
    r.fillRect(Rect(0, 0, getContentSize().width, getContentSize().height), world, displayed);
  }

 private:
  // Not owned and may be null; otherwise it must outlive the node's last draw.
  std::vector<std::string>* log_;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setClock(&clock);
    director().reset();
    director().setWindowSize(640, 960);
    director().setRenderer(nullptr);
    scene = director().runScene(std::make_unique<Scene>());
    setScriptErrorHandler([this](const std::string& message, const std::string&) { errors.push_back(message); });
  }
  void TearDown() override {
    director().reset();
    director().setRenderer(nullptr);
    setScriptErrorHandler({});
    setClock(nullptr);
  }
  void run(double seconds, double step = 1.0 / 60.0) { director().runFor(clock, seconds, step); }
  void frame(float dt = 1.0f / 60.0f) {
    // The clock moves by the same dt that the frame is given, so code reading either one sees the
    // same time pass.
    clock.advance(dt);
    director().stepFrame(dt);
  }

  FakeClock clock;
  // Owned by the director. After a replaceScene this pointer still names the old scene, which a
  // following frame destroys.
  Scene* scene = nullptr;
  std::vector<std::string> errors;
};

}  // namespace engine::testing_support
