#include "workshop/workshop_builders.h"

void addWorkshopBuilders(RunBuilders& builders) { (void)builders; }
