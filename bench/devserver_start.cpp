// How long the stand-in servers take to come up and to go down again (budget: under a second), and the cost of
// one signed main-road request handled in-process.
#include <benchmark/benchmark.h>

#include <string>

#include "devserver/dev_servers.h"
#include "devserver/signed_form.h"

namespace {

// The source tree as this file sees it, so the program finds fixtures and game data from any folder.
std::string sourceDir() {
  std::string file = __FILE__;
  return file.substr(0, file.rfind("/bench/"));
}

devserver::DevServerOptions benchOptions() {
  devserver::DevServerOptions options;
  options.fixturesDir = sourceDir() + "/devserver/fixtures";
  options.resourcesDir = sourceDir() + "/resources";
  options.fightPacing = false;
  options.systemLineSeconds = 0;
  options.broadcastSeconds = 0;
  options.signKey = std::string("bench-key");
  return options;
}

void BM_DevServersStartStop(benchmark::State& state) {
  for (auto _ : state) {
    devserver::DevServers servers;
    std::string error;
    if (!servers.start(benchOptions(), &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    servers.stop();
  }
}
BENCHMARK(BM_DevServersStartStop)->Unit(benchmark::kMillisecond);

void BM_ServiceFightRequest(benchmark::State& state) {
  devserver::DevServers servers;
  std::string error;
  if (!servers.start(benchOptions(), &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto& service = servers.service();
  auto login = nlohmann::json::parse(
      service
          .handle(devserver::ServerRole::Login, "game/login",
                  devserver::buildSignedBody("bench-key", "game/login", {"game=tavul", "token=bench", "request_num=1"}))
          .body);
  std::string token = login["data"]["token"];
  service.handle(devserver::ServerRole::Game, "user/rolesex",
                 devserver::buildSignedBody("bench-key", "user/rolesex",
                                            {"role=1", "sex=2", "name=Bench", "request_num=2", "token=" + token}));
  int64_t number = 3;
  for (auto _ : state) {
    std::string body = devserver::buildSignedBody(
        "bench-key", "pve/fight", {"id=1001", "boss=0", "request_num=" + std::to_string(number++), "token=" + token});
    benchmark::DoNotOptimize(service.handle(devserver::ServerRole::Game, "pve/fight", body));
  }
  servers.stop();
}
BENCHMARK(BM_ServiceFightRequest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
