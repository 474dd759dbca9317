// The player document under what the servers send: a "user/info" reply mutated from the stand-in servers' new
// account, then gains, spends and equipment changes mutated from the stand-in's own gain lists, with the final
// attributes computed after each.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/data/game_config.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "devserver/game_data_index.h"
#include "devserver/player_document.h"
#include "engine/layout/resources.h"
#include "support/reply_mutation.h"
#include "support/screen_driver.h"
#include "support/stand_in.h"

using nlohmann::json;

namespace {

// Built once per process and then handed out only as const, so each input starts from the same
// base and works on mutated copies of document and gains.
struct Tables {
  GameConfig config;
  MultiLanTables lan;
  GameData gameData;
  json document;  // the stand-in's new account, a warrior
  json gains;     // one gain of each kind: currency, prop stack, equipment
  Tables() {
    // The config is loaded first because the language tables are loaded from it.
    config.loadConfigText(R"({"ReleaseVersion": 1, "TestVersion": 0, "ProjectType": "VEX", "Language": "EN"})");
    lan.loadString(config, "", "en");
    auto text = engine::readResourceText("jsonconf");
    gameData.setGameDataTable(GameData::decodeDocument(text.value()));
    fuzzsupport::StandInServers servers;
    document = servers.newPlayerReply();
    devserver::GameDataIndex index(gameData.getGameDataTable());
    // A reference into document, so the character chosen through it becomes part of the base reply
    // that later inputs mutate.
    json& doc = document["data"];
    devserver::chooseCharacter(doc, 1, 1, "Fuzz");
    // A fixed seed keeps the rolled gains the same from run to run, so a saved input replays
    // against the same base.
    uint64_t seed = 7;
    devserver::Rng rng(seed);
    // Starts one past the highest item id in the account, so new items don't share an id with
    // those already held.
    int64_t next = devserver::highestItemId(doc) + 1;
    gains = json::array({devserver::gain(doc, index, devserver::kPropGold, 500, rng, next),
                         devserver::gain(doc, index, devserver::kPropCash, 20, rng, next),
                         devserver::gain(doc, index, devserver::kBoxKeyIds[0], 2, rng, next)});
    // The break keeps just the first row. If the index offers no equipment, gains holds only the
    // three entries above.
    for (const json* row : index.equipmentUpTo(10, 1)) {
      gains.push_back(devserver::gainEquipment(doc, *row, rng, next));
      break;
    }
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

// A mutation that fails to decode becomes JSON null instead of ending the run, so the calls fed
// from here must cope with null as well as with misshapen records.
json mutated(const json& base, FuzzedDataProvider& in) {
  return fuzzsupport::decodedMutation(base, in, 3).value_or(json());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Must come before tables(), whose constructor reads the game data from the resources.
  fuzzsupport::initResourceTarget();
  (void)tables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const Tables& t = tables();
  std::size_t noted = 0;
  FloatingNotes notes;
  notes.noteList = [&](const std::vector<NoteLine>& lines) {
    for (const auto& line : lines) noted += line.text.size();
  };
  UserInfo info(t.gameData, t.lan, {}, notes);
  auto reply = fuzzsupport::decodedMutation(t.document, in, 3);
  if (!reply) return 0;  // the request path refuses what does not decode
  info.setUserInfo(std::move(*reply));
  UserAttr attr(t.gameData, t.lan, info);
  // Every pass draws at least one byte, so the loop ends. Draws past the end yield the low bound:
  // a lone last byte of 2 makes ConsumeBool false, id 0 and the step case 0.
  while (in.remaining_bytes()) {
    // Either any finite double, including negative, fractional and huge ones, or a whole number
    // from 0 to 120000.
    const double id = in.ConsumeBool() ? in.ConsumeFloatingPoint<double>() : in.ConsumeIntegralInRange(0, 120000);
    switch (in.ConsumeIntegralInRange(0, 9)) {
      case 0: info.addProp(mutated(t.gains, in), in.ConsumeBool()); break;
      case 1: info.addPropNote(mutated(t.gains, in)); break;
      case 2: info.removepropByPropId(id, in.ConsumeFloatingPoint<double>()); break;
      case 3: info.SortEquipBag(); info.sortPropById(); break;
      case 4: info.sortBagEquipByScore(); (void)info.sortBagEquipByScore(id, in.ConsumeIntegral<int>()); break;
      case 5: (void)info.getBookList(id); break;
      case 6: info.applySpendEntry(mutated({{"use_type", "gold"}, {"use_num", 10}}, in)); break;
      case 7: {
        // The mutated reply may have left the bag absent, of another type or empty. The emptiness
        // check also keeps size() - 1 from wrapping round.
        json* bag = info.getBagEquip();
        if (bag && bag->is_array() && !bag->empty()) {
          json record = mutated((*bag)[in.ConsumeIntegralInRange<std::size_t>(0, bag->size() - 1)], in);
          if (in.ConsumeBool()) {
            info.setEquipByIdAndObj(std::move(record));
          } else {
            info.addEquipByObj(record, in.ConsumeIntegralInRange(0, 12));
          }
        }
        (void)info.removeEquipByIdAndObj(id, in.ConsumeIntegralInRange(0, 12));
        break;
      }
      // One id drives both signs: 500 sets gold to 500 and cash to -500.
      case 8: info.setGold(id); info.setCash(-id); info.addMeltFusion(id); break;
      // Attributes are recomputed only when this case is drawn, so several changes can pile up
      // between two computations.
      default: attr.CalUserAttr(in.ConsumeBool(), in.ConsumeBool());
    }
  }
  // Covers the changes made since the last drawn computation, and inputs that never drew one.
  attr.CalUserAttr(true);
  return 0;
}
