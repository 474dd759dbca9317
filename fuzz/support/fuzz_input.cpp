/*
 * Splits one fuzz input into step bytes and reply sections, and hands the sections out as server
 * answers. The bytes before the first section mark drive the steps; each later piece holds a slot,
 * a status and a reply text. FuzzInput::take serves a slot's sections in order and falls back on
 * the caller's base reply once they run out. Section text first goes through writtenReply, which
 * expands compact short forms into large or deeply nested JSON. Answers taken while recording can
 * be written back out as a new input.
 */
#include "support/fuzz_input.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/net/http_request.h"

namespace fuzzsupport {

using nlohmann::json;

namespace {

constexpr std::string_view kMark = kSectionMark;
// The short forms are looked for only in text no deeper than this, so the writer's recursion stays shallow;
// deeper text goes as it stands (the decoder refuses it anyway).
constexpr std::size_t kDeepestShortFormText = 256;

Section sectionOf(std::string_view header, std::string_view text) {
  Section s;
  s.text = std::string(text);
  // "slot" or "slot STATUS": the status is the last word when it is a number.
  const auto space = header.rfind(' ');
  // Accepts a last word of one to three characters, so the status cannot overflow: "user/info 404"
  // gives slot "user/info" and 404, while "user/info 4040" stays whole as the slot.
  if (space != std::string_view::npos && space + 1 < header.size() && space + 5 > header.size()) {
    std::string_view word = header.substr(space + 1);
    if (std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      int status = 0;
      for (char c : word) status = status * 10 + (c - '0');
      s.status = status;
      header = header.substr(0, space);
    }
  }
  s.slot = std::string(header);
  return s;
}

// How deep the text's lists and objects go, outside strings.
std::size_t textDepth(std::string_view text) {
  std::size_t depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth) {
      --depth;
    }
  }
  return deepest;
}

// A number, text, truth value or null as a server's writer may put it: infinities (and not-a-number, which JSON
// lacks) as 1e999, texts through appendQuoted.
void writeScalar(const json& v, std::string& out) {
  switch (v.type()) {
    case json::value_t::number_float: {
      const double d = v.get<double>();
      // dump() would write these as null. NaN compares false with zero, so it comes out as
      // positive 1e999.
      if (std::isnan(d) || std::isinf(d))
        out += d < 0 ? "-1e999" : "1e999";
      else
        out += v.dump();
      return;
    }
    case json::value_t::string:
      appendQuoted(v.get_ref<const std::string&>(), out);
      return;
    default:
      out += v.dump();
  }
}

// Writes JSON with the short forms written out (when `expand`), stopping copies at the size limit.
struct ShortFormWriter {
  bool expand = true;
  std::string out;

  // Finds the count under a key made of byte 1 and the name. A count that is not a number gives
  // null, so the value is written as a plain object.
  const json* shortForm(const json& v, const char* name) const {
    if (!expand || !v.is_object()) return nullptr;
    auto it = v.find(std::string("\x01") + name);
    return it == v.end() || !it->is_number() ? nullptr : &*it;
  }
  // Negative counts and NaN give 0, and large ones are capped before the cast, since converting an
  // out-of-range double to an integer is undefined. 2.9 gives 2.
  static std::size_t countOf(const json& n, std::size_t most) {
    const double d = n.get<double>();
    if (!(d > 0)) return 0;
    return d >= static_cast<double>(most) ? most : static_cast<std::size_t>(d);
  }
  static const json& ofValue(const json& v) {
    static const json kNull;
    auto it = v.find("of");
    return it == v.end() ? kNull : *it;
  }
  // Stops at zero, because the unsigned subtraction would wrap once the output passes the limit.
  std::size_t room() const { return out.size() < kMaxWrittenReply ? kMaxWrittenReply - out.size() : 0; }

  // `copies` of one written value, joined by commas, as many as the room allows; false when none was written.
  bool copiesOf(const json& value, std::size_t copies, bool leadingComma) {
    // The value is written once and then pasted, so a large count costs no repeated walks. Each
    // copy is charged one extra byte for its comma.
    const std::string one = written(value);
    bool any = false;
    for (std::size_t i = 0; i < copies && one.size() + 1 <= room(); ++i) {
      if (leadingComma || any) out += ',';
      out += one;
      any = true;
    }
    return any;
  }
  // Uses a fresh writer with its own empty output, so the inner value gets the full size limit
  // whatever the outer one has already used.
  std::string written(const json& value) {
    ShortFormWriter w;
    w.write(value);
    return std::move(w.out);
  }

  void write(const json& v) {
    if (const json* n = shortForm(v, "repeat")) {
      out += '[';
      copiesOf(ofValue(v), countOf(*n, kMaxWrittenReply), false);
      out += ']';
      return;
    }
    if (const json* n = shortForm(v, "keys")) {
      const std::string one = written(ofValue(v));
      const std::size_t count = countOf(*n, kMaxWrittenReply);
      out += '{';
      // The 24 spare bytes cover a comma, two quotes, a colon and up to 20 digits of key. A count
      // of 2 of the value 0 gives {"1":0,"2":0}.
      for (std::size_t i = 1; i <= count && one.size() + 24 <= room(); ++i) {
        if (i > 1) out += ',';
        out += '"' + std::to_string(i) + "\":";
        out += one;
      }
      out += '}';
      return;
    }
    if (const json* n = shortForm(v, "nest")) {
      // The mutator may retype the flag like any other field: only a true truth value asks for objects.
      const auto flag = v.find("objects");
      const bool objects = flag != v.end() && flag->is_boolean() && flag->get<bool>();
      const std::size_t depth = countOf(*n, kDeepestNesting);
      // Brackets are added by loops, so only the innermost value costs recursion. Depth 2 of 5
      // gives [[5]], or {"a":{"a":5}} with objects.
      for (std::size_t i = 0; i < depth; ++i) out += objects ? "{\"a\":" : "[";
      write(ofValue(v));
      for (std::size_t i = 0; i < depth; ++i) out += objects ? '}' : ']';
      return;
    }
    if (const json* n = shortForm(v, "text")) {
      out += '"';
      out.append(std::min(countOf(*n, kMaxWrittenReply), room()), 'W');
      out += '"';
      return;
    }
    if (v.is_array()) {
      out += '[';
      bool first = true;
      for (const json& item : v) {
        // Inside a list the copies are spliced in as neighbours rather than wrapped in their own
        // list: 7 followed by two repeats of 0 gives [7,0,0]. When no copy is written, first keeps
        // its value, so no stray comma appears.
        if (const json* n = shortForm(item, "repeat")) {
          if (copiesOf(ofValue(item), countOf(*n, kMaxWrittenReply), !first)) first = false;
          continue;
        }
        if (!first) out += ',';
        first = false;
        write(item);
      }
      out += ']';
      return;
    }
    if (v.is_object()) {
      appendObject(v, out, [this](const json& item) { write(item); });
      return;
    }
    writeScalar(v, out);
  }
};

}  // namespace

void appendQuoted(const std::string& s, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

// Values at the edges of 32-bit and 64-bit integers and of doubles. 9007199254740993 is 2^53 + 1,
// which a double cannot hold exactly; the infinities reach the text as 1e999 through writeScalar.
const std::vector<json>& oddNumbers() {
  static const std::vector<json> numbers = {0,
                                            -1,
                                            1,
                                            2147483647,
                                            2147483648LL,
                                            -2147483649LL,
                                            4294967296LL,
                                            std::numeric_limits<int64_t>::max(),
                                            std::numeric_limits<int64_t>::min(),
                                            std::numeric_limits<uint64_t>::max(),
                                            9007199254740993LL,
                                            1e10,
                                            1e300,
                                            -1e300,
                                            0.5,
                                            -0.5,
                                            1e-300,
                                            std::numeric_limits<double>::infinity(),
                                            -std::numeric_limits<double>::infinity()};
  return numbers;
}

std::string replyText(const json& value) {
  // With expansion off, short forms stay compact in the text, and writtenReply can still expand
  // them later.
  ShortFormWriter w{false, {}};
  w.write(value);
  return std::move(w.out);
}

InputParts parseInput(const uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  InputParts parts;
  std::size_t at = all.find(kMark);
  // Without a mark, at is npos and the whole input becomes steps.
  parts.steps = std::string(all.substr(0, at));
  while (at != std::string_view::npos) {
    const std::size_t headerStart = at + kMark.size();
    const std::size_t next = all.find(kMark, headerStart);
    const std::string_view body =
        all.substr(headerStart, next == std::string_view::npos ? all.npos : next - headerStart);
    const std::size_t newline = body.find('\n');
    // A section with no newline is all header and has an empty text.
    parts.sections.push_back(newline == std::string_view::npos
                                 ? sectionOf(body, {})
                                 : sectionOf(body.substr(0, newline), body.substr(newline + 1)));
    at = next;
  }
  return parts;
}

std::string writeInput(const InputParts& parts) {
  std::string out = parts.steps;
  for (const Section& s : parts.sections) {
    out += kMark;
    out += s.slot;
    // Status 200 is left out of the header, so an ordinary section is just its slot and text.
    if (s.status != 200) out += ' ' + std::to_string(s.status);
    out += '\n';
    out += s.text;
  }
  return out;
}

std::string writtenReply(const std::string& text) {
  // The cheap search spares most replies a parse, and the depth check must come before the parse
  // and the recursive writer. Text that fails to parse is also returned unchanged, so malformed
  // replies reach the decoder as they are.
  if (text.find("\\u0001") == std::string::npos || textDepth(text) > kDeepestShortFormText) return text;
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return text;
  ShortFormWriter w;
  w.write(doc);
  return std::move(w.out);
}

FuzzInput::FuzzInput(const uint8_t* data, std::size_t size) : FuzzInput(parseInput(data, size)) {}

// steps_ reads from stepBytes_, so the class must declare stepBytes_ first and its buffer must
// stay put. bySlot_ points into sections_, which must not grow or be reassigned afterwards.
FuzzInput::FuzzInput(InputParts parts)
    : stepBytes_(std::move(parts.steps)),
      steps_(reinterpret_cast<const uint8_t*>(stepBytes_.data()), stepBytes_.size()),
      sections_(std::move(parts.sections)) {
  for (const Section& s : sections_) bySlot_[s.slot].push_back(&s);
}

Answer FuzzInput::take(const std::string& slot, const std::function<Answer()>& base) {
  Took took{slot, false, {}};
  std::size_t& next = next_[slot];
  auto it = bySlot_.find(slot);
  // While recording, sections are ignored and the base answers every request. Otherwise each slot
  // advances its own counter, so requests to other slots do not shift its replies.
  if (!recording_ && it != bySlot_.end() && next < it->second.size()) {
    const Section& s = *it->second[next++];
    took.fromInput = true;
    took.answer = {s.status, writtenReply(s.text)};
  } else {
    took.answer = base ? base() : Answer{};
  }
  if (recording_) record_.push_back({slot, took.answer.status, took.answer.text});
  if (logging_) log_.push_back(took);
  return std::move(took.answer);
}

std::optional<json> FuzzInput::decoded(const std::string& slot, const json& base) {
  // A base that is not an object is treated as bare data: it is wrapped in a success envelope for
  // the slot and unwrapped again at the end. An object is taken as a whole envelope and returned
  // as one.
  const bool bare = !base.is_object();
  Answer a = take(slot, [&] {
    return Answer{200, replyText(bare ? json{{"ret", 0}, {"msg", "ok"}, {"data", base}} : base)};
  });
  if (a.status != 200) return std::nullopt;
  auto doc = decodeReplyEnvelope(a.text);
  if (!doc || !bare) return doc;
  auto data = doc->find("data");
  // An envelope that decodes but lacks data gives JSON null, distinct from the nullopt of a failed
  // status or decode.
  return data == doc->end() ? json() : std::move(*data);
}

bool FuzzInput::replays(const std::vector<Took>& took) {
  // Counts from zero in a local map, so a mismatch leaves next_ untouched. Answers that came from
  // the base are matched only by the absence of a section, not by their text.
  std::map<std::string, std::size_t> next;
  for (const Took& t : took) {
    std::size_t& n = next[t.slot];
    auto it = bySlot_.find(t.slot);
    const bool has = it != bySlot_.end() && n < it->second.size();
    if (has != t.fromInput) return false;
    if (has) {
      const Section& s = *it->second[n++];
      if (s.status != t.answer.status || writtenReply(s.text) != t.answer.text) return false;
    }
  }
  // On a full match the counters move past the replayed sections, so the next take continues after
  // them.
  for (const auto& [slot, n] : next) next_[slot] = n;
  return true;
}

// Keeps all the original step bytes, including those already consumed, followed by the recorded
// answers in the order they were taken.
std::string FuzzInput::writeRecord() const { return writeInput({stepBytes_, record_}); }

}  // namespace fuzzsupport
