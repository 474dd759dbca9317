/*
 * Shows an item of equipment with its four pores, and lets the player open pores, set gems and
 * take them out. The item is kept as item_, a reference through which record() finds the record in
 * the player document again at each use. EquipOpenStoneClick decides between taking a gem out,
 * opening the gem picker and asking to open the next pore. The handlers poreOpened, gemSet and
 * takenOff then change the player document and redraw the popup if it still shows that item. The
 * picker is a second popup with its own handle, picker_.
 */
#include "workshop/gems/equip_stone_set.h"

#include <algorithm>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/net/request_items.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/log.h"
#include "engine/scene/screen_events.h"
#include "items/picker/picker_row.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;
using workshop::caption;
using workshop::text;

namespace {

constexpr const char* kLayout = "workshop/gems/EquipStoneSet";
constexpr float kPickerRowHeight = 120;
// Tied to the picker's horizontal step of 0.2 of the width, which leaves room for exactly five
// columns; change both together.
constexpr int kPickerColumns = 5;
constexpr float kPoreY = 130;


// The record's gems (prop ids in pore order); empty when it has none.
std::vector<double> gemsOf(const json& record) {
  std::vector<double> out;
  const json* stones = record.is_object() && record.contains("stone") ? &record["stone"] : nullptr;
  if (!stones || !stones->is_array()) return out;
  // Entries that are no numbers are skipped, so later gems move up: 501, null, 502 puts 502 in the
  // second pore.
  for (const json& g : *stones)
    if (g.is_number()) out.push_back(g.get<double>());
  return out;
}

// Gives null when the pore, the child or the label type is missing, so callers test the result. In
// RefreshAllSlots tag 1 is the gem's name and tag 2 its bonus.
engine::Label* labelOf(engine::Node* pore, int tag) {
  return pore ? dynamic_cast<engine::Label*>(pore->getChildByTag(tag)) : nullptr;
}

}  // namespace

// slots counts the pores already open, so the cost is that of pore slots + 1. The first costs
// silver in proportion to the item's static level, the later ones a hammer: with 2 open, pore 3
// takes prop PROP_ID_HAMMER_BASE + 2. Exactly one of silver and hammer is set, and sendPore relies
// on that when it reads hammer without a test. A negative count, or one at the maximum, has no
// cost.
std::optional<PoreCost> poreCost(int slots, double staticLevel) {
  if (slots < 0 || slots >= EQUIP_STONE_MAX) return std::nullopt;
  // Both tables are indexed by slots and hold four keys, so raising EQUIP_STONE_MAX above 4 needs
  // new entries in each.
  static const char* confirm[] = {"ESS_poreNeeded_1", "ESS_poreNeeded_2", "ESS_poreNeeded_3", "ESS_poreNeeded_4"};
  static const char* shortOf[] = {"lan_silverNotEnough", "ESS_copperHammerNotEnough", "ESS_silverHammerNotEnough",
                                  "ESS_goldHammerNotEnough"};
  PoreCost c;
  c.pore = slots + 1;
  if (slots == 0) {
    c.silver = kPoreSilverPerLevel * staticLevel;
  } else {
    c.hammer = PROP_ID_HAMMER_BASE + slots;
  }
  c.confirmKey = confirm[slots];
  c.shortKey = shortOf[slots];
  return c;
}

// The level comes first, so a player below kPoreLevel hears of that even for a pore out of turn.
// Pores open in order: with 1 open, pore 2 passes and pore 3 is refused.
std::optional<const char*> poreRefusal(int pore, int slots, double playerLevel) {
  if (playerLevel < kPoreLevel) return "ESS_poreLvl";
  if (pore > slots + 1) return "ESS_noPoreNeeded";
  return std::nullopt;
}

// An item takes one gem of a kind, the kind being the place in the gem's static row. Gems without
// a static row block nothing, and missing game data or a missing gem list counts as free.
bool gemKindFree(const GameData* data, const json& gems, double kind) {
  if (!data || !gems.is_array()) return true;
  for (const json& g : gems) {
    const json* row = g.is_number() ? data->getPropDataTable(g.get<double>()) : nullptr;
    if (row && jsonx::numberOr(*row, "place", 0) == kind) return false;
  }
  return true;
}

EquipStoneSet::EquipStoneSet() {
  bindMember("mTitleEquipStone", mTitleEquipStone);
  bindMember("mEquipStoneName", mEquipStoneName);
  bindMember("mEquipStoneBg", mEquipStoneBg);
  // Layout names count from 1 and the array from 0: mEquipStone1 lands in mEquipStone[0].
  for (int i = 0; i < 4; ++i) bindMember("mEquipStone" + std::to_string(i + 1), mEquipStone[static_cast<std::size_t>(i)]);
  bindMember("mDesc", mDesc);
  bindMember("mButtonUnload", mButtonUnload);
  bindMember("mEquipStoneClose", mEquipStoneClose);
  bindHandler("onEquipStoneClose", &EquipStoneSet::onEquipStoneClose);
  bindHandler("onEquipStoneTakeoffAll", &EquipStoneSet::onEquipStoneTakeoffAll);
  bindHandler("onEquipStoneSetHelp", &EquipStoneSet::onEquipStoneSetHelp);
}

// The pointer leads into the player document, so look it up again after a request or a change to
// the bag instead of keeping it. It is null while no item is chosen.
json* EquipStoneSet::record() const { return item_ ? workshop::recordOf(deps_, *item_) : nullptr; }

// Called while the popup is open, this switches it to another item and redraws; the layout and
// icons are built only on opening. When no reference can be made from the record, nothing is
// opened.
void EquipStoneSet::EquipStoneSetEnter(const json& r) {
  item_ = ItemRef::of(r);
  if (!item_) return;
  if (!isOpen()) {
    engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
    engine::SpriteFrameCache::instance().loadSheet("Tasks");
    engine::SpriteFrameCache::instance().loadSheet("Workshop");
    engine::LayoutResult layout = engine::loadLayout(kLayout, *this);
    PopupRoot* root = CommonCreatePopup(std::move(layout.root), "EquipStoneSet");
    if (!root) return;
    root->setBackButton(mEquipStoneClose);
    topNode_ = engine::WeakHandle<engine::Node>(root);
    if (mTitleEquipStone) mTitleEquipStone->setString(workshop::khText(deps_, "equip_stone_title"));
    if (mDesc) mDesc->setString(text(deps_, "stoneset_desc1"));
    caption(mButtonUnload, text(deps_, "stoneset_unload"));
    auto made = BagItem::create();
    made->setItemType(BAG_ITEM_TYPE_EQUIP);
    made->setCanTouch(true);
    made->setName("equipStoneItem");
    made->setPosition(250, 100);
    // The node tree owns the icon and the pores; these raw pointers stay null when the layout
    // lacks the parent, so later code tests them.
    icon = mEquipStoneBg ? mEquipStoneBg->addChild(std::move(made)) : nullptr;
    for (std::size_t i = 0; i < 4; ++i) {
      auto pore = BagItem::create();
      pore->setItemType(BAG_ITEM_TYPE_EMPTY_SLOT);
      pore->setCanTouch(true);
      // The tag is the pore's number from 1 to 4, the same count EquipOpenStoneClick works with
      // and RefreshAllSlots stores as the pore's id.
      pore->setTag(static_cast<int>(i) + 1);
      pore->setName("equipPore" + std::to_string(i + 1));
      pore->setPosition(60, kPoreY);
      stoneSlot[i] = mEquipStone[i] ? mEquipStone[i]->addChild(std::move(pore)) : nullptr;
    }
  }
  RefreshAllSlots();
}

void EquipStoneSet::EquipStoneSetExit() {
  // The picker hangs on the popup layer and not under this popup's root, so removing the root
  // would leave it standing.
  equipStoneFilterClose();
  if (engine::Node* root = topNode_.get()) root->removeFromParent();
  topNode_ = {};
  icon = nullptr;
  stoneSlot = {};
}

void EquipStoneSet::onEquipStoneClose(engine::Node&) { EquipStoneSetExit(); }
void EquipStoneSet::onEquipStoneSetHelp(engine::Node&) { HelpPopup("stoneload"); }

void EquipStoneSet::RefreshAllSlots() {
  if (!isOpen()) return;
  json* found = record();
  if (!found) return;
  // Drawing works from a copy, so it doesn't depend on the record staying where it is in the
  // player document.
  const json r = *found;
  const json* row = workshop::staticRow(deps_, jsonx::numberOr(r, "prop_id", 0));
  // A level 40 item strengthened 12 times reads "Lv40", its name and "+12"; at strengthen 0 the
  // last part is dropped. Without a static row the level shows as 0 and the name is empty.
  std::string header = "Lv" + jsonx::numberText(row ? jsonx::numberOr(*row, "level", 0) : 0) + "  " +
                       (row ? text(deps_, jsonx::textOr(*row, "name")) : std::string());
  const double strengthen = jsonx::numberOr(r, "strengthen", 0);
  if (strengthen > 0) header += "  +" + jsonx::numberText(strengthen);
  if (mEquipStoneName) mEquipStoneName->setString(header);
  if (icon) icon->setItemInfoTable(r);

  const int slots = jsonx::integerOr<int>(r, "slots", 0);
  const std::vector<double> gems = gemsOf(r);
  const UserAttr* attr = deps_.userAttr ? deps_.userAttr() : nullptr;
  for (int i = 1; i <= 4; ++i) {
    BagItem* pore = stoneSlot[static_cast<std::size_t>(i - 1)];
    engine::Label* name = labelOf(mEquipStone[static_cast<std::size_t>(i - 1)], 1);
    engine::Label* bonus = labelOf(mEquipStone[static_cast<std::size_t>(i - 1)], 2);
    std::string nameText, bonusText;
    if (pore) pore->setItemInfoTable(json{{"id", i}});
    // Gems fill the pores from the first, so a pore's state follows from two counts. With 3 open
    // pores and 1 gem, pore 1 shows the gem, pores 2 and 3 are open and empty, and pore 4 is still
    // closed.
    if (i <= slots && static_cast<int>(gems.size()) >= i) {
      const double gem = gems[static_cast<std::size_t>(i - 1)];
      const json* g = workshop::staticRow(deps_, gem);
      if (pore) {
        pore->setItemSprite(propFrameName(json(gem)));
        pore->setItemBack("board_baseboard.png");
        pore->setItemOutLine("frame_grey.png");
      }
      // A gem without a static row still gets its sprite, which needs only the prop id, but its
      // name and bonus stay blank.
      if (g) {
        nameText = text(deps_, jsonx::textOr(*g, "name"));
        const std::string key = workshop::gemAttribute(jsonx::numberOr(*g, "place", 0));
        std::string attrName = key;
        // The order must match MAIN_ATTR_DESC, since the same index k is used in both. Without a
        // description the key itself is shown, as in "str +15".
        static const char* keys[] = {"str", "int", "agi", "sta"};
        for (std::size_t k = 0; k < 4 && attr; ++k)
          if (key == keys[k] && !attr->MAIN_ATTR_DESC[k].empty()) attrName = attr->MAIN_ATTR_DESC[k];
        bonusText = attrName + " +" + jsonx::numberText(jsonx::numberOr(*g, "attr_value", 0));
      }
    } else if (i <= slots) {
      if (pore) {
        pore->setItemSprite("board_chooseprop.png");
        // The same icons serve for every redraw, so the back and frame of a gem shown earlier have
        // to be removed here and in the closed case below.
        pore->setItemBack(std::nullopt);
        pore->setItemOutLine(std::nullopt);
      }
    } else {
      if (pore) {
        pore->setItemSprite("board_drilling.png");
        pore->setItemBack(std::nullopt);
        pore->setItemOutLine(std::nullopt);
      }
      nameText = text(deps_, "ESS_desc_1");
    }
    // Written even when empty, which wipes the texts of a gem that has been taken out.
    if (name) name->setString(nameText);
    if (bonus) bonus->setString(bonusText);
  }
}

// Redraws the tab where the item is worn, and only while that tab is on show. Bag items are left
// to the updateItem view, and a holder that is neither bag nor player is taken for a companion.
void EquipStoneSet::redrawHolder(int holder) {
  if (holder == HOLDER_BAG) return;
  UserAttr* attr = deps_.userAttr ? deps_.userAttr() : nullptr;
  if (holder == HOLDER_PLAYER) {
    if (attr && attr->views().equipTab.shown && attr->views().equipTab.shown() && deps_.EquipLayerRefreshItem)
      deps_.EquipLayerRefreshItem();
    return;
  }
  if (attr && attr->views().companionTab.shown && attr->views().companionTab.shown() && deps_.UpdateHeroInfo)
    deps_.UpdateHeroInfo();
}

// ---- pores

void EquipStoneSet::EquipOpenStoneClick(int pore) {
  json* found = record();
  if (!found || pore < 1 || pore > EQUIP_STONE_MAX) return;
  const int slots = jsonx::integerOr<int>(*found, "slots", 0);
  const std::vector<double> gems = gemsOf(*found);
  // In an open pore a click takes out its gem or, if it is empty, opens the picker. Past this
  // block the pore is still closed.
  if (pore <= slots) {
    if (static_cast<int>(gems.size()) >= pore) {
      engine::LifetimeToken alive = life_.token();
      // Copied now because item_ may name another item by the time the reply arrives.
      const ItemRef target = *item_;
      // Here "stone" is the gem's prop id, whereas "equip/stone" takes the id of a bag stack.
      HttpSend("equip/unloadstone",
               {"id=" + requestNumber(item_->id),
                "stone=" + requestNumber(gems[static_cast<std::size_t>(pore - 1)])},
               [this, alive, target](const json& reply) {
                 if (alive) takenOff(target, reply);
               });
    } else {
      equipStoneFilterOpen();
    }
    return;
  }
  const UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  const double level = self ? jsonx::numberOr(*self, "level", 0) : 0;
  if (std::optional<const char*> refusal = poreRefusal(pore, slots, level)) {
    const std::string key = *refusal;
    // The out-of-turn text takes a number, that of the pore which can be opened next: with 1 open
    // it says 2.
    CommonNote(key == "ESS_noPoreNeeded" ? formatTextOf(text(deps_, key), slots + 1) : text(deps_, key));
    return;
  }
  // The pore clicked is above slots and was not refused as out of turn, so it is this same next
  // pore.
  confirmPore(slots + 1);
}

void EquipStoneSet::confirmPore(int pore) {
  json* found = record();
  if (!found) return;
  const json* row = workshop::staticRow(deps_, jsonx::numberOr(*found, "prop_id", 0));
  // poreCost expects the count of open pores, which is one less than the pore to open. The
  // question names an amount only for silver: for a level 40 item, 40 times kPoreSilverPerLevel.
  const std::optional<PoreCost> cost = poreCost(pore - 1, row ? jsonx::numberOr(*row, "level", 0) : 0);
  if (!cost) return;
  const std::string message = cost->silver ? formatTextOf(text(deps_, cost->confirmKey), *cost->silver)
                                           : text(deps_, cost->confirmKey);
  auto content = CreateCommonLabel(message, std::nullopt, 30, std::nullopt, std::nullopt, engine::Size{460, 160},
                                   engine::HAlign::Left, engine::VAlign::Center);
  engine::LifetimeToken alive = life_.token();
  // The handler carries no item or price. sendPore works both out again, so changes made while the
  // question stood are taken into account.
  CreateSmallPopupWithCancel(std::string("dighole"), std::move(content), [this, alive] {
    if (alive && isOpen()) sendPore();
  });
}

void EquipStoneSet::sendPore() {
  json* found = record();
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (!found || !info) return;
  const json* row = workshop::staticRow(deps_, jsonx::numberOr(*found, "prop_id", 0));
  const std::optional<PoreCost> cost =
      poreCost(jsonx::integerOr<int>(*found, "slots", 0), row ? jsonx::numberOr(*row, "level", 0) : 0);
  if (!cost) return;
  // Silver exactly equal to the price is enough, and a single hammer of the right kind will do.
  // The price is taken later, in poreOpened, once the server has agreed.
  const bool enough = cost->silver ? info->getGold() >= *cost->silver : workshop::propHeld(*info, *cost->hammer) >= 1;
  if (!enough) {
    CommonNote(text(deps_, cost->shortKey));
    return;
  }
  engine::LifetimeToken alive = life_.token();
  const ItemRef target = *item_;
  HttpSend("equip/slot", {"id=" + requestNumber(item_->id)}, [this, alive, target](const json& reply) {
    if (alive) poreOpened(target, reply);
  });
}

// Keeps a late reply from redrawing a popup that has been closed or has moved on to another item.
bool EquipStoneSet::shows(const ItemRef& target) const { return isOpen() && item_ && *item_ == target; }

// Every reply below lands on the item its request named, found afresh in the player document, whether or not the
// popup still shows it; only the redraw depends on the popup.
void EquipStoneSet::poreOpened(const ItemRef& target, const json& reply) {
  // The reply is read for success alone; the price and the new pore count are worked out from the
  // player document.
  if (!Reply(reply).succeeded()) return;
  json* found = workshop::recordOf(deps_, target);
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (!found || !info) return;
  // Read before paying, because both the price and the new count are derived from it: going from 1
  // open pore to 2 costs what poreCost gives for 1.
  const int slots = jsonx::integerOr<int>(*found, "slots", 0);
  const json* row = workshop::staticRow(deps_, jsonx::numberOr(*found, "prop_id", 0));
  const std::optional<PoreCost> cost = poreCost(slots, row ? jsonx::numberOr(*row, "level", 0) : 0);
  if (cost && cost->silver) info->setGold(info->getGold() - *cost->silver);
  if (cost && cost->hammer) info->removepropByPropId(*cost->hammer, 1);
  // The stack removal may have moved the bag list; the equipment lists are untouched, but look again anyway.
  found = workshop::recordOf(deps_, target);
  if (!found) return;
  (*found)["slots"] = std::min(slots + 1, EQUIP_STONE_MAX);
  // redrawHolder skips bag items, so the bag's view is told here.
  if (target.holder == HOLDER_BAG && info->views().updateItem) info->views().updateItem(*found);
  if (shows(target)) RefreshAllSlots();
  redrawHolder(target.holder);
  CommonNote(text(deps_, "ESS_poreSucceed"));
}

// ---- gems

void EquipStoneSet::equipStoneFilterOpen() {
  if (!isOpen()) return;
  // With the picker already open its board is kept and only the list of gems below is rebuilt.
  if (!pickerOpen()) {
    auto board = createMiddleEquipPopupBoard(std::string("title_gemchoose"));
    board->setName("GemPicker");
    // The board is modal: a touch anywhere on it, its veil included, never reaches the pores popup below (whose
    // item icon stands where the picker's first row does).
    SetTouchEventForLayer(*board, TouchSwallow);
    engine::Node* panel = board->getChildByTag(kBoardTag);
    if (panel) {
      engine::LifetimeToken alive = life_.token();
      auto closer = [this, alive](engine::Button&) {
        if (alive) equipStoneFilterClose();
      };
      if (auto* b = dynamic_cast<engine::Button*>(panel->getChildByTag(kBoardButtonTag))) {
        b->setOnTouchUpInside(closer);
        b->setName("gemPickerClose");
      }
      if (auto* b = dynamic_cast<engine::Button*>(panel->getChildByTag(kBoardCloseTag))) b->setOnTouchUpInside(closer);
    }
    engine::Layer* layer = popupLayer();
    // The board has not been handed over yet, so it is destroyed on return and picker_ stays
    // empty.
    if (!layer) return;
    picker_ = engine::WeakHandle<engine::Node>(layer->addChild(std::move(board)));
    engine::popupShown("GemPicker");
  }
  engine::Node* board = picker_.get();
  engine::Node* panel = board ? board->getChildByTag(kBoardTag) : nullptr;
  engine::Node* area = panel ? panel->getChildByTag(kBoardFilterTag) : nullptr;
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* d = info ? info->data() : nullptr;
  if (!area || !d) return;
  std::vector<json> gems;
  if (const json* props = d->contains("bag_prop") ? &(*d)["bag_prop"] : nullptr; props && props->is_array())
    for (const json& s : *props) {
      // The limit applies to gem stacks, not to the rows of five they are laid out in.
      if (gems.size() >= kPickerRowsMost) break;
      const json* row = workshop::staticRow(deps_, jsonx::numberOr(s, "prop_id", 0));
      if (row && jsonx::numberOr(*row, "ptype", 0) == PROP_TYPE_GEM) gems.push_back(s);
    }
  const engine::Size view = area->getContentSize();
  // Rounded up: 11 gems give (11 + 4) / 5 = 3 rows, 360 high. The content is at least as high as
  // the area, so a short list still starts at its top.
  const std::size_t rows = (gems.size() + kPickerColumns - 1) / kPickerColumns;
  const float height = std::max(view.height, static_cast<float>(rows) * kPickerRowHeight);
  auto content = std::make_unique<engine::Node>();
  content->setContentSize({view.width, height});
  std::vector<BagItem*> icons;
  for (std::size_t i = 0; i < gems.size(); ++i) {
    auto gem = BagItem::create();
    gem->setItemType(BAG_ITEM_TYPE_STONE);
    gem->setCanTouch(true);
    gem->setScale(0.85f);
    gem->setItemInfoTable(gems[i]);
    gem->setName("gemPick" + jsonx::textOrNumber(gems[i], "id"));
    // Column centres lie at 10, 30, 50, 70 and 90 per cent of the width, and rows count down from
    // the top. Gem 7 is in column 2 of row 1, both from 0: half the width across and 180 below the
    // top.
    const float x = view.width * (0.1f + 0.2f * static_cast<float>(i % kPickerColumns));
    const float y = height - (static_cast<float>(i / kPickerColumns) + 0.5f) * kPickerRowHeight;
    gem->setPosition(x, y);
    icons.push_back(content->addChild(std::move(gem)));
  }
  // This takes away the scroll view of an earlier list, so stoneFilterScroll must be replaced
  // before it is used again.
  area->removeAllChildren();
  // The offset is zero or negative and lines the content's top up with the view's: a view of 300
  // and a content of 360 give -60.
  stoneFilterScroll = CreateScrollViewByFather(*area, std::move(content), engine::Vec2(0, view.height - height));
  stoneFilterScroll->setTouchEnabled(height > view.height);
  // The visible rectangle is derived from the finished scroll view, so the icons can receive it
  // only now.
  const engine::Rect visible = CommonScrollViewRect(*stoneFilterScroll);
  for (BagItem* gem : icons) gem->setScrollViewRect(visible);
}

// With no picker open this merely clears the two members, so EquipStoneSetExit and gemSet call it
// without asking first.
void EquipStoneSet::equipStoneFilterClose() {
  if (engine::Node* board = picker_.get()) board->removeFromParent();
  picker_ = {};
  stoneFilterScroll = nullptr;
}

void EquipStoneSet::EquipStoneClick(const json& gemStack) {
  json* found = record();
  // The stack's id names it in the request and again when gemSet takes one gem from it; its
  // prop_id leads to the static row that holds the kind.
  const std::optional<double> entry = jsonx::number(gemStack, "id");
  if (!found || !entry) return;
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const json* row = workshop::staticRow(deps_, jsonx::numberOr(gemStack, "prop_id", 0));
  const double kind = row ? jsonx::numberOr(*row, "place", 0) : 0;
  // An item without a gem list passes null here, which gemKindFree accepts as free.
  if (!gemKindFree(data, found->value("stone", json()), kind)) {
    CommonNote(text(deps_, "ESS_jewelSame"));
    return;
  }
  engine::LifetimeToken alive = life_.token();
  const double id = *entry;
  const ItemRef target = *item_;
  HttpSend("equip/stone", {"id=" + requestNumber(item_->id), "stone=" + requestNumber(id)},
           [this, alive, id, target](const json& reply) {
             if (alive) gemSet(target, id, reply);
           });
}

void EquipStoneSet::gemSet(const ItemRef& target, double entryId, const json& reply) {
  if (!Reply(reply).succeeded()) return;
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (!info) return;
  // The gem's prop id has to be read before the stack is reduced. If the stack has left the bag by
  // now, no gem is added to the item either.
  const json* stack = workshop::stackOf(*info, entryId);
  const std::optional<double> gem = stack ? jsonx::number(*stack, "prop_id") : std::nullopt;
  if (gem) workshop::takeFromStack(*info, entryId, 1);
  // Found after the stack went: the record is the player document's own, as it stands now.
  if (json* found = workshop::recordOf(deps_, target)) {
    // Indexing creates a missing member as null, which the next line turns into an empty list.
    json& stones = (*found)["stone"];
    if (!stones.is_array()) stones = json::array();
    if (gem) {
      // The gem goes behind the last one, not into the pore that was clicked: with 1 gem in 3 open
      // pores it lands in pore 2 even after a click on pore 3.
      stones.push_back(*gem);
      if (target.holder == HOLDER_BAG && info->views().updateItem) info->views().updateItem(*found);
    }
  }
  if (shows(target)) RefreshAllSlots();
  equipStoneFilterClose();
  if (deps_.setMainTaskByIndex) deps_.setMainTaskByIndex(25);
  // Runs whether or not the popup still shows the item, because the change concerns its holder and
  // not the screen.
  if (UserAttr* attr = deps_.userAttr ? deps_.userAttr() : nullptr) attr->equipAttrChange(target.holder, true);
}

void EquipStoneSet::onEquipStoneTakeoffAll(engine::Node&) {
  json* found = record();
  if (!found) return;
  if (gemsOf(*found).empty()) {
    CommonNote(text(deps_, "ESS_noJewel"));
    return;
  }
  engine::LifetimeToken alive = life_.token();
  const ItemRef target = *item_;
  // The value 0 stands for the whole set of gems, in place of the prop id sent for a single one.
  // Both replies end in takenOff.
  HttpSend("equip/unloadstone", {"id=" + requestNumber(item_->id), "stone=0"},
           [this, alive, target](const json& reply) {
             if (alive) takenOff(target, reply);
           });
}

// Serves one gem and the whole set alike: the reply brings the item's complete new record under
// "equip" and the returned gems under "stone", so nothing is worked out from the old record.
void EquipStoneSet::takenOff(const ItemRef& target, const json& reply) {
  const Reply r(reply);
  if (!r.succeeded()) return;
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (!info) return;
  // The record and the gems it gave back go together: without the new record the item would keep its gems while
  // the bag got them as well, and without the list of returned gems they would leave the item for nowhere. Either
  // fault applies nothing.
  const json& equip = r.object("equip");
  const std::optional<ItemRef> where = ItemRef::of(equip);
  const json* stones = jsonx::member(r.payload(), "stone");
  // An empty gem list passes; a missing one, or a value that is no list, is a fault.
  if (!where || !workshop::replacesStored(*info, equip) || !stones || !stones->is_array()) {
    engine::logLine("equip/unloadstone: the reply carries no stored record or no gem list; nothing is applied");
    return;
  }
  json* stored = info->setEquipByIdAndObj(equip);
  info->addProp(*stones);
  // Asked before item_ is set anew, since the comparison with target has to use the reference the
  // popup was showing.
  const bool shown = shows(target);
  if (shown && stored) item_ = ItemRef::of(*stored);
  if (shown) RefreshAllSlots();
  // The holder is the one named in the returned record, not the one remembered with the request.
  if (UserAttr* attr = deps_.userAttr ? deps_.userAttr() : nullptr) attr->equipAttrChange(where->holder, true);
}
