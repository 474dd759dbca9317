#pragma once
// The one decoder of bytes that come from a server: HTTP replies, the login notice, chat frames and the game-data
// document. Whatever a server sends, decoding ends in a value or in "undecodable", never in a crash: the input may
// be at most kMaxServerDataBytes long and nest at most kMaxServerDataDepth arrays, objects or maps deep, so every
// later walk over the value (copies, comparisons, dumps) stays far from the end of the stack.
//
// JSON is read strictly (RFC 8259), giving the same value as nlohmann::json::parse on every text that both accept,
// number kinds included, and following the library's three relaxations so the two readers keep one rule (see
// docs/server-data.md): a number too small for a double reads as the nearest double (0 or a subnormal) while one
// too large is refused; the text ends at its first NUL byte; one leading UTF-8 byte-order mark is skipped.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

inline constexpr std::size_t kMaxServerDataDepth = 64;
inline constexpr std::size_t kMaxServerDataBytes = std::size_t{16} << 20;

// A JSON array still going after kParallelArrayBytes (the game-data document's prop table, a long ranking) has
// the rest of its elements read on several threads, in pieces of at least kParallelPieceBytes. The value and every
// refusal are the ones a reading on one thread gives: where the pieces do not fit together, the reading goes on
// alone from where they began.
inline constexpr std::size_t kParallelArrayBytes = std::size_t{256} << 10;
inline constexpr std::size_t kParallelPieceBytes = std::size_t{64} << 10;

struct DecodeLimits {
  std::size_t maxDepth = kMaxServerDataDepth;
  std::size_t maxBytes = kMaxServerDataBytes;
  std::size_t parallelArrayBytes = kParallelArrayBytes;
  std::size_t parallelPieceBytes = kParallelPieceBytes;
  // 0: as many as the machine has, at most 8.
  unsigned parallelThreads = 0;
  // When given, counts the arrays whose elements were read in pieces (and kept: where the pieces did not fit
  // together, none is counted).
  std::size_t* arraysReadInPieces = nullptr;
};

// The threads that a reading whose limits name none (parallelThreads 0) reads a long array on: 0, as at start,
// takes the machine's count (at most 8). The fuzz targets set 1: coverage counters that several threads bump at
// once lose counts, and the count of pieces follows the count of threads, so with threads a fixed input did not
// give the same coverage twice, nor on another machine.
void setDefaultDecodeThreads(unsigned threads);

enum class ServerDataFormat { Json, MessagePack };

// One value filling all of `bytes`, or nothing. When `why` is given, a refusal writes its reason there (for JSON
// with the byte offset).
std::optional<nlohmann::json> decodeServerData(std::string_view bytes, ServerDataFormat format,
                                               std::string* why = nullptr, const DecodeLimits& limits = {});

}  // namespace engine
