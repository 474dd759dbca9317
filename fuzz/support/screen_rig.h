#pragma once
// The rig every screen target builds on: a subsystem's screen fixture from tests/, set up and torn down once per
// input, the stand-in servers behind the fixture's fake transport, a driver for a player's steps on the fake
// clock, and the ways a target answers the requests its own presses send with mutated replies.
//
//   class BagRig final : public fuzzsupport::ScreenRig<bagtest::BagTest> {
//    public:
//     void run(FuzzedDataProvider& in) { ...; answerText(reply, in, fuzzsupport::Waiting::Held); driver.play(in); }
//   };
//   FUZZ_SCREEN_TARGET(BagRig)
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "core/net/request_path_fakes.h"
#include "engine/scene/director.h"
#include "engine/scene/test_input.h"
#include "support/reply_mutation.h"
#include "support/screen_driver.h"
#include "support/stand_in.h"

namespace fuzzsupport {

// Which request a reply that the target makes goes to. It is always the newest one, and only
enum class Waiting {
  Any,         // when there is one
  Held,        // while the transport still holds its completion (the driver takes it out when it answers)
  Unanswered,  // when it went out after the last one answered so (see countAnswered)
};

// Fixture is the subsystem's screen fixture; its SetUp runs in begin(), its TearDown in end(). Replies says how
// the stand-in servers answer what the driver finds waiting.
template <class Fixture, StandInServers::Replies kReplies = StandInServers::Replies::Fixtures>
class ScreenRig : public Fixture {
 public:
  using json = nlohmann::json;

  void TestBody() override {}

  // Sets the fixture up; a fixture with a request path of its own signs in with a session token, as after login.
  void begin() {
    this->SetUp();
    if constexpr (requires(ScreenRig & r) { r.rig.path->USER_TOKEN; }) this->rig.path->USER_TOKEN = "fuzz-token";
  }
  void end() {
    this->errors.clear();  // a step abandoned behind the error boundary is the boundary working, not a finding
    this->TearDown();
  }

 protected:
  // The fixture's fake transport, where every request the screens send waits for its answer.
  reqtest::FakeTransport& requests() {
    if constexpr (requires(ScreenRig & r) { r.rig.transport; })
      return this->rig.transport;
    else
      return this->transport;
  }

  // Whether the newest request is one that `which` lets a reply go to (Waiting::Unanswered then counts it
  // answered).
  bool waiting(Waiting which) {
    const auto& posts = requests().posts;
    if (posts.empty()) return false;
    switch (which) {
      case Waiting::Any:
        return true;
      case Waiting::Held:
        return static_cast<bool>(posts.back().done);
      case Waiting::Unanswered:
        if (posts.size() <= answered_) return false;
        answered_ = posts.size();
        return true;
    }
    return false;
  }
  // Everything sent so far counts as answered, for Waiting::Unanswered.
  void countAnswered() { answered_ = requests().posts.size(); }

  // The newest request, when `which` lets a reply go to it, answered with a mutation of `reply` as the mutator
  // writes it. A request that is not there spends no bytes.
  bool answerText(const json& reply, FuzzedDataProvider& in, Waiting which) {
    if (!waiting(which)) return false;
    requests().answerLast(200, mutateReply(reply, in));
    return true;
  }
  // answerText with the success reply that carries `payload` as its data.
  bool answerPayload(const json& payload, FuzzedDataProvider& in, Waiting which) {
    return answerText(json{{"ret", 0}, {"msg", "ok"}, {"data", payload}}, in, which);
  }
  // answerText with the mutation read back through the client's reply decoder first, and the text "null" when it
  // does not decode.
  bool answerDecoded(const json& reply, FuzzedDataProvider& in, Waiting which) {
    if (!waiting(which)) return false;
    auto mutated = decodedMutation(reply, in);
    requests().answerLast(200, mutated ? mutated->dump() : std::string("null"));
    return true;
  }
  // A mutation of `reply` read back through the decoder, answered to the newest request when `which` lets it
  // (the bytes are spent either way); a mutation that does not decode answers nothing.
  bool feedDecoded(const json& reply, FuzzedDataProvider& in, Waiting which = Waiting::Any) {
    auto mutated = decodedMutation(reply, in);
    if (!mutated || !waiting(which)) return false;
    requests().answerLast(200, mutated->dump());
    return true;
  }

  // One frame of 1/60 s on the fake clock.
  void oneFrame() {
    constexpr float kFrame = 1.0f / 60.0f;
    this->clock.advance(kFrame);
    engine::director().stepFrame(kFrame);
  }
  // A player's tap on a node that may not be there (a screen a mutated reply refused has no buttons).
  static void tapIf(const engine::Node* node) {
    if (node) engine::test_input::tapNode(*node);
  }

  // A player's tap on the node of that name in the running scene when there is one, then one frame.
  void tapNamed(const std::string& name) {
    tapIf(engine::test_input::findInScene(name));
    oneFrame();
  }

  StandInServers servers{kReplies};
  ScreenDriver driver{this->clock, requests(), servers};

 private:
  std::size_t answered_ = 0;
};

// A rig for a fixture whose SetUp builds its screens on the player document that `document()` gives: the input
// chooses the document first (setUpOn), so begin() leaves the fixture as it is, and end() tears down only what
// was set up.
template <class Fixture>
class DocumentRig : public ScreenRig<Fixture> {
  using Base = ScreenRig<Fixture>;

 public:
  using json = nlohmann::json;

  void begin() {}
  void end() {
    if (started_) Base::end();
  }
  json document() override { return document_; }

 protected:
  // Sets the fixture up on a mutation of `base` read through the client's reply decoder, signs in and lets the
  // first frames run, answering what they send. False, with nothing set up, when the mutation does not decode.
  bool setUpOn(const json& base, FuzzedDataProvider& in) {
    auto doc = decodedMutation(base, in);
    if (!doc) return false;
    document_ = std::move(*doc);
    started_ = true;
    Base::begin();
    this->driver.settle(in);
    return true;
  }
  // A request that a press sent since the last one answered so, answered with a decoded mutation of `reply`,
  // then one frame.
  void answerStep(const json& reply, FuzzedDataProvider& in) {
    if (this->answerDecoded(reply, in, Waiting::Unanswered)) this->oneFrame();
  }

 private:
  json document_;
  bool started_ = false;
};

}  // namespace fuzzsupport

// The entry points of a screen target: the resources and a silent log once, then a fresh Rig for each input
// (begin(), run(in), end()), so no state of one input reaches the next.
#define FUZZ_SCREEN_TARGET(Rig)                                             \
  extern "C" int LLVMFuzzerInitialize(int*, char***) {                      \
    fuzzsupport::initResourceTarget();                                      \
    return 0;                                                               \
  }                                                                         \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
    return fuzzsupport::runScreenInput<Rig>(data, size);                    \
  }
