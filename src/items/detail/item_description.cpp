#include "items/detail/item_description.h"

#include "core/data/constants.h"
#include "items/icon/equip_helper.h"

std::unique_ptr<engine::RichText> itemDescriptionText(const RunView& view, nlohmann::json& record, bool bChangedEquip,
                                                      bool bShowOthers) {
  auto rich = std::make_unique<engine::RichText>();
  rich->setWrapWidth(kEquipDescWidth);
  rich->setLayoutDeferred(true);
  for (const RichTextItem& item : EquipHelper::itemInfoItems(view, record, std::nullopt, bChangedEquip, bShowOthers)) {
    if (item.size) {
      rich->pushText(item.str, static_cast<float>(*item.size), item.color.value_or(COLOR_WHITE), 255,
                     DefaultFontName);
    } else {
      rich->pushLineBreak();
    }
  }
  rich->setLayoutDeferred(false);
  return rich;
}
