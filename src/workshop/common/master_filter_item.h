#pragma once
// MasterFilterItem: the selectable row of the workshop's scrolling item pickers (melting, feeding and
// transfer). The row knows nothing of items: its picker gives it its size (the touch area), its tag (the
// candidate's index in the picker's list), its children and one callback, and the row hands itself to that
// callback on a tap.
//
// A tap is a touch that begins inside the row and ends inside it without ever having travelled as far as a
// scroll view's drag threshold. A touch that drags the list, or slides off the row, picks nothing: scrolling a
// picker must never choose an item. The row's listener does not swallow, so the scroll view below still hears
// every touch and scrolls.
#include <functional>
#include <memory>
#include <optional>

#include "engine/scene/event_dispatcher.h"
#include "engine/scene/node.h"

class MasterFilterItem : public engine::Layer {
 public:
  using ExternFun = std::function<void(MasterFilterItem& row)>;

  MasterFilterItem();

  // Stores the row's callback, replacing any earlier one.
  void setExternFun(ExternFun fn) { externFun_ = std::move(fn); }
  // Calls the callback with the row when one is set.
  void doExternFun();

  // The visible rectangle of the row's list in world coordinates; once given, a touch must also fall inside it.
  void setTouchClipRect(std::optional<engine::Rect> world) { clip_ = world; }
  std::optional<engine::Rect> getTouchClipRect() const { return clip_; }

  // Would a touch beginning at this world point be taken: inside the row's rectangle, the row and all its
  // ancestors visible, inside the clip rectangle when one is given.
  bool takesTouchAt(engine::Vec2 world) const;

 private:
  ExternFun externFun_;
  std::optional<engine::Rect> clip_;
  // The touch the row took, and whether it has travelled past the tap threshold since it began.
};

// A new row (the toolkit's CreateMasterFilterItem hands these out once the workshop is wired).
std::unique_ptr<MasterFilterItem> makeMasterFilterItem();
