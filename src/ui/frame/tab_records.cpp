#include "ui/frame/tab_records.h"

#include "core/net/http_send.h"
#include "core/net/json_access.h"

using nlohmann::json;

void TabRecords::fetchFamily(std::function<void()> open) {
  fetchPayload("union/info", {"id=3"}, life_.token(), [this, open = std::move(open)](const json& payload) {
    UserFamilyInfo = payload;
    bUserHasFamily = jsonx::present(UserFamilyInfo, "info");
    if (open) open();
  });
}
