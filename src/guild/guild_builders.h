#pragma once
// The guild and chat subsystem's builders, the only place that fills its seams: the frame's chat window
// (`ChatLayerEnter`, `ChatLayerExit`), the home and battle chat buttons' switch-off test, the private chat of the
// other-player detail popup, the chat dispatch's hand-over of broadcasts to the marquee, and the guild tab (its
// record seam `FamilyInfo`, `FamilyEnter`, `FamilyExit`) with the slots between the guild page's screens.
#include "core/run.h"
#include "guild/boss/family_boss.h"
#include "guild/find/family_find.h"
#include "guild/home/family_layer.h"
#include "guild/home/guild_context.h"
#include "guild/members/family_members.h"
#include "guild/war/guild_war_layer.h"

// The guild page's screens of one run, in the order they are made (and gone in reverse).
struct GuildScreens {
  GuildContext context;
  FamilyLayer tab{context};
  FamilyFind find{context};
  FamilyMembers members{context};
  FamilyBoss boss{context};
  GuildWar war{context};
};
// Points the page's slots between the screens and the tab's button table at these screens.
void connectGuildScreens(GuildScreens& screens);

// Appends the chat window's and the guild tab's builders to `screens`; after the login and battle builders.
void addGuildBuilders(RunBuilders& builders);
// The guild page's shared state of the run, or null before the guild tab's builder ran.
GuildContext* currentGuildContext(Run& run);
