/*
 * Routes a tap on an item icon, by the icon's type, to a detail popup, the wear picker or a
 * workshop screen. The tap handler copies what it needs from the icon, resolves the static row and
 * the place, then runs one branch. Branches for equipment places also switch off the icon's note
 * effect and drop the notes kept for that place, on the player's side or the companion's. Targets
 * are fetched through the dependencies at each tap, and an absent one skips only its own step.
 */
#include "items/taps/item_taps.h"

#include "core/data/game_data.h"
#include "core/net/json_access.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "items/detail/item_detail.h"
#include "items/detail/prop_detail.h"
#include "items/equip/equip_layer.h"
#include "items/icon/bag_item.h"
#include "items/icon/equip_helper.h"
#include "items/items_seams.h"
#include "items/picker/equip_filter_layer.h"
#include "login/guide/game_guide.h"
#include "ui/toolkit/popup_kit.h"

using nlohmann::json;

// Translates the id of the companion on show into its slot index through the slot table. No value
// comes back when the tab has not supplied its hook, shows nobody, or shows an id outside the
// table.
std::optional<int> ItemTaps::showedHeroTag() const {
  UserAttr* attr = deps_.userAttr ? deps_.userAttr() : nullptr;
  if (!attr || !attr->views().companionTab.shownCompanion) return std::nullopt;
  const std::optional<int> id = attr->views().companionTab.shownCompanion();
  if (!id) return std::nullopt;
  for (const CompanionSlot& slot : kCompanionSlots)
    if (slot.id == *id) return slot.index;
  return std::nullopt;
}

// The flag governs only the score notes; the equipment tab's mark for the place goes either way.
void ItemTaps::dropPlayerPlace(double place, bool notes) {
  if (notes) {
    if (UserAttr* attr = deps_.userAttr ? deps_.userAttr() : nullptr) attr->compareAaEquipScore(std::nullopt, place);
  }
  if (EquipLayer* tab = deps_.equipLayer ? deps_.equipLayer() : nullptr) tab->deleteNotePlace(place);
}

// The slot index comes from the companion tab, not from the tapped icon, so this relies on the tab
// still showing that icon's companion.
void ItemTaps::dropCompanionPlace(double place) {
  UserAttr* attr = deps_.userAttr ? deps_.userAttr() : nullptr;
  const std::optional<int> index = showedHeroTag();
  if (!attr) return;
  attr->compareAaEquipScore(std::nullopt, place, index);
  if (index && attr->views().companionTab.deleteHeroNote) attr->views().companionTab.deleteHeroNote(*index, place);
}

void ItemTaps::tap(BagItem& icon) {
  if (!icon.itemType) return;
  // Copies: an action may rebind or remove the icon.
  const json record = icon.itemInfoTable;
  const json extra = icon.extraData;
  const int type = *icon.itemType;
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const json* row = EquipHelper::staticDataOf(record, data);
  // An item's place comes from its static row, whereas an empty slot has no item and carries the
  // place in its own record. Either falls back to 0.
  const double staticPlace = row ? jsonx::numberOr(*row, "place", 0) : 0;
  const double slotPlace = jsonx::numberOr(record, "place", 0);
  ItemDetail* detail = deps_.itemDetail ? deps_.itemDetail() : nullptr;
  PropDetail* prop = deps_.propDetail ? deps_.propDetail() : nullptr;
  ItemsSeams* s = seams();

  switch (type) {
    case BAG_ITEM_TYPE_EMPTY_EQUIP: {
      // The guide hears of the press before the picker opens, because the picker reads the guide's
      // current step while filling its list to decide whether to place the hand on a button.
      if (GameGuide* g = deps_.guide ? deps_.guide() : nullptr) g->handStepClick(GUIDE_STEP_EMPTY_SLOT, &icon);
      UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
      const json* self = info ? info->userSelfInfo() : nullptr;
      const double sect = self ? jsonx::numberOr(*self, "role", 0) : 0;
      if (EquipFilterLayer* picker = deps_.wearPicker ? deps_.wearPicker() : nullptr)
        picker->EquipFilterLayerEnter(HOLDER_PLAYER, slotPlace, sect);
      icon.setItemNoteEffect(false);
      dropPlayerPlace(slotPlace, true);
      return;
    }
    case BAG_ITEM_TYPE_EQUIP:
      if (detail) detail->ItemDetailEnter(record);
      icon.setItemNoteEffect(false);
      // Looking at a bag item keeps the score notes; only an item held by a wearer drops them.
      dropPlayerPlace(staticPlace, jsonx::numberOr(record, "obj", 0) != HOLDER_BAG);
      return;
    case BAG_ITEM_TYPE_THING:
      if (row && jsonx::numberOr(*row, "ptype", 0) == kHeroTokenPtype) {
        if (!s) return;
        // The popup is null until the subsystem has filled its slot, and then nothing is added.
        // Otherwise the popup layer takes ownership.
        if (std::unique_ptr<engine::Node> popup = s->createHeroTokenLayer(record)) {
          if (engine::Layer* layer = popupLayer()) layer->addChild(std::move(popup));
        }
        return;
      }
      if (prop) prop->PropDetailEnter(record);
      return;
    case BAG_ITEM_TYPE_EMPTY_SLOT:
      // The icon's tag carries the number of the pore to open.
      if (s) s->EquipOpenStoneClick(icon.getTag());
      return;
    case BAG_ITEM_TYPE_EMPTY_MELTEQUIP:
      if (s) s->EquipMeltFilterLayerEnter();
      return;
    case BAG_ITEM_TYPE_MELTEQUIP:
      if (s) s->EquipMeltLayerRemoveItem(record);
      return;
    case BAG_ITEM_TYPE_STONE:
      if (s) s->EquipStoneClick(record);
      return;
    case BAG_ITEM_TYPE_EMPTY_EATEQUIP:
      // The picker is told the feed screen's current main item, which is null while none is
      // chosen.
      if (s) s->MasterEquipFilterChangeEnter(s->selectEquipMaster(), MASTER_FILTER_FEED);
      return;
    case BAG_ITEM_TYPE_EATEQUIP:
      if (s) s->MasterEquipEatLayerRemoveItem(record);
      return;
    case BAG_ITEM_TYPE_EMPTY_INHERITEQUIP:
    // A filled transfer slot opens the picker again just like an empty one, while a filled feed
    // slot gives its item back.
    case BAG_ITEM_TYPE_INHERITEQUIP:
      if (s) s->MasterEquipFilterChangeEnter(s->selectMasterEquipData(), MASTER_FILTER_INHERIT);
      return;
    case BAG_ITEM_TYPE_EMPTY_HERO_EQUIP: {
      // The companion's id and sect travel in the icon's extra data, the place in its record, so
      // no player data is needed here.
      const double holder = jsonx::numberOr(extra, "id", 0);
      const double role = jsonx::numberOr(extra, "role", 0);
      if (EquipFilterLayer* picker = deps_.wearPicker ? deps_.wearPicker() : nullptr)
        picker->EquipFilterLayerEnter(holder, slotPlace, role);
      icon.setItemNoteEffect(false);
      dropCompanionPlace(slotPlace);
      return;
    }
    case BAG_ITEM_TYPE_HERO_EQUIP:
      if (detail) detail->ItemDetailEnter(record);
      icon.setItemNoteEffect(false);
      dropCompanionPlace(staticPlace);
      return;
    // The remaining types only open a popup or call a slot; they leave the place notes alone.
    case BAG_ITEM_TYPE_THING_SHOP:
    case BAG_ITEM_TYPE_GET_AWARD:
      if (prop) prop->PropDetailEnter(record, true);
      return;
    case BAG_ITEM_TYPE_EQUIP_DETAIL:
      if (detail) detail->ItemDetailEnter(record, true, true);
      return;
    case BAG_ITEM_TYPE_JEWEL_MANIA:
      if (s) s->onClickChoseJewel(record);
      return;
    default:
      return;
  }
}
