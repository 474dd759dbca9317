// MessagePack from the chat server: any bytes either decode to one value or are refused, and a decoded value
// written back in the chat's wire forms decodes again to an equal value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/net/msgpack_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto value = engine::msgpackDecode(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!value) return 0;
  auto again = engine::msgpackDecode(engine::msgpackEncode(*value));
  // Not-a-number never equals itself, so equality is only asked of values that hold none.
  if (!again) std::abort();
  if (*value == *value && !(*again == *value)) std::abort();
  return 0;
}
