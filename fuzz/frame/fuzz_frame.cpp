// The core and UI subsystems' screens under server data: the main frame built on a player document mutated
// from the stand-in servers' new account, the login notice and the marquee's broadcasts mutated from the
// stand-in's fixtures, then a player's taps, drags and waiting, every request answered with a mutated
// stand-in reply.
#include "engine/net/msgpack_codec.h"
#include "support/screen_rig.h"
#include "ui/frame/frame_fixture.h"

namespace {

using nlohmann::json;

// The main frame's screen fixture, set up and torn down once per input.
class FrameRig final : public fuzzsupport::ScreenRig<frametest::FrameTest> {
 public:
  void run(fuzzsupport::FuzzInput& in) {
    auto doc = fuzzsupport::decodedDocument(servers.newPlayerReply(), in);
    if (!doc) return;
    setDocument(std::move(*doc));
    addRootLayers();
    build();
    frame->notice.NOTICE_ID = 1;
    frame->notice.GameNoticeShow();
    driver.settle(in);
    // Broadcasts come over the chat stream, as MessagePack maps.
    auto lines = fuzzsupport::decodedDocument(servers.fixture("chat/broadcasts"), in);
    if (lines && lines->is_array())
      for (const auto& line : *lines)
        if (auto message = engine::msgpackDecode(engine::msgpackEncode(line)))
          frame->marquee.AddServerBoardcast(*message);
    driver.play(in);
  }
};

}  // namespace

FUZZ_SCREEN_TARGET(FrameRig)
