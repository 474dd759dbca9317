#include "engine/scene/clock.h"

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

namespace {
RealClock gRealClock;
Clock* gClock = &gRealClock;
}  // namespace

Clock& clock() { return *gClock; }
void setClock(Clock* c) { gClock = c ? c : &gRealClock; }

}  // namespace engine
