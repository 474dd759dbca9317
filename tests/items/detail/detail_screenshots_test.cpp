// Pictures of the two detail popups: a socketed bag item of equipment (blue, and green) and a bag prop with its
// buttons.
#include <gtest/gtest.h>

#include "items/screens_fixture.h"

namespace {

using screentest::ItemScreenshots;

TEST_F(ItemScreenshots, TheEquipmentAndThePropDetail) {
  // A blue chest of the starter bag: three extra attributes' worth of lines and a gem row.
  screens.detail.ItemDetailEnter(*bagRecord(24));
  shoot("detail/item_detail");
  screens.detail.ItemDetailExit();
  // The same item as a green one (one extra attribute): the darkest grade colour on the board.
  nlohmann::json green = *bagRecord(24);
  green["extra"] = {{"str", 84}};
  green.erase("grade");
  screens.detail.ItemDetailEnter(green);
  shoot("detail/item_detail_green");
  screens.detail.ItemDetailExit();
  for (const auto& s : bagProp())
    if (s["prop_id"] == 100013) screens.prop.PropDetailEnter(s);
  shoot("detail/prop_detail");
}

}  // namespace
