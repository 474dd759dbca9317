#include "support/input_mutator.h"

#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <utility>
#include <vector>

#include "support/fuzz_input.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace fuzzsupport {

using nlohmann::json;

namespace {

std::set<std::string>& buildSlots() {
  static std::set<std::string> slots;
  return slots;
}

using Rng = std::minstd_rand;

std::size_t below(Rng& rng, std::size_t n) { return n ? std::uniform_int_distribution<std::size_t>(0, n - 1)(rng) : 0; }
template <class T, std::size_t N>
const T& pick(Rng& rng, const T (&table)[N]) {
  return table[below(rng, N)];
}

// libFuzzer's byte mutations on one text, within `room` bytes.
void mutateBytes(std::string& text, std::size_t room) {
  const std::size_t cap = std::max(text.size(), std::min(room, text.size() + 64));
  std::string buffer = text;
  buffer.resize(std::max<std::size_t>(cap, 1));
  if (text.empty()) buffer[0] = '{';
  const std::size_t n =
      LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(buffer.data()), std::max<std::size_t>(text.size(), 1), buffer.size());
  buffer.resize(n);
  text = std::move(buffer);
}

// Counts that sit at and around the caps a client should have, and far past them.
constexpr double kCounts[] = {2, 8, 20, 50, 63, 64, 65, 100, 101, 500, 1000, 4096, 10000, 30000, 65536, 100000, 300000};

json oddNumber(Rng& rng, const json& was) {
  switch (below(rng, 4)) {
    case 0:
      return oddNumbers()[below(rng, oddNumbers().size())];
    case 1:
      return pick(rng, kCounts);
    case 2:
      if (was.is_number_integer()) {
        // Steps that would leave 64 bits give the number back as it was.
        constexpr int64_t kMost = std::numeric_limits<int64_t>::max(), kLeast = std::numeric_limits<int64_t>::min();
        const int64_t n = was.get<int64_t>();
        switch (below(rng, 4)) {
          case 0:
            return n == kMost ? n : n + 1;
          case 1:
            return n == kLeast ? n : n - 1;
          case 2:
            return n < 0 ? n : -n;
          default:
            return n > kMost / 1000 || n < kLeast / 1000 ? n : n * 1000;
        }
      }
      [[fallthrough]];
    default:
      return static_cast<int64_t>(below(rng, 2000)) - 100;
  }
}

json oddText(Rng& rng) {
  static const char* const kTexts[] = {
      "",         "0",    "12",     "-5", "1e999", "abc", "%s%n{0}", "null", "\xe4\xb8\xad\xe6\x96\x87\xf0\x9f\x98\x80",
      "\xff\xfe", "a\nb", "\\u0000"};
  if (below(rng, 6) == 0) return json{{"\x01text", pick(rng, kCounts) * 10}};
  return pick(rng, kTexts);
}

std::string oddKey(Rng& rng, const std::string& was) {
  static const char* const kKeys[] = {
      "0",   "1",   "-1", "2", "64", "65", "100", "300000", "30000", "2147483648", "99999999999999999999",
      "1e3", "1.5", "",   " ", "a"};
  switch (below(rng, 4)) {
    case 0:
      return was + "_";
    case 1:
      return std::string(300, 'k');
    default:
      return pick(rng, kKeys);
  }
}

json otherType(Rng& rng, const json& v) {
  switch (below(rng, 7)) {
    case 0:
      return nullptr;
    case 1:
      return below(rng, 2) == 1;
    case 2:
      return oddText(rng);
    case 3:
      return oddNumber(rng, v);
    case 4:
      return json::object();
    case 5:
      return json::array();
    default:
      // A number as its text and a text as its length: the type a careless server writes.
      if (v.is_string()) return v.get_ref<const std::string&>().size();
      return v.dump(-1, ' ', false, json::error_handler_t::replace);
  }
}

struct Place {
  json* value;
  json* parent;
  std::string key;  // the member's name when the parent is an object
};

void collect(json& v, json* parent, const std::string& key, std::vector<Place>& out) {
  out.push_back({&v, parent, key});
  if (v.is_object()) {
    for (auto& [k, item] : v.items()) collect(item, &v, k, out);
  } else if (v.is_array()) {
    for (auto& item : v) collect(item, &v, {}, out);
  }
}

void erase(const Place& p) {
  if (!p.parent) {
    *p.value = nullptr;
  } else if (p.parent->is_object()) {
    p.parent->erase(p.key);
  } else {
    for (std::size_t i = 0; i < p.parent->size(); ++i)
      if (&(*p.parent)[i] == p.value) {
        p.parent->erase(i);
        return;
      }
  }
}

// One change to the document; `other` is a value from elsewhere in this input, for copies.
void changeJson(json& doc, Rng& rng, const json& other) {
  std::vector<Place> places;
  collect(doc, nullptr, {}, places);
  const Place p = places[below(rng, places.size())];
  json& v = *p.value;
  switch (below(rng, 12)) {
    case 0:
      erase(p);
      return;
    case 1:
      v = otherType(rng, v);
      return;
    case 2:
      v = oddNumber(rng, v);
      return;
    case 3:
      v = oddText(rng);
      return;
    case 4:  // a key renamed: a member's name becomes an odd one (a huge number among them)
      if (p.parent && p.parent->is_object()) {
        json moved = std::move(v);
        const std::string key = p.key;
        json& parent = *p.parent;
        parent.erase(key);
        parent[oddKey(rng, key)] = std::move(moved);
        return;
      }
      [[fallthrough]];
    case 5:  // a list grown: an entry repeated up to hundreds of thousands of times, or a value made a list of it
      if (v.is_array() && !v.empty()) {
        v.push_back(json{{"\x01repeat", pick(rng, kCounts)}, {"of", v[below(rng, v.size())]}});
      } else {
        v = json{{"\x01repeat", pick(rng, kCounts)}, {"of", std::move(v)}};
      }
      return;
    case 6:  // an object of many keys, made of the value or of its first member
      if (v.is_object() && !v.empty() && below(rng, 2)) {
        v = json{{"\x01keys", pick(rng, kCounts)}, {"of", v.begin().value()}};
      } else {
        v = json{{"\x01keys", pick(rng, kCounts)}, {"of", std::move(v)}};
      }
      return;
    case 7: {  // a list as an object keyed "1", "2", ... and an object as the list of its values
      json turned = v.is_array() ? json::object() : json::array();
      if (v.is_array()) {
        for (std::size_t i = 0; i < v.size(); ++i) turned[std::to_string(i + 1)] = v[i];
      } else if (v.is_object()) {
        for (auto& item : v) turned.push_back(item);
      } else {
        turned = json::array({v});
      }
      v = std::move(turned);
      return;
    }
    case 8: {
      static constexpr double kDepths[] = {1, 2, 62, 63, 64, 65, 200, 20000};
      json nest = {{"\x01nest", pick(rng, kDepths)}, {"of", std::move(v)}};
      if (below(rng, 2)) nest["objects"] = true;
      v = std::move(nest);
      return;
    }
    case 9:  // a value from elsewhere: another field's, another reply's
      v = other;
      return;
    case 10:  // a list's entry twice, or two entries swapped
      if (v.is_array() && !v.empty()) {
        const std::size_t i = below(rng, v.size()), j = below(rng, v.size());
        if (below(rng, 2))
          v.insert(v.begin() + static_cast<std::ptrdiff_t>(i), v[j]);
        else
          std::swap(v[i], v[j]);
        return;
      }
      [[fallthrough]];
    default:
      v = oddNumber(rng, v);
  }
}

// A value of some section of the input, picked at random.
json someValue(Rng& rng, const std::vector<Section>& sections) {
  if (sections.empty()) return nullptr;
  const json doc = json::parse(sections[below(rng, sections.size())].text, nullptr, false);
  if (doc.is_discarded()) return nullptr;
  std::vector<const json*> all;
  std::vector<const json*> stack{&doc};
  while (!stack.empty() && all.size() < 4096) {
    const json* v = stack.back();
    stack.pop_back();
    all.push_back(v);
    if (v->is_structured())
      for (const json& item : *v) stack.push_back(&item);
  }
  return *all[below(rng, all.size())];
}

bool shallowEnough(const std::string& text) {
  std::size_t depth = 0;
  for (char c : text) {
    if (c == '[' || c == '{') {
      if (++depth > 128) return false;
    } else if ((c == ']' || c == '}') && depth) {
      --depth;
    }
  }
  return true;
}

std::size_t pickSection(Rng& rng, const std::vector<Section>& sections) {
  std::size_t i = below(rng, sections.size());
  // A change to a section the world is built from costs a new world: three times in four another one is taken.
  if (buildSlots().count(sections[i].slot) && below(rng, 4) != 0) {
    std::vector<std::size_t> others;
    for (std::size_t j = 0; j < sections.size(); ++j)
      if (!buildSlots().count(sections[j].slot)) others.push_back(j);
    if (!others.empty()) i = others[below(rng, others.size())];
  }
  return i;
}

}  // namespace

void setBuildSlots(std::set<std::string> slots) { buildSlots() = std::move(slots); }

std::size_t mutateInput(uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed) {
  Rng rng(seed);
  InputParts parts = parseInput(data, size);
  const std::size_t room = maxSize > size ? maxSize - size : 0;
  if (parts.sections.empty() || below(rng, 5) == 0) {
    mutateBytes(parts.steps, parts.steps.size() + room);
  } else {
    const std::size_t i = pickSection(rng, parts.sections);
    Section& s = parts.sections[i];
    switch (below(rng, 20)) {
      case 0:  // the transfer fails, or the server answers with an error page
        s.status = s.status == 200 ? (below(rng, 2) ? 0 : 500) : 200;
        if (s.status != 200) s.text.clear();
        break;
      case 1:  // the slot gets the stand-in's own reply again
        parts.sections.erase(parts.sections.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      case 2:
      case 3:
      case 4:
      case 5:
      case 6:
        mutateBytes(s.text, s.text.size() + room);
        break;
      default: {
        json doc = shallowEnough(s.text) ? json::parse(s.text, nullptr, false) : json(json::value_t::discarded);
        if (doc.is_discarded()) {
          mutateBytes(s.text, s.text.size() + room);
          break;
        }
        const json other = someValue(rng, parts.sections);
        const int changes = 1 + static_cast<int>(below(rng, 2));
        for (int c = 0; c < changes; ++c) changeJson(doc, rng, other);
        s.text = replyText(doc);
      }
    }
  }
  std::string out = writeInput(parts);
  if (out.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::memcpy(data, out.data(), out.size());
  return out.size();
}

}  // namespace fuzzsupport
