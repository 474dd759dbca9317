#include "items/detail/item_description.h"

#include "items/icon/equip_helper.h"

std::unique_ptr<engine::RichText> itemDescriptionText(const RunView& view, nlohmann::json& record, bool bChangedEquip,
                                                      bool bShowOthers) {
  auto rich = std::make_unique<engine::RichText>();
  rich->setWrapWidth(kEquipDescWidth);
  EquipHelper::pushItemInfoItems(*rich, EquipHelper::itemInfoItems(view, record, std::nullopt, bChangedEquip, bShowOthers));
  return rich;
}
