#include "workshop/common/master_filter_item.h"

#include <cmath>

#include "engine/scene/director.h"
#include "engine/widgets/scroll_view.h"
#include "ui/toolkit/widget_builders.h"

namespace {

// The same distance a scroll view waits for before it calls a touch a drag: a finger that moved less is a tap.
constexpr float kTapSlop = engine::ScrollView::kDragThreshold;

bool beyondSlop(const engine::Touch& t) {
  const engine::Vec2 d = t.location - t.startLocation;
  return std::hypot(d.x, d.y) >= kTapSlop;
}

}  // namespace

MasterFilterItem::MasterFilterItem() {
  setAnchorPoint({0, 0});  // a picker places a row by its lower-left corner
  engine::TouchHandlers h;
  h.hits = [this](engine::Vec2 world) { return takesTouchAt(world); };
  h.began = [this](const engine::Touch& t) {
    if (!takesTouchAt(t.getLocation())) return false;
    touchId_ = t.id;
    moved_ = false;
    return true;
  };
  h.moved = [this](const engine::Touch& t) {
    if (t.id == touchId_ && beyondSlop(t)) moved_ = true;
  };
  h.ended = [this](const engine::Touch& t) {
    if (t.id != touchId_) return;
    touchId_ = -1;
    if (moved_ || beyondSlop(t) || !takesTouchAt(t.getLocation())) return;
    doExternFun();
  };
  h.cancelled = [this](const engine::Touch& t) {
    if (t.id == touchId_) touchId_ = -1;
  };
  h.swallow = false;
  engine::director().events().addTouchListener(this, std::move(h));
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
