#include "companions/companions_builders.h"

#include "companions/wings/wings_builders.h"

void addCompanionsBuilders(RunBuilders& builders) { addWingsBuilders(builders); }
