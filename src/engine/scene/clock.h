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

// A faster game clock for headless runs: game time runs `scale` times as fast as the clock below it, but it moves
// only when the frame loop steps it (advance), so every reading inside a frame is that frame's own time and a
// countdown read in a frame agrees with the timers that frame ran. Both readings start at the clock below's.
//
// Time the program did not run shows as a device asleep shows it, scaled: the boot and wall readings move on by
// `scale` times the time missed, the frame clock does not (no timer catches up with it). The time missed is a
// suspend of the machine (the boot clock below ran on while its monotonic clock stood still), seen at each step,
// and the time the process was stopped, which the frame loop reports when the process is woken (wake, on SIGCONT).
class ScaledClock final : public Clock {
 public:
  ScaledClock(const Clock& below, double scale);
  double monotonic() const override { return mono0_ + elapsed_; }
  double wallSeconds() const override { return wall0_ + elapsed_ + asleep_; }
  // Boot time runs with game time too, so the battle loop's gaps are game seconds.
  double sinceBoot() const override { return boot0_ + elapsed_ + asleep_; }
  double scale() const { return scale_; }
  // Game seconds the clock below says have passed and the frame loop has not stepped yet.
  double due() const { return (below_.monotonic() - belowStart_) * scale_ - elapsed_; }
  void advance(double gameSeconds) { elapsed_ += gameSeconds; }
  // Before each step: a suspend of the machine since the last look becomes time asleep.
  void takeSuspends();
  // The process has been woken after a stop: everything due is time asleep instead.
  void wake();
  // Game seconds asleep so far.
  double asleep() const { return asleep_; }
  // A drift of the boot clock below against its monotonic one smaller than this is the two readings' own jitter.
  static constexpr double kSuspendJitter = 0.05;

 private:
  double bootDrift() const { return below_.sinceBoot() - below_.monotonic(); }

  const Clock& below_;
  double scale_;
  double belowStart_;
  double mono0_;
  double wall0_;
  double boot0_;
  double elapsed_ = 0;
  double asleep_ = 0;
  double driftSeen_;
};

// The game's clock (timers, actions, countdowns, the game's reading of the current time): the installed clock,
// or the scaled one over it while a time scale is set. The installed clock must outlive its use.
Clock& clock();
void setClock(Clock* c);  // nullptr restores the real clock; a time scale set before carries over to the new one
// The installed clock without the time scale: network time-outs and frame pacing keep to it.
Clock& realTimeClock();
// Game time runs `scale` times as fast from now on (1 returns to the installed clock).
void setTimeScale(double scale);
double timeScale();
// The scaled clock while a time scale other than 1 is set, else null.
ScaledClock* scaledClock();

}  // namespace engine
