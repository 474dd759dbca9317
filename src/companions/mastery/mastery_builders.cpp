/*
 * Connects the skill tab to the mastery popup and hands the popup its access to the run as a set
 * of callbacks. buildMastery stores the opener in the skill tab's deps, and each opening builds
 * fresh deps through masteryDepsOf. The callbacks that need the run keep a plain pointer to it and
 * look its parts up when called, so the run must outlive them, and a part that is absent at that
 * moment is passed over.
 */
#include "companions/mastery/mastery_builders.h"

#include "companions/companions_builders.h"
#include "companions/mastery/skill_mastery_layer.h"
#include "core/data/constants.h"
#include "login/guide/attention_marks.h"
#include "login/guide/game_guide.h"
#include "login/tasks/task_model.h"
#include "ui/toolkit/popup_kit.h"

namespace {

void buildMastery(Run& run) {
  CompanionScreens* screens = run.findPart<CompanionScreens>();
  if (!screens) return;
  Run* r = &run;
  screens->skills.deps().openMastery = [r]() -> engine::Node* {
    SkillMasteryLayer* popup = SkillMasteryLayer::open(masteryDepsOf(*r));
    return popup ? popup->btLeft : nullptr;
  };
}

}  // namespace

MasteryDeps masteryDepsOf(Run& run) {
  Run* r = &run;
  MasteryDeps d;
  d.setView(RunView::of(run));
  d.handMyStepClick = [r](int step, engine::Node* button) {
    if (GameGuide* guide = r->findPart<GameGuide>()) guide->handMyStepClick(step, button);
  };
  d.setButtonNote = [r](engine::Node* button, bool on) {
    GameGuide* guide = r->findPart<GameGuide>();
    // Switching a mark on is skipped when the button already bears one; switching it off has no
    // such test.
    if (!guide || !button || (on && hasAttentionMark(*button))) return;
    // At the button's upper right corner, clear of its caption.
    const engine::Size s = button->getContentSize();
    // A 200 x 60 button gets its mark at (190, 51).
    guide->setButtonNote(button, on, engine::Vec2(s.width * 0.95f, s.height * 0.85f));
  };
  d.masteryButton = [r]() -> engine::Node* {
    CompanionScreens* screens = r->findPart<CompanionScreens>();
    return screens ? screens->skills.mSkillMasterBtn : nullptr;
  };
  d.freeMastry = [r] {
    if (GameGuide* guide = r->findPart<GameGuide>()) guide->freeMastry();
  };
  d.setPreTaskById = [](double id) { setPreTaskById(id); };
  d.setMainTaskByIndex = [](double index) { setMainTaskByIndex(index); };
  d.showHelp = [](const std::string& key) { HelpPopup(key); };
  d.CommonCashNeed = [r] { r->constants().CommonCashNeed(); };
  return d;
}

void addMasteryBuilders(RunBuilders& builders) { builders.screens.push_back(buildMastery); }
