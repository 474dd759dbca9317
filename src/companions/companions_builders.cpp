#include "companions/companions_builders.h"

void addCompanionsBuilders(RunBuilders& builders) { (void)builders; }
