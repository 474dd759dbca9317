/*
 * Connects the item screens to the feed, transfer and picker screens of one run. Each screen gets
 * its dependencies first, the picker also pointers to the other two, and then every seam is filled
 * with a lambda that forwards to one of them. The lambdas hold plain pointers into screens, so
 * that object must stay in place for as long as a seam can be called.
 */
#include "workshop/artifact/artifact_builders.h"

using nlohmann::json;

namespace {
// The name every seam filled here records.
constexpr const char* kArtifact = "workshop.artifact";
}  // namespace

void wireArtifactScreens(ArtifactScreens& screens, const WorkshopDeps& deps, ItemsSeams& seams) {
  screens.eat.configure(deps);
  screens.inherit.configure(deps);
  MasterEquipEatLayer* eat = &screens.eat;
  MasterEquipInheritLayer* inherit = &screens.inherit;
  MasterEquipFilterChange* picker = &screens.picker;
  picker->configure(deps, eat, inherit);
  seams.MasterEquipEatLayerEnter.fill(kArtifact, [eat](const json& record) { eat->MasterEquipEatLayerEnter(record); });
  seams.MasterEquipEatLayerRemoveItem.fill(kArtifact,
                                           [eat](const json& record) { eat->MasterEquipEatLayerRemoveItem(record); });
  seams.MasterEquipInheritLayerEnter.fill(
      kArtifact, [inherit](const json& record) { inherit->MasterEquipInheritLayerEnter(record); });
  seams.MasterEquipFilterChangeEnter.fill(
      kArtifact, [picker](const json& main, int type) { picker->MasterEquipFilterChangeEnter(main, type); });
  // The screen returns a pointer that may be null, while the seam returns a value, so no selection
  // becomes a null JSON.
  seams.selectEquipMaster.fill(kArtifact, [eat]() -> json {
    const json* main = eat->selectEquipMaster();
    return main ? *main : json();
  });
  seams.selectMasterEquipData.fill(kArtifact, [inherit]() -> json {
    const json* source = inherit->selectMasterEquipData();
    return source ? *source : json();
  });
}
