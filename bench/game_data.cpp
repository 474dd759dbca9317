// Loading the game-data document and looking props up by id. The document is ours, scaled up to about 5 MB by
// repeating its prop table (the repeated rows keep their ids, so the first-match rule has duplicates to skip);
// RapidJSON parsing the same text is the reference for the load.
#include "core/data/game_data.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/layout/resources.h"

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

// The load as the loading step does it: decode the text, hand the document over (which builds the id index).
// Freeing the previous run's document belongs to the reset, not the load, so it happens outside the timing,
// as the reference's own clean-up does.
void BM_GameDataLoad(benchmark::State& state) {
  const std::string& text = fiveMegabyteText();
  for (auto _ : state) {
    auto data = std::make_unique<GameData>();
    data->setGameDataTable(GameData::decodeDocument(text));
    benchmark::DoNotOptimize(data->getPropDataTable(100001));
    state.PauseTiming();
    data.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["doc_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_GameDataLoad)->Unit(benchmark::kMillisecond);

// nlohmann's own reader on the same text, for comparison with the decoder above.
void BM_NlohmannParse(benchmark::State& state) {
  const std::string& text = fiveMegabyteText();
  for (auto _ : state) {
    auto doc = std::make_unique<json>(json::parse(text));
    benchmark::DoNotOptimize(doc->size());
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

void BM_RapidJsonParseReference(benchmark::State& state) {
  const std::string& text = fiveMegabyteText();
  for (auto _ : state) {
    auto d = std::make_unique<rapidjson::Document>();
    d->Parse(text.data(), text.size());
    benchmark::DoNotOptimize(d->HasParseError());
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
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

}  // namespace

BENCHMARK_MAIN();
