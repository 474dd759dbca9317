#include "engine/net/server_data.h"

#include <locale.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/net/msgpack_codec.h"

namespace engine {

namespace {

using nlohmann::json;

// ---- JSON ----
//
// A strict RFC 8259 reader that builds the nlohmann value directly: no token buffer, no callbacks, keys and
// strings copied once. Number kinds follow nlohmann: a whole number without sign is unsigned, with a minus sign
// signed, anything with a fraction or exponent (or too large for 64 bits) a double.

struct Refused {
  std::string why;
};

// How long arrays are read in pieces; absent for the pieces' own readers.
struct Pieces {
  std::size_t arrayBytes;
  std::size_t pieceBytes;
  unsigned threads;
  std::size_t* readInPieces;
};

// Arrays this deep or less are looked at for pieces: a document's tables and their member lists.
constexpr std::size_t kPiecesDepth = 3;

class JsonDecoder {
 public:
  JsonDecoder(std::string_view text, std::size_t maxDepth, const Pieces* pieces = nullptr)
      : p_(text.data()), begin_(text.data()), end_(text.data() + text.size()), maxDepth_(maxDepth), pieces_(pieces) {}

  json run() {
    // The library's reader stops at the first NUL byte and skips one leading byte-order mark; so does this one.
    if (const void* nul = std::memchr(p_, '\0', static_cast<std::size_t>(end_ - p_)))
      end_ = static_cast<const char*>(nul);
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    json out;
    skipSpace();
    value(out, 0);
    skipSpace();
    if (p_ != end_) fail("text after the document");
    return out;
  }

 private:
  [[noreturn]] void fail(const char* what) const {
    throw Refused{"at byte " + std::to_string(p_ - begin_) + ": " + what};
  }

  void skipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool literal(const char* word, std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
    p_ += n;
    return true;
  }

  void value(json& out, std::size_t depth) {
    if (p_ == end_) fail("unexpected end");
    switch (*p_) {
      case '{':
        object(out, depth + 1);
        return;
      case '[':
        array(out, depth + 1);
        return;
      case '"':
        // Read straight into the value's own text.
        out = json::value_t::string;
        string(out.get_ref<json::string_t&>());
        return;
      case 't':
        if (!literal("true", 4)) fail("bad literal");
        out = true;
        return;
      case 'f':
        if (!literal("false", 5)) fail("bad literal");
        out = false;
        return;
      case 'n':
        if (!literal("null", 4)) fail("bad literal");
        out = nullptr;
        return;
      default:
        number(out);
        return;
    }
  }

  void object(json& out, std::size_t depth) {
    if (depth > maxDepth_) fail("nested too deeply");
    ++p_;  // '{'
    out = json::object();
    auto& members = out.get_ref<json::object_t&>();
    skipSpace();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return;
    }
    for (;;) {
      if (p_ == end_ || *p_ != '"') fail("expected a member name");
      std::string key;
      string(key);
      skipSpace();
      if (p_ == end_ || *p_ != ':') fail("expected ':'");
      ++p_;
      skipSpace();
      // Members written in sorted order (as nlohmann writes them) go in at the end without a search; a repeated
      // name finds its old slot and keeps the last value, as nlohmann's reader does.
      auto slot = members.emplace_hint(members.end(), std::move(key), nullptr);
      value(slot->second, depth);
      skipSpace();
      if (p_ == end_) fail("unexpected end in an object");
      if (*p_ == ',') {
        ++p_;
        skipSpace();
        continue;
      }
      if (*p_ == '}') {
        ++p_;
        return;
      }
      fail("expected ',' or '}'");
    }
  }

  void array(json& out, std::size_t depth) {
    if (depth > maxDepth_) fail("nested too deeply");
    const char* open = p_;
    ++p_;  // '['
    out = json::array();
    auto& items = out.get_ref<json::array_t&>();
    skipSpace();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      return;
    }
    for (;;) {
      items.emplace_back();
      value(items.back(), depth);
      skipSpace();
      if (p_ == end_) fail("unexpected end in an array");
      if (*p_ == ',') {
        ++p_;
        skipSpace();
        // An array still going after arrayBytes is read on from here in pieces, once.
        if (pieces_ && depth <= kPiecesDepth && open && static_cast<std::size_t>(p_ - open) >= pieces_->arrayBytes) {
          if (restInPieces(items, depth)) return;
          open = nullptr;
        }
        continue;
      }
      if (*p_ == ']') {
        ++p_;
        return;
      }
      fail("expected ',' or ']'");
    }
  }

  // One piece of a long array, read from `from` (the first byte of an element) on: it ends after the element
  // whose comma leads to `next` or past it, or at the array's ']'. Pieces further on give up between elements
  // once an earlier piece has closed the array or failed, since the array's reading does not need them then.
  struct Piece {
    std::vector<json> items;
    const char* stop = nullptr;  // the first byte of the next element, or the byte after ']'
    bool closed = false;
    bool failed = false;
  };

  void piece(Piece& out, const char* from, const char* next, std::size_t depth,
             const std::atomic<std::size_t>& settledAt, std::size_t index) {
    p_ = from;
    for (;;) {
      if (settledAt.load(std::memory_order_relaxed) < index) return;
      out.items.emplace_back();
      value(out.items.back(), depth);
      skipSpace();
      if (p_ == end_) fail("unexpected end in an array");
      if (*p_ == ']') {
        out.stop = p_ + 1;
        out.closed = true;
        return;
      }
      if (*p_ != ',') fail("expected ',' or ']'");
      ++p_;
      skipSpace();
      if (next && p_ >= next) {
        out.stop = p_;
        return;
      }
    }
  }

  // The rest of a long array, read on several threads from p_ (the first byte of its next element). Where its
  // pieces begin is guessed, without reading, at the first comma after an even cut of the text that is followed
  // by the byte that opened the array's first element (and, for an object, by a member name); a guess holds only when
  // the piece before it ends exactly there. Since the first piece begins at a true element, each piece that holds does
  // too. When every piece up to the one that closes the array holds, their elements are the array's and true is
  // returned; otherwise nothing has moved, and the reading goes on alone from p_ (finding the same value, or the same
  // fault at its offset).
  bool restInPieces(std::vector<json>& items, std::size_t depth) {
    if (p_ == end_ || (*p_ != '{' && *p_ != '[')) return false;
    const char lead = *p_;
    const std::size_t rest = static_cast<std::size_t>(end_ - p_);
    const std::size_t wanted =
        std::min<std::size_t>(std::size_t{pieces_->threads} * 4, rest / std::max<std::size_t>(pieces_->pieceBytes, 1));
    if (wanted < 2) return false;
    std::vector<const char*> starts{p_};
    for (std::size_t k = 1; k < wanted; ++k) {
      const char* q = std::max(p_ + rest / wanted * k, starts.back() + 1);
      const char* guess = nullptr;
      while (q < end_) {
        const void* comma = std::memchr(q, ',', static_cast<std::size_t>(end_ - q));
        if (!comma) break;
        q = static_cast<const char*>(comma) + 1;
        while (q != end_ && (*q == ' ' || *q == '\n' || *q == '\r' || *q == '\t')) ++q;
        // An object's first byte is followed by a member name or its end; inside a string a '"' would end the
        // string, so a comma, '{' and '"' there are rare.
        if (q == end_ || *q != lead) continue;
        const char* after = q + 1;
        while (after != end_ && (*after == ' ' || *after == '\n' || *after == '\r' || *after == '\t')) ++after;
        if (lead == '[' || (after != end_ && (*after == '"' || *after == '}'))) {
          guess = q;
          break;
        }
      }
      if (!guess) break;
      starts.push_back(guess);
    }
    if (starts.size() < 2) return false;
    const std::size_t count = starts.size();
    std::vector<Piece> made(count);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> settledAt{count};  // the first piece that closed the array or failed
    const std::string_view text(begin_, static_cast<std::size_t>(end_ - begin_));
    auto settle = [&settledAt](std::size_t k) {
      for (std::size_t seen = settledAt.load(); k < seen && !settledAt.compare_exchange_weak(seen, k);) {
      }
    };
    auto work = [&] {
      JsonDecoder reader(text, maxDepth_);
      for (std::size_t k; (k = next.fetch_add(1)) < count;) {
        try {
          reader.piece(made[k], starts[k], k + 1 < count ? starts[k + 1] : nullptr, depth, settledAt, k);
          if (made[k].closed) settle(k);
        } catch (...) {
          // Refused, or out of memory: either way the reading alone meets it again if it lies in the array.
          made[k].failed = true;
          settle(k);
        }
      }
    };
    {
      std::vector<std::jthread> helpers;
      const std::size_t threads = std::min<std::size_t>(pieces_->threads, count);
      for (std::size_t i = 1; i < threads; ++i) {
        try {
          helpers.emplace_back(work);
        } catch (const std::system_error&) {
          break;  // no more threads to be had: the ones there (this one at least) read every piece
        }
      }
      work();
    }  // the helpers are joined here
    std::size_t last = 0;
    for (;; ++last) {
      const Piece& piece = made[last];
      if (piece.failed) return false;
      if (piece.closed) break;
      if (last + 1 == count || piece.stop != starts[last + 1]) return false;
    }
    std::size_t total = items.size();
    for (std::size_t k = 0; k <= last; ++k) total += made[k].items.size();
    items.reserve(total);
    for (std::size_t k = 0; k <= last; ++k)
      for (json& item : made[k].items) items.push_back(std::move(item));
    p_ = made[last].stop;
    if (pieces_->readInPieces) ++*pieces_->readInPieces;
    return true;
  }

  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  unsigned hex4() {
    if (end_ - p_ < 4) fail("short \\u escape");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      int d = hexDigit(p_[i]);
      if (d < 0) fail("bad \\u escape");
      v = v * 16 + static_cast<unsigned>(d);
    }
    p_ += 4;
    return v;
  }

  static void appendUtf8(std::string& s, unsigned cp) {
    if (cp < 0x80) {
      s += static_cast<char>(cp);
    } else if (cp < 0x800) {
      s += static_cast<char>(0xC0 | (cp >> 6));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      s += static_cast<char>(0xE0 | (cp >> 12));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (cp >> 18));
      s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // One UTF-8 sequence starting at a byte >= 0x80, checked as strictly as nlohmann does (no overlong forms, no
  // surrogates, nothing above U+10FFFF).
  void utf8Sequence(std::string& s) {
    const auto* u = reinterpret_cast<const unsigned char*>(p_);
    std::size_t left = static_cast<std::size_t>(end_ - p_);
    unsigned char c = u[0];
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      fail("invalid UTF-8");
    }
    if (left < n) fail("invalid UTF-8");
    if (u[1] < lo || u[1] > hi) fail("invalid UTF-8");
    for (std::size_t i = 2; i < n; ++i)
      if (u[i] < 0x80 || u[i] > 0xBF) fail("invalid UTF-8");
    s.append(p_, n);
    p_ += n;
  }

  // Whether none of eight bytes ends a plain run of a string: no '"', no '\\', no control character, no byte of a
  // UTF-8 sequence. (Each test may also flag a byte after a flagged one; that only ends the fast scan early.)
  static bool plainWord(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const std::uint64_t quote = w ^ (ones * '"'), backslash = w ^ (ones * '\\');
    const std::uint64_t flagged =
        ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | ((w - ones * 0x20) & ~w) | w;
    return (flagged & highs) == 0;
  }

  void string(std::string& s) {
    ++p_;  // opening quote
    for (;;) {
      // Copy the plain run in one piece, found eight bytes at a time, then byte by byte.
      const char* run = p_;
      while (end_ - p_ >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p_, 8);
        if (!plainWord(w)) break;
        p_ += 8;
      }
      while (p_ != end_) {
        unsigned char c = static_cast<unsigned char>(*p_);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++p_;
      }
      s.append(run, static_cast<std::size_t>(p_ - run));
      if (p_ == end_) fail("unterminated string");
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return;
      }
      if (c < 0x20) fail("control character in a string");
      if (c >= 0x80) {
        utf8Sequence(s);
        continue;
      }
      // backslash
      ++p_;
      if (p_ == end_) fail("unterminated escape");
      char e = *p_++;
      switch (e) {
        case '"':
          s += '"';
          break;
        case '\\':
          s += '\\';
          break;
        case '/':
          s += '/';
          break;
        case 'b':
          s += '\b';
          break;
        case 'f':
          s += '\f';
          break;
        case 'n':
          s += '\n';
          break;
        case 'r':
          s += '\r';
          break;
        case 't':
          s += '\t';
          break;
        case 'u': {
          unsigned cp = hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') fail("lone surrogate");
            p_ += 2;
            unsigned low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) fail("lone surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            fail("lone surrogate");
          }
          appendUtf8(s, cp);
          break;
        }
        default:
          fail("bad escape");
      }
    }
  }

  void number(json& out) {
    const char* start = p_;
    bool negative = false;
    if (*p_ == '-') {
      negative = true;
      ++p_;
    }
    if (p_ == end_) fail("bad number");
    // The whole part is read as it is scanned; past 19 digits it may not fit in 64 bits and is read again below.
    std::uint64_t whole64 = 0;
    const char* digits = p_;
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') {
        whole64 = whole64 * 10 + static_cast<std::uint64_t>(*p_ - '0');
        ++p_;
      }
    } else {
      fail("unexpected character");
    }
    const bool fits = p_ - digits <= 19;
    bool whole = true;
    if (p_ != end_ && *p_ == '.') {
      whole = false;
      ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') fail("bad fraction");
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      whole = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') fail("bad exponent");
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (whole) {
      std::uint64_t v = whole64;
      std::errc ec = std::errc();
      const char* end = p_;
      if (!fits) {
        const std::from_chars_result r = std::from_chars(digits, p_, v);
        end = r.ptr;
        ec = r.ec;
      }
      if (ec == std::errc() && end == p_) {
        if (!negative) {
          out = static_cast<json::number_unsigned_t>(v);
          return;
        }
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
          out = static_cast<json::number_integer_t>(0 - v);
          return;
        }
      }
      // Too large for 64 bits: a double, as nlohmann keeps it.
    }
    double d = 0;
    auto [end, ec] = std::from_chars(start, p_, d);
    if (ec == std::errc::result_out_of_range)
      d = outOfRange(start);
    else if (ec != std::errc() || end != p_)
      fail("bad number");
    out = d;
  }

  // from_chars refuses both ends of the range; the library's reader keeps what strtod gives for a number too
  // small (the nearest double: 0 or a subnormal) and refuses one too large.
  double outOfRange(const char* start) const {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string token(start, p_);
    const double d = strtod_l(token.c_str(), nullptr, c);
    if (!std::isfinite(d)) fail("number out of range");
    return d;
  }

  const char* p_;
  const char* begin_;
  const char* end_;
  std::size_t maxDepth_;
  const Pieces* pieces_;
};

std::atomic<unsigned> defaultDecodeThreads{0};

}  // namespace

void setDefaultDecodeThreads(unsigned threads) { defaultDecodeThreads.store(threads); }

std::optional<json> decodeServerData(std::string_view bytes, ServerDataFormat format, std::string* why,
                                     const DecodeLimits& limits) {
  auto refuse = [why](std::string reason) -> std::optional<json> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  if (bytes.size() > limits.maxBytes)
    return refuse(std::to_string(bytes.size()) + " bytes, more than the " + std::to_string(limits.maxBytes) +
                  " allowed");
  if (format == ServerDataFormat::MessagePack) {
    std::optional<json> value = msgpackDecode(bytes, limits.maxDepth);
    if (!value) return refuse("not one MessagePack value of at most " + std::to_string(limits.maxDepth) + " levels");
    return value;
  }
  try {
    if (bytes.size() >= limits.parallelArrayBytes) {
      unsigned threads = limits.parallelThreads ? limits.parallelThreads : defaultDecodeThreads.load();
      if (threads == 0) threads = std::min(std::max(1u, std::thread::hardware_concurrency()), 8u);
      const Pieces pieces{limits.parallelArrayBytes, limits.parallelPieceBytes, threads, limits.arraysReadInPieces};
      return JsonDecoder(bytes, limits.maxDepth, &pieces).run();
    }
    return JsonDecoder(bytes, limits.maxDepth).run();
  } catch (const Refused& r) {
    return refuse(r.why);
  }
}

}  // namespace engine
