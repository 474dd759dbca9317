#pragma once
// The guild and chat subsystem's builders, the only place that fills its seams: the frame's chat window
// (`ChatLayerEnter`, `ChatLayerExit`), the home and battle chat buttons' switch-off test, the private chat of the
// other-player detail popup, and the chat dispatch's hand-over of broadcasts to the marquee.
#include "core/run.h"

// Appends the chat window's builder to `screens`; after the login and battle builders.
void addGuildBuilders(RunBuilders& builders);
