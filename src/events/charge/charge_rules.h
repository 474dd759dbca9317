#pragma once
// The rules of the charge activities' panels, kept apart from the panels so that each can be checked from a table:
// which state a reward row or tier shows, the five fixed first-charge tiers, the turntable's turn onto a prize,
// the free cards' gates, the VIP benefit's and gifts' presses, the lifetime card's make threshold and the
// three-day blessing's open day. None changes anything.
#include <array>
#include <nlohmann/json.hpp>
#include <string>

// A claim row's look: done (greyed, "collected"), not reached yet (greyed), or the one claimable state.
enum class ClaimRowState { Claimed, NotReached, Claimable };

// A continuous-charge row n: reached when n is at most the days charged; its bit n-1 of the mask marks it done,
// reached or not.
ClaimRowState conRowState(int row, double days, const nlohmann::json& mask);
// A daily-spend row n: reached when its price is at most the spend of the day.
ClaimRowState dailyRowState(int row, double price, double spent, const nlohmann::json& mask);

// A first-charge tier: the price text, the tier key of `firstpay_extra`, the bit of `firstpay` and the preview
// (prop id and amount, up to four).
struct FirstChargeTier {
  const char* price;
  const char* key;
  int bit;
  std::array<std::array<int, 2>, 4> preview;
  int previewCount;
};
// Rows 1 to 5 by row - 1: row i stands for the key "10" + (6 - i) and bit 5 - i.
extern const std::array<FirstChargeTier, 5> kFirstChargeTiers;

// A first-charge row: claimed (charged and its key at 1), claimable (charged, not claimed) or not charged yet.
ClaimRowState firstChargeRowState(const nlohmann::json& firstpay, const nlohmann::json& extra, int row);
// An accumulated-charge tier: reached when its price is at most the amount charged; done when its price key is 1.
ClaimRowState accumulatedRowState(double charged, double price, const nlohmann::json& reward);
// The claim button's caption of a first-charge or accumulated row.
const char* awardCellCaption(ClaimRowState state);

// The turntable's pointer: eight sectors of 45 degrees, prize i under the pointer at 45 (i - 1) degrees.
inline constexpr int kWheelPrizes = 8;
struct WheelTurn {
  // The four steady turns, clockwise: the long run at 1560 degrees per second, then a full turn, 120 and 60
  // degrees each slower; their times in seconds.
  std::array<double, 4> angle{};
  std::array<double, 4> seconds{};
  double total() const { return angle[0] + angle[1] + angle[2] + angle[3]; }
  double duration() const { return seconds[0] + seconds[1] + seconds[2] + seconds[3]; }
};
// From the pointer's rotation src (any number of degrees) onto prize idx (1 to 8); the pointer always rests at
// 45 (idx - 1) degrees modulo 360.
WheelTurn wheelTurn(double src, int idx);
// Whether the reply's prize is one the wheel holds.
inline bool wheelHolds(int idx) { return idx >= 1 && idx <= kWheelPrizes; }

// The free cards: row 2 from level 15, row 3 from VIP 4; the note that a gate shows, empty when the row may be
// claimed.
std::string freeCardGateNote(int row, double level, double vip);
// Whether the row is among the claimed ones (`free_card`; JSON null is none).
bool freeCardClaimed(const nlohmann::json& claimed, int row);

// The VIP benefit's claim button: enabled when today's benefit is untaken and the VIP level is above 0.
bool vipBenefitEnabled(const nlohmann::json& self);
// What a press of the benefit's button does: the note to show, or empty to send the claim.
std::string vipBenefitPressNote(const nlohmann::json& self);
// A VIP gift row's press: nothing (already bought), a level note, or the confirmation.
enum class VipGiftPress { Nothing, NeedLevel, Confirm };
VipGiftPress vipGiftPress(int id, double vip, const nlohmann::json& bought);
bool vipGiftBought(const nlohmann::json& bought, int id);

// The lifetime card is made from a charged amount of 880 (its price is 888).
inline constexpr double kLifeCardMakeFrom = 880;
inline constexpr double kLifeCardPrice = 888;
inline bool lifeCardMakeEnabled(double pay) { return pay >= kLifeCardMakeFrom; }

// The three-day blessing: the day (1 to 3) whose button is enabled, 0 for none.
int blessingOpenDay(const nlohmann::json& awardId);
