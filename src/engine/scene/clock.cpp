#include "engine/scene/clock.h"

#include <time.h>

#include <chrono>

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

namespace {
RealClock gRealClock;
Clock* gClock = &gRealClock;
}  // namespace

Clock& clock() { return *gClock; }
void setClock(Clock* c) { gClock = c ? c : &gRealClock; }

}  // namespace engine
