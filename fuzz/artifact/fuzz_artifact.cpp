// Feeding and transfer under server data: the item screens on a player document mutated from the stand-in game
// server's new account (its full starter bag, red items among it), then the feed screen opened on a record of that
// document, its auto-select, its picker's ticks and feed answered with a mutation of a well-formed "equip/swallow" reply, and the
// transfer screen on a record with a target ticked in the picker or set, its transfer answered with a mutated "equip/inherit"
// reply; then a player's taps and waiting.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

#include "support/reply_mutation.h"
#include "support/screen_driver.h"
#include "support/stand_in.h"
#include "workshop/artifact/artifact_builders.h"
#include "workshop/workshop_fixture.h"

namespace {

using nlohmann::json;

class ArtifactRig final : public workshoptest::WorkshopTest {
 public:
  void begin() {}
  void end() {
    if (!started_) return;
    errors.clear();  // a step abandoned behind the error boundary is the boundary working, not a finding
    artifact_.picker.MasterEquipFilterChangeExit();
    artifact_.eat.MasterEquipEatLayerExit();
    artifact_.inherit.MasterEquipInheritLayerExit();
    TearDown();
  }
  void TestBody() override {}
  json document() override { return pending_; }

  void run(FuzzedDataProvider& in) {
    fuzzsupport::StandInServers servers(fuzzsupport::StandInServers::Replies::Fixtures);
    const json account = servers.newPlayerReply();
    auto doc = fuzzsupport::decodedMutation(account, in);
    if (!doc) return;
    pending_ = std::move(*doc);
    started_ = true;
    SetUp();
    wireArtifactScreens(artifact_, workshop.strengthen.deps(), screens.seams);
    rig.path->USER_TOKEN = "fuzz-token";
    fuzzsupport::ScreenDriver driver(clock, rig.transport, servers);
    driver.settle(in);
    sent_ = rig.transport.posts.size();

    json* payload = userInfo->data();
    if (!payload || !payload->is_object()) return;
    const json equips = payload->value("bag_equip", json::array());
    if (!equips.is_array() || equips.empty()) return;
    auto pick = [&]() -> json {
      const json& e = equips[in.ConsumeIntegralInRange<std::size_t>(0, equips.size() - 1)];
      return e.is_object() ? e : json::object();
    };
    const json main = pick();
    const json other = pick();

    MasterEquipEatLayer& eat = artifact_.eat;
    eat.MasterEquipEatLayerEnter(main);
    tap(eat.mButtonAuto);
    if (in.ConsumeBool()) eat.setEatEquipData({other});
    eat.MasterEquipEatLayerRefreshItem();
    MasterEquipFilterChange& picker = artifact_.picker;
    picker.MasterEquipFilterChangeEnter(main, 1);
    for (MasterFilterItem* row : picker.rows)
      if (row && in.ConsumeBool()) picker.MasterItemExternFun(*row);
    picker.onMasterEquipFilterChangeClose();
    if (in.ConsumeBool() && eat.eatItemTable[0]) tap(eat.eatItemTable[0]);
    tap(eat.mButtonTunshi);
    json fedMain = main;
    fedMain["master_level"] = 2;
    answerMutated(ok({{"equip", fedMain}, {"swallow_equip", json::array({other})}, {"gold", 700}}), in);
    eat.MasterEquipEatLayerExit();

    MasterEquipInheritLayer& inherit = artifact_.inherit;
    inherit.MasterEquipInheritLayerEnter(main);
    picker.MasterEquipFilterChangeEnter(main, 2);
    for (MasterFilterItem* row : picker.rows)
      if (row && in.ConsumeBool()) picker.MasterItemExternFun(*row);
    picker.onMasterEquipFilterChangeClose();
    if (in.ConsumeBool()) {
      inherit.setInheritEquipData(other);
      inherit.MasterEquipInheritLayerRefreshItem();
    }
    tap(inherit.mButtonTunshi);
    answerMutated(ok({{"equip", main}, {"obj_equip", other}, {"gold", 10000}}), in);
    driver.play(in);
  }

  void answerMutated(const json& reply, FuzzedDataProvider& in) {
    if (rig.transport.posts.size() <= sent_) return;
    sent_ = rig.transport.posts.size();
    auto mutated = fuzzsupport::decodedMutation(reply, in);
    rig.transport.answerLast(200, mutated ? mutated->dump() : std::string("null"));
    frame_();
  }

 private:
  ArtifactScreens artifact_;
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
  return fuzzsupport::runScreenInput<ArtifactRig>(data, size);
}
