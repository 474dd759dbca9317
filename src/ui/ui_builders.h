#pragma once
// The UI subsystem's run builders, and the one place that fills the main frame's seams that the UI itself serves:
// the start-up's delayed entry.
#include "core/run.h"

// Appends the toolkit's context and the main frame to `screens`, before every subsystem above them.
void addUiBuilders(RunBuilders& builders);
// The run builder of the frame: makes the run's MainFrame, binds its callbacks and fills the UI's seams.
void buildMainFrame(Run& run);
