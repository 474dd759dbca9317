#pragma once
// The guild and chat subsystem's builders, the only place that fills its seams: the frame's chat window
// (`ChatLayerEnter`, `ChatLayerExit`), the home and battle chat buttons' switch-off test, the private chat of the
// other-player detail popup, the chat dispatch's hand-over of broadcasts to the marquee, and the guild tab (its
// record seam `FamilyInfo`, `FamilyEnter`, `FamilyExit`) with the slots between the guild page's screens.
#include "core/run.h"

class GuildContext;

// Appends the chat window's and the guild tab's builders to `screens`; after the login and battle builders.
void addGuildBuilders(RunBuilders& builders);
// The guild page's shared state of the run, or null before the guild tab's builder ran.
GuildContext* currentGuildContext(Run& run);
