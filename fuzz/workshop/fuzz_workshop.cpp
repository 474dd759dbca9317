// The workshop under server data: the item screens on a player document mutated from the stand-in game server's
// new account (its full starter bag, some of it worn), then each workshop popup opened on a record or stack of
// that document and its requests answered with mutations of well-formed replies: strengthen, refine and advanced
// refine, a pore opened, a gem set, one and all gems taken off, a gem upgrade; then a player's taps and waiting.
#include "support/screen_rig.h"
#include "workshop/refine/refine_layer.h"
#include "workshop/workshop_fixture.h"

namespace {

using nlohmann::json;

class WorkshopRig final : public fuzzsupport::DocumentRig<workshoptest::WorkshopTest> {
 public:
  void run(fuzzsupport::FuzzInput& in) {
    if (!setUpOn(servers.newPlayerReply(), in)) return;
    countAnswered();

    json* payload = userInfo->data();
    if (!payload || !payload->is_object()) return;
    const json equips = payload->value("bag_equip", json::array());
    const json props = payload->value("bag_prop", json::array());
    if (!equips.is_array() || !props.is_array()) return;
    const json e = !equips.empty() && equips[0].is_object() ? equips[0] : json::object();
    const json id = e.value("id", json(1));
    const json gem =
        props.empty() ? json::object() : props[in.steps().ConsumeIntegralInRange<std::size_t>(0, props.size() - 1)];

    workshop.strengthen.EquipStrengthenEnter(e);
    tap(workshop.strengthen.mEquipStrengthenBtn);
    answerStep(
        ok({{"gold", 2000}, {"prop_id", 100003}, {"prop_num", 1}, {"idx", id}, {"obj", e.value("obj", json(0))}}), in);
    workshop.strengthen.EquipStrengthenExit();

    if (std::unique_ptr<RefineLayer> made = RefineLayer::create(workshop.stones.deps(), e)) {
      RefineLayer* refine = popups()->addChild(std::move(made));
      tap(refine->mEquipRefine);
      answerStep(ok(e), in);
      refine->onClickChoose1(*refine);
      tap(refine->mEquipHighRefine);
      answerStep(ok({{"equip", e}, {"cost_cash", 10}}), in);
      refine->removeFromParent();
    }

    workshop.stones.EquipStoneSetEnter(e);
    workshop.stones.EquipOpenStoneClick(in.steps().ConsumeIntegralInRange<int>(0, 5));
    if (engine::Button* okButton = uitest::buttonTitled(*popups(), text("button_ok"))) tap(okButton);
    answerStep(ok(json::object()), in);
    workshop.stones.equipStoneFilterOpen();
    workshop.stones.EquipStoneClick(gem);
    answerStep(ok(json::object()), in);
    tap(workshop.stones.mButtonUnload);
    json bare = e;
    bare["stone"] = nullptr;
    answerStep(ok({{"equip", bare}, {"stone", json::array({{{"prop_id", 101101}, {"num", 1}, {"obj", gem}}})}}), in);
    workshop.stones.EquipStoneSetExit();

    workshop.upgrade.StoneUpGradeLayerEnter(gem);
    tap(workshop.upgrade.mButtonUpgrade);
    answerStep(ok({{"luck", 3},
                   {"gold", 1000},
                   {"use_prop_id", gem.value("prop_id", json(0))},
                   {"use_prop_num", 1},
                   {"items", json::array({{{"prop_id", 101102}, {"num", 1}, {"obj", gem}}})}}),
               in);
    driver.play(in);
  }
};

}  // namespace

FUZZ_SCREEN_TARGET(WorkshopRig)
