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
};

class RealClock final : public Clock {
 public:
  double monotonic() const override;
  double wallSeconds() const override;
};

class FakeClock final : public Clock {
 public:
  explicit FakeClock(double wallStart = 1'700'000'000.0) : wall_(wallStart) {}
  double monotonic() const override { return mono_; }
  double wallSeconds() const override { return wall_; }
  // Moves both clocks on together.
  void advance(double seconds) {
    mono_ += seconds;
    wall_ += seconds;
  }
  // Moves only the wall clock (a device clock change or a long suspension).
  void setWall(double seconds) { wall_ = seconds; }

 private:
  double mono_ = 0;
  double wall_;
};

// A faster game clock for headless runs: game time runs `scale` times as fast as the clock below it, but it moves
// only when the frame loop steps it (advance), so every reading inside a frame is that frame's own time and a
// countdown read in a frame agrees with the timers that frame ran. Both readings start at the clock below's.
class ScaledClock final : public Clock {
 public:
  ScaledClock(const Clock& below, double scale);
  double monotonic() const override { return mono0_ + elapsed_; }
  double wallSeconds() const override { return wall0_ + elapsed_; }
  double scale() const { return scale_; }
  // Game seconds the clock below says have passed and the frame loop has not stepped yet.
  double due() const { return (below_.monotonic() - belowStart_) * scale_ - elapsed_; }
  void advance(double gameSeconds) { elapsed_ += gameSeconds; }

 private:
  const Clock& below_;
  double scale_;
  double belowStart_;
  double mono0_;
  double wall0_;
  double elapsed_ = 0;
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
