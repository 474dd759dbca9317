/*
 * Builds the rich text of an item description: the lines come from EquipHelper, the wrap width
 * from the caller or from the shared default, and the finished widget passes into the caller's
 * ownership.
 */
#include "items/detail/item_description.h"

#include "items/icon/equip_helper.h"

std::unique_ptr<engine::RichText> itemDescriptionText(const RunView& view, nlohmann::json& record, bool bChangedEquip,
                                                      bool bShowOthers,
                                                      std::optional<float> wrapWidth) {
  auto rich = std::make_unique<engine::RichText>();
  rich->setLayoutDeferred(true);  // laid out once, at its width and with every line in
  rich->setWrapWidth(wrapWidth.value_or(kEquipDescWidth));
  EquipHelper::pushItemInfoItems(*rich, EquipHelper::itemInfoItems(view, record, std::nullopt, bChangedEquip, bShowOthers));
  return rich;
}
