#pragma once
// The records of the luck-shop and guild tabs, each fetched before its tab opens. Those tabs belong to
// subsystems that are not built yet; until each one lands and fills its record seam (FrameSeams::ShopInfo,
// FamilyInfo) from its own builders file, the UI's builders file fills the seams with this stand-in, so the
// buttons still fetch and then open their (empty) tab. When a subsystem fills its seam, its part here goes: the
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
  // `bUserHasFamily`: whether the reply has a guild `info`.
  void fetchFamily(std::function<void()> open);

  nlohmann::json UserShopInfo;
  nlohmann::json UserFamilyInfo;
  bool bUserHasFamily = false;

 private:
  engine::Lifetime life_;
};
