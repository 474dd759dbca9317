// The activity tab's event panels under server data: the four kinds' records mutated in the activity block, each
// panel opened and fed the stand-in's own replies mutated ("activity/rankInfo", "activity/limitPurchaseInfo",
// "activity/buyLimitPurchase", "activity/IndianaJonesInfo", "activity/buyIndianaJones", "activity/makeStone"), with
// a player's presses between them, then taps, drags and waiting on the tab.
#include <cstddef>
#include <string>
#include <vector>

#include "devserver/event_panels_service.h"
#include "events/event_panels_fixture.h"
#include "support/screen_rig.h"
#include "support/stand_in_account.h"

namespace {

using nlohmann::json;

class EventPanelsRig final : public fuzzsupport::ScreenRig<eventstest::EventPanelsTest> {
 public:
  void run(fuzzsupport::FuzzInput& in) {
    // The records are mutated before start, so the panels are built from the broken data; a bag
    // that fails to decode leaves the fixture's own in place.
    fuzzsupport::decodedInPlace(data()["activity"], in);
    if (auto bag = fuzzsupport::decodedDocument(json::array({{{"id", 1}, {"prop_id", 101404}, {"amount", 3}},
                                                             {{"id", 2}, {"prop_id", 101104}, {"amount", 1}}}),
                                                in))
      data()["bag_prop"] = *bag;
    fuzzsupport::decodedInPlace(self(), in);
    start(2000000);

    devserver::DevState state;
    devserver::Account account;
    account.document = servers.newPlayerReply()["data"];
    const auto standIn = [&](const std::string& iface, std::vector<devserver::FormItem> items) {
      return devserver::eventPanelRequest(state, account, fuzzsupport::standInGameData(), iface,
                                          fuzzsupport::formOf(std::move(items)), 2000000, false)
          .value_or(json());
    };
    const auto feed = [&](const std::string& iface, std::vector<devserver::FormItem> items) {
      answer(standIn(iface, std::move(items)), in, fuzzsupport::Waiting::Any);
    };
    if (auto* tribute = panelObject<PlaceAwardLayer>(ACT_KIND_LIST)) {
      tab.openPosition(registry.position(ACT_KIND_LIST));
      feed("activity/rankInfo", {});
      tribute->setScrollLayer(in.steps().ConsumeIntegralInRange(0, 5));
      tab.resetActLayer();
    }
    if (auto* flash = panelObject<FlashSaleLayer>(ACT_KIND_FLASH)) {
      tab.openPosition(registry.position(ACT_KIND_FLASH));
      feed("activity/limitPurchaseInfo", {});
      if (!flash->cells().empty()) {
        // The emptiness check keeps size() - 1 from wrapping around; with three cells the row is 0
        // to 2.
        const std::size_t row = in.steps().ConsumeIntegralInRange<std::size_t>(0, flash->cells().size() - 1);
        // Copied out of the cell, because the replies fed below may rebuild the list while the
        // offer is still needed.
        const json offer = flash->cells()[row]->info;
        flash->refreshFlashSela(offer);
        if (FlashSaleTan* tan = flash->popup()) tap(tan->node("btTanBuy"));
        feed("activity/buyLimitPurchase", {{"buyId", jsonx::textOrNumber(offer, "id")}});
        feed("activity/limitPurchaseInfo", {});
        flash->showFlasjsela(offer);
      }
      tab.resetActLayer();
    }
    if (auto* hunt = panelObject<LostTreasureLayer>(ACT_KIND_FIND)) {
      tab.openPosition(registry.position(ACT_KIND_FIND));
      feed("activity/IndianaJonesInfo", {});
      // Drawn once so that button and form agree: true presses btHunt10 and sends times 10.
      const bool ten = in.steps().ConsumeBool();
      tap(hunt->node(ten ? "btHunt10" : "btHunt1"));
      UiTest::run(1);
      feed("activity/buyIndianaJones", {{"times", ten ? "10" : "1"}});
      tap(hunt->node("btTanOk"));
      tab.resetActLayer();
    }
    if (auto* gems = panelObject<JewelManiaLayer>(ACT_KIND_JEWEL)) {
      tab.openPosition(registry.position(ACT_KIND_JEWEL));
      tap(gems->node("btChose"));
      // A mutated bag may no longer be an array; it then reads as empty, no gem is chosen, and the
      // colour and craft presses still follow.
      const json& bag = jsonx::arrayOrEmpty(data(), "bag_prop");
      if (!bag.empty()) gems->onClickChoseJewel(bag[in.steps().ConsumeIntegralInRange<std::size_t>(0, bag.size() - 1)]);
      const char* const colours[] = {"btChoseGreen", "btChoseRed", "btChoseBlue", "btChoseYellow"};
      tap(gems->node(colours[in.steps().ConsumeIntegralInRange(0, 3)]));
      tap(gems->node("btCraft"));
      feed("activity/makeStone", {{"fromPropId", jsonx::textOrNumber(gems->Original, "prop_id")},
                                  {"toPropId", jsonx::textOrNumber(gems->Cailiao, "prop_id")}});
      tab.resetActLayer();
    }
    // Leaving the tab and coming back opens it afresh after the last reset, before the free play.
    frame->ShowNew(kTabHome);
    frame->ShowNew(kTabAct);
    driver.play(in);
  }
};

}  // namespace

FUZZ_SCREEN_TARGET(EventPanelsRig)
