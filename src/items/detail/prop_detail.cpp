/*
 * Drives the popup for one stack of the bag: the static row's ptype selects the buttons and, on a
 * tap, the action. Some actions close the popup and enter another screen; the others check the
 * count and send a request. What was asked travels with the reply handler, which first tests that
 * the gains can be read, then takes the used items away, applies the gains and refreshes the list,
 * and touches the popup last, if it still shows that stack. The usePending flag is shared by both
 * kinds of request and holds back further taps while a reply is awaited.
 */
#include "items/detail/prop_detail.h"

#include <algorithm>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/net/request_items.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/log.h"
#include "engine/scene/screen_events.h"
#include "items/icon/equip_helper.h"
#include "items/items_seams.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {

constexpr const char* kLayout = "items/detail/PropDetail";

// The three states share one title, so a press does not change the text; a null button is skipped.
void caption(engine::Button* button, const std::string& title) {
  if (!button) return;
  for (auto s : {engine::Button::State::Normal, engine::Button::State::Highlighted, engine::Button::State::Disabled})
    button->setTitle(s, title);
}

// The mastery of a skill in the player's skill list (0 for a skill without it or not learnt).
double skillMaster(const json* data, double skillId) {
  if (!data) return 0;
  const json& skills = jsonx::arrayOrEmpty(*data, "skill");
  // A list entry without a readable id yields an empty optional, which equals no skill id, so it
  // is passed over.
  for (const json& s : skills)
    if (jsonx::number(s, "id") == skillId) return jsonx::numberOr(s, "master", 0);
  return 0;
}

}  // namespace

PropDetailButtons propDetailButtons(double ptype, double amount) {
  PropDetailButtons b;
  const int t = static_cast<int>(ptype);
  // A fractional type matches no case: 5.5 is cut to 5, differs from 5.5 and gets no buttons.
  if (t != ptype) return b;
  switch (t) {
    case 1:
    case 2:
    case 3:
      b.close = true;
      break;
    case 4:
    case 14:
    case 16:
      b.singleUse = true;
      b.singleUseCaption = "propdetail_button1";
      break;
    case 5:
      b.open1 = b.open10 = true;
      // The caption follows what onPropDetailOpen10 will send: a stack of 25 opens 10, a stack of
      // 7 opens all 7. Exactly 10 takes the second caption, since the stack is then emptied.
      b.open10Caption = amount > 10 ? "propdetail_button3" : "propdetail_button4";
      break;
    case 6:
      b.singleUse = true;
      b.singleUseCaption = "stoneup_button1";
      break;
    case 9:
    case 10:
    case 11:
      b.singleUse = true;
      b.singleUseCaption = "propdetail_button5";
      break;
    // Types without a case, such as 7 or 12, show no button at all; a touch outside the body still
    // closes the popup.
    default:
      break;
  }
  return b;
}

// The names must match those in the layout and be bound before PropDetailEnter passes this object
// to loadLayout.
PropDetail::PropDetail() {
  bindMember("mPropDetailSwallowLayer", mPropDetailSwallowLayer);
  bindMember("mPropBackLayer", mPropBackLayer);
  bindMember("mPropDetailBgLayer", mPropDetailBgLayer);
  bindMember("mPropDetailName", mPropDetailName);
  bindMember("mPropDetailDesc", mPropDetailDesc);
  bindMember("mTitlePropDetail", mTitlePropDetail);
  bindMember("mPropDetailUserClose", mPropDetailUserClose);
  bindMember("mPropDetailSingleUse", mPropDetailSingleUse);
  bindMember("mPropDetailOpen1", mPropDetailOpen1);
  bindMember("mPropDetailOpen10", mPropDetailOpen10);
  bindHandler("onPropDetailClose", &PropDetail::onPropDetailClose);
  bindHandler("onPropDetailSingleUse", &PropDetail::onPropDetailSingleUse);
  bindHandler("onPropDetailOpen1", &PropDetail::onPropDetailOpen1);
  bindHandler("onPropDetailOpen10", &PropDetail::onPropDetailOpen10);
}

std::string PropDetail::text(const std::string& key) const {
  return deps_.text(key);
}

json* PropDetail::stack() const {
  const std::optional<double> id = jsonx::number(itemInfo, "id");
  return id ? stackById(*id) : nullptr;
}

// Searches the player document on each call and keeps no pointer, because adding or removing
// stacks can move the array's elements. The result is good only until bag_prop next changes. Null
// means no player data or no such stack.
json* PropDetail::stackById(double id) const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  json* data = info ? info->data() : nullptr;
  json* props = data ? jsonx::arrayAt(*data, "bag_prop") : nullptr;
  if (!props) return nullptr;
  for (json& s : *props)
    if (jsonx::number(s, "id") == id) return &s;
  return nullptr;
}

// While a reply was on its way the player may have closed the popup or opened it for another
// stack, so both conditions are needed.
bool PropDetail::showing(const UseRequest& asked) const {
  return isOpen() && jsonx::number(itemInfo, "id") == asked.stackId;
}

// Fixes the stack's values at the moment of the tap, so the reply can be read even after itemInfo
// has changed. Without a readable id there is no request. A missing static row gives type 0, for
// which the reply handler has no case.
std::optional<PropDetail::UseRequest> PropDetail::request(double n) const {
  const std::optional<double> id = jsonx::number(itemInfo, "id");
  if (!id) return std::nullopt;
  const json* row = staticRow();
  return UseRequest{*id, jsonx::numberOr(itemInfo, "prop_id", 0), n, row ? jsonx::integerOr<int>(*row, "ptype", 0) : 0};
}

// The count in the player document comes first; the copy in itemInfo serves only when the stack is
// not found there.
double PropDetail::amount() const {
  const json* s = stack();
  return jsonx::numberOr(s ? *s : itemInfo, "amount", 0);
}

const json* PropDetail::staticRow() const {
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  return data ? data->getPropDataTable(itemInfo.value("prop_id", json())) : nullptr;
}

void PropDetail::PropDetailEnter(const json& record, bool bInShop) {
  if (isOpen()) return;
  engine::Layer* layer = popupLayer();
  if (!layer) return;
  engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
  engine::SpriteFrameCache::instance().loadSheet("Tasks");
  engine::LayoutResult layout = engine::loadLayout(kLayout, *this);
  engine::Node* root = layer->addChild(std::move(layout.root));
  topNode_ = engine::WeakHandle<engine::Node>(root);
  usePending = false;
  caption(mPropDetailUserClose, text("button_close"));
  caption(mPropDetailSingleUse, text("propdetail_button1"));
  caption(mPropDetailOpen1, text("propdetail_button2"));
  if (mTitlePropDetail) {
    const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
    // Without language tables the title shows the key itself.
    mTitlePropDetail->setString(lan ? lan->KHMultiLan("mTitlePropDetail") : "mTitlePropDetail");
  }
  // Must come before initPropDetaile, which finds the static row and the amount through itemInfo.
  itemInfo = record.is_object() ? record : json::object();
  initPropDetaile(bInShop);
  auto made = BagItem::create();
  made->setCanTouch(false);
  made->setItemType(BAG_ITEM_TYPE_THING);
  made->setPosition(100, 220);
  icon = mPropDetailBgLayer->addChild(std::move(made));
  icon->setItemInfoTable(&itemInfo);
  if (icon->itemName) icon->itemName->setVisible(false);
  icon->setItemSprite(propFrameName(itemInfo.value("prop_id", json())));
  engine::popupShown("PropDetail");
}

void PropDetail::initPropDetaile(bool bInShop) {
  inShop = bInShop;
  // A touch released on the area around the body closes the popup; the body keeps its touches.
  if (mPropDetailSwallowLayer)
    SetTouchEventForLayer(*mPropDetailSwallowLayer, [this, alive = life_.token()](const engine::Touch&) {
      if (alive) PropDetailExit();
    });
  if (mPropBackLayer) SetTouchEventForLayer(*mPropBackLayer, [](const engine::Touch&) {});
  const json* row = staticRow();
  // An item without a static row still opens, with a substitute name and an empty description.
  if (mPropDetailName) mPropDetailName->setString(text(row ? jsonx::textOr(*row, "name") : "bag_unknown_item"));
  if (mPropDetailDesc) mPropDetailDesc->setString(row ? text(jsonx::textOr(*row, "desc")) : "");
  // This method runs again after a use, so the buttons of the previous state are hidden before the
  // fitting ones are shown.
  for (engine::Button* b : {mPropDetailUserClose, mPropDetailSingleUse, mPropDetailOpen1, mPropDetailOpen10})
    if (b) b->setVisible(false);
  // A shop view and an item without a static row end here, with all buttons hidden.
  if (bInShop || !row) return;
  const PropDetailButtons b = propDetailButtons(jsonx::numberOr(*row, "ptype", 0), amount());
  if (mPropDetailUserClose) mPropDetailUserClose->setVisible(b.close);
  if (mPropDetailSingleUse) {
    mPropDetailSingleUse->setVisible(b.singleUse);
    if (b.singleUse) caption(mPropDetailSingleUse, text(b.singleUseCaption));
  }
  if (mPropDetailOpen1) mPropDetailOpen1->setVisible(b.open1);
  if (mPropDetailOpen10) {
    mPropDetailOpen10->setVisible(b.open10);
    if (b.open10) caption(mPropDetailOpen10, text(b.open10Caption));
  }
}

void PropDetail::RefreshPropDetail(const json& record) {
  if (!icon || !isOpen()) return;
  itemInfo = record;
  icon->setItemInfoTable(&itemInfo);
  if (icon->itemName) icon->itemName->setVisible(false);
  icon->setItemSprite(propFrameName(itemInfo.value("prop_id", json())));
  // The buttons are set again because the amount may have crossed ten: when a stack of 12 falls to
  // 2, the button for ten changes its caption.
  initPropDetaile(false);
}

// The icon belongs to the removed root, so its pointer is cleared too. itemInfo and usePending are
// left as they are.
void PropDetail::PropDetailExit() {
  if (engine::Node* root = topNode_.get()) root->removeFromParent();
  topNode_ = {};
  icon = nullptr;
}

void PropDetail::onPropDetailClose(engine::Node&) { PropDetailExit(); }

void PropDetail::onPropDetailSingleUse(engine::Node&) {
  const json* row = staticRow();
  if (!row) return;
  const int ptype = jsonx::integerOr<int>(*row, "ptype", 0);
  ItemsSeams* seams = deps_.seams ? deps_.seams() : nullptr;
  switch (ptype) {
    case 10:
    case 11: {
      // The id is read before the popup closes; this branch sends no request and leaves the rest
      // to the merge popup.
      const double propId = jsonx::numberOr(itemInfo, "prop_id", 0);
      PropDetailExit();
      if (seams) seams->PillMergePopup(propId);
      return;
    }
    case 9:
      doMasterPiecesUse(kMasterPieces);
      return;
    case 4:
    case 14:
      doPropUse(1);
      return;
    case 16: {
      UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
      const json* self = info ? info->userSelfInfo() : nullptr;
      // Missing player data is treated like a wrong role. Past this check self is set, which means
      // info is set too and can be used without another test.
      if (!self || jsonx::numberOr(*row, "role", 0) != jsonx::numberOr(*self, "role", 0)) {
        CommonNote(text("skill_desc44"));
        return;
      }
      // For this type attr_value is the id of a skill, and the item's level must be above the
      // mastery already reached. Level 3 against mastery 3 is refused, against mastery 2 it is
      // sent. A skill not learnt counts as 0.
      if (jsonx::numberOr(*row, "level", 0) <= skillMaster(info->data(), jsonx::numberOr(*row, "attr_value", 0))) {
        CommonNote(text("skill_desc45"));
        return;
      }
      doPropUse(1);
      return;
    }
    case 6:
      if (jsonx::numberOr(*row, "level", 0) < STONE_LEVEL_MAX) {
        // Copied out of the document, since a pointer into the bag's array might not outlast a
        // change made by the next screen. A gem already at the highest level gets a note instead,
        // and the popup stays.
        const json gem = stack() ? *stack() : itemInfo;
        PropDetailExit();
        if (seams) seams->StoneUpGradeLayerEnter(gem);
      } else {
        CommonNote(text("stoneup_desc1"));
      }
      return;
    default:
      return;
  }
}

void PropDetail::onPropDetailOpen1(engine::Node&) { doPropUse(1); }

void PropDetail::onPropDetailOpen10(engine::Node&) { doPropUse(std::min(amount(), 10.0)); }

void PropDetail::doPropUse(double n) {
  if (usePending) return;
  // A local check that spares a request the stack cannot cover.
  if (amount() < n) {
    CommonNote(text("desc_count_need"));
    return;
  }
  const std::optional<UseRequest> asked = request(n);
  if (!asked) return;
  // Set only after the last early return; set sooner, a missing id would leave the buttons dead
  // until the next opening.
  usePending = true;
  HttpSend("item/use", {requestItem("id", itemInfo, "id"), requestItem("n", n)},
           [this, alive = life_.token(), asked = *asked](const json& reply) {
             if (alive) used(reply, asked);
           });
}

// Changes nothing in the document until every part of the reply it needs has been read. Only then
// do the removal, the gains, the list and the popup follow.
void PropDetail::used(const json& reply, const UseRequest& asked) {
  usePending = false;
  const Reply r(reply);
  if (reply.is_null() || !r.succeeded()) return;
  // A reply about another stack only says that the use went through.
  if (r.number("id").value_or(asked.stackId) != asked.stackId) {
    CommonNote(text("desc_use_success"));
    return;
  }
  // Values the reply leaves out are taken from the request.
  const double n = r.number("n").value_or(asked.n);
  const int kind = r.integer<int>("t").value_or(asked.ptype);
  ReplyChanges changes(r, "item/use");
  // The gains are only read and tested here; apply writes them further down, after the used items
  // are gone.
  if (kind == 5 || kind == 14) changes.gains("items", ReplyNeed::Optional);
  const json& skill = r.object("skill");
  // Kind 16 needs both numbers: the id to find the skill and the mastery to store.
  const bool skillReadable = kind != 16 || (jsonx::number(skill, "id") && jsonx::number(skill, "master"));
  if (!changes.ok() || !skillReadable) {
    if (!skillReadable) engine::logLine("item/use: the reply's skill cannot be read; nothing applied");
    return;
  }
  const json& items = r.array("items");
  CommonNote(text("desc_use_success"));
  // The stack the player opened, as the document holds it before the removal.
  const json* before = stackById(asked.stackId);
  // Worked out before the removal, which lowers the amount and may invalidate the pointer. Of 3
  // items, using 3 leaves 0 and the stack is used up; using 2 leaves 1 and the popup can stay. A
  // stack not found counts as used up.
  const bool usedUp = (before ? jsonx::numberOr(*before, "amount", 0) : 0) - n < 1;
  if (deps_.removePropFromBag) deps_.removePropFromBag(asked.stackId, n);
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  auto task = [this](int index) {
    if (deps_.setMainTaskByIndex) deps_.setMainTaskByIndex(index);
  };
  switch (kind) {
    case 5:
      if (info && jsonx::present(r.payload(), "items")) {
        changes.apply(*info);
        info->addPropNote(items);
        task(24);
      }
      break;
    // Handled like kind 5, but without the task call.
    case 14:
      if (info && jsonx::present(r.payload(), "items")) {
        changes.apply(*info);
        info->addPropNote(items);
      }
      break;
    case 16: {
      json* data = info ? info->data() : nullptr;
      json* skills = data ? jsonx::ensureArray(*data, "skill") : nullptr;
      if (!skills) break;
      // A skill already in the list only has its mastery replaced. A new one is appended whole,
      // and only that case makes the task call.
      bool known = false;
      for (json& s : *skills) {
        if (jsonx::number(s, "id") != jsonx::number(skill, "id")) continue;
        s["master"] = skill["master"];
        known = true;
      }
      if (!known) {
        skills->push_back(skill);
        task(33);
      }
      break;
    }
    case 4:
      // The button for this type sends a count of 1, and boss_num rises by 1, starting from 0 when
      // it is missing.
      if (json* self = info ? info->userSelfInfo() : nullptr) {
        (*self)["boss_num"] = jsonx::numberOr(*self, "boss_num", 0) + 1;
        task(3);
      }
      break;
    default:
      break;
  }
  if (deps_.RefreshBagScrollLayer) deps_.RefreshBagScrollLayer();
  // The bag is up to date by now, whichever popup is open. The stack is looked up again below,
  // because the earlier pointer may not have survived the removal.
  if (!showing(asked)) return;
  if (usedUp) {
    PropDetailExit();
  } else if (const json* s = stackById(asked.stackId)) {
    RefreshPropDetail(*s);
  }
}

// Keeps the same guards in the same order as doPropUse and shares its pending flag.
void PropDetail::doMasterPiecesUse(double n) {
  if (usePending) return;
  if (amount() < n) {
    CommonNote(text("desc_count_need"));
    return;
  }
  const std::optional<UseRequest> asked = request(n);
  if (!asked) return;
  usePending = true;
  // The count is not part of the request. It served the check above and stands in when the reply
  // names no count.
  HttpSend("item/synthesismaster", {requestItem("id", itemInfo, "id")},
           [this, alive = life_.token(), asked = *asked](const json& reply) {
             if (alive) synthesised(reply, asked);
           });
}

void PropDetail::synthesised(const json& reply, const UseRequest& asked) {
  usePending = false;
  const Reply r(reply);
  if (reply.is_null() || !r.succeeded()) return;
  // Unlike a plain use, a reply about another stack ends here without a note.
  if (r.number("id").value_or(asked.stackId) != asked.stackId) return;
  ReplyChanges changes(r, "item/synthesismaster");
  // Tested before the pieces are removed, so a reply that cannot be read takes nothing from the
  // local bag.
  if (!changes.gains("items", ReplyNeed::Optional).ok()) return;
  if (deps_.removePropFromBag) deps_.removePropFromBag(asked.stackId, r.number("n").value_or(asked.n));
  const json& items = r.array("items");
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (info && !items.empty()) {
    changes.apply(*info);
    // Only the first item is presented: its obj record opens the equipment detail, and its prop_id
    // finds the level and name for the note. Either one may be missing without stopping the other.
    const json& first = items[0];
    const json made = jsonx::objectOrEmpty(first, "obj");
    if (!made.empty() && deps_.ItemDetailEnter) deps_.ItemDetailEnter(made);
    const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
    const std::optional<double> madeId = jsonx::number(first, "prop_id");
    const json* row = data && madeId ? data->getPropDataTable(*madeId) : nullptr;
    if (row)
      CommonNote(text("speForge_desc4") + " Lv " + jsonx::textOrNumber(*row, "level") + "  " +
                     text(jsonx::textOr(*row, "name")),
                 COLOR_RED);
  }
  if (deps_.RefreshBagScrollLayer) deps_.RefreshBagScrollLayer();
  // The popup closes even if pieces are left, whereas a plain use keeps it open for a stack that
  // still holds items.
  if (showing(asked)) PropDetailExit();
}
