#pragma once
// What the hero-token screens reach outside themselves: the run's view, the task hooks, the guide's hand, the
// home button's attention mark, the bag tab's operations, analytics, help and the premium-currency note.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "companions/tokens/token_rules.h"
#include "core/run_view.h"
#include "engine/scene/node.h"

struct TokenDeps : RunView {
  std::function<void(double id)> setPreTaskById;
  std::function<void(double index)> setMainTaskByIndex;
  std::function<void(int step, engine::Node* button)> handMyStepClick;
  std::function<void(int step, engine::Node* button)> setMyHandGuide;
  // The home tab's hero-token button and its attention mark (`setHeroTNote`).
  std::function<engine::Node*()> heroTokenButton;
  std::function<void(bool on)> setHeroTNote;
  // The bag tab: its re-layout, and one stack lowered by its instance id (the stack leaves at 0).
  std::function<void()> RefreshBagScrollLayer;
  std::function<void(double instanceId, double n)> removePropFromBag;
  std::function<void(const std::string& event)> sdkEvent;
  std::function<void(const std::string& key)> showHelp;
  std::function<void()> CommonCashNeed;
};

// The counts per grade of the bag now.
TokenCounts tokenCountsNow(const TokenDeps& deps);
// The player record's `day_limit` of the wing record (0 without one).
double tokenDayLimit(const TokenDeps& deps);
// Raises it by one.
void raiseTokenDayLimit(const TokenDeps& deps);
// The static row of a prop id, or null.
const nlohmann::json* tokenRow(const TokenDeps& deps, double propId);
void tokenEvent(const TokenDeps& deps, const std::string& event);
