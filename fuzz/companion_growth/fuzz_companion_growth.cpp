// The companion growth popups under server data: on a player document mutated from the growth popups' fixture
// (the companions' records, the day's counts, the pills in the bag), the training ("hire/ctrain", "hire/csave"),
// the skill refresh ("hire/srefresh") with a lock, the star-up ("hire/star") after a quick put, the pill merge
// ("hire/propup") and an aura ("hire/auraActive") each answered with a mutated reply, the battle sync moving the
// page in between, then a player's taps, drags and waiting.
#include <string>

#include "companions/growth_fixture.h"
#include "support/screen_rig.h"

namespace {

using nlohmann::json;

class GrowthRig final : public fuzzsupport::DocumentRig<companiontest::GrowthTest> {
 public:
  json props() override {
    return json::array({bagtest::stack(80, 100300, 6), bagtest::stack(81, 100301, 4), bagtest::stack(82, 100303, 1)});
  }

  void run(fuzzsupport::FuzzInput& in) {
    if (!setUpOn(companiontest::GrowthTest::document(), in)) return;

    openHeroes();
    tapNamed("bt_hero_icon_" + std::to_string(in.steps().ConsumeIntegralInRange<int>(1, 3)));
    tapNamed("mHeroButtonTrain");
    tapNamed("trainKind" + std::to_string(in.steps().ConsumeIntegralInRange<int>(1, 4)));
    answerStep(ok({{"use_type", "gold"}, {"use_num", 100}, {"attr", {{"str", 3}, {"int", 1}, {"agi", 0}, {"sta", 2}}}}),
               in);
    if (in.steps().ConsumeBool()) page().HeroLayerInit();
    tapNamed("trainSave");
    answerStep(ok({{"attr", {{"str", 3}, {"int", 1}, {"agi", 0}, {"sta", 2}}}}), in);
    tapNamed("popup_close");

    tapNamed("btHeroSkill" + std::to_string(in.steps().ConsumeIntegralInRange<int>(1, 4)));
    tapNamed("skillLock" + std::to_string(in.steps().ConsumeIntegralInRange<int>(1, 4)));
    tapNamed("skillRefresh");
    answerStep(ok({{"skill", {101, 103}}, {"lock", {1}}, {"count", 1}, {"cash", 10}}), in);
    tapNamed("popup_close");

    tapNamed("mHeroButtonStarup");
    tapNamed("starPutIn");
    tapNamed("starEat" + std::to_string(in.steps().ConsumeIntegralInRange<int>(1, 4)));
    tapNamed("starUp");
    answerStep(
        ok({{"star_level", 3}, {"star_exp", 5}, {"pill_use", 2}, {"use_items", {{{"prop_id", 100303}, {"num", 1}}}}}),
        in);
    tapNamed("starMerge");
    tapNamed("pillChoice" + std::to_string(in.steps().ConsumeIntegralInRange<int>(1, 5)));
    tapNamed("pillMerge");
    answerStep(ok({{"items", {{{"prop_id", 100301}, {"num", 1}, {"obj", bagtest::stack(81, 100301, 5)}}}},
                   {"use_prop_id", 100300},
                   {"use_prop_num", 5},
                   {"use_type", "gold"},
                   {"use_num", 50000}}),
               in);
    if (in.steps().ConsumeBool()) page().HeroLayerInit();
    tapNamed("popup_close");
    tapNamed("popup_close");

    tapNamed("mHeroButtonAura");
    tapNamed("auraButton" + std::to_string(in.steps().ConsumeIntegralInRange<int>(1, 3)));
    tapNamed("auraActivate");
    answerStep(ok({{"cost_gold", 200000}}), in);
    driver.play(in);
  }
};

}  // namespace

FUZZ_SCREEN_TARGET(GrowthRig)
