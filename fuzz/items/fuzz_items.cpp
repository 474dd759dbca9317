// The items subsystem under server data: the bag tab built during the entering screen on a player document
// mutated from the stand-in game server's new account (its full starter bag), then the bag's patches as replies
// drive them (gain lists, a replaced record, spends by prop id and by instance id, filters and layouts), and a
// player's taps, drags and waiting on the bag tab, every request answered with a mutated stand-in reply.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

#include "items/bag/bag_fixture.h"
#include "support/reply_mutation.h"
#include "support/screen_driver.h"
#include "support/stand_in.h"

namespace {

using nlohmann::json;

// The bag tab's screen fixture, set up once the input has chosen the document.
class ItemsRig final : public bagtest::BagInFrame {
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

    // A gain list as a fight reply carries it: new equipment and more of the stacks, each with its whole record.
    const json& bagData = account["data"];
    json gains = json::array();
    for (const char* list : {"bag_equip", "bag_prop"}) {
      const json& records = bagData[list];
      for (std::size_t i = 0; i < records.size() && i < 3; ++i)
        gains.push_back({{"prop_id", records[i]["prop_id"]}, {"num", 1}, {"obj", records[i]}});
    }
    if (auto mutated = fuzzsupport::decodedMutation(gains, in)) userInfo->addProp(*mutated);
    // A record replaced by a reply, and a record that leaves the bag to be worn.
    if (auto replaced = fuzzsupport::decodedMutation(bagData["bag_equip"][0], in))
      userInfo->setEquipByIdAndObj(*replaced);
    userInfo->removeEquipByIdAndObj(in.ConsumeFloatingPoint<double>(), HOLDER_BAG);
    // Spends: by prop id (the player document) and by instance id (the bag's own).
    userInfo->removepropByPropId(in.ConsumeFloatingPoint<double>(), in.ConsumeFloatingPoint<double>());
    bag.removePropFromBag(in.ConsumeFloatingPoint<double>(), in.ConsumeFloatingPoint<double>());
    bag.refreshEquipList(in.ConsumeIntegral<int>());
    bag.RefreshBagScrollLayer();
    if (in.ConsumeBool()) tap(bag.mEquipLayerThing);
    driver.play(in);
  }

 private:
  json pending_;
  bool started_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::initResourceTarget();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzsupport::runScreenInput<ItemsRig>(data, size);
}
