// Pictures of the wear picker and the change picker over the starter bag.
#include <gtest/gtest.h>

#include "items/screens_fixture.h"

namespace {

using screentest::ItemScreenshots;

TEST_F(ItemScreenshots, TheWearAndTheChangePicker) {
  screens.wear.EquipFilterLayerEnter(HOLDER_PLAYER, 7, 1);
  shoot("picker/wear_picker");
  screens.wear.EquipFilterLayerExit();
  wear(9);
  screens.change.EquipFilterChangeEnter(*worn(9));
  shoot("picker/change_picker");
}

}  // namespace
