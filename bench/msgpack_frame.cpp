// Cost of the chat's framing: encoding one outgoing line into a length-prefixed MessagePack frame, and reading
// one incoming frame (the length, then the body decoded into JSON), including an authentication reply that
// carries a replay history.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/net/msgpack_codec.h"

namespace {

nlohmann::json chatLine(int i) {
  return {{"id", 102},
          {"clid", 1},
          {"uid", 100000 + i},
          {"name", "Player" + std::to_string(i)},
          {"role", 2},
          {"sex", 1},
          {"level", 57},
          {"title", 103},
          {"s", "a forty character line of chat text here"},
          {"iss", 0}};
}

void BM_ChatFrameEncode(benchmark::State& state) {
  nlohmann::json msg = {{"id", 103}, {"clid", 3}, {"s", "a forty character line of chat text here"}, {"toUid", 123456}};
  for (auto _ : state) {
    auto frame = engine::frameWithLength(engine::msgpackEncode(msg));
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_ChatFrameEncode);

void BM_ChatFrameDecode(benchmark::State& state) {
  std::string frame = *engine::frameWithLength(engine::msgpackEncode(chatLine(1)));
  for (auto _ : state) {
    int n = *engine::readFrameLength(frame);
    auto v = engine::msgpackDecode(std::string_view(frame).substr(2, static_cast<size_t>(n)));
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_ChatFrameDecode);

void BM_ChatHistoryDecode(benchmark::State& state) {
  nlohmann::json reply = {{"id", 101}, {"ret", 0}, {"history", nlohmann::json::array()}, {"phis", nullptr}};
  for (int i = 0; i < state.range(0); ++i) reply["history"].push_back(chatLine(i));
  std::string frame = *engine::frameWithLength(engine::msgpackEncode(reply));
  for (auto _ : state) {
    auto v = engine::msgpackDecode(std::string_view(frame).substr(2));
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frame.size()));
}
BENCHMARK(BM_ChatHistoryDecode)->Arg(50);

}  // namespace

BENCHMARK_MAIN();
