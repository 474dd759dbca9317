#pragma once
// The UI subsystem's run builders, and the one place that fills the main frame's seams that the UI itself serves:
// the start-up's delayed entry and, until their subsystems land, the records of the arena, luck-shop and guild
// tabs (ui/frame/tab_records.h).
#include "core/run.h"

class MainFrame;
class TabRecords;

// Appends the toolkit's context and the main frame to `screens`, before every subsystem above them.
void addUiBuilders(RunBuilders& builders);
// The run builder of the frame: makes the run's MainFrame, binds its callbacks and fills the UI's seams.
void buildMainFrame(Run& run);
// Fills the frame's ShopInfo seam with the stand-in record.
void attachTabRecords(TabRecords& records, MainFrame& frame);
