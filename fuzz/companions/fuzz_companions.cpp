// The companions subsystem under server data: the skill tab, the skill level-up popup and the companion page on a
// player document mutated from the companion screens' fixture (its skill list, both sets, the three companions
// and their equipment), the move-up ("hero/skill"), a level-up ("skill/levelup") and a companion's fight/rest
// switch ("hire/status") each answered with a mutated reply, then a player's taps, drags and waiting.
#include <string>

#include "companions/companions_fixture.h"
#include "support/screen_rig.h"

namespace {

using nlohmann::json;

class CompanionsRig final : public fuzzsupport::DocumentRig<companiontest::CompanionsTest> {
 public:
  json props() override { return json::array({bagtest::stack(70, PROP_ID_BOOK, 3)}); }

  void run(fuzzsupport::FuzzInput& in) {
    if (!setUpOn(CompanionsTest::document(), in)) return;

    openSkills();
    tapNamed("skillUp2");
    answerStep(ok({{"t", 1}, {"s", {102, 101}}}), in);
    if (skills().mSkillLevelupBtn) tap(skills().mSkillLevelupBtn);
    tapNamed("skillLevelupRow" + std::to_string(in.steps().ConsumeIntegralInRange<int>(1, 3)));
    answerStep(ok({{"use_num", 1}, {"skill", {{"id", 101}, {"level", 4}}}}), in);
    tapNamed("popup_close");

    openHeroes();
    tapNamed("bt_hero_icon_" + std::to_string(in.steps().ConsumeIntegralInRange<int>(1, 3)));
    tapNamed("mHeroButtonState");
    answerStep(ok({{"hero", 11}, {"status", 1}}), in);
    driver.play(in);
  }
};

}  // namespace

FUZZ_SCREEN_TARGET(CompanionsRig)
