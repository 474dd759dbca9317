// A picture of the equipment tab of a hunter: two worn items, better-item marks on two empty slots and on a worn
// one.
#include <gtest/gtest.h>

#include "items/screens_fixture.h"
#include "ui/frame/tab_switch.h"

namespace {

using screentest::ItemScreenshots;

TEST_F(ItemScreenshots, TheEquipmentTabWithMarks) {
  self()["role"] = 3;
  self()["sex"] = 2;
  wear(3);  // a level-1 helm
  wear(9);  // a level-1 bracelet
  userAttr->CalUserAttr();
  frame->ShowNew(kTabEquip);
  screens.tab.addNotePlace(1);
  screens.tab.addNotePlace(4);
  screens.tab.addNotePlace(3);
  shoot("equip/equip_tab");
}

}  // namespace
