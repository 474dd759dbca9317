// The chat server's byte stream as the chat socket cuts it: bytes arrive in pieces of any size, frames are cut
// from the front, each body is decoded as MessagePack by the server-data decoder. A broken stream is dropped as the socket drops it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/net/chat_socket.h"
#include "engine/net/msgpack_codec.h"
#include "engine/net/server_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  ChatFrameBuffer buffer;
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
      (void)engine::decodeServerData(body, engine::ServerDataFormat::MessagePack);
    }
  }
  return 0;
}
