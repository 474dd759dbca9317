// The game-data reader on any downloaded text: it decodes as the JSON library does or refuses with a script
// error, never more; a decoded document is indexed and looked up with ids of every kind.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/data/game_data.h"
#include "engine/net/server_data.h"
#include "engine/scene/log.h"

namespace {

std::size_t depth(const nlohmann::json& v) {
  std::size_t deepest = 0;
  if (v.is_structured())
    for (const auto& item : v) deepest = std::max(deepest, depth(item));
  return v.is_structured() ? deepest + 1 : 0;
}

// Long arrays are read in pieces. Here every array goes on in pieces after its first element (on this one thread,
// in order), so each guess of where a piece begins is tried on the text: the value or the refusal must be the same.
std::optional<nlohmann::json> inPieces(const std::string& text, std::string* why) {
  engine::DecodeLimits limits;
  limits.parallelArrayBytes = 1;
  limits.parallelPieceBytes = 1;
  limits.parallelThreads = 1;
  return engine::decodeServerData(text, engine::ServerDataFormat::Json, why, limits);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::setLogSilenced(true);
  engine::setDefaultDecodeThreads(1);  // a long text read on threads gave racing coverage counts
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const double ids[] = {in.ConsumeFloatingPoint<double>(),
                        in.ConsumeFloatingPoint<double>(),
                        std::numeric_limits<double>::quiet_NaN(),
                        1e300,
                        -1,
                        1001};
  const std::string text = in.ConsumeRemainingBytesAsString();
  // The reader keeps the JSON library's rule: on every text both accept the same value, number kinds included;
  // it refuses what the library refuses, and beyond that only nesting past the server-data limit.
  const nlohmann::json library = nlohmann::json::parse(text, nullptr, false);
  nlohmann::json document;
  try {
    document = GameData::decodeDocument(text);
  } catch (const std::runtime_error& refused) {
    if (!library.is_discarded() && depth(library) <= engine::kMaxServerDataDepth) std::abort();
    std::string why;
    if (inPieces(text, &why) || "game data undecodable: " + why != refused.what()) std::abort();
    return 0;  // refused: the loading step stops with a script error
  }
  if (library.is_discarded() || library.dump() != document.dump()) std::abort();
  const auto pieces = inPieces(text, nullptr);
  if (!pieces || pieces->dump() != document.dump()) std::abort();
  GameData gameData;
  gameData.setGameDataTable(std::move(document));
  for (double id : ids) {
    (void)gameData.getPropDataTable(id);
    (void)gameData.getPropDataTable(nlohmann::json(id));
    (void)gameData.getPropDataTableByLevel(id, id, id);
    (void)gameData.getPass(id);
    (void)gameData.getMonster(id);
    (void)gameData.getSkill(id);
    (void)gameData.getFamilyBoss(id);
    (void)gameData.getRoleDataById(id);
    (void)gameData.getUserRoleData(id);
    (void)gameData.getHeroRoleData(id);
    (void)gameData.getWingsByLevelAndRole(id, id);
    (void)gameData.getStoneUpGradeByLevel(id);
    (void)gameData.getHeroStarTable(id);
    (void)gameData.getQuest(id);
    (void)gameData.getMainTask(id);
    (void)gameData.getTableRow("vip", id);
    (void)gameData.getConsumeRow(id);
    (void)gameData.findFirst("prop", "id", id);
    (void)gameData.bisectById("monster", id);
  }
  return 0;
}
