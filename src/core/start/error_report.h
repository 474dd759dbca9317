#pragma once
// The script-error report "user/err": posted straight to the game server, outside the request path, with the
// path's item format and signature. It carries no request number, takes no lock, shows nothing, is never retried
// and its reply is ignored.
#include <string>

#include "core/net/http_request.h"

// The body of one report: the items "err=" + versionText + two blanks + message and "token=" + token, sorted,
// signed over their unencoded form under the interface name "user/err", values URL-encoded, "&sig=" appended.
std::string buildErrorReportBody(const RequestSigning& signing, const std::string& versionText,
                                 const std::string& message, const std::string& token);

// Step 3 of the script-error handler outside a test build: when a game server is chosen, posts the report
// 0.1 s later; before that nothing is sent. The post belongs to the path's run. Returns whether one was scheduled.
bool scheduleErrorReport(HttpRequestPath& path, const std::string& versionText, const std::string& message);
