// A picture of the attribute detail popup of the player.
#include <gtest/gtest.h>

#include "items/screens_fixture.h"
#include "ui/frame/tab_switch.h"

namespace {

using screentest::ItemScreenshots;

TEST_F(ItemScreenshots, TheAttributeDetail) {
  wear(3);
  userAttr->initAttrTable();
  userAttr->CalUserAttr();
  frame->ShowNew(kTabEquip);
  press(screens.tab.mEquipMoreProperty);
  shoot("attr/attribute_detail");
}

}  // namespace
