#include "shops/market/equip_static_icon.h"

#include <cmath>

#include "core/net/json_access.h"
#include "items/icon/bag_item.h"

std::unique_ptr<engine::Node> EquipStaticIcon(const nlohmann::json& record) {
  auto icon = BagItem::create();
  icon->setItemType(BAG_ITEM_TYPE_EQUIP);
  icon->setItemInfoTable(record);
  icon->setCanTouch(false);
  return icon;
}

std::string marketHoursText(double seconds, const std::string& hourUnit) {
  const double hours = std::isfinite(seconds) && seconds > 0 ? std::floor(seconds / 3600) : 0;
  return jsonx::numberText(hours) + hourUnit;
}
