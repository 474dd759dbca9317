/*
 * Wraps a run's throwing accessors as getters that answer null, and builds the text lookups on top
 * of them, so a view can be made before the components it reads.
 */
#include "core/run_view.h"

#include <stdexcept>

#include "core/data/multi_lan.h"
#include "core/run.h"

namespace {

// A run component that is not built yet reads as none.
template <typename F>
auto orNull(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const std::logic_error&) {
    return nullptr;
  }
}

}  // namespace

RunView RunView::of(Run& run) {
  // The getters capture this pointer and repeat the lookup on each call, so a component built
  // later appears without renewing the view.
  Run* r = &run;
  RunView v;
  v.userInfo = [r] { return orNull([r] { return &r->userInfo(); }); };
  v.userAttr = [r] { return orNull([r] { return &r->userAttr(); }); };
  v.lan = [r]() -> const MultiLanTables* { return orNull([r] { return &r->lan(); }); };
  v.config = [r]() -> const GameConfig* { return orNull([r] { return &r->config(); }); };
  v.gameData = [r]() -> const GameData* { return orNull([r] { return &r->gameData(); }); };
  v.editionTables = [r]() -> const EditionTables* { return orNull([r] { return &r->editionTables(); }); };
  return v;
}

std::string RunView::text(const std::string& key) const {
  // Two cases lead to the fallback: the getter slot was never filled, or it answered null.
  const MultiLanTables* tables = lan ? lan() : nullptr;
  return tables ? tables->MultiLan(key) : key;
}

std::string RunView::khText(const std::string& key) const {
  const MultiLanTables* tables = lan ? lan() : nullptr;
  return tables ? tables->KHMultiLan(key) : key;
}
