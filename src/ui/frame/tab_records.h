#pragma once
// The record of the guild tab, fetched before its tab opens. That tab belongs to a subsystem that is not built
// yet; until it lands and fills its record seam (FrameSeams::FamilyInfo) from its own builders file, the UI's
// builders file fills the seam with this stand-in, so the button still fetches and then opens its (empty) tab.
// When the subsystem fills its seam, this goes: the seam's second fill would throw. (The arena's record is the
// battle subsystem's own, the luck shop's the shops subsystem's.)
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

  // The fetch replaces the whole earlier record and then calls `open`; a refusal changes nothing.
  // `bUserHasFamily`: whether the reply has a guild `info`.
  void fetchFamily(std::function<void()> open);

  nlohmann::json UserFamilyInfo;
  bool bUserHasFamily = false;

 private:
  engine::Lifetime life_;
};
