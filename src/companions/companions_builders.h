#pragma once
// The companions subsystem's builders, the only place that fills its seams: the skill tab, the companion page,
// the mastery books, the wings and the hero tokens plug into the frame and the item screens from here.
#include "companions/roster/hero_page.h"
#include "companions/skills/skill_layer.h"
#include "core/run.h"

class MainFrame;
class UserAttr;

// The companion screens of one run (a part of it): the skill tab and the companion page.
struct CompanionScreens {
  SkillLayer skills;
  HeroPage hero;
};

// Appends the companion screens' builders to `builders`; after the items and battle builders.
void addCompanionsBuilders(RunBuilders& builders);

// Points the screens at the frame and the run's view, and fills the frame's tab-5 and tab-6 entries.
void wireCompanionScreens(CompanionScreens& screens, MainFrame& frame, const RunView& view,
                          std::function<GameGuide*()> guide);
// The attributes' companion-page view (redraws, the companion table, the shown companion, better-item marks).
void connectCompanionTabView(UserAttr& attr, HeroPage& page);
