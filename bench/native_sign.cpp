// Cost of preparing one signed request body: sorting the items, joining them unencoded, signing over the
// interface name and the joined text, and URL-encoding each value into the body.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "native/desktop_helper.h"

namespace {

// n items in all: the caller's own (values with blanks and reserved characters, as typed texts have), then the
// request number and the token that the request path adds.
std::vector<std::string> makeItems(int n) {
  std::vector<std::string> items;
  for (int i = 0; i < n - 2; ++i)
    items.push_back("key" + std::to_string(n - i) + "=value " + std::to_string(i) + "&+=");
  items.push_back("request_num=12");
  items.push_back("token=0123456789abcdef0123456789abcdef");
  return items;
}

std::string buildBody(native::IHelper& h, const std::string& iface, std::vector<std::string> items) {
  std::sort(items.begin(), items.end());
  std::string joined;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) joined += '&';
    joined += items[i];
  }
  std::string sig = h.getHTTPRequestSignature(iface, joined);
  std::string body;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) body += '&';
    size_t eq = items[i].find('=');
    body.append(items[i], 0, eq + 1);
    body += h.getURLEncode(items[i].substr(eq + 1));
  }
  body += "&sig=";
  body += sig;
  return body;
}

void BM_SignAndEncodeRequest(benchmark::State& state) {
  setenv("CLIENT_SIGN_KEY", "bench-key", 1);
  native::DesktopHelper helper;
  auto items = makeItems(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string body = buildBody(helper, "equip/strengthen", items);
    benchmark::DoNotOptimize(body);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SignAndEncodeRequest)->Arg(10);

void BM_Sign(benchmark::State& state) {
  setenv("CLIENT_SIGN_KEY", "bench-key", 1);
  native::DesktopHelper helper;
  std::string joined(static_cast<size_t>(state.range(0)), 'a');
  for (auto _ : state) benchmark::DoNotOptimize(helper.getHTTPRequestSignature("equip/strengthen", joined));
}
BENCHMARK(BM_Sign)->Arg(256);

void BM_UrlEncode(benchmark::State& state) {
  std::string value = "a typed text with & = + and ünïcode, 40 chars";
  for (auto _ : state) benchmark::DoNotOptimize(native::rfc3986Encode(value));
}
BENCHMARK(BM_UrlEncode);

}  // namespace

BENCHMARK_MAIN();
