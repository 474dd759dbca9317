/*
 * Counts the equipment in the bag, and turns clicks on the bag's tools into a filter, a batch sale
 * or a bag expansion. `bindInto` registers the widgets and click handlers under their layout
 * names, and `attach` then captions the widgets and moves the popup part into the popup layer. The
 * filter and sale panels share that one part, so opening either hides the other. Sale and
 * expansion go out as requests, and the player document changes only once a successful reply is
 * in. The screen is then told through the `host_` callbacks, after the data has changed.
 */
#include "items/bag/bag_tools.h"

#include <algorithm>
#include <cmath>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/scene/log.h"
#include "engine/scene/screen_events.h"
#include "items/detail/item_detail.h"
#include "items/icon/equip_helper.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {

// Sets the same title for three button states, so the text stays when the button is pressed or
// disabled. A button that the layout did not supply is skipped.
void caption(engine::Button* button, const std::string& title) {
  if (!button) return;
  for (auto s : {engine::Button::State::Normal, engine::Button::State::Highlighted, engine::Button::State::Disabled})
    button->setTitle(s, title);
}

// The key is tested first because reading an absent key from a const json object is undefined. A
// null `stone`, an empty array and an empty object count as no gems; any other value counts as
// gems.
bool hasGems(const json& record) {
  const json* stones = record.contains("stone") ? &record["stone"] : nullptr;
  return stones && !stones->is_null() && !(stones->is_structured() && stones->empty());
}

}  // namespace

// At the starting size 45 expansions are left, and each step bought takes one away: three steps
// above the start give 45 - 3 = 42.
double bagExpansionsLeft(double bagslots) { return 45 - (bagslots - kBagSlotsStart) / kBagSlotStep; }

// One record raises several counters: its place (1 to 10), its colour (11 to 15 by grade, or the
// red slot) and the total at 17. A grade 3 item for place 2 that is not red raises `filter[2]`,
// `filter[13]`, `filter[17]` and `autoSell[3]`.
BagEquipCounts countBagEquipment(const json& bagEquip, const GameData* data) {
  BagEquipCounts c;
  if (!bagEquip.is_array()) return c;
  for (const json& record : bagEquip) {
    const json* row = EquipHelper::staticDataOf(record, data);
    // Without a static row the place is 0, which the range test below drops; the item still counts
    // by colour and in the total.
    const int place = row ? jsonx::integerOr<int>(*row, "place", 0) : 0;
    if (place >= 1 && place <= 10) ++c.filter[static_cast<std::size_t>(place)];
    // Red equipment is counted apart from its grade and never enters `autoSell`, so the sale panel
    // does not offer it.
    if (EquipHelper::isRedEquip(record)) {
      ++c.filter[kFilterRed];
    } else {
      const int grade = EquipHelper::getEquipColor(record).second;
      if (grade >= 1 && grade <= 5) ++c.filter[static_cast<std::size_t>(10 + grade)];
      if (grade >= 1 && grade <= 4) ++c.autoSell[static_cast<std::size_t>(grade)];
    }
    ++c.filter[17];
  }
  return c;
}

// Gives the text key of the reason why a grade cannot be sold, or nothing when the sale may be
// requested. `count` is the caller's number of items of that grade.
std::optional<const char*> batchSellRefusal(const json& bagEquip, int grade, int count) {
  // This test has to come first: with no matching item both flags below would stay true, and the
  // player would be told about gems instead of an empty grade.
  if (count < 1) return "GBL_sellEquip_1";
  bool allGems = true, allLocked = true;
  if (bagEquip.is_array()) {
    for (const json& record : bagEquip) {
      // The same selection as the `autoSell` counters: red items and other grades have no say in
      // the refusal.
      if (EquipHelper::isRedEquip(record) || EquipHelper::getEquipColor(record).second != grade) continue;
      allGems = allGems && hasGems(record);
      allLocked = allLocked && jsonx::numberOr(record, "locked", 0) != 0;
    }
  }
  // When both flags hold, the gem text wins over the lock text.
  if (allGems) return "GBL_sellEquip_2";
  if (allLocked) return "GBL_sellEquip_lock";
  return std::nullopt;
}

std::string BagTools::text(const std::string& key) const {
  return deps_.text(key);
}
std::string BagTools::khText(const std::string& key) const {
  return deps_.khText(key);
}

// Looked up anew on each call and not kept, since the list belongs to the player document. It is
// null without a player, which the callers here treat as an empty list.
json* BagTools::bagEquip() const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  return info ? info->getBagEquip() : nullptr;
}
json* BagTools::self() const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  return info ? info->userSelfInfo() : nullptr;
}

void BagTools::bindInto(engine::LayoutOwner& owner) {
  owner.bindMember("mBagPopLayer", mBagPopLayer);
  owner.bindMember("mBagFilterPanel", mBagFilterPanel);
  owner.bindMember("mBagSellPanel", mBagSellPanel);
  owner.bindMember("mBagLayerEquipFilter", mBagLayerEquipFilter);
  owner.bindMember("mBagLayerBatchSell", mBagLayerBatchSell);
  owner.bindMember("mBagEnlargeBt", mBagEnlargeBt);
  owner.bindMember("mTitleFilterLabel", mTitleFilterLabel);
  owner.bindMember("mBagLayerFilterClose", mBagLayerFilterClose);
  // The arrays are filled from index 1, so an index equals the number in the layout name, and for
  // places also the filter value.
  for (int i = 1; i <= 10; ++i) owner.bindMember("mBagEquipFilterOption" + std::to_string(i), mBagEquipFilterOption[i]);
  for (int i = 1; i <= 6; ++i) owner.bindMember("mBagEquipFilterColor" + std::to_string(i), mBagEquipFilterColor[i]);
  owner.bindMember("mBagEquipFilterAll", mBagEquipFilterAll);
  owner.bindMember("mTitleAutoSell", mTitleAutoSell);
  owner.bindMember("mBagLayerSellClose", mBagLayerSellClose);
  for (int i = 1; i <= 4; ++i) owner.bindMember("mBagLayerSellButton" + std::to_string(i), mBagLayerSellButton[i]);
  owner.bindMember("mBagAutosellDesc", mBagAutosellDesc);
  owner.bindMember("mBatchSellWhite", mBatchSellWhite);
  owner.bindMember("mBatchSellGreen", mBatchSellGreen);
  owner.bindMember("mBatchSellBlue", mBatchSellBlue);
  owner.bindMember("mBatchSellPerge", mBatchSellPerge);
  auto bind = [this, &owner](const char* name, void (BagTools::*method)(engine::Node&)) {
    // The handler holds a life token beside `this`, so a click that arrives after these tools are
    // gone does nothing.
    owner.addHandler(name, [this, method, alive = life_.token()](engine::Node& sender) {
      if (alive) (this->*method)(sender);
    });
  };
  bind("onBagLayerEquipFilter", &BagTools::onBagLayerEquipFilter);
  bind("onBagFilterOptionClick", &BagTools::onBagFilterOptionClick);
  bind("onBagFilterColorClick", &BagTools::onBagFilterColorClick);
  bind("onBagFilterAll", &BagTools::onBagFilterAll);
  bind("onBagFilterClose", &BagTools::onBagFilterClose);
  bind("onBagLayerBatchSell", &BagTools::onBagLayerBatchSell);
  bind("onBagEquipSell", &BagTools::onBagEquipSell);
  bind("onBagBatchSellClose", &BagTools::onBagBatchSellClose);
  bind("onBagLayerEnlargeBtnClick", &BagTools::onBagLayerEnlargeBtnClick);
}

void BagTools::attach() {
  if (mTitleFilterLabel) mTitleFilterLabel->setString(khText("equip_title_filter"));
  caption(mBagLayerFilterClose, text("button_close"));
  if (mTitleAutoSell) mTitleAutoSell->setString(khText("equip_title_autoSell"));
  caption(mBagLayerSellClose, text("button_close"));
  for (int i = 1; i <= 4; ++i) caption(mBagLayerSellButton[i], text("button_sell"));
  if (mBagAutosellDesc) mBagAutosellDesc->setString(text("GBL_sellEquipGet"));
  caption(mBagLayerEquipFilter, text("bag_button_2"));
  caption(mBagLayerBatchSell, text("bag_button_1"));
  caption(mBagEnlargeBt, text("bag_desc2"));
  // If the part has no parent or there is no popup layer, `popup_` stays unset, and the filter and
  // batch-sell buttons then return without opening anything.
  if (!mBagPopLayer || !mBagPopLayer->getParent()) return;
  engine::Layer* layer = popupLayer();
  if (!layer) return;
  std::unique_ptr<engine::Node> part = mBagPopLayer->detachFromParent();
  if (!part) return;
  // Hidden before it joins the popup layer, so the part does not show until a button opens it.
  part->setVisible(false);
  engine::Node* moved = layer->addChild(std::move(part));
  // Every touch inside the popup part stays there.
  SetTouchEventForLayer(*moved, [](const engine::Touch&) {});
  // The layer owns the part from here on. The weak handle turns null if the layer drops it, which
  // is why each use asks the handle first.
  popup_ = engine::WeakHandle<engine::Node>(moved);
}

bool BagTools::popupShown() const {
  const engine::Node* p = popup_.get();
  return p && p->isVisible();
}

void BagTools::hidePopup() {
  if (engine::Node* p = popup_.get()) p->setVisible(false);
}

// ---- the filter

void BagTools::onBagLayerEquipFilter(engine::Node&) {
  engine::Node* p = popup_.get();
  if (!p) return;
  p->setVisible(true);
  if (mBagFilterPanel) mBagFilterPanel->setVisible(true);
  if (mBagSellPanel) mBagSellPanel->setVisible(false);
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const json* equips = bagEquip();
  // Counted afresh at each opening, so the captions match the bag as it is now.
  equipFilterCount = countBagEquipment(equips ? *equips : json(), data).filter;
  auto count = [this](int filter) { return " * " + std::to_string(equipFilterCount[static_cast<std::size_t>(filter)]); };
  for (int i = 1; i <= 10; ++i) caption(mBagEquipFilterOption[i], text("equip_place_" + std::to_string(i)) + count(i));
  // The five grades sit at 11 to 15, so grade 2 shows the count of filter 12.
  for (int i = 1; i <= 5; ++i) caption(mBagEquipFilterColor[i], text("CD_equipColor_" + std::to_string(i)) + count(10 + i));
  caption(mBagEquipFilterColor[6], text("lan_artifact") + count(kFilterRed));
  caption(mBagEquipFilterAll, text("GBL_allEquip") + count(17));
  engine::popupShown("BagFilter");
}

// Shared end of the three filter handlers: the filter is passed on, then the popup closes.
void BagTools::choose(int filter) {
  if (host_.applyFilter) host_.applyFilter(filter);
  hidePopup();
}

void BagTools::onBagFilterOptionClick(engine::Node& sender) { choose(sender.getTag()); }
// Colour buttons are tagged from 1, and adding 10 moves them past the ten places: tag 3 selects
// filter 13.
void BagTools::onBagFilterColorClick(engine::Node& sender) { choose(sender.getTag() + 10); }
void BagTools::onBagFilterAll(engine::Node&) { choose(17); }
void BagTools::onBagFilterClose(engine::Node&) { hidePopup(); }

// ---- batch sell

void BagTools::onBagLayerBatchSell(engine::Node&) {
  engine::Node* p = popup_.get();
  if (!p) return;
  p->setVisible(true);
  if (mBagSellPanel) mBagSellPanel->setVisible(true);
  if (mBagFilterPanel) mBagFilterPanel->setVisible(false);
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const json* equips = bagEquip();
  // These counts are kept until the next opening; `onBagEquipSell` uses them for its check on an
  // empty grade.
  autoSellCount = countBagEquipment(equips ? *equips : json(), data).autoSell;
  // Slot 0 is an unused null, so that the grade indexes the labels directly.
  const std::array<engine::Label*, 5> labels = {nullptr, mBatchSellWhite, mBatchSellGreen, mBatchSellBlue,
                                                mBatchSellPerge};
  for (int g = 1; g <= 4; ++g) {
    if (labels[static_cast<std::size_t>(g)])
      labels[static_cast<std::size_t>(g)]->setString(text("CD_equipColor_" + std::to_string(g)) + "*" +
                                                     std::to_string(autoSellCount[static_cast<std::size_t>(g)]));
  }
  engine::popupShown("BagBatchSell");
}

void BagTools::onBagEquipSell(engine::Node& sender) {
  const int grade = sender.getTag();
  // The range test also protects the index into `autoSellCount`. While a sale awaits its reply,
  // further clicks are dropped, so only one request is open at a time.
  if (grade < 1 || grade > 4 || sellPending) return;
  const json* equips = bagEquip();
  if (std::optional<const char*> refusal =
          batchSellRefusal(equips ? *equips : json(), grade, autoSellCount[static_cast<std::size_t>(grade)])) {
    CommonNote(text(*refusal));
    return;
  }
  setSDKEvent("Bag_Sell");
  // Set before the request goes out, so that `sold` clears it even if the reply were delivered
  // within the call.
  sellPending = true;
  // The request counts grades from 0, so grade 3 is sent as `quality=2`.
  HttpSend("item/autosell", {"quality=" + std::to_string(grade - 1)}, [this, alive = life_.token()](const json& r) {
    if (alive) sold(r);
  });
}

void BagTools::sold(const json& reply) {
  // Cleared before any of the early returns, so a failed or unreadable reply does not block the
  // next sale.
  sellPending = false;
  const Reply r(reply);
  if (reply.is_null() || !r.succeeded()) return;  // the panel stays open
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  UserAttr* attr = deps_.userAttr ? deps_.userAttr() : nullptr;
  const json& data = r.payload();
  if (!data.is_null() && info) {
    // The ids sold and the gains belong together: a reply that does not name what it sold, or names it or its
    // gains in a form the client cannot read, applies neither, and the panel stays as it was.
    ReplyChanges changes(r, "item/autosell");
    changes.gains("prop", ReplyNeed::Optional);
    const json* sold = jsonx::member(data, "sell");
    // An empty list passes this test: nothing is then removed, while the gains still apply.
    const bool soldReadable = sold && sold->is_array() &&
                              std::all_of(sold->begin(), sold->end(), [](const json& id) { return id.is_number(); });
    // Checked before the first write to the player document, so a rejected reply leaves it
    // untouched.
    if (!changes.ok() || !soldReadable) {
      if (!soldReadable) engine::logLine("item/autosell: the sold ids are no list of ids; nothing applied");
      return;
    }
    applySaleGains(deps_, *info, r.array("prop"));
    for (const json& id : r.array("sell")) {
      const double n = id.get<double>();
      info->removeEquipByIdAndObj(n, HOLDER_BAG);
      if (attr) attr->compareAaEquipScore(n);
    }
  }
  hidePopup();
  if (mBagSellPanel) mBagSellPanel->setVisible(false);
  // Comes after the removals, so the new layout no longer contains the sold items.
  if (host_.relayoutFromTop) host_.relayoutFromTop();
}

void BagTools::onBagBatchSellClose(engine::Node&) { hidePopup(); }

// ---- expansion

void BagTools::onBagLayerEnlargeBtnClick(engine::Node&) {
  const json* s = self();
  if (!s) return;
  // Having exactly the price is enough. With less, the shortage note replaces the confirmation and
  // nothing is sent.
  if (jsonx::numberOr(*s, "cash", 0) < kBagSlotPrice) {
    if (deps_.CommonCashNeed) deps_.CommonCashNeed();
    return;
  }
  // The text's one number; the text itself is never a format.
  std::string line = text("GBL_externBag_3");
  const std::string left = jsonx::numberText(bagExpansionsLeft(jsonx::numberOr(*s, "bagslots", kBagSlotsStart)));
  // Replaces the first `%d` only; a text without one is shown as it is.
  if (const std::size_t at = line.find("%d"); at != std::string::npos) line.replace(at, 2, left);
  auto content = CreateCommonLabel(line, std::nullopt, FontSize4);
  // Nothing is sent until the player confirms. The popup can outlive these tools, hence the life
  // token in its callback.
  CreateSmallPopupWithCancel(std::string("expandbag"), std::move(content), [this, alive = life_.token()] {
    if (alive) expand();
  }, true);
}

void BagTools::expand() {
  // Read again here, because the document may have changed while the confirmation was open.
  const json* s = self();
  if (!s) return;
  // At the upper limit the player gets a note and no request is made.
  if (jsonx::numberOr(*s, "bagslots", kBagSlotsStart) >= kBagSlotsMost) {
    CommonNote(text("GBL_externBag_1"));
    return;
  }
  setSDKEvent("Bag_Expand_Pack");
  HttpSend("shop/bagslot", {}, [this, alive = life_.token()](const json& r) {
    if (alive) expanded(r);
  });
}

void BagTools::expanded(const json& reply) {
  json* s = self();
  if (!s) return;
  if (!Reply(reply).succeeded()) {
    // A failed reply is explained only when no expansions are left; after other failures this
    // method shows nothing and changes nothing.
    if (bagExpansionsLeft(jsonx::numberOr(*s, "bagslots", kBagSlotsStart)) <= 0) CommonNote(text("GBL_externBag_1"));
    return;
  }
  CommonNote(text("GBL_externBag_2"));
  (*s)["cash"] = jsonx::numberOr(*s, "cash", 0) - kBagSlotPrice;
  (*s)["bagslots"] = jsonx::numberOr(*s, "bagslots", kBagSlotsStart) + kBagSlotStep;
  // Both callbacks run after cash and slots are written, so the capacity label and the bag-full
  // mark can work from the new values.
  if (host_.refrehBagCapCapbility) host_.refrehBagCapCapbility();
  if (deps_.SetBagFullEffect) deps_.SetBagFullEffect();
}
