#pragma once
// The workshop subsystem's builders, the only place that fills its seams: strengthening, refining, pores and
// gems, smelting, forging and feeding open from the item and prop detail popups through the doors filled here.
#include "core/run.h"
#include "workshop/common/workshop_common.h"
#include "workshop/gems/equip_stone_set.h"
#include "workshop/gems/stone_upgrade_layer.h"
#include "workshop/strengthen/equip_strengthen.h"

struct ItemScreens;
struct ItemsSeams;

// The workshop's popups of one run (a part of it).
struct WorkshopScreens {
  EquipStrengthen strengthen;
  EquipStoneSet stones;
  StoneUpGradeLayer upgrade;
};

// Appends the workshop's builders to `builders`; after the items and companions builders.
void addWorkshopBuilders(RunBuilders& builders);

// The deps every workshop popup gets, over a run's view and the item screens (null: no equipment tab, no bag
// redraw, no detail popup).
WorkshopDeps workshopDeps(const RunView& view, ItemScreens* items);
// Configures the popups and fills the item screens' workshop doors with them.
void wireWorkshop(WorkshopScreens& screens, const WorkshopDeps& deps, ItemsSeams& seams);
