#pragma once
// One input of a screen target, as a file: the player's steps (bytes that steer taps, drags, waits and choices)
// and then the replies the servers send, each a section under the slot it answers:
//
//   <step bytes>
//   \n=== activity/exp\n{"ret":0,"msg":"ok","data":{...}}
//   \n=== activity/getexp 500\n
//
// A slot is a request's interface ("activity/exp") or the name a target gives a document it hands a screen itself
// ("activity block"); a number after the slot is the HTTP status of the answer (0: the transfer failed). A slot
// asked for more often than the input has sections of it gets the stand-in's own reply, so an input of steps
// alone plays the stand-in's replies as they are, and the seeds (`scripts/fuzz seeds`) hold them written out for
// the mutator to change.
//
// A section's JSON may hold short forms for what would not fit an input, written out when the reply is sent:
//   {"\u0001repeat": N, "of": V}   N copies of V: inside a list they join it, anywhere else they make a list
//   {"\u0001keys": N, "of": V}     an object of N members "1" to "N", each V
//   {"\u0001nest": N, "of": V}     V inside N lists (with "objects": true, N objects {"a": ...})
//   {"\u0001text": N}              a text of N letters
// A reply written out stays within kMaxWrittenReply bytes: a short form that would pass it writes fewer copies.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace fuzzsupport {

inline constexpr const char* kSectionMark = "\n=== ";
inline constexpr std::size_t kMaxWrittenReply = std::size_t{4} << 20;

struct Section {
  std::string slot;
  int status = 200;
  std::string text;
};

// The parts of an input file, and the file of parts (the inverse, for the mutator and the seed writer).
struct InputParts {
  std::string steps;
  std::vector<Section> sections;
};
InputParts parseInput(const uint8_t* data, std::size_t size);
std::string writeInput(const InputParts& parts);

// Deep enough for any stack when the reader does not bound nesting.
inline constexpr std::size_t kDeepestNesting = 20000;

// The text of a value as a server's writer may put it: infinities as 1e999 (which a JSON reader takes for
// infinity; JSON has no not-a-number, so that too), control bytes escaped, every other byte of a text as it
// stands (so text that is not UTF-8 reaches the reader too).
std::string replyText(const nlohmann::json& value);

// A JSON string as a server's writer may put it: quotes, backslashes and control bytes escaped, every other byte
// as it stands (so text that is not UTF-8 reaches the reader too), appended to out.
void appendQuoted(const std::string& s, std::string& out);

// An object's members appended to out, each value written by `writeValue` (the writers' own rules for values).
template <class WriteValue>
void appendObject(const nlohmann::json& v, std::string& out, WriteValue&& writeValue) {
  out += '{';
  bool first = true;
  for (const auto& [k, item] : v.items()) {
    if (!first) out += ',';
    first = false;
    appendQuoted(k, out);
    out += ':';
    writeValue(item);
  }
  out += '}';
}

// Numbers a careless or hostile server sends: the edges of 32- and 64-bit integers, of doubles' exact integers,
// huge, tiny, fractional and infinite.
const std::vector<nlohmann::json>& oddNumbers();

// A section's text as the client receives it: short forms written out. Text that is no JSON, or holds none of
// them, goes as it stands.
std::string writtenReply(const std::string& text);

// What a slot was answered with.
struct Answer {
  int status = 200;
  std::string text;
};

// One input while it runs: the steps for a FuzzedDataProvider, and each slot's sections handed out in order.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, std::size_t size);
  FuzzInput(const FuzzInput&) = delete;
  FuzzInput& operator=(const FuzzInput&) = delete;

  FuzzedDataProvider& steps() { return steps_; }

  // The slot's next section, or base() when the input has none left for it.
  Answer take(const std::string& slot, const std::function<Answer()>& base);
  // A document the target hands a screen itself, read as the request path reads a reply: `base` is the stand-in's
  // (an object travels as it is, anything else as the `data` of a success envelope and comes back out of it, null
  // when the envelope lost it). None when the text does not decode or the status is no success.
  std::optional<nlohmann::json> decoded(const std::string& slot, const nlohmann::json& base);

  // What was taken, in order, while the log was on: a world built from these takes is the same world again.
  struct Took {
    std::string slot;
    bool fromInput = false;
    Answer answer;
  };
  void startLog() {
    logging_ = true;
    log_.clear();
  }
  std::vector<Took> stopLog() {
    logging_ = false;
    return std::move(log_);
  }
  // Whether this input would hand out exactly `took` to the same slots in that order; when it would, those
  // sections count as handed out, as if a world had just been built from it.
  bool replays(const std::vector<Took>& took);

  // Record mode (the seed writer): every slot gets its base, and writeRecord() writes the steps and every answer
  // handed out as a new input.
  void setRecording(bool on) { recording_ = on; }
  std::string writeRecord() const;

 private:
  explicit FuzzInput(InputParts parts);

  std::string stepBytes_;
  FuzzedDataProvider steps_;
  std::vector<Section> sections_;
  std::map<std::string, std::vector<const Section*>> bySlot_;
  std::map<std::string, std::size_t> next_;
  bool logging_ = false;
  std::vector<Took> log_;
  bool recording_ = false;
  std::vector<Section> record_;
};

// A document a target hands a screen itself under the shared slot "document" (the input's n-th "document"
// section answers the target's n-th such call), for targets that do not name their documents.
inline std::optional<nlohmann::json> decodedDocument(const nlohmann::json& base, FuzzInput& in) {
  return in.decoded("document", base);
}
// The slot's value replaced by its "document" section when that decodes. Returns whether it was replaced.
inline bool decodedInPlace(nlohmann::json& slot, FuzzInput& in) {
  auto doc = in.decoded("document", slot);
  if (!doc) return false;
  slot = std::move(*doc);
  return true;
}

}  // namespace fuzzsupport
