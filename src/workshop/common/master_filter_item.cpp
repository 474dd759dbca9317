#include "workshop/common/master_filter_item.h"

#include "engine/scene/director.h"
#include "engine/widgets/scroll_view.h"
#include "ui/toolkit/widget_builders.h"

MasterFilterItem::MasterFilterItem() {
  setAnchorPoint({0, 0});  // a picker places a row by its lower-left corner
  engine::director().events().addTouchListener(
      this, engine::tapInListHandlers([this](engine::Vec2 world) { return takesTouchAt(world); },
                                      [this] { doExternFun(); }, true));
}

void MasterFilterItem::doExternFun() {
  if (!externFun_) return;
  ExternFun fn = externFun_;  // the callback may replace the row's callback or rebuild the list
  fn(*this);
}

bool MasterFilterItem::takesTouchAt(engine::Vec2 world) const {
  engine::Touch t;
  t.location = world;
  if (!getIsTouchInLayer(*this, t)) return false;
  return !clip_ || clip_->contains(world);
}

std::unique_ptr<MasterFilterItem> makeMasterFilterItem() { return std::make_unique<MasterFilterItem>(); }
