/*
 * Reads the system clocks and keeps the process-wide choice of game clock: the installed clock, or
 * a scaled one laid over it. The scaled clock takes its starting readings from the clock below,
 * then moves only as it is stepped; time slept or stopped goes into a separate sum that its
 * monotonic reading leaves out.
 */
#include "engine/scene/clock.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace engine {

double RealClock::monotonic() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double RealClock::wallSeconds() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

double RealClock::sinceBoot() const {
#ifdef CLOCK_BOOTTIME
  timespec ts{};
  if (clock_gettime(CLOCK_BOOTTIME, &ts) == 0) return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
#endif
  return monotonic();
}

ScaledClock::ScaledClock(const Clock& below, double scale)
    : below_(below),
      scale_(scale),
      belowStart_(below.monotonic()),
      mono0_(belowStart_),
      wall0_(below.wallSeconds()),
      boot0_(below.sinceBoot()),
      driftSeen_(bootDrift()) {}

void ScaledClock::takeSuspends() {
  const double drift = bootDrift();
  // Returning without storing the drift lets small drifts add up until together they reach the
  // threshold.
  if (drift - driftSeen_ < kSuspendJitter) return;
  asleep_ += (drift - driftSeen_) * scale_;
  driftSeen_ = drift;
}

void ScaledClock::wake() {
  const double missed = std::max(0.0, due());
  // Moving the start brings due() to zero: at scale 10 with 50 due, it moves 5 seconds and asleep_
  // gains 50.
  belowStart_ += missed / scale_;
  asleep_ += missed;
}

namespace {
RealClock gRealClock;
Clock* gClock = &gRealClock;
std::unique_ptr<ScaledClock> gScaled;
}  // namespace

Clock& clock() { return gScaled ? *gScaled : *gClock; }
Clock& realTimeClock() { return *gClock; }

void setClock(Clock* c) {
  gClock = c ? c : &gRealClock;
  // The scaled clock holds a reference to the old clock, so it is rebuilt over the new one,
  // starting from its readings.
  if (gScaled) setTimeScale(gScaled->scale());
}

void setTimeScale(double scale) {
  // The negated test also turns away NaN.
  if (scale == 1 || !(scale > 0)) {
    gScaled.reset();
    return;
  }
  gScaled = std::make_unique<ScaledClock>(*gClock, scale);
}

double timeScale() { return gScaled ? gScaled->scale() : 1; }
ScaledClock* scaledClock() { return gScaled.get(); }

}  // namespace engine
