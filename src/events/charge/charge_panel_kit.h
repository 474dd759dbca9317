#pragma once
// What the charge activities' panels share: the hooks they reach the run by, the reward row with its claim
// button, the rows' scroll area, the value label placed behind its caption, and the refill of a panel on show.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/run_view.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "events/charge/charge_rules.h"
#include "events/registry/activity_registry.h"
#include "events/registry/claim_predicates.h"
#include "events/tab/act_helpers.h"

class ReplyChanges;
class TimeDown;

inline constexpr const char* kChargeSheet = "Charge";
// The most rows a charge panel draws from a record's tiers: the claim mask records 64 rows, and no activity
// offers anything near that many tiers.
inline constexpr int kMaxChargeRows = kConRewardDays;

struct ChargeDeps : RunView {
  std::function<ActivityRegistry*()> registry;
  std::function<TimeDown*()> timeDown;
  // `GameActShowTag`: the position of the entry whose panel is on show, 0 for the list.
  std::function<int()> showTag;
  // `onMainPay`: the recharge store, with its flag (null: none).
  std::function<void(const nlohmann::json& flag)> onMainPay;
  // The activity tab's help button, and the help popup of a key.
  std::function<void()> help;
  std::function<void(const std::string& key)> showHelp;
  std::function<void()> CommonCashNeed;
  // `UseCash`: a spend of premium currency for the daily spend rebate.
  std::function<void(double amount)> useCash;
  // The home screen's more-menu closes (`IsOpenHomeMore` false), as the turntable opens.
  std::function<void()> closeHomeMore;
};

// The registry, the player record and the time left of a countdown, each null or 0 while missing.
ActivityRegistry* registryOf(const ChargeDeps& deps);
nlohmann::json* selfOf(const ChargeDeps& deps);
double secondsLeft(const ChargeDeps& deps, int timerId);
// The texts the shared rows use.
ItemRowDeps itemRowDepsOf(const ChargeDeps& deps);
// A claim reply's changes once they were all read soundly: the gains into the bag and announced (`addProp`,
// then `addPropNote` of `items`). False, with nothing changed, when a read failed; the claim then marks nothing.
bool applyGains(const ChargeDeps& deps, const ReplyChanges& changes, const nlohmann::json& items);
// Opens the recharge store without a flag.
void openStore(const ChargeDeps& deps);

// The sheets the panels draw from: the activities', the charge panels', the popup kit's buttons, the item icons.
void loadChargeSheets();

// Sets a caption and its value, the value placed directly behind the caption.
void setCaptionAndValue(engine::Label* caption, const std::string& captionText, engine::Label* value,
                        const std::string& valueText);

// A claim button's look for a row state: claimable enabled with `caption`; claimed greyed with `claimedCaption`;
// not reached greyed with `caption`.
void setClaimButton(engine::Button& button, ClaimRowState state, const std::string& caption,
                    const std::string& claimedCaption);
// The greyed look: "Event_btn_06.png" in every state, disabled, with the caption.
void greyButton(engine::Button& button, const std::string& caption);

// A reward row: the row board, a dark box behind the reward icons (scale 0.7, at the left), the caption in yellow
// at the top left and a claim button "Event_btn_03.png" (144 x 50 at scale 0.8, tag = row) at the right, which
// lets drags through to the list. Handing back the row and its button.
struct RewardRow {
  std::unique_ptr<engine::Node> node;
  engine::Button* button = nullptr;
};
RewardRow makeRewardRow(engine::Size size, const std::string& caption, const nlohmann::json& items, int tag,
                        const ItemRowDeps& rowDeps, engine::Button::Handler onClaim);

// Replaces the area's content by a vertical scroll view over the rows, row 1 at the top, each `rowHeight` high;
// the content is at least the view's height, and the view starts at the top (or at `firstRow` as far as the
// list allows).
void placeRows(engine::Node& area, std::vector<std::unique_ptr<engine::Node>> rows, float rowHeight, int firstRow = 1);
// Every item icon under `root` takes taps only inside `visible` (the world rectangle of the list it lies in).
void clipItemIcons(engine::Node& root, engine::Rect visible);

// The filler of the kind's panel again, when that kind's panel is on show (its position is the tag on show and
// its node is visible on screen, the activity tab with it); otherwise nothing.
void refillShown(ActivityRegistry& registry, int showTag, ActKind kind);
