/*
 * Pure functions that turn server values into what a charge panel shows or does. Panels pass in
 * raw JSON or numbers and get back a row state, a text key, a wheel movement or a day; absent or
 * malformed values mostly end as "nothing claimed" or "not open". For the reward rows, the state
 * chosen here decides both the button's look and whether a press may claim.
 */
#include "events/charge/charge_rules.h"

#include <cmath>

#include "core/net/json_access.h"
#include "events/registry/claim_records.h"

using nlohmann::json;

ClaimRowState conRowState(int row, double days, const json& mask) {
  // The mask is tested first, so a claimed row stays Claimed even if the day count is below it.
  if (ClaimBitMask::isDone(mask, row)) return ClaimRowState::Claimed;
  return row <= days ? ClaimRowState::Claimable : ClaimRowState::NotReached;
}

ClaimRowState dailyRowState(int row, double price, double spent, const json& mask) {
  if (ClaimBitMask::isDone(mask, row)) return ClaimRowState::Claimed;
  return price <= spent ? ClaimRowState::Claimable : ClaimRowState::NotReached;
}

// clang-format off
const std::array<FirstChargeTier, 5> kFirstChargeTiers = {{
    {"1.99",  "105", 4, {{{100003, 50}, {100009, 5}, {0, 0}, {0, 0}}}, 2},
    {"9.99",  "104", 3, {{{100013, 3}, {100010, 5}, {100003, 100}, {0, 0}}}, 3},
    {"19.99", "103", 2, {{{100013, 15}, {100010, 10}, {100003, 200}, {110003, 200}}}, 4},
    {"59.99", "102", 1, {{{100013, 25}, {100011, 5}, {100003, 300}, {110003, 300}}}, 4},
    {"99.99", "101", 0, {{{100013, 35}, {100011, 10}, {100003, 300}, {110003, 500}}}, 4},
}};
// clang-format on

ClaimRowState firstChargeRowState(const json& firstpay, const json& extra, int row) {
  if (row < 1 || row > 5) return ClaimRowState::NotReached;
  const FirstChargeTier& tier = kFirstChargeTiers[static_cast<std::size_t>(row) - 1];
  // isDone counts from 1 while tier.bit counts from 0, hence the + 1. Row 2 has bit 3, so a
  // firstpay of 8 means that only this tier is charged.
  if (!ClaimBitMask::isDone(firstpay, tier.bit + 1)) return ClaimRowState::NotReached;
  return ClaimPriceMap::isClaimed(extra, tier.key) ? ClaimRowState::Claimed : ClaimRowState::Claimable;
}

ClaimRowState accumulatedRowState(double charged, double price, const json& reward) {
  // Written as a negation so that a NaN amount ends as NotReached.
  if (!(charged >= price)) return ClaimRowState::NotReached;
  return ClaimPriceMap::isClaimed(reward, ClaimPriceMap::keyOf(price)) ? ClaimRowState::Claimed
                                                                      : ClaimRowState::Claimable;
}

const char* awardCellCaption(ClaimRowState state) {
  switch (state) {
    case ClaimRowState::Claimed:
      return "award_cell_button3";
    case ClaimRowState::Claimable:
      return "award_cell_button2";
    default:
      return "award_cell_button1";
  }
}

WheelTurn wheelTurn(double src, int idx) {
  // fmod keeps the sign of src, so -90 gives -90 and is lifted to 270.
  double rest = std::fmod(src, 360);
  if (rest < 0) rest += 360;
  // The three later turns add 540 degrees, half a turn modulo 360, which the 180 here completes.
  // From src 90 to prize 3 the distance is 3780 and the total 4320, so the pointer ends at 4410,
  // which is 90 modulo 360.
  const double distance = 3600 + 45 * (idx - 1) - rest + 180;
  WheelTurn t;
  t.angle = {distance, 360, 120, 60};
  t.seconds = {distance / 1200 / 1.3, 360.0 / 1200 * 2, 120.0 / 1200 * 4, 60.0 / 1200 * 8};
  return t;
}

std::string freeCardGateNote(int row, double level, double vip) {
  // Row 3 looks at VIP only and row 2 at level only; other rows have no gate.
  if (row == 3 && vip < 4) return "GAL_free_needvip";
  if (row == 2 && level < 15) return "yearcard_need_lv_15";
  return {};
}

bool freeCardClaimed(const json& claimed, int row) {
  if (!claimed.is_array()) return false;
  for (const json& v : claimed)
    if (jsonx::number(v) == static_cast<double>(row)) return true;
  return false;
}

bool vipBenefitEnabled(const json& self) {
  return jsonx::numberOr(self, "vip_benefit", 0) == 0 && jsonx::numberOr(self, "vip", 0) > 0;
}

std::string vipBenefitPressNote(const json& self) {
  // The level is tested first, so a player at VIP 0 gets this note whatever vip_benefit holds.
  if (jsonx::numberOr(self, "vip", 0) <= 0) return "GAL_vipBenefit_1";
  if (jsonx::numberOr(self, "vip_benefit", 0) != 0) return "GAL_vipBenefit_2";
  return {};
}

bool vipGiftBought(const json& bought, int id) { return freeCardClaimed(bought, id); }

VipGiftPress vipGiftPress(int id, double vip, const json& bought) {
  if (vipGiftBought(bought, id)) return VipGiftPress::Nothing;
  // Gift n opens at VIP n - 1: gift 4 needs VIP 3.
  if (vip + 1 < id) return VipGiftPress::NeedLevel;
  return VipGiftPress::Confirm;
}

int blessingOpenDay(const json& awardId) {
  const std::optional<double> day = jsonx::number(awardId);
  // Exact comparison rejects 2.5 as well as 0 or 4, so the cast below loses nothing.
  if (!day || (*day != 1 && *day != 2 && *day != 3)) return 0;
  return static_cast<int>(*day);
}
