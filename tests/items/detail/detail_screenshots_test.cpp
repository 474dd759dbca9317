// Pictures of the two detail popups: a socketed bag item of equipment and a bag prop with its buttons.
#include <gtest/gtest.h>

#include "items/screens_fixture.h"

namespace {

using screentest::ItemScreenshots;

TEST_F(ItemScreenshots, TheEquipmentAndThePropDetail) {
  // A blue chest of the starter bag: three extra attributes' worth of lines and a gem row.
  screens.detail.ItemDetailEnter(*bagRecord(24));
  shoot("detail/item_detail");
  screens.detail.ItemDetailExit();
  for (const auto& s : bagProp())
    if (s["prop_id"] == 100013) screens.prop.PropDetailEnter(s);
  shoot("detail/prop_detail");
}

}  // namespace
