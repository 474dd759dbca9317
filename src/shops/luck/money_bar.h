#pragma once
// The money bar of the frame (`mCommonMoneyLayer`): level, silver, premium currency and VIP level of the player
// record. Only the shop tab's enter shows it; filling it never changes whether it shows.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/scene/node.h"

// The four labels of a money bar, found by name (the frame's, or a panel's own with other names).
struct MoneyBarLabels {
  std::string level = "mCommonMoneyLevel";
  std::string gold = "mCommonMoneyGold";
  std::string cash = "mCommonMoneyCash";
  std::string vip = "mCommonMoneyVip";
};

// `SetCommonMoneyLayer`: "Lv." and the level, the silver, the premium currency and the VIP level; a label that
// cannot be found is left out.
void SetCommonMoneyLayer(const std::function<engine::Node*(const std::string&)>& node, const nlohmann::json& self,
                         const MoneyBarLabels& labels = {});
