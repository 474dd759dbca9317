#include "ui/toolkit/time_down.h"

#include <cmath>
#include <ctime>

#include "engine/scene/clock.h"
#include "engine/scene/error_boundary.h"
#include "engine/widgets/label.h"
#include "engine/scene/log.h"
#include "ui/toolkit/text_helpers.h"

namespace {

// Appends to the prefix instead of putting the prefix in front of a temporary: GCC 12 at -O3 reads the latter
// (operator+ with a literal on the left) as an overlapping copy and warns (-Wrestrict), wrongly.
std::string twoDigits(double v) {
  std::string out = v < 10 ? "0" : "";
  out += numberText(v);
  return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int fieldAt(std::string_view s, size_t pos, size_t len) {
  int v = 0;
  for (size_t i = pos; i < pos + len; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

double numberField(const nlohmann::json& obj, const char* key) {
  if (!obj.is_object()) return 0;
  auto it = obj.find(key);
  return it != obj.end() && it->is_number() ? it->get<double>() : 0;
}

}  // namespace

std::string formatDownTime(double seconds, std::optional<int> format) {
  if (!(seconds > 0)) seconds = 0;  // negative (and NaN) show as zero
  double h = std::floor(seconds / 3600);
  double m = std::floor((seconds - 3600 * h) / 60);
  double s = seconds - 3600 * h - 60 * m;
  if (format == TimeDown::HH_MM_SS) return twoDigits(h) + ":" + twoDigits(m) + ":" + twoDigits(s);
  return twoDigits(m) + ":" + twoDigits(s);
}

bool setLabelText(engine::Node* label, const std::string& text) {
  if (auto* l = dynamic_cast<engine::Label*>(label)) {
    l->setString(text);
    return true;
  }
  if (auto* b = dynamic_cast<engine::BitmapLabel*>(label)) {
    b->setString(text);
    return true;
  }
  return false;
}

void SetDownTimeForLabel(engine::Node* label, double seconds, std::optional<int> format) {
  if (label) setLabelText(label, formatDownTime(seconds, format));
}

std::optional<double> parseServerZoneTime(std::string_view s) {
  // Fixed widths: digits at the field positions, the separators between them, nothing else.
  static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
  if (s.size() != kShape.size()) return std::nullopt;
  for (size_t i = 0; i < s.size(); ++i) {
    if (kShape[i] == 'd' ? !isDigit(s[i]) : (s[i] != kShape[i] && !(i == 10 && s[i] == 'T'))) return std::nullopt;
  }
  std::tm tm{};
  int year = fieldAt(s, 0, 4), month = fieldAt(s, 5, 2), day = fieldAt(s, 8, 2);
  int hour = fieldAt(s, 11, 2), minute = fieldAt(s, 14, 2), second = fieldAt(s, 17, 2);
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;  // the device's rule for that date
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<double>(t);
}

std::string formatLocalDateTime(double timeValue) {
  auto t = static_cast<std::time_t>(std::floor(timeValue));
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return "";
  char buf[64];
  size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return std::string(buf, n);
}

void TimeDown::InitTimeDownSchedule(const nlohmann::json& data, engine::Scheduler& scheduler,
                                    const engine::LifetimeToken& runOwner) {
  lastTick_ = std::floor(engine::clock().wallSeconds());
  serverTime_ = numberField(data, "server_time");
  auto zoneIt = data.is_object() ? data.find("server_time_zone") : data.end();
  std::optional<double> zone;
  if (zoneIt != data.end() && zoneIt->is_string()) zone = parseServerZoneTime(zoneIt->get_ref<const std::string&>());
  if (zone) {
    serverTimeZone_ = *zone;
    zoneValid_ = true;
  } else {
    // Never read a malformed text by fixed positions: the fields would be garbage, or out of range.
    engine::logLine("TimeDown: server_time_zone refused, not a \"YYYY-MM-DD hh:mm:ss\" text");
  }

  stop();  // one tick and one display, however often the game is entered
  // The timers belong to this registry (its own lifetime) and, when one is given, to the run as well.
  bool watchRun = runOwner.alive();
  auto runGone = [this, watchRun, runOwner] {
    if (watchRun && !runOwner.alive()) {
      stop();
      return true;
    }
    return false;
  };
  auto owner = timers_.token();
  scheduler.schedule(
      [this, runGone](float) {
        if (!runGone()) tick();
      },
      owner, 1.0f);
  scheduler.schedule(
      [this, runGone](float) {
        if (!runGone()) showServerClock();
      },
      owner, 1.0f);
  timersRunning_ = true;
}

void TimeDown::stop() {
  timers_.renew();  // the scheduler drops every timer tied to the old token
  timersRunning_ = false;
}

int TimeDown::registerEntry(int id) {
  if (id > 0 && entries_.count(id)) return id;
  int fresh = ++lastId_;
  entries_[fresh].id = fresh;
  return fresh;
}

void TimeDown::unregister(int id) {
  if (id == 0) return;
  entries_.erase(id);
}

void TimeDown::setTimeInfo(int id, std::optional<double> seconds, LabelRef label, std::function<void()> callback,
                           std::optional<int> format) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  TimerEntry& e = it->second;
  e.remaining = seconds;
  e.label = label;
  e.callback = std::move(callback);
  e.format = format;
}

double TimeDown::getTimeById(int id) const {
  if (id <= 0) return 0;
  const TimerEntry* e = entry(id);
  return e && e->remaining ? *e->remaining : 0;
}

const TimeDown::TimerEntry* TimeDown::entry(int id) const {
  auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : &it->second;
}

void TimeDown::tick() { tick(engine::clock().wallSeconds()); }

void TimeDown::tick(double nowWallSeconds) {
  double now = std::floor(nowWallSeconds);
  if (lastTick_ == 0) {
    // Never started: measuring from 0 would run every countdown out at once.
    lastTick_ = now;
    return;
  }
  double step = now - lastTick_;
  lastTick_ = now;
  serverTime_ += step;
  serverTimeZone_ += step;

  // Walk by id, looking each next entry up afresh: a callback may add or remove entries (its own included).
  // Entries added during this tick have ids above lastAtStart and wait for the next one.
  const int lastAtStart = lastId_;
  int cursor = 0;
  for (auto it = entries_.upper_bound(cursor); it != entries_.end() && it->first <= lastAtStart;
       it = entries_.upper_bound(cursor)) {
    cursor = it->first;
    TimerEntry& e = it->second;
    if (!e.remaining || !(*e.remaining > 0)) continue;
    double left = *e.remaining - step;
    e.remaining = left;
    SetDownTimeForLabel(e.label.get(), left, e.format);
    if (e.callback && left <= 0) {
      auto callback = e.callback;  // the callback may unregister its own entry and so destroy e
      engine::guard("TimeDown callback", callback);
    }
  }
}

void TimeDown::showServerClock() {
  if (!zoneValid_) return;
  if (auto* label = serverClockLabel_.get()) setLabelText(label, formatLocalDateTime(serverTimeZone_));
}
