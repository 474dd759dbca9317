// The faster game clock of headless runs, on the fake clock below it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/net/tcp_client.h"
#include "engine/scene/engine_fixture.h"

namespace engine {
namespace {

class TimeScaleTest : public testing_support::EngineTest {
 protected:
  void TearDown() override {
    setTimeScale(1);
    EngineTest::TearDown();
  }
};

TEST_F(TimeScaleTest, GameTimeMovesOnlyWhenTheLoopStepsItAndNetworkTimeStaysReal) {
  clock.setWall(1000);
  setTimeScale(50);
  ASSERT_NE(scaledClock(), nullptr);
  EXPECT_EQ(&realTimeClock(), &clock);
  EXPECT_DOUBLE_EQ(timeScale(), 50);
  const double mono0 = engine::clock().monotonic();
  EXPECT_DOUBLE_EQ(engine::clock().wallSeconds(), 1000);

  clock.advance(0.1);
  EXPECT_DOUBLE_EQ(scaledClock()->due(), 5);
  EXPECT_DOUBLE_EQ(engine::clock().monotonic(), mono0) << "readings inside a frame do not run ahead of it";
  director().scaledLoopStep(*scaledClock());
  EXPECT_NEAR(engine::clock().monotonic() - mono0, 5, 1e-9);
  EXPECT_NEAR(engine::clock().wallSeconds(), 1005, 1e-9);
  EXPECT_NEAR(realTimeClock().monotonic() - mono0, 0.1, 1e-9);

  setTimeScale(1);
  EXPECT_EQ(scaledClock(), nullptr);
  EXPECT_EQ(&engine::clock(), &clock);
}

TEST_F(TimeScaleTest, ALongTurnRunsEveryFrameInSmallStepsAndDrawsTheLastOnly) {
  testing_support::RecordingRenderer renderer;
  director().setRenderer(&renderer);
  std::vector<float> steps;
  Lifetime life;
  director().scheduler().schedule([&](float dt) { steps.push_back(dt); }, life.token(), 0);
  int ticks = 0;
  director().scheduler().schedule([&](float) { ++ticks; }, life.token(), 0.25f);
  setTimeScale(50);

  clock.advance(1.0 / 60);  // one real frame: 0.8333 game seconds
  const uint64_t before = director().frameCount();
  director().scaledLoopStep(*scaledClock());
  EXPECT_EQ(director().frameCount() - before, 9u);
  ASSERT_EQ(steps.size(), 9u);
  double total = 0;
  for (float s : steps) {
    EXPECT_LE(s, Director::kMaxScaledStep + 1e-6);
    total += s;
  }
  EXPECT_NEAR(total, 50.0 / 60, 1e-5);
  EXPECT_EQ(ticks, 3) << "a 0.25 s timer fires at 0.25, 0.5 and 0.75";
  EXPECT_EQ(renderer.frames, 1);

  // A stall: catch-up stops at kMaxScaledFrames frames a turn; the rest is due at the next one.
  steps.clear();
  clock.advance(1.0);
  director().scaledLoopStep(*scaledClock());
  EXPECT_EQ(steps.size(), static_cast<size_t>(Director::kMaxScaledFrames));
  EXPECT_NEAR(scaledClock()->due(), 50 - Director::kMaxScaledStep * Director::kMaxScaledFrames, 1e-6);
  director().setRenderer(nullptr);
}

// Time the program missed shows scaled on the boot and wall clocks, as a device asleep shows it, and no frame runs to
// catch up with it: a stop that the loop is told of on waking, and a suspend of the machine (the fake clock's sleep
// moves the boot and wall clocks only).
TEST_F(TimeScaleTest, AStopOrASuspendShowsScaledOnTheBootClockAndNoTimerCatchesUp) {
  int ticks = 0;
  Lifetime life;
  director().scheduler().schedule([&](float) { ++ticks; }, life.token(), 1.0f);
  setTimeScale(20);
  ScaledClock& scaled = *scaledClock();
  const double boot0 = scaled.sinceBoot(), wall0 = scaled.wallSeconds(), mono0 = scaled.monotonic();

  struct Case {
    const char* what;
    std::function<void()> miss;
  };
  const Case cases[] = {
      {"stopped for 200 s and woken", [&] {
         clock.advance(200);
         scaled.wake();
       }},
      {"the machine suspended for 200 s", [&] { clock.sleep(200); }},
  };
  double asleep = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int ticksBefore = ticks;
    const double monoBefore = scaled.monotonic();
    c.miss();
    director().scaledLoopStep(scaled);
    asleep += 200 * 20;
    EXPECT_NEAR(scaled.asleep(), asleep, 1e-6);
    EXPECT_NEAR(scaled.sinceBoot() - boot0, asleep + (scaled.monotonic() - mono0), 1e-6);
    EXPECT_NEAR(scaled.wallSeconds() - wall0, asleep + (scaled.monotonic() - mono0), 1e-6);
    EXPECT_LE(scaled.monotonic() - monoBefore, Director::kMaxScaledStep + 1e-9) << "the frame clock does not jump";
    EXPECT_LE(ticks - ticksBefore, 1) << "no timer runs for the time missed";
    EXPECT_LT(scaled.due(), Director::kMaxScaledStep);
  }
  // Running on after it, game time goes at the scale again.
  clock.advance(0.5);
  director().scaledLoopStep(scaled);
  EXPECT_NEAR(scaled.sinceBoot() - boot0 - asleep, scaled.monotonic() - mono0, 1e-6);
  EXPECT_NEAR(scaled.asleep(), asleep, 1e-6);
}

// A listening socket whose accept queue is full drops new connection requests, so a connect to it stays open
// until its time-out.
class FullListener {
 public:
  FullListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 0);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    for (int& c : fillers_) {
      c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
  }
  ~FullListener() {
    for (int c : fillers_) ::close(c);
    ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  int fillers_[2] = {-1, -1};
};

TEST_F(TimeScaleTest, ATcpConnectTimesOutInRealTime) {
  FullListener listener;
  setTimeScale(100);
  TcpClient tcp;
  tcp.setConnectTimeout(2);
  ASSERT_TRUE(tcp.connect("127.0.0.1", listener.port()));
  std::string buffer;
  clock.advance(1);
  director().scaledLoopStep(*scaledClock());  // 100 game seconds (the first ten of them) later
  EXPECT_EQ(tcp.receive(buffer), RecvStatus::NothingYet) << "one real second of a two-second time-out";
  EXPECT_EQ(tcp.state(), TcpClient::State::Connecting);
  clock.advance(1.5);
  EXPECT_EQ(tcp.receive(buffer), RecvStatus::Closed);
}

}  // namespace
}  // namespace engine
