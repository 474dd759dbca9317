// MessagePack from the chat server, through the server-data decoder: any bytes either decode to one value or
// are refused, and a decoded value written back in the chat's wire forms decodes again to an equal value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/net/msgpack_codec.h"
#include "engine/net/server_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto value = engine::decodeServerData(bytes, engine::ServerDataFormat::MessagePack);
  if (!value) return 0;
  auto again = engine::decodeServerData(engine::msgpackEncode(*value), engine::ServerDataFormat::MessagePack);
  // Not-a-number never equals itself, so equality is only asked of values that hold none.
  if (!again) std::abort();
  if (*value == *value && !(*again == *value)) std::abort();
  return 0;
}
