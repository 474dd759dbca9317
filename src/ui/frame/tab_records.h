#pragma once
// The record of the luck-shop tab, fetched before its tab opens (the guild's record is the guild's own). The shop
// tab belongs to a subsystem that is not built yet; until it lands and fills its record seam (FrameSeams::ShopInfo)
// from its own builders file, the UI's builders file fills the seam with this stand-in, so the button still
// fetches and then opens its (empty) tab. When a subsystem fills its seam, its part here goes: the
// seam's second fill would throw. (The arena's record is the battle subsystem's own.)
//
// A part of the run (run().part<TabRecords>()).
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/scene/lifetime.h"


class TabRecords {
 public:
  TabRecords() = default;
  TabRecords(const TabRecords&) = delete;
  TabRecords& operator=(const TabRecords&) = delete;

  // Each fetch replaces the whole earlier record and then calls `open`; a refusal changes nothing.
  // The luck shop's list comes sorted by id, then prop id.
  void fetchShop(std::function<void()> open);

  nlohmann::json UserShopInfo;

 private:
  engine::Lifetime life_;
};
