/*
 * Joins the smelting popups to the rest of a run. The build step gathers the hooks into one
 * SmeltDeps, adds the guide hooks, then passes it to each popup and fills the seams through which
 * the main frame and item screens open them. Those seams hold plain pointers into the run's
 * SmeltScreens, so the screens must stay at one address for as long as a seam can be called.
 */
#include "workshop/smelt/smelt_builders.h"

#include "core/data/constants.h"
#include "items/items_builders.h"
#include "login/guide/game_guide.h"
#include "login/home/home_layer.h"
#include "ui/frame/main_frame.h"
#include "workshop/workshop_builders.h"

namespace {

constexpr const char* kSmelt = "workshop";

void buildSmelt(Run& run) {
  ItemScreens* items = run.findPart<ItemScreens>();
  MainFrame* frame = run.findPart<MainFrame>();
  // The seams filled below belong to these two parts, so without either one nothing is wired.
  if (!items || !frame) return;
  SmeltDeps deps;
  // Assigns just the WorkshopDeps base; the hooks SmeltDeps adds stay empty until the lines below
  // set them.
  static_cast<WorkshopDeps&>(deps) = workshopDeps(RunView::of(run), items);
  Run* r = &run;
  SmeltScreens& screens = run.part<SmeltScreens>();
  wireSmeltGuide(deps, screens.melt, [r] { return r->findPart<GameGuide>(); });
  deps.CommonCashNeed = [r] { r->constants().CommonCashNeed(); };
  deps.CommonMeltpointNeed = [r] { r->constants().CommonMeltpointNeed(); };
  deps.CommonPrestigeNeed = [r] { r->constants().CommonPrestigeNeed(); };
  deps.SetHomeUserInfo = [r] {
    if (HomeLayer* home = r->findPart<HomeLayer>()) home->SetHomeUserInfo();
  };
  // Comes last because the melt popup and the batch door keep copies of deps: a hook set after
  // this call would not reach them.
  wireSmelt(screens, deps, frame->seams, items->seams);
}

}  // namespace

void addSmeltBuilders(RunBuilders& builders) { builders.screens.push_back(buildSmelt); }

void wireSmeltGuide(SmeltDeps& deps, const EquipMeltLayer& melt, std::function<GameGuide*()> guide) {
  deps.forgeGuide = [guide] {
    if (GameGuide* g = guide ? guide() : nullptr) g->GuideEnter(GUIDE_TYPE_FORGE);
  };
  // Captures the popup, not its button: mButtonMelt starts out null, so it has to be read at the
  // press.
  const EquipMeltLayer* popup = &melt;
  deps.meltHandOff = [guide, popup] {
    GameGuide* g = guide ? guide() : nullptr;
    if (!g) return;
    g->setHandEffect(popup->mButtonMelt, false);
    g->IS_HAVE_GUIDE = false;
  };
}

void wireSmelt(SmeltScreens& screens, const SmeltDeps& deps, FrameSeams& frame, ItemsSeams& items) {
  EquipMeltLayer* melt = &screens.melt;
  EquipMeltFilterLayer* picker = &screens.picker;
  EquipForgeLayer* forge = &screens.forge;
  SpecialForgeLayer* special = &screens.special;
  SmeltScreens* all = &screens;
  SmeltDoors doors;
  doors.EquipForgeLayerEnter = [forge](const nlohmann::json& data) { forge->EquipForgeLayerEnter(data); };
  doors.SpecialForgeLayerEnter = [special](const nlohmann::json& offers) { special->SpecialForgeLayerEnter(offers); };
  // deps is copied into the door, since the reference parameter may be gone by the time of a
  // press.
  doors.openBatchMelt = [all, deps, melt] { all->batch = EquipBatchFilterLayer::create(deps, melt); };
  melt->configure(deps, std::move(doors));
  picker->configure(deps, melt);
  forge->configure(deps, melt);
  special->configure(deps, melt);
  frame.EquipMeltLayerEnter.fill(kSmelt, [melt] { melt->EquipMeltLayerEnter(); });
  items.EquipMeltFilterLayerEnter.fill(kSmelt, [picker] { picker->EquipMeltFilterLayerEnter(); });
  items.EquipMeltLayerRemoveItem.fill(kSmelt, [melt](const nlohmann::json& record) { melt->EquipMeltLayerRemoveItem(record); });
}
