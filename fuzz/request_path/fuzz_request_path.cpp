// The request path's handling of what comes back: any HTTP status and any reply text, the retry popup pressed
// or not, time passing. Each request's callback runs at most once, and only with a decoded reply envelope.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/net/http_request.h"
#include "core/net/request_path_fakes.h"
#include "engine/net/server_data.h"
#include "engine/scene/error_boundary.h"
#include "engine/scene/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::setLogSilenced(true);
  engine::setDefaultDecodeThreads(1);  // a long reply read on threads gave racing coverage counts
  engine::setScriptErrorHandler([](const std::string&, const std::string&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int kStatuses[] = {200, 200, 200, 0, 404, 500, 502, 501, 301};
  FuzzedDataProvider in(data, size);
  reqtest::PathRig rig;
  rig.release = in.ConsumeBool();
  rig.testBuild = in.ConsumeBool();
  if (in.ConsumeBool()) rig.path->SERVER_ADDRESS = "http://game.test/";
  int calls = 0;
  std::vector<std::string> items{"id=1"};
  static const RequestOptions kOptions[] = {RequestOptions{}, request_options::kGameLogin,
                                            request_options::kGuideReport, RequestOptions{.showsErrorPopup = false}};
  const RequestOptions options = kOptions[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kOptions) - 1)];
  rig.path->send(options.withToken ? "user/info" : "game/login", items, [&](const nlohmann::json& reply) {
    ++calls;
    if (!reply.is_object()) std::abort();
    if (auto ret = reply.find("ret"); ret != reply.end()) (void)resultCodeText(*ret);
  }, options);
  // Each transfer is answered once, as a transport does; a retry sends a new one.
  std::size_t answered = 0;
  while (in.remaining_bytes() && answered < rig.transport.posts.size()) {
    const int status = kStatuses[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kStatuses) - 1)];
    rig.transport.answer(answered++, status, in.ConsumeRandomLengthString(1 << 16));
    rig.step(in.ConsumeIntegralInRange(0, 3));
    rig.ui.tapBlockers();
    if (in.ConsumeBool()) rig.ui.pressRetry();
    for (auto& popup : rig.ui.popups)
      if (popup.kind == "quit" && popup.action) std::exchange(popup.action, nullptr)();
    if (calls > 1) std::abort();
  }
  return 0;
}
