// The chat server's byte stream as the chat socket cuts it: bytes arrive in pieces of any size, frames are cut
// from the front, each body is decoded as MessagePack by the server-data decoder. A broken stream is dropped as
// the socket drops it. Each decoded message then goes through the chat's dispatch as the connection hands it on:
// lines into the channel stores (speakers, partners, the stored line, its shown text and faces), the
// authentication reply's replay, and everything else into the marquee's strip builder.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/net/chat_socket.h"
#include "engine/net/msgpack_codec.h"
#include "engine/net/server_data.h"
#include "guild/chat/chat_connection.h"
#include "guild/chat/chat_message.h"
#include "guild/chat/chat_store.h"
#include "ui/frame/broadcast.h"

namespace {

using nlohmann::json;

std::string echoKey(const std::string& key) { return key == "chat_key_x" ? "%s has %d and %5.1f%% of %s" : key; }

struct Dispatch {
  ChatStore store;
  ChatConnection connection;
  size_t broadcasts = 0;

  Dispatch() {
    ChatConnectionDeps deps;
    deps.addChannelString = [this](const json& message) {
      auto channel = lineChannel(message);
      if (!channel) return;
      store.addSpeaker(*channel, message);
      ChatLine line = chatLineOf(message, *channel, echoKey, 500, 105);
      (void)systemLineText(line, echoKey);
      (void)splitFaces(line.info);
      store.addLine(*channel, std::move(line));
      if (store.lines(*channel).size() > CHAT_MAX_LINE) std::abort();
      if (store.speakers(*channel).size() > kChatMaxSpeakers) std::abort();
      if (recentHeads(store, *channel).size() > CHAT_RECENT_MAX) std::abort();
    };
    deps.AddServerBoardcast = [this](const json& message) {
      ++broadcasts;
      (void)broadcastItems(message, echoKey);
    };
    connection.configure(std::move(deps));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  ChatFrameBuffer buffer;
  Dispatch dispatch;
  std::string body;
  while (in.remaining_bytes() > 0) {
    const auto piece = in.ConsumeIntegralInRange<std::size_t>(0, 64);
    buffer.append(in.ConsumeBytesAsString(piece));
    for (;;) {
      const std::size_t before = buffer.size();
      const auto status = buffer.take(body);
      if (status == ChatFrameBuffer::Status::Incomplete) break;
      if (status == ChatFrameBuffer::Status::Broken) {
        if (buffer.size() != before) std::abort();  // a broken stream is left as it was, for the log
        buffer.clear();
        break;
      }
      if (body.size() > engine::kMaxFrameBody || buffer.size() + body.size() + 2 != before) std::abort();
      auto message = engine::decodeServerData(body, engine::ServerDataFormat::MessagePack);
      if (message) dispatch.connection.ChatLayerReceiveInfo(*message);
    }
  }
  return 0;
}
