/*
 * Composes a signed error report and posts it after a short delay through the request path's
 * transport and scheduler.
 */
#include "core/start/error_report.h"

#include <vector>

#include "engine/net/http_client.h"
#include "engine/scene/scheduler.h"

namespace {
constexpr const char* kErrorInterface = "user/err";
constexpr double kReportDelay = 0.1;
}  // namespace

std::string buildErrorReportBody(const RequestSigning& signing, const std::string& versionText,
                                 const std::string& message, const std::string& token) {
  std::vector<std::string> items{"err=" + versionText + "  " + message, "token=" + token};
  // Sorting precedes signing because the signature covers the joined items in this order, and the
  // body is built from the same list.
  sortRequestItems(items);
  const std::string signature = signing.signature(kErrorInterface, joinRequestItems(items));
  return buildRequestBody(items, signing.urlEncode, signature);
}

bool scheduleErrorReport(HttpRequestPath& path, const std::string& versionText, const std::string& message) {
  if (path.SERVER_ADDRESS.empty()) return false;
  std::string url = path.SERVER_ADDRESS + kErrorInterface;
  // Address, token and body are fixed now, so later changes to the path do not alter a report
  // already waiting.
  std::string body = buildErrorReportBody(path.signing(), versionText, message, path.USER_TOKEN);
  auto owner = path.token();
  HttpRequestPath* target = &path;
  path.scheduler().scheduleOnce(
      [target, owner, url = std::move(url), body = std::move(body)] {
        // The path is held as a raw pointer, so the token has to be checked before it is touched.
        if (!owner.alive()) return;
        target->transport().post(url, body, owner, [](const engine::HttpResponse&) {});
      },
      owner, kReportDelay);
  return true;
}
