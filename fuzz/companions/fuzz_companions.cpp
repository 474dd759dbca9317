// The companions subsystem under server data: the skill tab, the skill level-up popup and the companion page on a
// player document mutated from the companion screens' fixture (its skill list, both sets, the three companions
// and their equipment), the move-up ("hero/skill"), a level-up ("skill/levelup") and a companion's fight/rest
// switch ("hire/status") each answered with a mutated reply, then a player's taps, drags and waiting.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "companions/companions_fixture.h"
#include "engine/scene/test_input.h"
#include "support/reply_mutation.h"
#include "support/screen_driver.h"
#include "support/stand_in.h"

namespace {

using nlohmann::json;

class CompanionsRig final : public companiontest::CompanionsTest {
 public:
  void begin() {}
  void end() {
    if (!started_) return;
    errors.clear();  // a step abandoned behind the error boundary is the boundary working, not a finding
    TearDown();
  }
  void TestBody() override {}
  json document() override { return pending_; }
  json props() override { return json::array({bagtest::stack(70, PROP_ID_BOOK, 3)}); }

  void run(FuzzedDataProvider& in) {
    fuzzsupport::StandInServers servers(fuzzsupport::StandInServers::Replies::Fixtures);
    auto doc = fuzzsupport::decodedMutation(CompanionsTest::document(), in);
    if (!doc) return;
    pending_ = std::move(*doc);
    started_ = true;
    SetUp();
    rig.path->USER_TOKEN = "fuzz-token";
    fuzzsupport::ScreenDriver driver(clock, rig.transport, servers);
    driver.settle(in);

    openSkills();
    tapNamed("skillUp2");
    answerMutated(ok({{"t", 1}, {"s", {102, 101}}}), in);
    if (skills().mSkillLevelupBtn) tap(skills().mSkillLevelupBtn);
    tapNamed("skillLevelupRow" + std::to_string(in.ConsumeIntegralInRange<int>(1, 3)));
    answerMutated(ok({{"use_num", 1}, {"skill", {{"id", 101}, {"level", 4}}}}), in);
    tapNamed("popup_close");

    openHeroes();
    tapNamed("bt_hero_icon_" + std::to_string(in.ConsumeIntegralInRange<int>(1, 3)));
    tapNamed("mHeroButtonState");
    answerMutated(ok({{"hero", 11}, {"status", 1}}), in);
    driver.play(in);
  }

 private:
  void tapNamed(const std::string& name) {
    if (engine::Node* n = engine::test_input::findInScene(name)) tap(n);
    frame_();
  }
  // Only a request that the step sent: an answered one is never answered again.
  void answerMutated(const json& reply, FuzzedDataProvider& in) {
    if (rig.transport.posts.size() <= sent_) return;
    sent_ = rig.transport.posts.size();
    auto mutated = fuzzsupport::decodedMutation(reply, in);
    rig.transport.answerLast(200, mutated ? mutated->dump() : std::string("null"));
    frame_();
  }

  json pending_;
  bool started_ = false;
  std::size_t sent_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::initResourceTarget();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzsupport::runScreenInput<CompanionsRig>(data, size);
}
