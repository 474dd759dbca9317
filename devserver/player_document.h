#pragma once
// The server side of the player document ("user/info" payload): a new account's document built from the
// fixture devserver/fixtures/player/new_player.json and the game data, the character choice, and the gains and
// spends that fights apply, each returning the `RewardItem` that the client applies in turn.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "devserver/game_data_index.h"

namespace devserver {

constexpr int kPropCash = 100001;
constexpr int kPropGold = 100002;
constexpr int kPropHonor = 110001;
constexpr int kPropFusion = 110002;
constexpr int kPropPrestige = 110003;
constexpr int kPropCoupon = 110004;
constexpr int kBoxKeyIds[3] = {100009, 100010, 100011};
constexpr int kDailyBossAttempts = 5;

// A small deterministic generator (xorshift64*); its state lives in the account, so fights replay from a save.
class Rng {
 public:
  explicit Rng(uint64_t& state) : state_(state) {
    if (state_ == 0) state_ = 1;
  }
  uint64_t next();
  int range(int lo, int hi);  // both ends included
  bool chance(double p);

 private:
  uint64_t& state_;
};

// The fixture's document completed for one account: uid, a companion record per companion row, the worn lists of
// every holder, stage progress at the first stage, the starter bag.
nlohmann::json newPlayerDocument(const nlohmann::json& fixture, const GameDataIndex& data, int64_t uid);
// The highest instance id of any bag or worn record; new records count on from it.
int64_t highestItemId(const nlohmann::json& document);
// The equipment record of that instance id in the bag or in any holder's worn list, or null.
nlohmann::json* findEquipRecord(nlohmann::json& document, int64_t id);
// The character choice of "user/rolesex": sect, sex, name, and the sect's skills of level 1.
void chooseCharacter(nlohmann::json& document, const GameDataIndex& data, int role, int sex, const std::string& name);

// A new account's bag: equipment of every place in every quality (some strengthened, socketed, locked, an
// artifact and a glyph item among them; of that sect, or, for sect 0, of the sects in turn) and props of every
// kind, two stacks of one gem; a second plain ring and a second stack of each sect's first mastery book; then the
// starter set of the sect (of every sect for sect 0): for every place the player wears, an item of the lowest
// level, which a level-1 character can wear. Nothing when the bag already holds equipment.
void fillStarterBag(nlohmann::json& document, const GameDataIndex& data, int role);

// The name of the player-record field of one of the six currency ids, or empty.
std::string currencyField(int propId);
// Gains, applied to the document; each returns the RewardItem for the reply's gain list.
nlohmann::json gainCurrency(nlohmann::json& document, int propId, double amount);
nlohmann::json gainProp(nlohmann::json& document, int propId, double amount, int64_t& nextItemId);
// A bag record of an item of equipment with its main attribute from the static row, unworked.
nlohmann::json equipmentRecord(const nlohmann::json& propRow, nlohmann::json extra, int64_t id);
nlohmann::json gainEquipment(nlohmann::json& document, const nlohmann::json& propRow, Rng& rng, int64_t& nextItemId);
// A gain by prop id: currency, equipment (by its static row) or prop stack.
nlohmann::json gain(nlohmann::json& document, const GameDataIndex& data, int propId, double amount, Rng& rng,
                    int64_t& nextItemId);
// Props are spent and gained in the client's stack order (bag_stacks.h), so both documents keep the same stacks:
// a spend runs across the stacks of the prop, emptied stacks leave. False when the bag has no such stack.
bool spendProp(nlohmann::json& document, int propId, double amount);
// What the bag holds of a prop, over all its stacks.
double propAmount(const nlohmann::json& document, int propId);
// Experience gained: level-ups by the `exp` table; returns the reply's `expinfo`.
nlohmann::json gainExperience(nlohmann::json& document, const GameDataIndex& data, double exp);

}  // namespace devserver
