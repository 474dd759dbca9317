/*
 * Connects the workshop popups to the item screens of one run. addWorkshopBuilders only queues
 * buildWorkshop; once that runs against a Run, it collects one WorkshopDeps from the run's view
 * and the item screens, then passes it to the workshop wiring and the artifact wiring. The filled
 * seams hold raw pointers to parts of the run, so those parts must outlive every call through a
 * seam.
 */
#include "workshop/workshop_builders.h"

#include "core/player/user_attr.h"
#include "items/bag/bag_layer.h"
#include "items/items_builders.h"
#include "login/tasks/task_model.h"
#include "ui/ui_context.h"
#include "workshop/artifact/artifact_builders.h"
#include "workshop/common/master_filter_item.h"
#include "workshop/refine/refine_layer.h"
#include "workshop/smelt/smelt_builders.h"

namespace {

// The name every seam filled here records.
constexpr const char* kWorkshop = "workshop";

// Without ItemScreens there are no seams to fill, so the function stops after setting the filter
// item factory, which needs only the UiContext.
void buildWorkshop(Run& run) {
  if (UiContext* context = run.findPart<UiContext>())
    context->factories.masterFilterItem = [] { return std::unique_ptr<engine::Node>(makeMasterFilterItem()); };
  ItemScreens* items = run.findPart<ItemScreens>();
  if (!items) return;
  WorkshopDeps deps = workshopDeps(RunView::of(run), items);
  Run* r = &run;
  // The bag is looked up at each call, so one that is absent during the build is still found
  // later, and a missing one makes the redraw a no-op.
  deps.RefreshBagScrollLayer = [r] {
    if (BagLayer* bag = r->findPart<BagLayer>()) bag->RefreshBagScrollLayer();
  };
  wireWorkshop(run.part<WorkshopScreens>(), deps, items->seams);
  wireArtifactScreens(run.part<ArtifactScreens>(), deps, items->seams);
}

}  // namespace

void addWorkshopBuilders(RunBuilders& builders) {
  builders.screens.push_back(buildWorkshop);
  addSmeltBuilders(builders);
}

WorkshopDeps workshopDeps(const RunView& view, ItemScreens* items) {
  WorkshopDeps d;
  d.setView(view);
  d.setMainTaskByIndex = [](int index) { setMainTaskByIndex(static_cast<double>(index)); };
  d.setPreTaskById = [](int id) { setPreTaskById(static_cast<double>(id)); };
  auto attr = view.userAttr;
  // The getter is copied and asked at call time, so the player's attributes may appear after the
  // build; a null getter, a null result or an unset slot is skipped.
  d.UpdateHeroInfo = [attr] {
    UserAttr* a = attr ? attr() : nullptr;
    if (a && a->views().companionTab.updateHeroInfo) a->views().companionTab.updateHeroInfo();
  };
  if (items) {
    EquipLayer* tab = &items->tab;
    ItemDetail* detail = &items->detail;
    d.EquipLayerRefreshItem = [tab] { tab->EquipLayerRefreshItem(); };
    d.ItemDetailEnter = [detail](const nlohmann::json& record) { detail->ItemDetailEnter(record); };
  }
  return d;
}

void wireWorkshop(WorkshopScreens& screens, const WorkshopDeps& deps, ItemsSeams& seams) {
  screens.strengthen.configure(deps);
  screens.stones.configure(deps);
  screens.upgrade.configure(deps);
  EquipStrengthen* strengthen = &screens.strengthen;
  EquipStoneSet* stones = &screens.stones;
  StoneUpGradeLayer* upgrade = &screens.upgrade;
  seams.EquipStrengthenEnter.fill(kWorkshop,
                                  [strengthen](const nlohmann::json& record, int) { strengthen->EquipStrengthenEnter(record); });
  // This door captures a copy of the deps because every opening creates a new layer, while the
  // others reuse the popups configured above.
  seams.createRefineLayer.fill(kWorkshop, [deps](const nlohmann::json& record) -> std::unique_ptr<engine::Node> {
    return RefineLayer::create(deps, record);
  });
  seams.EquipStoneSetEnter.fill(kWorkshop, [stones](const nlohmann::json& record) { stones->EquipStoneSetEnter(record); });
  seams.EquipOpenStoneClick.fill(kWorkshop, [stones](int pore) { stones->EquipOpenStoneClick(pore); });
  seams.EquipStoneClick.fill(kWorkshop, [stones](const nlohmann::json& stack) { stones->EquipStoneClick(stack); });
  seams.StoneUpGradeLayerEnter.fill(kWorkshop,
                                    [upgrade](const nlohmann::json& stack) { upgrade->StoneUpGradeLayerEnter(stack); });
}
