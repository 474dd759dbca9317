#pragma once
// Everything time-based reads one Clock. Tests install a FakeClock and step the frame loop by hand, so a long
// idle runs in microseconds and always the same way.

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds on a monotonic clock (frame deltas, timers, actions).
  virtual double monotonic() const = 0;
  // Seconds since the Unix epoch (countdowns against the server clock).
  virtual double wallSeconds() const = 0;
  // Seconds on a clock that only moves forward and also counts the time the device slept, so a gap read from
  // it is the time that really passed, whatever the user does to the wall clock.
  virtual double sinceBoot() const = 0;
};

class RealClock final : public Clock {
 public:
  double monotonic() const override;
  double wallSeconds() const override;
  double sinceBoot() const override;
};

class FakeClock final : public Clock {
 public:
  explicit FakeClock(double wallStart = 1'700'000'000.0) : wall_(wallStart) {}
  double monotonic() const override { return mono_; }
  double wallSeconds() const override { return wall_; }
  double sinceBoot() const override { return boot_; }
  // Moves every clock on together.
  void advance(double seconds) {
    mono_ += seconds;
    wall_ += seconds;
    boot_ += seconds;
  }
  // A sleep of the device: the boot and wall clocks move, the monotonic frame clock does not.
  void sleep(double seconds) {
    wall_ += seconds;
    boot_ += seconds;
  }
  // Moves only the wall clock (a device clock change or a long suspension).
  void setWall(double seconds) { wall_ = seconds; }

 private:
  double mono_ = 0;
  double wall_;
  double boot_ = 1000;
};

// The process-wide clock; a RealClock unless a test installed another. The installed clock must outlive its use.
Clock& clock();
void setClock(Clock* c);  // nullptr restores the real clock

}  // namespace engine
