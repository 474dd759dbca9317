#pragma once
// The rig every screen target builds on: a subsystem's screen fixture from tests/ with its screens built once (the
// world) and fed each input's replies, the stand-in servers behind the fixture's fake transport, a driver for a
// player's steps on the fake clock, and the ways a target answers the requests its own presses send.
//
//   class BagRig final : public fuzzsupport::ScreenRig<bagtest::BagTest> {
//    public:
//     void buildWorld(fuzzsupport::FuzzInput& in) { ... }  // once per world
//     void reset() { ScreenRig::reset(); ... }          // before each input on a world that stays
//     void run(fuzzsupport::FuzzInput& in) { ...; answer(reply, in, fuzzsupport::Waiting::Held); driver.play(in); }
//   };
//   FUZZ_SCREEN_TARGET(BagRig)
//
// How a world is kept between inputs and when it is built again: see RigRunner below.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/request_path_fakes.h"
#include "engine/layout/resources.h"
#include "engine/platform/seeds.h"
#include "engine/scene/director.h"
#include "engine/scene/test_input.h"
#include "support/fuzz_input.h"
#include "support/input_mutator.h"
#include "support/screen_driver.h"
#include "support/stand_in.h"

namespace fuzzsupport {

// Which request a reply that the target makes goes to. It is always the newest one, and only
enum class Waiting {
  Any,         // when its completion has not been taken yet
  Held,        // the same (kept for the targets' wording: the transport still holds its completion)
  Unanswered,  // when it went out after the last one answered so (see countAnswered)
};

// Tables a world reads and never changes, lent from world to world instead of copied into each: lend() moves
// the kept tables, once a world gave them back, into a fixture's member before its set-up (which then keeps
// them instead of copying the process's read tables again), with the key they were read for; takeBack() keeps
// a world's member for the next one.
template <class Tables, class Key>
class Loan {
 public:
  static void lend(Tables& to, Key& key) {
    if (!kept_) return;
    to = std::move(kept_->first);
    key = std::move(kept_->second);
    kept_.reset();
  }
  static void takeBack(Tables& from, Key key) { kept_.emplace(std::move(from), std::move(key)); }

 private:
  static inline std::optional<std::pair<Tables, Key>> kept_;
};

// Fixture is the subsystem's screen fixture; its SetUp runs in begin(), its TearDown in end(). Replies says how
// the stand-in servers answer what the driver finds waiting.
template <class Fixture, StandInServers::Replies kReplies = StandInServers::Replies::Fixtures>
class ScreenRig : public Fixture {
 public:
  using json = nlohmann::json;

  void TestBody() override {}

  // Whether the runner keeps the world between inputs (a rig whose buildWorld() makes its screens and whose reset()
  // puts them back exactly says so); otherwise every input gets a world of its own, built by buildWorld() and run().
  static constexpr bool kKeepsWorld = false;
  static constexpr std::uint32_t kWorldSeedBase = 1;
  // Whether two plays of one input must leave the same trace (RigRunner plays some twice). Every stand-in replays:
  // the running servers' clock is a fixed day and their login counts its session tokens from the world's start.
  static constexpr bool kReplaysAlike = true;

  // Sets the fixture up; a fixture with a request path of its own signs in with a session token, as after login.
  // A screen fixture (uitest::UiTest) is lent the tables the world before it read (see Loan). Every world seeds its
  // generators (the marquee's order, the guide's picks, a suggested name) from the same count, so that an input
  // played twice draws the same.
  void begin() {
    engine::fixSeeds(kWorldSeedBase);
    if constexpr (kLendsTables) {
      std::uint64_t revision = 0;
      Loan<GameData, std::uint64_t>::lend(this->gameData, revision);
      Loan<MultiLanTables, std::string>::lend(this->lan, this->lanRead_);
    }
    this->SetUp();
    if constexpr (requires(ScreenRig & r) { r.rig.path->USER_TOKEN; }) this->rig.path->USER_TOKEN = "fuzz-token";
  }
  // The screens an input is fed to, built once per world from the slots the build takes.
  void buildWorld(FuzzInput&) {}
  void end() {
    this->errors.clear();  // a step abandoned behind the error boundary is the boundary working, not a finding
    this->TearDown();
    if constexpr (kLendsTables) {
      // The screens only read the tables. Game data still as read (new tables make a new revision) goes to the
      // next world; other game data is let go, and the next world copies the read tables afresh.
      const auto& read = this->gameDataTables_();
      const auto kept = read.find(engine::resourceRoot());
      const std::uint64_t revision = this->gameData.revision();
      if (kept != read.end() && kept->second && this->gameData.loaded() && revision == kept->second->revision())
        Loan<GameData, std::uint64_t>::takeBack(this->gameData, revision);
      Loan<MultiLanTables, std::string>::takeBack(this->lan, std::move(this->lanRead_));
    }
  }

  // Before each input on a world that stays: the clock back at its start, no request out and a new request path
  // (a request left held or waiting for a retry would lock the next input out), no popup up, the fixture's
  // records emptied. A rig that keeps more hides reset(), calls this one first and puts the rest back.
  void reset() {
    this->clock = engine::FakeClock{};
    requests().posts.clear();
    requests().gets.clear();
    servers.forgetAnswered();
    answered_ = 0;
    if constexpr (requires(ScreenRig & r) { r.rig.rebuild(); }) {
      const std::string token = this->rig.path->USER_TOKEN, address = this->rig.path->SERVER_ADDRESS;
      this->rig.ui = {};
      this->rig.rebuild();
      this->rig.path->USER_TOKEN = token;
      this->rig.path->SERVER_ADDRESS = address;
      if constexpr (requires(ScreenRig & r) { r.entry.path; }) this->entry.path = this->rig.path.get();
    }
    if constexpr (requires(ScreenRig & r) { r.popups(); }) {
      if (engine::Layer* layer = this->popups()) layer->removeAllChildren();
    }
    if constexpr (requires(ScreenRig & r) { r.calls.clear(); }) this->calls.clear();
    if constexpr (requires(ScreenRig & r) { r.screens.clear(); }) this->screens.clear();
    if constexpr (requires(ScreenRig & r) { r.notes.clear(); }) this->notes.clear();
    this->errors.clear();
    engine::director().collectGarbage();
  }

  // What an input did to the world: every request the screens sent, in order (address and body; the GETs after
  // the POSTs), then the world's fingerprint. Two plays of one input, each on a world of its own, give the same
  // trace.
  std::string trace() {
    std::string text;
    for (const auto& post : requests().posts) text += "post " + post.url + ' ' + post.body + '\n';
    for (const auto& get : requests().gets) text += "get " + get.url + '\n';
    return text + fingerprint();
  }

  // What the world looks like: the scene and, for a fixture with a player document, the document.
  std::string fingerprint() {
    std::string text = sceneText();
    if constexpr (requires(ScreenRig & r) { r.userInfo->getUserInfo(); }) {
      if (this->userInfo) text += this->userInfo->getUserInfo().dump(-1, ' ', false, json::error_handler_t::replace);
    }
    return text;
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
    if (posts.empty() || !posts.back().done) return false;
    if (which != Waiting::Unanswered) return true;
    if (posts.size() <= answered_) return false;
    answered_ = posts.size();
    return true;
  }
  // Everything sent so far counts as answered, for Waiting::Unanswered.
  void countAnswered() { answered_ = requests().posts.size(); }

  // The newest request, when `which` lets a reply go to it, answered with the input's next section for its
  // interface, or with `reply` when the input has none. A request that is not there takes no section.
  bool answer(const json& reply, FuzzInput& in, Waiting which) {
    return answerMade([&]() -> const json& { return reply; }, in, which);
  }
  // answer() with the reply that `make` returns, made only when the input has no section for the request: a
  // stand-in's reply built for an input that brings its own was a good part of some targets' inputs (the stand-in
  // then sees only the requests it answers).
  template <std::invocable Make>
  bool answerMade(Make make, FuzzInput& in, Waiting which) {
    if (!waiting(which)) return false;
    auto& post = requests().posts.back();
    engine::HttpDone done = std::move(post.done);
    Answer a = in.take(interfaceOf(post.url), [&] { return Answer{200, replyText(make())}; });
    done(engine::HttpResponse{a.status, std::move(a.text)});
    return true;
  }
  // answer() with the success reply that carries `payload` as its data.
  bool answerPayload(const json& payload, FuzzInput& in, Waiting which) {
    return answer(json{{"ret", 0}, {"msg", "ok"}, {"data", payload}}, in, which);
  }
  // The request a screen just sent, answered with the input's section for it, else with the success reply around
  // the stand-in's payload that `stand` makes (made only then, answerMade).
  template <std::invocable Make>
  void answerWith(Make stand, FuzzInput& in) {
    answerMade([&] { return json{{"ret", 0}, {"msg", "ok"}, {"data", stand()}}; }, in, Waiting::Held);
  }

  // One frame of 1/60 s on the fake clock.
  void oneFrame() {
    constexpr float kFrame = 1.0f / 60.0f;
    this->clock.advance(kFrame);
    engine::director().stepFrame(kFrame);
  }
  // A player's tap on a node that may not be there (a screen a refused reply left out has no buttons).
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
  // The screen fixtures' language tables and game data (uitest::UiTest): read once for the process and copied
  // into every fixture, copies that were a fifth of what a world cost to build and end.
  static constexpr bool kLendsTables = requires(ScreenRig & r) {
    { r.gameData } -> std::same_as<GameData&>;
    { r.lan } -> std::same_as<MultiLanTables&>;
    r.lanRead_;
    r.gameDataTables_();
  };

  std::size_t answered_ = 0;
};

// A rig for a fixture whose SetUp builds its screens on the player document that `document()` gives: the world is
// built on the input's "user/info" (setUpOn in buildWorld()), so begin() leaves the fixture as it is, and end() tears
// down only what was set up.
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
  // Sets the fixture up on the input's "user/info" (base is the stand-in's), read as the login reads it, and lets
  // the first frames run, answering what they send. False, with nothing set up, when it does not decode.
  bool setUpOn(const json& base, FuzzInput& in) {
    auto doc = in.decoded("user/info", base);
    if (!doc) return false;
    document_ = std::move(*doc);
    started_ = true;
    Base::begin();
    this->driver.settle(in);
    return true;
  }
  bool started() const { return started_; }
  // A request that a press sent since the last one answered so, answered with the input's section or `reply`,
  // then one frame.
  void answerStep(const json& reply, FuzzInput& in) {
    if (this->answer(reply, in, Waiting::Unanswered)) this->oneFrame();
  }

 private:
  json document_;
  bool started_ = false;
};

// What the runner counted, written to the log when the process ends (scripts/fuzz prints it).
struct RigCounts {
  std::size_t inputs = 0, worlds = 0, resetMisses = 0, freshChecks = 0, divergences = 0, firstAgain = 0;
};
RigCounts& rigCounts();
void printRigCounts();
// With FUZZ_RIG_DEBUG set, where two fingerprints first differ goes to the log (a reset that misses something).
void reportDifference(const char* what, const std::string& expected, const std::string& found);
// Where two traces of one input first differ, to the log, then the process ends as on a crash, so that the
// fuzzer keeps the input: something an input changed outlived its world (a table read once and shared, a
// counter or cache of the process) and reached the next one.
[[noreturn]] void replayDiverged(const std::string& first, const std::string& second);
// The same for the process's first input played again after others (every kTwiceEvery-th input): an input left
// something behind that the next world read. The fuzzer keeps the input of the moment, which plays alike on its
// own; a check replays it all the same, its inputs and their order being fixed.
[[noreturn]] void firstDiverged(const std::string& first, const std::string& again);
// The folder recorded inputs are written to (FUZZ_RECORD), each as recorded_<n>, empty when none.
const std::string& recordPath();

// Keeps one world between inputs and builds it again only when an input needs another:
//  - an input whose build slots (the sections the world's build took) differ from the world's gets a world built
//    from its own, so an input always meets the world its own sections make;
//  - before every other input the rig's reset() puts the world back, and its fingerprint must then equal the one
//    it had right after it was built: a world that does not come back (a reset that misses something) is built
//    again, so nothing an input left behind reaches the next one;
//  - every kFreshCheckEvery-th input that met a kept world runs once more on a world built for it alone, and the
//    two must end alike; a difference is counted as a divergence (what a reset missed that the fingerprint
//    did not see).
// A reproducer therefore plays on its own as it did in the run. A rig that does not keep its world (kKeepsWorld),
// and recording (FUZZ_RECORD), build a world for each input and end it after; what is read once for the process
// (the language tables, game data and layouts of the fixtures, the stand-in's tables) is shared by every world and
// only read. The first kTwiceFirst inputs (the seeds, as a run starts) and every kTwiceEvery-th after are played
// twice, each time on a world of its own, and must leave the same trace (replayDiverged ends the run when they do
// not; a rig whose stand-in is not reproducible, kReplaysAlike, is not checked); at every kTwiceEvery-th the
// process's first input is played once more and must leave the trace it left as the first (firstDiverged).
template <class Rig>
class RigRunner {
 public:
  static constexpr std::size_t kFreshCheckEvery = 512;
  static constexpr std::size_t kTwiceFirst = 8, kTwiceEvery = 64;

  void input(const uint8_t* data, std::size_t size) {
    RigCounts& counts = rigCounts();
    ++counts.inputs;
    if (!Rig::kKeepsWorld || !recordPath().empty()) {
      const bool twice = Rig::kReplaysAlike && recordPath().empty() &&
                         (counts.inputs <= kTwiceFirst || counts.inputs % kTwiceEvery == 0);
      const std::string first = ownWorld(data, size, twice);
      if (!twice) return;
      ++counts.freshChecks;
      if (const std::string second = ownWorld(data, size, true); second != first) replayDiverged(first, second);
      if (counts.inputs == 1) {
        firstInput_.assign(data, data + size);
        firstTrace_ = first;
      } else if (counts.inputs % kTwiceEvery == 0) {
        ++counts.firstAgain;
        if (std::string again = ownWorld(firstInput_.data(), firstInput_.size(), true); again != firstTrace_)
          firstDiverged(firstTrace_, again);
      }
      return;
    }
    if constexpr (Rig::kKeepsWorld) keptInput(std::make_unique<FuzzInput>(data, size), data, size);
  }

 private:
  // One play of the input on a world built for it and ended after; its trace when `traced` (an input played
  // once needs none: writing the scene and the document out was a good part of a small world's cost). Recording
  // writes the input out.
  std::string ownWorld(const uint8_t* data, std::size_t size, bool traced) {
    RigCounts& counts = rigCounts();
    FuzzInput in(data, size);
    in.setRecording(!recordPath().empty());
    ++counts.worlds;
    auto rig = std::make_unique<Rig>();
    rig->begin();
    rig->buildWorld(in);
    rig->run(in);
    std::string trace = traced ? rig->trace() : std::string();
    rig->end();
    if (!recordPath().empty())
      std::ofstream(recordPath() + "/recorded_" + std::to_string(counts.inputs), std::ios::binary) << in.writeRecord();
    return trace;
  }

  void keptInput(std::unique_ptr<FuzzInput> in, const uint8_t* data, std::size_t size) {
    RigCounts& counts = rigCounts();
    bool fresh = false;
    if (!rig_ || !in->replays(built_)) {
      rebuild(*in);
      fresh = true;
    } else {
      rig_->reset();
      if (std::string now = rig_->fingerprint(); now != clean_) {
        ++counts.resetMisses;
        reportDifference("reset miss", clean_, now);
        in = std::make_unique<FuzzInput>(data, size);
        rebuild(*in);
        fresh = true;
      }
    }
    rig_->run(*in);
    if (fresh || counts.inputs % kFreshCheckEvery != 0) return;
    ++counts.freshChecks;
    const std::string kept = rig_->fingerprint();
    FuzzInput again(data, size);
    rebuild(again);
    rig_->run(again);
    if (std::string fresh = rig_->fingerprint(); fresh != kept) {
      ++counts.divergences;
      reportDifference("divergence", fresh, kept);
    }
  }

  void rebuild(FuzzInput& in) {
    ++rigCounts().worlds;
    if (rig_) rig_->end();
    rig_.reset();
    rig_ = std::make_unique<Rig>();
    rig_->begin();
    in.startLog();
    rig_->buildWorld(in);
    built_ = in.stopLog();
    std::set<std::string> slots;
    for (const auto& t : built_) slots.insert(t.slot);
    setBuildSlots(std::move(slots));
    rig_->reset();
    clean_ = rig_->fingerprint();
  }

  // The process's first input and its trace as the first world left it, to play again after others.
  std::vector<uint8_t> firstInput_;
  std::string firstTrace_;
  std::unique_ptr<Rig> rig_;
  std::vector<FuzzInput::Took> built_;
  std::string clean_;
};

}  // namespace fuzzsupport

// The entry points of a screen target: the resources and a silent log once, one kept world for the inputs
// (RigRunner), and the input mutator. The runner is never destroyed: the process ends with it.
#define FUZZ_SCREEN_TARGET(Rig)                                                                          \
  extern "C" int LLVMFuzzerInitialize(int*, char***) {                                                   \
    fuzzsupport::initResourceTarget();                                                                   \
    std::atexit(fuzzsupport::printRigCounts);                                                            \
    return 0;                                                                                            \
  }                                                                                                      \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {                              \
    static auto* runner = new fuzzsupport::RigRunner<Rig>();                                             \
    runner->input(data, size);                                                                           \
    return 0;                                                                                            \
  }                                                                                                      \
  extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) { \
    return fuzzsupport::mutateInput(data, size, maxSize, seed);                                          \
  }
