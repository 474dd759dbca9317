// One game request made ready for the wire: the caller's items plus the request number and the token, sorted
// byte-wise, joined, signed with the desktop HMAC-SHA256 and URL-encoded into the body.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/net/http_request.h"
#include "native/desktop_helper.h"

namespace {

void BM_RequestBuildSortSignEncode(benchmark::State& state) {
  ::setenv("CLIENT_SIGN_KEY", "bench-signing-key", 1);  // the key comes from a setting, never from the code
  native::DesktopHelper helper;
  const std::string token = "3f2a9c1e-77b0-4d4e-9a51-0c2f6de1b8aa";
  const int extra = static_cast<int>(state.range(0));
  std::vector<std::string> callerItems{"id=1234567", "msg=Hello & welcome = friends + all"};
  for (int i = 0; i < extra; ++i) callerItems.push_back("k" + std::to_string(i) + "=value " + std::to_string(i));
  int requestNum = 0;
  for (auto _ : state) {
    std::vector<std::string> items = callerItems;
    items.push_back("request_num=" + std::to_string(++requestNum));
    items.push_back("token=" + token);
    sortRequestItems(items);
    const std::string sig = helper.getHTTPRequestSignature("equip/strengthen", joinRequestItems(items));
    std::string body = buildRequestBody(items, [&](const std::string& v) { return helper.getURLEncode(v); }, sig);
    benchmark::DoNotOptimize(body);
  }
}
BENCHMARK(BM_RequestBuildSortSignEncode)->Arg(0)->Arg(8)->Arg(32);

}  // namespace

BENCHMARK_MAIN();
