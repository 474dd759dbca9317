// The workshop under server data: the item screens on a player document mutated from the stand-in game server's
// new account (its full starter bag, some of it worn), then each workshop popup opened on a record or stack of
// that document and its requests answered with mutations of well-formed replies: strengthen, refine and advanced
// refine, a pore opened, a gem set, one and all gems taken off, a gem upgrade; then a player's taps and waiting.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

#include "support/reply_mutation.h"
#include "support/screen_driver.h"
#include "support/stand_in.h"
#include "workshop/refine/refine_layer.h"
#include "workshop/workshop_fixture.h"

namespace {

using nlohmann::json;

class WorkshopRig final : public workshoptest::WorkshopTest {
 public:
  void begin() {}
  void end() {
    if (!started_) return;
    errors.clear();  // a step abandoned behind the error boundary is the boundary working, not a finding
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
    rig.path->USER_TOKEN = "fuzz-token";
    fuzzsupport::ScreenDriver driver(clock, rig.transport, servers);
    driver.settle(in);
    sent_ = rig.transport.posts.size();

    json* payload = userInfo->data();
    if (!payload || !payload->is_object()) return;
    const json equips = payload->value("bag_equip", json::array());
    const json props = payload->value("bag_prop", json::array());
    if (!equips.is_array() || !props.is_array()) return;
    const json e = !equips.empty() && equips[0].is_object() ? equips[0] : json::object();
    const json id = e.value("id", json(1));
    const json gem = props.empty() ? json::object() : props[in.ConsumeIntegralInRange<std::size_t>(0, props.size() - 1)];

    workshop.strengthen.EquipStrengthenEnter(e);
    tap(workshop.strengthen.mEquipStrengthenBtn);
    answerMutated(ok({{"gold", 2000}, {"prop_id", 100003}, {"prop_num", 1}, {"idx", id}, {"obj", e.value("obj", json(0))}}),
                  in);
    workshop.strengthen.EquipStrengthenExit();

    if (std::unique_ptr<RefineLayer> made = RefineLayer::create(workshop.stones.deps(), e)) {
      RefineLayer* refine = popups()->addChild(std::move(made));
      tap(refine->mEquipRefine);
      answerMutated(ok(e), in);
      refine->onClickChoose1(*refine);
      tap(refine->mEquipHighRefine);
      answerMutated(ok({{"equip", e}, {"cost_cash", 10}}), in);
      refine->removeFromParent();
    }

    workshop.stones.EquipStoneSetEnter(e);
    workshop.stones.EquipOpenStoneClick(in.ConsumeIntegralInRange<int>(0, 5));
    if (engine::Button* okButton = uitest::buttonTitled(*popups(), text("button_ok"))) tap(okButton);
    answerMutated(ok(json::object()), in);
    workshop.stones.equipStoneFilterOpen();
    workshop.stones.EquipStoneClick(gem);
    answerMutated(ok(json::object()), in);
    tap(workshop.stones.mButtonUnload);
    json bare = e;
    bare["stone"] = nullptr;
    answerMutated(ok({{"equip", bare}, {"stone", json::array({{{"prop_id", 101101}, {"num", 1}, {"obj", gem}}})}}), in);
    workshop.stones.EquipStoneSetExit();

    workshop.upgrade.StoneUpGradeLayerEnter(gem);
    tap(workshop.upgrade.mButtonUpgrade);
    answerMutated(ok({{"luck", 3},
                      {"gold", 1000},
                      {"use_prop_id", gem.value("prop_id", json(0))},
                      {"use_prop_num", 1},
                      {"items", json::array({{{"prop_id", 101102}, {"num", 1}, {"obj", gem}}})}}),
                  in);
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
  return fuzzsupport::runScreenInput<WorkshopRig>(data, size);
}
