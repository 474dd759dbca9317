#pragma once
// `Activity_ActArr`, the activity registry: the ordered list of the activities open to the player in this run,
// built once after login from the player record and the activity block (`InitActArr`), never by a request.
// Each present kind gets its position (its `ACT_TYPE_...` global), its panel (made hidden), its countdown in
// the countdown registry and its first `canReward`. Afterwards only the changers named below alter it: the
// daily spend (`UseCash`), the battle sync, the payment refresh, the level-up (the roaming merchant) and the
// claims of the panels.
//
// An entry's data lives in `Activity_ActArr` (one JSON object per position, JSON null for an emptied slot):
// `kind`, `back`, `pic_title`, `title`, `SDK_event`, `canReward`, and `info` (the kind's record, the one copy
// that the panels and the changers share for the rest of the run) and `timerId` where the kind has them. What
// is no data (the panel, the filler, the row's red dot) is kept beside it by position. Positions count from 1;
// a reader walks 1 to highestPosition() and skips empty slots.
//
// Panels plug in by kind: a kind's maker (`plugPanel`, once per kind) is asked for its panel when the kind joins
// the registry; a kind that nothing plugged gets the default maker's panel, which the activity tab fills with a
// plain stand-in (title, time left, back), so every listed row opens something and leads back.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "events/registry/activity_kinds.h"
#include "events/registry/claim_predicates.h"

class TimeDown;

// The logic behind a panel that has a class of its own; the registry owns it for the run.
class ActivityPanelObject {
 public:
  virtual ~ActivityPanelObject() = default;
};

// A kind's panel: the node that is shown and hidden (none for a kind that opens another screen), the filler that
// shows and fills it (run on a row tap and from the home banner) and the panel object, when the kind has one.
struct ActivityPanel {
  engine::NodeHandle layer;
  std::function<void()> callback;
  std::unique_ptr<ActivityPanelObject> object;
};

// What a panel maker is told about the entry it makes the panel for. The record is looked up at each call: the
// list grows when the merchant joins, so no pointer into it is kept.
struct ActivityPanelContext {
  ActKind kind{};
  int position = 0;
  std::function<nlohmann::json*()> info;  // the entry's `info`, null while the kind has none or the slot emptied
  int timerId = 0;                        // the kind's countdown, 0 when it has none
  engine::Node* centre = nullptr;         // the activity tab's layer, where a panel object's node goes hidden
  std::function<void()> resetActLayer;    // what a panel's back button runs
};
using ActivityPanelMaker = std::function<ActivityPanel(const ActivityPanelContext&)>;

// What the registry reads of the run, asked at the moment of use.
struct ActivityInputs {
  std::function<nlohmann::json*()> self;    // UserSelfInfo
  std::function<nlohmann::json*()> active;  // UserActiveInfo (null: the document has no activity block)
  std::function<double()> openDays;         // the document's `open_days`
  PropHeld held;                            // the bag's amount of a prop
  std::function<TimeDown*()> timeDown;
  std::function<engine::Node*()> centre;    // the activity tab's layer
  std::function<void()> resetActLayer;
};

class ActivityRegistry {
 public:
  void configure(ActivityInputs inputs) { in_ = std::move(inputs); }
  ActivityInputs& inputs() { return in_; }

  // ---- plug-ins of the panels
  // The panel of every kind that nothing plugged.
  void setDefaultPanelMaker(ActivityPanelMaker maker) { defaultMaker_ = std::move(maker); }
  // The panel of one kind; `by` names who plugs it. A second plug of the same kind throws, naming both.
  void plugPanel(ActKind kind, const std::string& by, ActivityPanelMaker maker);
  bool plugged(ActKind kind) const { return makers_.count(kind) != 0; }

  // ---- the build (once per run; later calls change nothing)
  void InitActArr();
  bool built() const { return built_; }

  // ---- reading
  nlohmann::json Activity_ActArr = nlohmann::json::array();
  // The kind's position global: its position, 0 while absent.
  int position(ActKind kind) const { return positions_[static_cast<std::size_t>(kind)]; }
  int highestPosition() const { return static_cast<int>(Activity_ActArr.size()); }
  // The entry at a position; null for an empty slot or a position outside the list.
  nlohmann::json* entry(int position);
  const nlohmann::json* entry(int position) const;
  // The kind's entry, null while the kind is absent or its slot emptied.
  nlohmann::json* entryOf(ActKind kind) { return position(kind) ? entry(position(kind)) : nullptr; }
  // The kind's `info`, null when the entry has none.
  nlohmann::json* info(ActKind kind);
  std::optional<ActKind> kindAt(int position) const;
  ActivityPanel* panel(int position);
  bool canReward(int position) const;
  bool anyCanReward() const;
  int timerId(ActKind kind) const;

  // ---- the rows' red dots
  void setNoteNode(int position, engine::Node* mark);
  engine::Node* noteNode(int position) const;
  // Removes the row's dot, when it has one.
  void removeNoteNode(int position);
  // After a successful claim: the kind's new `canReward`; when it turned false the row's dot goes at once.
  void claimed(ActKind kind, bool canRewardNow);

  // ---- the changers
  // `UseCash`: premium currency spent counts toward the daily spend (its dot is left alone).
  void dailySpendAdded(double amount);
  // The level-up across level 25: the merchant joins after the highest position (at most once).
  void addRoamingMerchant();
  // The payment refresh, after a "user/payinfo" reply that shows more premium currency than the player record:
  // the record's first-charge mask (and the continuous-charge days, when the reply has them) from the reply, then
  // the claim marks of the charge kinds that are present, the new-server total with its countdown, the
  // accumulated charge and the turntable's spins. Redrawing the panels on show is the caller's.
  void paymentRefreshed(const nlohmann::json& payinfo);
  // Sets the kind's countdown again, keeping its label, format and end action.
  void restartCountdown(int position, double seconds);
  // Empties a slot; its position stays taken and no entry moves.
  void emptySlot(int position);

 private:
  const nlohmann::json* self() const { return in_.self ? in_.self() : nullptr; }
  const nlohmann::json* active() const { return in_.active ? in_.active() : nullptr; }
  TimeDown* timeDown() const { return in_.timeDown ? in_.timeDown() : nullptr; }
  // Appends the kind with its record and countdown, makes its panel and sets its position global.
  void append(ActKind kind, const nlohmann::json* record, bool canRewardNow);

  ActivityInputs in_;
  bool built_ = false;
  std::array<int, kActKindCount + 1> positions_{};
  std::vector<ActivityPanel> panels_;           // by position - 1
  std::vector<engine::NodeHandle> noteNodes_;   // by position - 1
  ActivityPanelMaker defaultMaker_;
  std::map<ActKind, ActivityPanelMaker> makers_;
  std::map<ActKind, std::string> pluggedBy_;
};

// Whether the kind joins the registry at the build, from the player record, the activity block (null: none)
// and the server's open days. Kinds 3 and 4 never do.
bool actKindPresent(ActKind kind, const nlohmann::json& self, const nlohmann::json* active, double openDays);
// The kind's `canReward` at the build; record is the kind's sub-record (null when it has none).
bool actCanRewardAtBuild(ActKind kind, const nlohmann::json& self, const nlohmann::json* active,
                         const nlohmann::json* record, const PropHeld& held);
