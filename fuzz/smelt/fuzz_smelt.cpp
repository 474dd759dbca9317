// The smith's popups under server data: the smelting popup on a player document mutated from the stand-in game
// server's new account (its full starter bag), its automatic choice, the melt picker's toggles, a melt and a batch
// melt answered with mutated melt replies, the forge opened, bought from and refreshed on mutated shop replies,
// the special forge opened and made on mutated offer lists and gains; then a player's taps and waiting.
#include "engine/scene/test_input.h"
#include "support/screen_rig.h"
#include "workshop/smelt/smelt_fixture.h"

namespace {

using nlohmann::json;

class SmeltRig final : public fuzzsupport::DocumentRig<smelttest::SmeltTest> {
 public:
  void run(fuzzsupport::FuzzInput& in) {
    if (!setUpOn(servers.newPlayerReply(), in)) return;
    countAnswered();

    json* payload = userInfo->data();
    if (!payload || !payload->is_object()) return;
    const json equips = payload->value("bag_equip", json::array());
    if (!equips.is_array()) return;
    json ids = json::array();
    for (const json& e : equips)
      if (e.is_object() && e.contains("id")) ids.push_back(e["id"]);
    const json e = !equips.empty() && equips[0].is_object() ? equips[0] : json::object();

    frame->seams.EquipMeltLayerEnter();
    frame_();
    smelt.picker.EquipMeltFilterLayerEnter();
    for (MasterFilterItem* row : smelt.picker.rows())
      if (in.steps().ConsumeBool()) smelt.picker.MeltItemExternFun(*row);
    if (smelt.picker.isOpen()) smelt.picker.EquipMeltFilterLayerExit();
    if (melt().isOpen()) {
      tap(melt().mButtonMelt);
      if (engine::Node* confirm = engine::test_input::findInScene("popup_ok")) tap(confirm);
      answerMelt(meltReply({}, 10, json::array({{{"prop_id", 100003}, {"num", 2}}})).dump(), ids, in);
      tap(melt().btnBatchMelt);
      if (auto batch = smelt.batch.lock()) {
        batch->onClickBtn(in.steps().ConsumeIntegralInRange<int>(0, 6));
        answerMelt(meltReply({}, 20).dump(), ids, in);
        batch->close();
      }
      tap(melt().mButtonMakeNormal);
      json offer = e;
      offer["cost"] = 10;
      answerMelt(ok({{"info", {{"id", 1}, {"list", json::array({offer})}}}, {"refresh_num", 1}}).dump(), ids, in);
      if (smelt.forge.isOpen()) {
        tap(smelt.forge.mButtonMake);
        answerMelt(ok({{"item", json::array({{{"prop_id", e.value("prop_id", json(0))}, {"num", 1}, {"obj", e}}})},
                       {"newinfo", {{"id", 1}, {"list", json::array({offer})}}}})
                       .dump(),
                   ids, in);
        tap(smelt.forge.mButtonRefresh);
        if (engine::Node* confirm = engine::test_input::findInScene("popup_ok")) tap(confirm);
        answerMelt(ok({{"info", {{"id", 1}, {"list", json::array({offer})}}}}).dump(), ids, in);
        smelt.forge.EquipForgeLayerExit();
      }
      tap(melt().mButtonMakeSpe);
      json red = e;
      red["glyph"] = {{"hp", 0.03}};
      answerMelt(ok(json::array({red, e})).dump(), ids, in);
      if (smelt.special.isOpen()) {
        smelt.special.onMakeClick(in.steps().ConsumeIntegralInRange<int>(-1, 2));
        if (engine::Node* confirm = engine::test_input::findInScene("popup_ok")) tap(confirm);
        answerMelt(ok(json::array({{{"prop_id", red.value("prop_id", json(0))}, {"num", 1}, {"obj", red}}})).dump(),
                   ids, in);
      }
    }
    driver.play(in);
  }

  // Answers the newest request, if one went out, with a mutation of the reply; a melt reply names the bag's ids.
  void answerMelt(const std::string& replyText, const json& ids, fuzzsupport::FuzzInput& in) {
    json reply = json::parse(replyText);
    if (reply["data"].is_object() && reply["data"].contains("fusion_ids")) reply["data"]["fusion_ids"] = ids;
    answerStep(reply, in);
  }
};

}  // namespace

FUZZ_SCREEN_TARGET(SmeltRig)
