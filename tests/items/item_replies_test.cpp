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
#include "support/reply_table.h"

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
  const json lockReply = {{"prop",
                           {{"id", 20},
                            {"prop_id", equipId(1, 1)},
                            {"obj", 0},
                            {"attr", {{"damage", 20}}},
                            {"extra", json::object()},
                            {"locked", 1}}}};
  const json madeItem = {{"prop_id", equipId(1, 3)}, {"num", 1}, {"obj", equip(77, equipId(1, 3))}};
  auto soldTwenty = [](ItemReplies& t) { return !t.inBag(20); };
  auto usedOne = [](ItemReplies& t) { return t.amountOf(32) == 2; };
  auto fragmentsGone = [](ItemReplies& t) { return t.amountOf(35) == 0; };
  auto greensSold = [](ItemReplies& t) { return !t.inBag(2) && !t.inBag(3); };
  return {
      // "item/sell": the record sold is the one the request named; gains that cannot be read apply neither.
      {"SaleSoldId",
       sellTwenty,
       {{"prop", json::array({goldGain(300)})}, {"sell", 20}},
       "sell",
       BrokenOutcome::AsAsked,
       soldTwenty},
      {"SaleWithoutGains",
       sellTwenty,
       {{"prop", json::array({goldGain(300)})}, {"sell", 20}},
       "prop",
       BrokenOutcome::AsAsked,
       soldTwenty,
       {},
       {FieldForm::Absent, FieldForm::Null}},
      {"SaleGainsUnreadable",
       sellTwenty,
       {{"prop", json::array({goldGain(300)})}, {"sell", 20}},
       "prop",
       BrokenOutcome::Keeps,
       [](ItemReplies& t) { return !t.inBag(20) || !t.items().detail.isOpen(); },
       [](ItemReplies& t) {
         return json{t.inBag(20), t.gold()};
       },
       {FieldForm::WrongType}},
      // "equip/lock": the lock the request asked for is made; the reply's record changes only what it carries.
      {"LockRecord", lockTwenty, lockReply, "prop", BrokenOutcome::AsAsked, twentyLockedWhole},
      {"LockRecordHolder", lockTwenty, lockReply, "prop/obj", BrokenOutcome::AsAsked, twentyLockedWhole},
      {"LockRecordId", lockTwenty, lockReply, "prop/id", BrokenOutcome::AsAsked, twentyLockedWhole},
      {"LockRecordState", lockTwenty, lockReply, "prop/locked", BrokenOutcome::AsAsked, twentyLockedWhole},
      {"LockRecordAttributes", lockTwenty, lockReply, "prop/attr", BrokenOutcome::AsAsked, twentyLockedWhole},
      // "equip/unload", "equip/load", "equip/swap": the ids and holder the request named.
      {"TakeOffId",
       takeTwentyOff,
       {{"id", 20}, {"obj", 1}},
       "id",
       BrokenOutcome::AsAsked,
       [](ItemReplies& t) { return t.inBag(20) && !t.isWorn(20); }},
      {"TakeOffHolder",
       takeTwentyOff,
       {{"id", 20}, {"obj", 1}},
       "obj",
       BrokenOutcome::AsAsked,
       [](ItemReplies& t) { return t.inBag(20) && !t.isWorn(20); }},
      {"WearId",
       wearTwenty,
       {{"id", 20}, {"obj", 1}},
       "id",
       BrokenOutcome::AsAsked,
       [](ItemReplies& t) { return t.isWorn(20) && !t.inBag(20); }},
      {"WearHolder",
       wearTwenty,
       {{"id", 20}, {"obj", 1}},
       "obj",
       BrokenOutcome::AsAsked,
       [](ItemReplies& t) { return t.isWorn(20) && !t.inBag(20); }},
      {"ChangeOff",
       changeTwentyForTwentyFour,
       {{"id", 20}, {"obj_id", 24}, {"obj", 1}},
       "id",
       BrokenOutcome::AsAsked,
       [](ItemReplies& t) { return t.isWorn(24) && t.inBag(20); }},
      {"ChangeOn",
       changeTwentyForTwentyFour,
       {{"id", 20}, {"obj_id", 24}, {"obj", 1}},
       "obj_id",
       BrokenOutcome::AsAsked,
       [](ItemReplies& t) { return t.isWorn(24) && t.inBag(20); }},
      {"ChangeHolder",
       changeTwentyForTwentyFour,
       {{"id", 20}, {"obj_id", 24}, {"obj", 1}},
       "obj",
       BrokenOutcome::AsAsked,
       [](ItemReplies& t) { return t.isWorn(24) && t.inBag(20); }},
      // "item/use": the stack, count and kind the request named; gains that cannot be read apply nothing.
      {"UseStack",
       [](ItemReplies& t) { useStack(t, 32); },
       {{"id", 32}, {"n", 1}, {"t", 14}, {"items", json::array({goldGain(500)})}},
       "id",
       BrokenOutcome::AsAsked,
       usedOne},
      {"UseCount",
       [](ItemReplies& t) { useStack(t, 32); },
       {{"id", 32}, {"n", 1}, {"t", 14}, {"items", json::array({goldGain(500)})}},
       "n",
       BrokenOutcome::AsAsked,
       usedOne},
      {"UseKind",
       [](ItemReplies& t) { useStack(t, 32); },
       {{"id", 32}, {"n", 1}, {"t", 14}, {"items", json::array({goldGain(500)})}},
       "t",
       BrokenOutcome::AsAsked,
       [](ItemReplies& t) { return t.amountOf(32) == 2 && t.gold() == 152300 + 500; }},
      {"UseWithoutGains",
       [](ItemReplies& t) { useStack(t, 32); },
       {{"id", 32}, {"n", 1}, {"t", 14}, {"items", json::array({goldGain(500)})}},
       "items",
       BrokenOutcome::AsAsked,
       usedOne,
       {},
       {FieldForm::Absent, FieldForm::Null}},
      {"UseGainsUnreadable",
       [](ItemReplies& t) { useStack(t, 32); },
       {{"id", 32}, {"n", 1}, {"t", 14}, {"items", json::array({goldGain(500)})}},
       "items",
       BrokenOutcome::Keeps,
       [](ItemReplies& t) { return t.amountOf(32) != 3 || t.notedKey("desc_use_success"); },
       [](ItemReplies& t) {
         return json{t.amountOf(32), t.gold()};
       },
       {FieldForm::WrongType}},
      {"UseBookSkill",
       [](ItemReplies& t) { useStack(t, 37); },
       {{"id", 37}, {"n", 1}, {"t", 16}, {"skill", {{"id", 101}, {"master", 1}}}},
       "skill",
       BrokenOutcome::Keeps,
       [](ItemReplies& t) { return t.amountOf(37) != 1 || t.notedKey("desc_use_success"); },
       [](ItemReplies& t) {
         return json{t.amountOf(37), t.doc().value("skill", json())};
       }},
      {"UseBookSkillId",
       [](ItemReplies& t) { useStack(t, 37); },
       {{"id", 37}, {"n", 1}, {"t", 16}, {"skill", {{"id", 101}, {"master", 1}}}},
       "skill/id",
       BrokenOutcome::Keeps,
       [](ItemReplies& t) { return t.amountOf(37) != 1 || t.notedKey("desc_use_success"); },
       [](ItemReplies& t) {
         return json{t.amountOf(37), t.doc().value("skill", json())};
       }},
      {"UseBookSkillMastery",
       [](ItemReplies& t) { useStack(t, 37); },
       {{"id", 37}, {"n", 1}, {"t", 16}, {"skill", {{"id", 101}, {"master", 1}}}},
       "skill/master",
       BrokenOutcome::Keeps,
       [](ItemReplies& t) { return t.amountOf(37) != 1 || t.notedKey("desc_use_success"); },
       [](ItemReplies& t) {
         return json{t.amountOf(37), t.doc().value("skill", json())};
       }},
      // "item/synthesismaster": the stack and the ten fragments the request named.
      {"SynthesisStack",
       [](ItemReplies& t) { useStack(t, 35); },
       {{"id", 35}, {"n", 10}, {"items", json::array({madeItem})}},
       "id",
       BrokenOutcome::AsAsked,
       fragmentsGone},
      {"SynthesisCount",
       [](ItemReplies& t) { useStack(t, 35); },
       {{"id", 35}, {"n", 10}, {"items", json::array({madeItem})}},
       "n",
       BrokenOutcome::AsAsked,
       fragmentsGone},
      {"SynthesisGainsUnreadable",
       [](ItemReplies& t) { useStack(t, 35); },
       {{"id", 35}, {"n", 10}, {"items", json::array({madeItem})}},
       "items",
       BrokenOutcome::Keeps,
       [](ItemReplies& t) { return t.amountOf(35) != 10 || t.inBag(77); },
       [](ItemReplies& t) {
         return json{t.amountOf(35), t.inBag(77)};
       },
       {FieldForm::WrongType}},
      // "item/autosell": what was sold and what it gave belong together.
      {"BatchSold",
       sellGreens,
       {{"prop", json::array({goldGain(80)})}, {"sell", json::array({2, 3})}},
       "sell",
       BrokenOutcome::Keeps,
       [](ItemReplies& t) { return !t.inBag(2) || t.gold() != 152300; },
       [](ItemReplies& t) {
         return json{t.inBag(2), t.inBag(3), t.gold()};
       }},
      {"BatchWithoutGains",
       sellGreens,
       {{"prop", json::array({goldGain(80)})}, {"sell", json::array({2, 3})}},
       "prop",
       BrokenOutcome::AsAsked,
       greensSold,
       {},
       {FieldForm::Absent, FieldForm::Null}},
      {"BatchGainsUnreadable",
       sellGreens,
       {{"prop", json::array({goldGain(80)})}, {"sell", json::array({2, 3})}},
       "prop",
       BrokenOutcome::Keeps,
       [](ItemReplies& t) { return !t.inBag(2) || t.gold() != 152300; },
       [](ItemReplies& t) {
         return json{t.inBag(2), t.inBag(3), t.gold()};
       },
       {FieldForm::WrongType}},
  };
}

TEST_P(ItemReplies, ABrokenFieldKeepsTheDocumentOrReadsAsTheRequest) {
  ASSERT_EQ(gold(), 152300) << "the cases count from this silver";
  testing_support::checkReplyField<ItemReplies>(*this, std::get<0>(GetParam()), std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(EveryReply, ItemReplies, testing::ValuesIn(testing_support::replyFieldRuns(cases())),
                         testing_support::replyFieldRunName<ItemReplies>);

}  // namespace
