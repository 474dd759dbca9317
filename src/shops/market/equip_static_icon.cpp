/*
 * Builds the icon of a listed item and sets it beside its description in a popup's content; when
 * no description can be made, the icon stays alone.
 */
#include "shops/market/equip_static_icon.h"

#include "engine/widgets/rich_text.h"
#include "items/icon/bag_item.h"
#include "items/icon/equip_helper.h"

std::unique_ptr<engine::Node> EquipStaticIcon(const nlohmann::json& record) {
  auto icon = BagItem::create();
  icon->setItemType(BAG_ITEM_TYPE_EQUIP);
  icon->setItemInfoTable(record);
  icon->setCanTouch(false);
  return icon;
}

void addItemDescription(engine::Node& content, const RunView& view, nlohmann::json& record) {
  auto icon = EquipStaticIcon(record);
  icon->setPosition(100, 500);
  content.addChild(std::move(icon));
  auto desc = EquipHelper::createItemInfoRichtext(view, record);
  if (!desc) return;
  desc->setWrapWidth(340);
  // Anchored at its top left corner, so longer text grows downwards from the fixed top edge.
  desc->setAnchorPoint({0, 1});
  desc->setPosition(170, 575);
  content.addChild(std::move(desc));
}

