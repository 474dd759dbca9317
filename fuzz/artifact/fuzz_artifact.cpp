// Feeding and transfer under server data: the item screens on a player document mutated from the stand-in game
// server's new account (its full starter bag, red items among it), then the feed screen opened on a record of that
// document, its auto-select, its picker's ticks and feed answered with a mutation of a well-formed "equip/swallow"
// reply, and the transfer screen on a record with a target ticked in the picker or set, its transfer answered with a
// mutated "equip/inherit" reply; then a player's taps and waiting.
#include "support/screen_rig.h"
#include "workshop/artifact/artifact_builders.h"
#include "workshop/workshop_fixture.h"

namespace {

using nlohmann::json;

class ArtifactRig final : public fuzzsupport::DocumentRig<workshoptest::WorkshopTest> {
 public:
  void end() {
    if (wired_) {
      artifact_.picker.MasterEquipFilterChangeExit();
      artifact_.eat.MasterEquipEatLayerExit();
      artifact_.inherit.MasterEquipInheritLayerExit();
    }
    DocumentRig::end();
  }

  void run(fuzzsupport::FuzzInput& in) {
    if (!setUpOn(servers.newPlayerReply(), in)) return;
    wireArtifactScreens(artifact_, workshop.strengthen.deps(), screens.seams);
    wired_ = true;
    countAnswered();

    json* payload = userInfo->data();
    if (!payload || !payload->is_object()) return;
    const json equips = payload->value("bag_equip", json::array());
    if (!equips.is_array() || equips.empty()) return;
    auto pick = [&]() -> json {
      const json& e = equips[in.steps().ConsumeIntegralInRange<std::size_t>(0, equips.size() - 1)];
      return e.is_object() ? e : json::object();
    };
    const json main = pick();
    const json other = pick();

    MasterEquipEatLayer& eat = artifact_.eat;
    eat.MasterEquipEatLayerEnter(main);
    tap(eat.mButtonAuto);
    if (in.steps().ConsumeBool()) eat.setEatEquipData({other});
    eat.MasterEquipEatLayerRefreshItem();
    MasterEquipFilterChange& picker = artifact_.picker;
    picker.MasterEquipFilterChangeEnter(main, 1);
    for (MasterFilterItem* row : picker.rows)
      if (row && in.steps().ConsumeBool()) picker.MasterItemExternFun(*row);
    picker.onMasterEquipFilterChangeClose();
    if (in.steps().ConsumeBool() && eat.eatItemTable[0]) tap(eat.eatItemTable[0]);
    tap(eat.mButtonTunshi);
    json fedMain = main;
    fedMain["master_level"] = 2;
    answerStep(ok({{"equip", fedMain}, {"swallow_equip", json::array({other})}, {"gold", 700}}), in);
    eat.MasterEquipEatLayerExit();

    MasterEquipInheritLayer& inherit = artifact_.inherit;
    inherit.MasterEquipInheritLayerEnter(main);
    picker.MasterEquipFilterChangeEnter(main, 2);
    for (MasterFilterItem* row : picker.rows)
      if (row && in.steps().ConsumeBool()) picker.MasterItemExternFun(*row);
    picker.onMasterEquipFilterChangeClose();
    if (in.steps().ConsumeBool()) {
      inherit.setInheritEquipData(other);
      inherit.MasterEquipInheritLayerRefreshItem();
    }
    tap(inherit.mButtonTunshi);
    answerStep(ok({{"equip", main}, {"obj_equip", other}, {"gold", 10000}}), in);
    driver.play(in);
  }

 private:
  ArtifactScreens artifact_;
  bool wired_ = false;
};

}  // namespace

FUZZ_SCREEN_TARGET(ArtifactRig)
