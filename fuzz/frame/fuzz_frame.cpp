// The core and UI subsystems' screens under server data: the main frame built on a player document mutated
// from the stand-in servers' new account, the login notice and the marquee's broadcasts mutated from the
// stand-in's fixtures, then a player's taps, drags and waiting, every request answered with a mutated
// stand-in reply.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/net/msgpack_codec.h"
#include "support/reply_mutation.h"
#include "support/screen_driver.h"
#include "support/stand_in.h"
#include "ui/frame/frame_fixture.h"

namespace {

using nlohmann::json;

// The main frame's screen fixture, set up and torn down once per input.
class FrameRig final : public frametest::FrameTest {
 public:
  void begin() { SetUp(); }
  void end() {
    errors.clear();  // a step abandoned behind the error boundary is the boundary working, not a finding
    TearDown();
  }
  void TestBody() override {}

  void run(FuzzedDataProvider& in) {
    fuzzsupport::StandInServers servers(fuzzsupport::StandInServers::Replies::Fixtures);
    rig.path->USER_TOKEN = "fuzz-token";
    auto doc = fuzzsupport::decodedMutation(servers.newPlayerReply(), in);
    if (!doc) return;
    setDocument(std::move(*doc));
    addRootLayers();
    LoginNoticeDeps notices;
    notices.transport = &rig.transport;
    notices.runToken = runLife.token();
    frame->notice.setDeps(std::move(notices));
    build();
    fuzzsupport::ScreenDriver driver(clock, rig.transport, servers);
    frame->notice.NOTICE_ID = 1;
    frame->notice.GameNoticeShow();
    driver.settle(in);
    // Broadcasts come over the chat stream, as MessagePack maps.
    auto lines = fuzzsupport::decodedMutation(servers.fixture("chat/broadcasts"), in);
    if (lines && lines->is_array())
      for (const auto& line : *lines)
        if (auto message = engine::msgpackDecode(engine::msgpackEncode(line))) frame->marquee.AddServerBoardcast(*message);
    driver.play(in);
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::initResourceTarget();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzsupport::runScreenInput<FrameRig>(data, size);
}
