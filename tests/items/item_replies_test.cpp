// Every successful reply of the item screens (sale, lock, take-off, wear, change, use, synthesis, batch sell) with
// one of its fields absent, JSON null or of the wrong type, each on a fresh fixture: a field the reply only echoes
// from the request is read as the request named it; any other keeps what the player document holds, and nothing
// shows as done.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/data/constants.h"
#include "items/screens_fixture.h"
#include "support/reply_cases.h"

namespace {

using nlohmann::json;
using screentest::equip;
using screentest::equipId;
using screentest::stack;
using testing_support::BrokenOutcome;
using testing_support::FieldForm;

class ItemReplies;
using Case = testing_support::ReplyFieldCase<ItemReplies>;

// Bag: 20 a plain warrior's sword, 24 a weaker one, 2 and 3 two green items for the batch sell; props: two stacks
// of 100004 (yields items), 35 ten artifact fragments, 37 a warrior's mastery book for skill 101.
class ItemReplies : public screentest::ItemScreensTest,
                    public testing::WithParamInterface<std::tuple<Case, FieldForm>> {
 public:
  json equips() override {
    return json::array(
        {equip(20, equipId(1, 1)), equip(24, equipId(1, 0)), equip(2, equipId(2, 2), 1), equip(3, equipId(3, 2), 1)});
  }
  json props() override {
    return json::array({stack(31, 100004, 2), stack(32, 100004, 3), stack(35, 100801, 10), stack(37, 102111, 1)});
  }
  void reply(const json& payload) { answer(ok(payload)); }
  bool inBag(double id) { return bagRecord(id) != nullptr; }
  bool isWorn(double id) { return worn(id) != nullptr; }
  double amountOf(double stackId) {
    for (const json& s : bagProp())
      if (s["id"] == stackId) return s["amount"].get<double>();
    return 0;
  }
  double gold() { return userInfo->getGold(); }
  void wearOnPlayer(double id) {
    std::optional<json> r = userInfo->removeEquipByIdAndObj(id, HOLDER_BAG);
    ASSERT_TRUE(r);
    userInfo->addEquipByObj(*r, HOLDER_PLAYER);
  }
  void tapOn(engine::Node* n) { press(n); }
  bool notedKey(const std::string& key) { return noted(key); }
  json& doc() { return data(); }
  ItemScreens& items() { return screens; }
  BagTools& bagTools() { return bag.tools; }
  json* bagEquip(double id) { return bagRecord(id); }
  json* wornEquip(double id) { return worn(id); }
  json* propStack(double id) {
    for (json& s : bagProp())
      if (s["id"] == id) return &s;
    return nullptr;
  }
};

json goldGain(double n) { return {{"prop_id", PROP_ID_GOLD}, {"num", n}}; }

void sellTwenty(ItemReplies& t) {
  t.items().detail.ItemDetailEnter(*t.bagEquip(20));
  t.tapOn(t.items().detail.mItemDetailSell);
}
void lockTwenty(ItemReplies& t) {
  t.items().detail.ItemDetailEnter(*t.bagEquip(20));
  t.tapOn(t.items().detail.mItemDetailSuoding);
}
void takeTwentyOff(ItemReplies& t) {
  t.wearOnPlayer(20);
  t.items().detail.ItemDetailEnter(*t.wornEquip(20));
  t.tapOn(t.items().detail.mItemDetailTakeoff);
}
void wearTwenty(ItemReplies& t) {
  t.items().wear.EquipFilterLayerEnter(HOLDER_PLAYER, 1, 1);
  t.tapOn(t.items().wear.wearButtons.at(0));  // 20 scores above 24
}
void changeTwentyForTwentyFour(ItemReplies& t) {
  t.wearOnPlayer(20);
  t.items().change.EquipFilterChangeEnter(*t.wornEquip(20));
  t.tapOn(t.items().change.wearButtons.at(0));
}
void useStack(ItemReplies& t, double id) {
  t.items().prop.PropDetailEnter(*t.propStack(id));
  t.tapOn(t.items().prop.mPropDetailSingleUse);
}
void sellGreens(ItemReplies& t) {
  t.tapOn(t.bagTools().mBagLayerBatchSell);
  t.tapOn(t.bagTools().mBagLayerSellButton[2]);
}

bool twentyLockedWhole(ItemReplies& t) {
  const json* r = t.bagEquip(20);
  return r && (*r)["locked"] == 1 && (*r)["attr"] == json{{"damage", 20}} && (*r)["prop_id"] == equipId(1, 1);
}

std::vector<Case> cases() {
  const json sale = {{"prop", json::array({goldGain(300)})}, {"sell", 20}};
  const json lock = {{"prop",
                      {{"id", 20},
                       {"prop_id", equipId(1, 1)},
                       {"obj", 0},
                       {"attr", {{"damage", 20}}},
                       {"extra", json::object()},
                       {"locked", 1}}}};
  const json worn = {{"id", 20}, {"obj", 1}};
  const json change = {{"id", 20}, {"obj_id", 24}, {"obj", 1}};
  const json use = {{"id", 32}, {"n", 1}, {"t", 14}, {"items", json::array({goldGain(500)})}};
  const json book = {{"id", 37}, {"n", 1}, {"t", 16}, {"skill", {{"id", 101}, {"master", 1}}}};
  const json made = {
      {"id", 35},
      {"n", 10},
      {"items", json::array({{{"prop_id", equipId(1, 3)}, {"num", 1}, {"obj", equip(77, equipId(1, 3))}}})}};
  const json batch = {{"prop", json::array({goldGain(80)})}, {"sell", json::array({2, 3})}};
  const auto useThirtyTwo = [](ItemReplies& t) { useStack(t, 32); };
  const auto useBook = [](ItemReplies& t) { useStack(t, 37); };
  const auto synthesise = [](ItemReplies& t) { useStack(t, 35); };
  const auto soldTwenty = [](ItemReplies& t) { return !t.inBag(20); };
  const auto twentyOff = [](ItemReplies& t) { return t.inBag(20) && !t.isWorn(20); };
  const auto twentyOn = [](ItemReplies& t) { return t.isWorn(20) && !t.inBag(20); };
  const auto changed = [](ItemReplies& t) { return t.isWorn(24) && t.inBag(20); };
  const auto usedOne = [](ItemReplies& t) { return t.amountOf(32) == 2; };
  const auto bookUsed = [](ItemReplies& t) { return t.amountOf(37) != 1 || t.notedKey("desc_use_success"); };
  const auto bookKept = [](ItemReplies& t) { return json{t.amountOf(37), t.doc().value("skill", json())}; };
  const auto fragmentsGone = [](ItemReplies& t) { return t.amountOf(35) == 0; };
  const auto greensSold = [](ItemReplies& t) { return !t.inBag(2) && !t.inBag(3); };
  const auto batchDone = [](ItemReplies& t) { return !t.inBag(2) || t.gold() != 152300; };
  const auto batchKept = [](ItemReplies& t) { return json{t.inBag(2), t.inBag(3), t.gold()}; };
  const std::vector<FieldForm> leftOut = {FieldForm::Absent, FieldForm::Null};
  const std::vector<FieldForm> wrongType = {FieldForm::WrongType};
  using O = BrokenOutcome;
  return {
      // "item/sell": the record sold is the one the request named; gains that cannot be read apply neither.
      {"SaleSoldId", sellTwenty, sale, "sell", O::AsAsked, soldTwenty},
      {"SaleWithoutGains", sellTwenty, sale, "prop", O::AsAsked, soldTwenty, {}, leftOut},
      {"SaleGainsUnreadable", sellTwenty, sale, "prop", O::Keeps,
       [](ItemReplies& t) { return !t.inBag(20) || !t.items().detail.isOpen(); },
       [](ItemReplies& t) {
         return json{t.inBag(20), t.gold()};
       },
       wrongType},
      // "equip/lock": the lock the request asked for is made; the reply's record changes only what it carries.
      {"LockRecord", lockTwenty, lock, "prop", O::AsAsked, twentyLockedWhole},
      {"LockRecordHolder", lockTwenty, lock, "prop/obj", O::AsAsked, twentyLockedWhole},
      {"LockRecordId", lockTwenty, lock, "prop/id", O::AsAsked, twentyLockedWhole},
      {"LockRecordState", lockTwenty, lock, "prop/locked", O::AsAsked, twentyLockedWhole},
      {"LockRecordAttributes", lockTwenty, lock, "prop/attr", O::AsAsked, twentyLockedWhole},
      // "equip/unload", "equip/load", "equip/swap": the ids and holder the request named.
      {"TakeOffId", takeTwentyOff, worn, "id", O::AsAsked, twentyOff},
      {"TakeOffHolder", takeTwentyOff, worn, "obj", O::AsAsked, twentyOff},
      {"WearId", wearTwenty, worn, "id", O::AsAsked, twentyOn},
      {"WearHolder", wearTwenty, worn, "obj", O::AsAsked, twentyOn},
      {"ChangeOff", changeTwentyForTwentyFour, change, "id", O::AsAsked, changed},
      {"ChangeOn", changeTwentyForTwentyFour, change, "obj_id", O::AsAsked, changed},
      {"ChangeHolder", changeTwentyForTwentyFour, change, "obj", O::AsAsked, changed},
      // "item/use": the stack, count and kind the request named; gains or a skill that cannot be read apply
      // nothing.
      {"UseStack", useThirtyTwo, use, "id", O::AsAsked, usedOne},
      {"UseCount", useThirtyTwo, use, "n", O::AsAsked, usedOne},
      {"UseKind", useThirtyTwo, use, "t", O::AsAsked,
       [](ItemReplies& t) { return t.amountOf(32) == 2 && t.gold() == 152300 + 500; }},
      {"UseWithoutGains", useThirtyTwo, use, "items", O::AsAsked, usedOne, {}, leftOut},
      {"UseGainsUnreadable", useThirtyTwo, use, "items", O::Keeps,
       [](ItemReplies& t) { return t.amountOf(32) != 3 || t.notedKey("desc_use_success"); },
       [](ItemReplies& t) {
         return json{t.amountOf(32), t.gold()};
       },
       wrongType},
      {"UseBookSkill", useBook, book, "skill", O::Keeps, bookUsed, bookKept},
      {"UseBookSkillId", useBook, book, "skill/id", O::Keeps, bookUsed, bookKept},
      {"UseBookSkillMastery", useBook, book, "skill/master", O::Keeps, bookUsed, bookKept},
      // "item/synthesismaster": the stack and the ten fragments the request named.
      {"SynthesisStack", synthesise, made, "id", O::AsAsked, fragmentsGone},
      {"SynthesisCount", synthesise, made, "n", O::AsAsked, fragmentsGone},
      {"SynthesisGainsUnreadable", synthesise, made, "items", O::Keeps,
       [](ItemReplies& t) { return t.amountOf(35) != 10 || t.inBag(77); },
       [](ItemReplies& t) {
         return json{t.amountOf(35), t.inBag(77)};
       },
       wrongType},
      // "item/autosell": what was sold and what it gave belong together.
      {"BatchSold", sellGreens, batch, "sell", O::Keeps, batchDone, batchKept},
      {"BatchWithoutGains", sellGreens, batch, "prop", O::AsAsked, greensSold, {}, leftOut},
      {"BatchGainsUnreadable", sellGreens, batch, "prop", O::Keeps, batchDone, batchKept, wrongType},
  };
}

TEST_P(ItemReplies, ABrokenFieldKeepsTheDocumentOrReadsAsTheRequest) {
  ASSERT_EQ(gold(), 152300) << "the cases count from this silver";
  testing_support::checkReplyField<ItemReplies>(*this, std::get<0>(GetParam()), std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(EveryReply, ItemReplies, testing::ValuesIn(testing_support::replyFieldRuns(cases())),
                         testing_support::replyFieldRunName<ItemReplies>);

}  // namespace
