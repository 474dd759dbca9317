// The items subsystem under server data: the bag tab built during the entering screen on a player document
// mutated from the stand-in game server's new account (its full starter bag), then the bag's patches as replies
// drive them (gain lists, a replaced record, spends by prop id and by instance id, filters and layouts), and a
// player's taps, drags and waiting on the bag tab, every request answered with a mutated stand-in reply; then the
// item screens' requests (take off, sell, lock, use, synthesis, wear, swap, batch sell, expansion), each answered
// with a mutation of the reply that the stand-in game server gives.
#include "items/screens_fixture.h"
#include "support/screen_rig.h"

namespace {

using nlohmann::json;

// The bag tab's screen fixture, set up once the input has chosen the document.
class ItemsRig final : public fuzzsupport::DocumentRig<screentest::ItemScreensTest> {
 public:
  void run(FuzzedDataProvider& in) {
    const json account = servers.newPlayerReply();
    if (!setUpOn(account, in)) return;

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
    itemRequests(in);
  }

  void itemRequests(FuzzedDataProvider& in) {
    countAnswered();
    // A mutated document may lack its payload or its lists.
    json* payload = userInfo->data();
    if (!payload || !payload->is_object()) return;
    json empty = json::array();
    json& equips = payload->contains("bag_equip") ? (*payload)["bag_equip"] : empty;
    json& props = payload->contains("bag_prop") ? (*payload)["bag_prop"] : empty;
    const json e = equips.is_array() && !equips.empty() && equips[0].is_object() ? equips[0] : json::object();
    const json id = e.value("id", json(1));
    if (!e.empty()) {
      screens.detail.ItemDetailEnter(e);
      if (screens.detail.mItemDetailSuoding) tap(screens.detail.mItemDetailSuoding);
      json locked = e;
      locked["locked"] = 1;
      answerStep(ok({{"prop", locked}}), in);
      screens.detail.ItemDetailEnter(e);
      if (screens.detail.mItemDetailSell && screens.detail.mItemDetailSell->isVisible())
        tap(screens.detail.mItemDetailSell);
      answerStep(ok({{"prop", json::array({{{"prop_id", 100002}, {"num", 40}}, {{"prop_id", 100003}, {"num", 2}}})},
                     {"sell", id}}),
                 in);
      screens.detail.ItemDetailExit();
    }
    PickerDeps deps;
    deps.setView(frame->deps());
    equipLoaded(deps, fuzzsupport::decodedMutation(ok({{"id", id}, {"obj", 1}}), in).value_or(json()),
                {jsonx::numberOr(id, 1), HOLDER_PLAYER, std::nullopt});
    equipSwapped(deps, fuzzsupport::decodedMutation(ok({{"id", id}, {"obj_id", id}, {"obj", 1}}), in).value_or(json()),
                 {jsonx::numberOr(id, 1), HOLDER_PLAYER, jsonx::numberOr(id, 1)});
    if (json* worn = userInfo->holderList(HOLDER_PLAYER);
        worn && worn->is_array() && !worn->empty() && (*worn)[0].is_object()) {
      screens.detail.ItemDetailEnter((*worn)[0]);
      if (screens.detail.mItemDetailTakeoff) tap(screens.detail.mItemDetailTakeoff);
      answerStep(ok({{"id", (*worn)[0].value("id", json())}, {"obj", 1}}), in);
    }
    if (props.is_array() && !props.empty()) {
      const json stack = props[in.ConsumeIntegralInRange<std::size_t>(0, props.size() - 1)];
      if (!stack.is_object()) return;
      screens.prop.PropDetailEnter(stack);
      for (engine::Button* b : {screens.prop.mPropDetailSingleUse, screens.prop.mPropDetailOpen1})
        if (b && b->isVisible()) tap(b);
      answerStep(ok({{"id", stack.value("id", json())},
                     {"n", 1},
                     {"t", in.ConsumeIntegralInRange<int>(3, 16)},
                     {"items", json::array({{{"prop_id", 101101}, {"num", 1}}})},
                     {"skill", {{"id", 301}, {"master", 1}}}}),
                 in);
      screens.prop.PropDetailExit();
    }
    tap(bag.tools.mBagLayerBatchSell);
    if (bag.tools.mBagLayerSellButton[1]) tap(bag.tools.mBagLayerSellButton[1]);
    answerStep(ok({{"prop", json::array({{{"prop_id", 100002}, {"num", 40}}})}, {"sell", json::array({id})}}), in);
    tap(bag.tools.mBagEnlargeBt);
    if (engine::Layer* layer = popups()) {
      if (engine::Button* okButton = uitest::buttonTitled(*layer, text("button_ok"))) tap(okButton);
    }
    answerStep(ok(json::object()), in);
  }
};

}  // namespace

FUZZ_SCREEN_TARGET(ItemsRig)
