/*
 * Requests the shop record, stores the reply and sorts its list before the caller's continuation
 * runs.
 */
#include "ui/frame/tab_records.h"

#include <algorithm>

#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "ui/toolkit/text_helpers.h"

using nlohmann::json;

void TabRecords::fetchShop(std::function<void()> open) {
  fetchPayload("shop/info", {"id=3"}, life_.token(), [this, open = std::move(open)](const json& payload) {
    UserShopInfo = payload;
    if (json* info = jsonx::objectAt(UserShopInfo, "info")) {
      if (json* list = jsonx::arrayAt(*info, "list")) std::stable_sort(list->begin(), list->end(), SortTableById);
    }
    // Calling an empty std::function would throw, so a caller may pass none.
    if (open) open();
  });
}
