#pragma once
// Where an item icon's taps go: the tap dispatch of the item screens (items/taps/item_taps.h) sets `tap` on this
// part of the run when it is built; until then a tap does nothing. The icon sits below the screens that a tap
// opens, so it reaches them only through this slot.
#include <functional>

class BagItem;

struct IconTapHook {
  std::function<void(BagItem& icon)> tap;
};

// Hands a tap that the icon took to the run's dispatch; nothing without a run or a dispatch.
void dispatchIconTap(BagItem& icon);
