#pragma once
// The builder of the event panels of the activity tab (ranking tribute, flash sale, treasure hunt, gem workshop):
// each plugged into its kind of the activity registry; the gem workshop also fills the items' picker door.
#include <functional>

#include "core/run.h"

class ActivityRegistry;
struct EventPanelDeps;

// Appends the event panels' builder; after the events' own builders, whose registry they plug into.
void addEventPanelBuilders(RunBuilders& builders);
// Plugs the four panels into the registry; `fill` completes the deps each panel gets (tests fill their own).
void plugEventPanels(ActivityRegistry& registry, const std::function<EventPanelDeps()>& deps);
