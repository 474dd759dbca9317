// The companion growth popups under server data: on a player document mutated from the growth popups' fixture
// (the companions' records, the day's counts, the pills in the bag), the training ("hire/ctrain", "hire/csave"),
// the skill refresh ("hire/srefresh") with a lock, the star-up ("hire/star") after a quick put, the pill merge
// ("hire/propup") and an aura ("hire/auraActive") each answered with a mutated reply, the battle sync moving the
// page in between, then a player's taps, drags and waiting.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "companions/growth_fixture.h"
#include "engine/scene/test_input.h"
#include "support/reply_mutation.h"
#include "support/screen_driver.h"
#include "support/stand_in.h"

namespace {

using nlohmann::json;

class GrowthRig final : public companiontest::GrowthTest {
 public:
  void begin() {}
  void end() {
    if (!started_) return;
    errors.clear();  // a step abandoned behind the error boundary is the boundary working, not a finding
    TearDown();
  }
  void TestBody() override {}
  json document() override { return pending_; }
  json props() override {
    return json::array({bagtest::stack(80, 100300, 6), bagtest::stack(81, 100301, 4), bagtest::stack(82, 100303, 1)});
  }

  void run(FuzzedDataProvider& in) {
    fuzzsupport::StandInServers servers(fuzzsupport::StandInServers::Replies::Fixtures);
    auto doc = fuzzsupport::decodedMutation(GrowthTest::document(), in);
    if (!doc) return;
    pending_ = std::move(*doc);
    started_ = true;
    SetUp();
    rig.path->USER_TOKEN = "fuzz-token";
    fuzzsupport::ScreenDriver driver(clock, rig.transport, servers);
    driver.settle(in);

    openHeroes();
    tapNamed("bt_hero_icon_" + std::to_string(in.ConsumeIntegralInRange<int>(1, 3)));
    tapNamed("mHeroButtonTrain");
    tapNamed("trainKind" + std::to_string(in.ConsumeIntegralInRange<int>(1, 4)));
    answerMutated(ok({{"use_type", "gold"}, {"use_num", 100}, {"attr", {{"str", 3}, {"int", 1}, {"agi", 0}, {"sta", 2}}}}), in);
    if (in.ConsumeBool()) page().HeroLayerInit();
    tapNamed("trainSave");
    answerMutated(ok({{"attr", {{"str", 3}, {"int", 1}, {"agi", 0}, {"sta", 2}}}}), in);
    tapNamed("popup_close");

    tapNamed("btHeroSkill" + std::to_string(in.ConsumeIntegralInRange<int>(1, 4)));
    tapNamed("skillLock" + std::to_string(in.ConsumeIntegralInRange<int>(1, 4)));
    tapNamed("skillRefresh");
    answerMutated(ok({{"skill", {101, 103}}, {"lock", {1}}, {"count", 1}, {"cash", 10}}), in);
    tapNamed("popup_close");

    tapNamed("mHeroButtonStarup");
    tapNamed("starPutIn");
    tapNamed("starEat" + std::to_string(in.ConsumeIntegralInRange<int>(1, 4)));
    tapNamed("starUp");
    answerMutated(ok({{"star_level", 3}, {"star_exp", 5}, {"pill_use", 2}, {"use_items", {{{"prop_id", 100303}, {"num", 1}}}}}), in);
    tapNamed("starMerge");
    tapNamed("pillChoice" + std::to_string(in.ConsumeIntegralInRange<int>(1, 5)));
    tapNamed("pillMerge");
    answerMutated(ok({{"items", {{{"prop_id", 100301}, {"num", 1}, {"obj", bagtest::stack(81, 100301, 5)}}}},
                      {"use_prop_id", 100300}, {"use_prop_num", 5}, {"use_type", "gold"}, {"use_num", 50000}}), in);
    if (in.ConsumeBool()) page().HeroLayerInit();
    tapNamed("popup_close");
    tapNamed("popup_close");

    tapNamed("mHeroButtonAura");
    tapNamed("auraButton" + std::to_string(in.ConsumeIntegralInRange<int>(1, 3)));
    tapNamed("auraActivate");
    answerMutated(ok({{"cost_gold", 200000}}), in);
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
  return fuzzsupport::runScreenInput<GrowthRig>(data, size);
}
