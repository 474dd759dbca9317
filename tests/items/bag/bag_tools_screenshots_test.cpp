// Pictures of the bag's filter and batch-sell panels over the starter bag.
#include <gtest/gtest.h>

#include "items/screens_fixture.h"

namespace {

using screentest::ItemScreenshots;

TEST_F(ItemScreenshots, TheFilterAndTheBatchSellPanels) {
  press(bag.tools.mBagLayerEquipFilter);
  shoot("bag/filter_panel");
  press(bag.tools.mBagEquipFilterOption[7]);
  shoot("bag/filtered_place_7");
  press(bag.tools.mBagLayerBatchSell);
  shoot("bag/batch_sell_panel");
}

}  // namespace
