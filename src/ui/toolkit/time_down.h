#pragma once
// The countdown registry and the client's copy of the server clocks.
//
// Screens register an entry, give it seconds, optionally a label that shows the remaining time and a function
// to call when it runs out. One timer, repeating every second, counts every entry down by the wall-clock time
// that really passed since the previous tick (a late tick after a suspension subtracts all of it), and advances
// the server time and the server-zone time by the same step. A second one-second timer shows the server-zone
// time on the home tab's clock label.
//
// Ids: whole numbers from 1, handed out once per registry (one registry per run), so an id a screen still holds
// after its entry went never names another screen's entry. 0 never names an entry.
//
// Callbacks may register, set or unregister entries, their own included; every entry that is live when the tick
// reaches it is counted down exactly once, an entry removed meanwhile is not visited, and an entry added during
// a tick is first counted at the next one.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/scene/scheduler.h"

class TimeDown {
 public:
  static constexpr int HH_MM_SS = 1;
  static constexpr int MM_SS = 2;

  // A system-font or bitmap-font label (engine::Label or engine::BitmapLabel); any other node is left alone.
  using LabelRef = engine::NodeHandle;

  struct TimerEntry {
    int id = 0;
    std::optional<double> remaining;
    LabelRef label;  // the screen may destroy the label before it unregisters: checked before every write
    std::function<void()> callback;
    std::optional<int> format;
  };

  TimeDown() = default;
  TimeDown(const TimeDown&) = delete;
  TimeDown& operator=(const TimeDown&) = delete;

  // Entry into the game, right after the player document is stored: reads data.server_time and
  // data.server_time_zone and starts the tick and the server-clock display on scheduler, both every 1 s.
  // The timers end with this registry, with stop(), or once runOwner (the run) has ended. Called again, it
  // restarts them, so one of each runs.
  void InitTimeDownSchedule(const nlohmann::json& data, engine::Scheduler& scheduler,
                            const engine::LifetimeToken& runOwner = {});
  // Stops both timers (the restart); the entries and clocks stay until the registry is thrown away.
  void stop();
  bool running() const { return timersRunning_; }

  // `register`: a live id is returned unchanged; anything else (0, a gone id) makes a new entry.
  int registerEntry(int id = 0);
  void unregister(int id);
  // Sets all four fields of a live entry; an argument left out clears its field.
  void setTimeInfo(int id, std::optional<double> seconds = std::nullopt, LabelRef label = {},
                   std::function<void()> callback = {}, std::optional<int> format = std::nullopt);
  // Remaining seconds; 0 for ids not above 0, gone entries and entries without a time.
  double getTimeById(int id) const;
  const TimerEntry* entry(int id) const;
  size_t entryCount() const { return entries_.size(); }

  // One tick at the given device wall clock (seconds); tick() reads the engine clock. The first tick of a
  // registry that was never started only takes the time.
  void tick(double nowWallSeconds);
  void tick();
  // Writes the server-zone time, as device-local date and time, into the clock label when it still exists.
  void showServerClock();
  void setServerClockLabel(LabelRef label) { serverClockLabel_ = label; }

  double serverTime() const { return serverTime_; }
  // The server's wall clock held as a device-local time value; formatted as local time it shows the server's
  // wall-clock time.
  double serverTimeZone() const { return serverTimeZone_; }
  // False while no well-formed server_time_zone was read; the clock label is then left alone.
  bool serverTimeZoneValid() const { return zoneValid_; }
  double lastTickTime() const { return lastTick_; }

 private:
  std::map<int, TimerEntry> entries_;  // ids only grow, so id order is registration order
  int lastId_ = 0;
  double lastTick_ = 0;
  double serverTime_ = 0;
  double serverTimeZone_ = 0;
  bool zoneValid_ = false;
  LabelRef serverClockLabel_;

  engine::Lifetime timers_;
  engine::Scheduler* scheduler_ = nullptr;
  engine::TimerId tickTimer_ = 0;
  engine::TimerId displayTimer_ = 0;
  bool timersRunning_ = false;
};

// The countdown text: TimeDown::HH_MM_SS gives hh:mm:ss (100 hours and more in full), any other format mm:ss
// with the whole hours dropped. Negative seconds count as 0.
std::string formatDownTime(double seconds, std::optional<int> format);
// Writes formatDownTime into the label (a Label or BitmapLabel), when there is one.
void SetDownTimeForLabel(engine::Node* label, double seconds, std::optional<int> format);
// Writes text into a Label or BitmapLabel; false for any other node or none.
bool setLabelText(engine::Node* label, const std::string& text);

// Reads a server wall-clock text "YYYY-MM-DD hh:mm:ss" (fixed widths) as a device-local time value, so that
// formatting the value as local time shows the same fields whatever the device's time zone. Anything else
// (other widths or separators, letters, out-of-range fields, a day the month lacks) is refused.
std::optional<double> parseServerZoneTime(std::string_view text);
// A time value as device-local "%Y-%m-%d %H:%M:%S".
std::string formatLocalDateTime(double timeValue);
