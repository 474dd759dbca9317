/*
 * Builds the callbacks through which the battle sync reads and changes the registry. The registry
 * works by position while the sync holds a kind's text or an entry reference, so the callbacks
 * that act on one entry turn that into a position first. They keep a plain pointer to the
 * registry, which must therefore outlive the seam.
 */
#include "events/registry/registry_links.h"

#include <optional>
#include <string>
#include <utility>

using nlohmann::json;

namespace {

// The position of an entry the sync holds by reference; 0 when it is no entry of the registry.
int positionOf(ActivityRegistry& registry, const json& entry) {
  // Entries are matched by address, so an equal copy of an entry is not found.
  for (int pos = 1; pos <= registry.highestPosition(); ++pos)
    if (registry.entry(pos) == &entry) return pos;
  return 0;
}

}  // namespace

ActivitySeam battleSyncSeam(ActivityRegistry& registry, std::function<json*()> activeInfo,
                            std::function<void()> setActButtonNote) {
  ActivityRegistry* g = &registry;
  ActivitySeam seam;
  seam.Activity_ActArr = [g] { return &g->Activity_ActArr; };
  seam.slotOf = [g](const std::string& kind) {
    const std::optional<ActKind> k = actKindByGlobal(kind);
    return k ? g->position(*k) : 0;
  };
  seam.UserActiveInfo = std::move(activeInfo);
  seam.IsDailyCanReward = [](const json& info) { return IsDailyCanReward(info); };
  seam.IsZhuanCanReward = [](const json& info) { return IsZhuanCanReward(info); };
  seam.setActButtonNote = std::move(setActButtonNote);
  seam.removeNoteNode = [g](json& entry) {
    // An entry that is not found gives 0, which leaves the registry untouched.
    if (const int pos = positionOf(*g, entry)) g->removeNoteNode(pos);
  };
  seam.restartCountdown = [g](json& entry, double seconds) {
    if (const int pos = positionOf(*g, entry)) g->restartCountdown(pos, seconds);
  };
  return seam;
}
