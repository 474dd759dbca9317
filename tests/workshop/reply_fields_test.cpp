// Every successful reply of the workshop's popups with one of its fields absent, JSON null or of the wrong type:
// the player document keeps what it held there, and nothing shows as done that the reply does not confirm. One
// case per reply field; each runs whole (the control: it must change what the case watches) and in the three
// broken forms, each on a fresh fixture.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "support/broken_field.h"
#include "workshop/artifact/artifact_builders.h"
#include "workshop/artifact/artifact_fixture.h"
#include "workshop/refine/refine_layer.h"
#include "workshop/smelt/smelt_fixture.h"

namespace {

using nlohmann::json;
using testing_support::FieldForm;
using testing_support::kFieldForms;
using namespace workshoptest;
using artifacttest::withGlyph;
using artifacttest::withMaster;

// Declared ahead because the two types need each other: a case's functions take the fixture, and
// the fixture's parameter is a case.
class WorkshopReplies;

// One row of the table below: send brings a request out, payload builds its complete successful
// reply, and field is the top-level key of that reply to break. kept reads the part of the
// document that must then stay as it was, so the intact reply has to change that same part or the
// case would prove nothing.
struct FieldCase {
  const char* name;
  std::function<void(WorkshopReplies&)> send;
  // The payload of the reply; built once the request is out (some hand back the records the request named).
  std::function<json(WorkshopReplies&)> payload;
  std::string field;
  std::function<json(WorkshopReplies&)> kept;
  // Tells whether the screen claims something the broken reply did not confirm. The default suits
  // cases that watch the document alone.
  std::function<bool(WorkshopReplies&)> wrong = [](WorkshopReplies&) { return false; };
};
// GoogleTest finds this overload by argument lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

// The helpers and using-declarations are public because the table's free functions and lambdas
// work on the fixture from outside, where the base fixtures' protected members are out of reach.
class WorkshopReplies : public smelttest::SmeltTest,
                        public testing::WithParamInterface<std::tuple<FieldCase, FieldForm>> {
 public:
  // The base runs first, since the artifact screens are wired from its frame and screens. The
  // large fusion and silver amounts keep a case from being refused for lack of funds before its
  // request goes out.
  void SetUp() override {
    SmeltTest::SetUp();
    WorkshopDeps deps = workshopDeps(frame->deps(), &screens);
    wireArtifactScreens(artifact, deps, screens.seams);
    self()["fusion"] = 100000;
    userInfo->setGold(10000000);
  }
  // Closes the two artifact layers before their sheets are unloaded, and leaves the base fixture,
  // which they were wired to, for last.
  void TearDown() override {
    artifact.eat.MasterEquipEatLayerExit();
    artifact.inherit.MasterEquipInheritLayerExit();
    artifacttest::unloadArtifactSheets();
    SmeltTest::TearDown();
  }
  // 60 a plain sword to strengthen and melt; 50 with two gems to take off; 40 an artifact fed with 41; 70 an
  // artifact and glyph item whose bonuses go to 72; 80 a level-40 sword of four extra attributes to refine.
  json equips() override {
    json gemmed = equip(50, kSword40, 3);
    gemmed["slots"] = 2;
    gemmed["stone"] = json::array({kAgi1, kStr2});
    return json::array({equip(60, kSword1), gemmed, withMaster(equip(40, kSword1), 1),
                        withMaster(equip(41, kSword1), 1), withGlyph(withMaster(equip(70, kSword40), 3), 2),
                        equip(72, kSword20), equip(80, kSword40, 4)});
  }
  // The replies build on these counts: taking a gem off brings stack 601 from 2 to 3, melting
  // brings stack 501 from 50 to 52.
  json props() override { return json::array({stack(501, kEssence, 50), stack(601, kAgi1, 2)}); }

  json& me() { return self(); }
  json& doc() { return data(); }
  // A copy, unlike me() and doc(), which refer to the live document; edits to it do not reach the
  // bag.
  json record(double id) { return *bagRecord(id); }
  void tapOn(engine::Node* n) { press(n); }
  void reply(const json& payload) { answer(ok(payload)); }
  bool shows(const std::string& key) { return noted(key); }
  // A floating note of exactly that text is on screen.
  bool showsText(const std::string& line) {
    frame_();
    return notes() && uitest::labelWithText(*notes(), line) != nullptr;
  }
  void openMelt() {
    frame->seams.EquipMeltLayerEnter();
    frame_();
  }
  // Opening the melt screen fills its slots. Pressing each filled slot from index 1 on empties it,
  // so the request names only the item in slot 0 and melted() can read ids as a single number.
  void meltFirstSlot() {
    openMelt();
    for (std::size_t i = 1; i < smelt.melt.meltItemTable.size(); ++i)
      if (smelt.melt.meltEquipDataTable[i]) press(smelt.melt.meltItemTable[i]);
    press(smelt.melt.mButtonMelt);
  }

  using ItemScreensTest::lastItem;
  using ItemScreensTest::screens;
  using SmeltTest::smelt;
  using UiTest::popups;
  using WorkshopTest::workshop;
  ArtifactScreens artifact;
  // The charge the screen computed before the press, kept so that the reply can report a different
  // one.
  double cost = 0;
};

// The stored record as a reply would carry it, without bagBtn and sData. Each change replaces a
// whole top-level key, and a null is stored as null rather than removing the key.
json bareRecord(WorkshopReplies& t, double id, json changes) {
  json r = t.record(id);
  r.erase("bagBtn");
  r.erase("sData");
  for (auto& [k, v] : changes.items()) r[k] = v;
  return r;
}

void sendStrengthen(WorkshopReplies& t) {
  t.workshop.strengthen.EquipStrengthenEnter(t.record(60));
  t.tapOn(t.workshop.strengthen.mEquipStrengthenBtn);
}
json strengthened(WorkshopReplies&) {
  return {{"gold", 2000}, {"prop_id", kEssence}, {"prop_num", 1}, {"idx", 60}, {"obj", HOLDER_BAG}};
}

void sendTakeOff(WorkshopReplies& t) {
  t.workshop.stones.EquipStoneSetEnter(t.record(50));
  t.tapOn(t.workshop.stones.mButtonUnload);
}
// Each stack in the reply is the stack after the return, not the amount to add. Both take-off
// cases watch both bags, so a reply lacking either the record or the gems may apply neither half:
// otherwise gems would vanish or be doubled.
json takenOff(WorkshopReplies& t) {
  return {{"equip", bareRecord(t, 50, {{"stone", json::array()}})},
          {"stone", json::array({{{"prop_id", kAgi1}, {"num", 1}, {"obj", stack(601, kAgi1, 3)}},
                                 {{"prop_id", kStr2}, {"num", 1}, {"obj", stack(620, kStr2, 1)}}})}};
}

// The popup is entered with the stack itself, so entry 601 is looked up in the bag first.
void sendGemUpgrade(WorkshopReplies& t) {
  json gem;
  for (const json& s : t.doc()["bag_prop"])
    if (s["id"] == 601) gem = s;
  t.workshop.upgrade.StoneUpGradeLayerEnter(gem);
  t.tapOn(t.workshop.upgrade.mButtonUpgrade);
}
// A failure adds its luck to the stored count, so 2 is sure to move it in the control run; a luck
// of 0 resets the count and would change nothing for a player who has none.
json gemFailed(WorkshopReplies&) { return {{"luck", 2}, {"gold", 1000}}; }
json gemUpgraded(WorkshopReplies&) {
  return {{"luck", 0},
          {"gold", 1000},
          {"items", json::array({{{"prop_id", 101102}, {"num", 1}, {"obj", stack(700, 101102, 1)}}})}};
}

json forgeOffer() {
  json e = equip(900, kSword20, 1);
  e["cost"] = 100;
  return e;
}
// Takes two requests. The first is answered here with a list of one offer, which gives the forge
// something to make; the second stays pending for the case's own reply.
void sendForge(WorkshopReplies& t) {
  t.openMelt();
  t.tapOn(t.smelt.melt.mButtonMakeNormal);
  t.reply({{"info", {{"id", 1}, {"list", json::array({forgeOffer()})}}}, {"refresh_num", 1}});
  t.tapOn(t.smelt.forge.mButtonMake);
}
json forged(WorkshopReplies&) {
  return {{"item", json::array({{{"prop_id", kSword20}, {"num", 1}, {"obj", equip(777, kSword20, 1)}}})},
          {"newinfo", {{"id", 1}, {"list", json::array()}}}};
}

json melted(WorkshopReplies& t) {
  // The one item left in the slots, whichever of the two meltable ones that is.
  return {{"fusion_ids", json::array({std::stod(t.lastItem("ids"))})},
          {"fusion", 12},
          {"items", json::array({{{"prop_id", kEssence}, {"num", 2}, {"obj", stack(501, kEssence, 52)}}})}};
}

// The order matters: the fed item is set before the refresh, and the cost is read after it and
// before the press, so that it belongs to this pairing.
void sendFeed(WorkshopReplies& t) {
  t.artifact.eat.MasterEquipEatLayerEnter(t.record(40));
  t.artifact.eat.setEatEquipData({t.record(41)});
  t.artifact.eat.MasterEquipEatLayerRefreshItem();
  t.cost = t.artifact.eat.MasterEatCost;
  t.tapOn(t.artifact.eat.mButtonTunshi);
}
// The reported silver is one more than the screen's figure, so the two can be told apart and the
// charge is above zero even if the screen computed none. The fed item comes back with its master
// cleared.
json fed(WorkshopReplies& t) {
  return {{"equip", bareRecord(t, 40, {{"master_exp", 1}})},
          {"swallow_equip", json::array({bareRecord(t, 41, {{"master", nullptr}})})},
          {"gold", t.cost + 1}};
}

void sendTransfer(WorkshopReplies& t) {
  t.artifact.inherit.MasterEquipInheritLayerEnter(t.record(70));
  t.artifact.inherit.setInheritEquipData(t.record(72));
  t.artifact.inherit.MasterEquipInheritLayerRefreshItem();
  t.cost = t.artifact.inherit.inheritCost;
  t.tapOn(t.artifact.inherit.mButtonTunshi);
}
// The source is read while the bag still holds its bonuses. They go to item 72 with their levels,
// 3 and 2, and item 70 comes back with both nulled.
json transferred(WorkshopReplies& t) {
  const json source = t.record(70);
  return {
      {"obj_equip",
       bareRecord(t, 72,
                  {{"master", source["master"]}, {"master_level", 3}, {"glyph", source["glyph"]}, {"glyph_level", 2}})},
      {"equip", bareRecord(t, 70, {{"master", nullptr}, {"glyph", nullptr}})},
      {"gold", t.cost + 1}};
}

RefineLayer* openRefine(WorkshopReplies& t) {
  t.screens.detail.ItemDetailEnter(t.record(80));
  t.tapOn(t.screens.detail.mItemDetailXilian);
  for (const auto& child : t.popups()->getChildren())
    if (auto* r = dynamic_cast<RefineLayer*>(child.get())) return r;
  return nullptr;
}
// This record is the plain refine's whole reply, so those cases break id and extra inside it; the
// advanced refine wraps it as equip.
json refined(WorkshopReplies& t) {
  return bareRecord(t, 80, {{"extra", {{"str", 2}, {"int", 5}, {"agi", 8}, {"sta", 5}}}});
}
json advancedRefined(WorkshopReplies& t) { return {{"equip", refined(t)}, {"cost_cash", 10}}; }

// The charge a screen computed shown beside the one a reply reported, as a charge of nothing.
bool chargeOfNothingShown(WorkshopReplies& t) { return t.showsText(jsonx::numberText(t.cost) + " 0"); }

std::vector<FieldCase> cases() {
  auto gold = [](WorkshopReplies& t) { return t.me()["gold"]; };
  auto props = [](WorkshopReplies& t) { return t.doc()["bag_prop"]; };
  // The braces make one array of the two bags, so a change in either shows in a single comparison.
  auto bag = [](WorkshopReplies& t) { return json{t.doc()["bag_prop"], t.doc()["bag_equip"]}; };
  auto equipsAndGold = [](WorkshopReplies& t) { return json{t.doc()["bag_equip"], t.me()["gold"]}; };
  return {
      {"StrengthenSilver", sendStrengthen, strengthened, "gold", gold},
      {"StrengthenMaterial", sendStrengthen, strengthened, "prop_id", props},
      {"StrengthenMaterialCount", sendStrengthen, strengthened, "prop_num", props},
      {"TakeOffRecord", sendTakeOff, takenOff, "equip", bag},
      {"TakeOffGems", sendTakeOff, takenOff, "stone", bag},
      {"GemUpgradeLuck", sendGemUpgrade, gemFailed, "luck", [](WorkshopReplies& t) { return t.me()["stone_luck"]; }},
      {"GemUpgradeSilver", sendGemUpgrade, gemFailed, "gold", gold},
      {"GemUpgradeGain", sendGemUpgrade, gemUpgraded, "items", props,
       [](WorkshopReplies& t) { return t.shows("stoneup_desc3"); }},
      {"ForgeItem", sendForge, forged, "item",
       [](WorkshopReplies& t) {
         // The item and the fusion spent on it are watched together: a forge reply without its
         // item must not charge either.
         return json{t.doc()["bag_equip"], t.me()["fusion"]};
       }},
      {"MeltIds", [](WorkshopReplies& t) { t.meltFirstSlot(); }, melted, "fusion_ids",
       [](WorkshopReplies& t) { return t.doc()["bag_equip"]; }},
      {"MeltValue", [](WorkshopReplies& t) { t.meltFirstSlot(); }, melted, "fusion",
       [](WorkshopReplies& t) { return t.me()["fusion"]; }},
      {"MeltGains", [](WorkshopReplies& t) { t.meltFirstSlot(); }, melted, "items", props},
      {"FeedMain", sendFeed, fed, "equip", equipsAndGold},
      {"FeedFed", sendFeed, fed, "swallow_equip", [](WorkshopReplies& t) { return t.record(41); }},
      {"FeedSilver", sendFeed, fed, "gold", gold, chargeOfNothingShown},
      {"RefineRecord", [](WorkshopReplies& t) { t.tapOn(openRefine(t)->mEquipRefine); }, refined, "id", equipsAndGold},
      {"RefineExtras", [](WorkshopReplies& t) { t.tapOn(openRefine(t)->mEquipRefine); }, refined, "extra",
       equipsAndGold},
      {"AdvancedRefineRecord", [](WorkshopReplies& t) { t.tapOn(openRefine(t)->mEquipHighRefine); }, advancedRefined,
       "equip",
       [](WorkshopReplies& t) {
         // Without the record the cash must stay too, though cost_cash is intact. The charge case
         // after it watches cash alone, since there the record is valid and may land.
         return json{t.doc()["bag_equip"], t.me()["cash"]};
       }},
      {"AdvancedRefineCharge", [](WorkshopReplies& t) { t.tapOn(openRefine(t)->mEquipHighRefine); }, advancedRefined,
       "cost_cash", [](WorkshopReplies& t) { return t.me()["cash"]; }},
      {"TransferTarget", sendTransfer, transferred, "obj_equip", equipsAndGold},
      {"TransferSource", sendTransfer, transferred, "equip", equipsAndGold},
      {"TransferSilver", sendTransfer, transferred, "gold", gold, chargeOfNothingShown},
  };
}

TEST_P(WorkshopReplies, AFieldThatIsAbsentNullOrOfTheWrongTypeKeepsTheDocumentsValue) {
  const auto& [c, form] = GetParam();
  c.send(*this);
  // An ASSERT that fails inside a helper ends only that helper, so the test has to stop here
  // itself.
  ASSERT_FALSE(HasFatalFailure());
  // The payload is built only now, after send: it reads the request's ids, the cost noted on the
  // way and records the reply has not yet changed.
  testing_support::expectFieldKept(*this, c, c.payload(*this), form);
}

// Pairs each case with each form. The table is built before any fixture exists, which is why its
// rows hold functions of the fixture and not values; case names must be unique, as they go into
// the test names.
INSTANTIATE_TEST_SUITE_P(EveryField, WorkshopReplies,
                         testing::Combine(testing::ValuesIn(cases()), testing::ValuesIn(kFieldForms)),
                         testing_support::fieldCaseName<FieldCase>);

}  // namespace
