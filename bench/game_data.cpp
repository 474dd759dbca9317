// Loading the game-data document and looking props up by id. The document is ours, scaled up to about 5 MB by
// repeating its prop table (the repeated rows keep their ids, so the first-match rule has duplicates to skip);
// RapidJSON parsing the same text is the reference for the load.
#include "core/data/game_data.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/layout/resources.h"
#include "engine/net/server_data.h"

namespace {

using nlohmann::json;

constexpr std::size_t kTargetBytes = 5 * 1000 * 1000;

json shippedDocument() {
  auto text = engine::readResourceText("jsonconf");
  if (!text) {
    std::fprintf(stderr, "resources/jsonconf not found (set CLIENT_RESOURCES)\n");
    std::exit(1);
  }
  return json::parse(*text);
}

// The shipped document with its prop table repeated `copies` times in all.
json scaledDocument(int copies) {
  json doc = shippedDocument();
  const json props = doc["prop"];
  for (int i = 1; i < copies; ++i)
    for (const json& row : props) doc["prop"].push_back(row);
  return doc;
}

const std::string& fiveMegabyteText() {
  static const std::string text = [] {
    json base = shippedDocument();
    std::size_t baseSize = base.dump().size();
    std::size_t propSize = base["prop"].dump().size();
    int copies = 1 + static_cast<int>((kTargetBytes - baseSize + propSize - 1) / propSize);
    return scaledDocument(copies).dump();
  }();
  return text;
}

// Times `make(text)` (which returns what it made, owned) on every iteration. Freeing what the previous iteration
// made belongs to the reset, not the load, so it happens outside the timing, for each reader alike.
template <typename Make>
void timeMaking(benchmark::State& state, Make make) {
  const std::string& text = fiveMegabyteText();
  for (auto _ : state) {
    auto made = make(text);
    benchmark::DoNotOptimize(made.get());
    state.PauseTiming();
    made.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The load as the loading step does it: decode the text, hand the document over (which builds the id index).
void BM_GameDataLoad(benchmark::State& state) {
  timeMaking(state, [](const std::string& text) {
    auto data = std::make_unique<GameData>();
    data->setGameDataTable(GameData::decodeDocument(text));
    benchmark::DoNotOptimize(data->getPropDataTable(100001));
    return data;
  });
  state.counters["doc_MB"] = static_cast<double>(fiveMegabyteText().size()) / 1e6;
}
BENCHMARK(BM_GameDataLoad)->Unit(benchmark::kMillisecond);

// The decoding step of the load alone: the difference to the load above is what handing the document over (its
// indexes) costs.
void BM_GameDataDecode(benchmark::State& state) {
  timeMaking(state, [](const std::string& text) { return std::make_unique<json>(GameData::decodeDocument(text)); });
}
BENCHMARK(BM_GameDataDecode)->Unit(benchmark::kMillisecond);

// The decoding step on one thread: the load reads a long array's elements on several (docs/server-data.md), so
// this shows what that gains, and what the reading itself costs.
void BM_GameDataDecodeOnOneThread(benchmark::State& state) {
  engine::DecodeLimits oneThread;
  oneThread.parallelArrayBytes = std::numeric_limits<std::size_t>::max();
  timeMaking(state, [&oneThread](const std::string& text) {
    return std::make_unique<json>(*engine::decodeServerData(text, engine::ServerDataFormat::Json, nullptr, oneThread));
  });
}
BENCHMARK(BM_GameDataDecodeOnOneThread)->Unit(benchmark::kMillisecond);

// nlohmann's own reader on the same text, for comparison with the decoder above.
void BM_NlohmannParse(benchmark::State& state) {
  timeMaking(state, [](const std::string& text) { return std::make_unique<json>(json::parse(text)); });
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

void BM_RapidJsonParseReference(benchmark::State& state) {
  timeMaking(state, [](const std::string& text) {
    auto d = std::make_unique<rapidjson::Document>();
    d->Parse(text.data(), text.size());
    benchmark::DoNotOptimize(d->HasParseError());
    return d;
  });
}
BENCHMARK(BM_RapidJsonParseReference)->Unit(benchmark::kMillisecond);

// 1,000,000 lookups per iteration, over every id of the table in turn; range(0) is how many times the prop table
// is repeated, so equal times per lookup at 1 and 64 show that the cost does not grow with the table.
void BM_PropLookupById(benchmark::State& state) {
  GameData data;
  data.setGameDataTable(scaledDocument(static_cast<int>(state.range(0))));
  const json shipped = shippedDocument();
  std::vector<double> ids;
  for (const json& row : shipped["prop"]) ids.push_back(row["id"].get<double>());
  constexpr int kLookups = 1000000;
  for (auto _ : state) {
    std::size_t found = 0;
    for (int i = 0; i < kLookups; ++i)
      found += data.getPropDataTable(ids[static_cast<std::size_t>(i) % ids.size()]) != nullptr;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
  state.counters["rows"] = static_cast<double>(data.getGameDataTable()["prop"].size());
}
BENCHMARK(BM_PropLookupById)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);

// Prints, after the table, the load's time over the reference's in this run (the median of the repetitions when
// there are several): the figure the budget (within 2x) is about.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // The repetitions themselves, or only their median where the aggregates alone are reported.
      const bool wanted = run.run_type == Run::RT_Iteration || run.aggregate_name == "median";
      if (!wanted || run.error_occurred) continue;
      const std::string& name = run.run_name.function_name;
      if (name == "BM_GameDataLoad") load_.push_back(run.GetAdjustedRealTime());
      if (name == "BM_RapidJsonParseReference") reference_.push_back(run.GetAdjustedRealTime());
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (load_.empty() || reference_.empty()) return;
    std::printf("game-data load / RapidJSON on the same text: %.2fx (of the medians; budget: within 2x)\n",
                median(load_) / median(reference_));
  }

 private:
  static double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  std::vector<double> load_, reference_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
