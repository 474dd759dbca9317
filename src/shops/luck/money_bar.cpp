/*
 * Fills the labels of a money bar from the player record through one small setter, which does
 * nothing for a name whose node is absent or not a label, so the remaining labels are still
 * written.
 */
#include "shops/luck/money_bar.h"

#include "core/net/json_access.h"
#include "engine/widgets/label.h"

void SetCommonMoneyLayer(const std::function<engine::Node*(const std::string&)>& node, const nlohmann::json& self,
                         const MoneyBarLabels& labels) {
  if (!node) return;
  auto set = [&node](const std::string& name, const std::string& value) {
    if (auto* label = dynamic_cast<engine::Label*>(node(name))) label->setString(value);
  };
  set(labels.level, "Lv." + jsonx::textOrNumber(self, "level"));
  set(labels.gold, jsonx::textOrNumber(self, "gold"));
  set(labels.cash, jsonx::textOrNumber(self, "cash"));
  set(labels.vip, "VIP " + jsonx::textOrNumber(self, "vip"));
}
