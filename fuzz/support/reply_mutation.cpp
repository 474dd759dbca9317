#include "support/reply_mutation.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "core/net/http_request.h"

namespace fuzzsupport {

using nlohmann::json;

namespace {

// A nested value is kept aside and written by writeText as `depth` brackets around it, so no recursive code of
// the JSON library ever walks the deep part on this side.
struct Nesting {
  std::size_t depth;
  bool objects;
  json inner;
};

constexpr const char* kNestingMark = "\x01nest:";

struct Writer {
  const std::vector<Nesting>& nests;
  std::string out;

  void number(double d) {
    if (std::isnan(d)) {
      out += "1e999";  // JSON has no not-a-number; the nearest a server can send is an infinity
    } else if (std::isinf(d)) {
      out += d > 0 ? "1e999" : "-1e999";
    } else {
      out += json(d).dump();
    }
  }

  void write(const json& v) {
    switch (v.type()) {
      case json::value_t::object:
        appendObject(v, out, [this](const json& item) { write(item); });
        return;
      case json::value_t::array: {
        out += '[';
        for (std::size_t i = 0; i < v.size(); ++i) {
          if (i) out += ',';
          write(v[i]);
        }
        out += ']';
        return;
      }
      case json::value_t::number_float:
        number(v.get<double>());
        return;
      case json::value_t::string: {
        const auto& s = v.get_ref<const std::string&>();
        if (s.rfind(kNestingMark, 0) == 0) {
          const Nesting& n = nests.at(std::stoul(s.substr(6)));
          for (std::size_t i = 0; i < n.depth; ++i) out += n.objects ? "{\"a\":" : "[";
          write(n.inner);
          for (std::size_t i = 0; i < n.depth; ++i) out += n.objects ? '}' : ']';
          return;
        }
        appendQuoted(s, out);
        return;
      }
      default:
        out += v.dump();
    }
  }
};

// Every value of the document in pre-order, with its parent (null for the root).
void collect(json& v, json* parent, std::vector<std::pair<json*, json*>>& out) {
  out.emplace_back(&v, parent);
  if (v.is_object()) {
    for (auto& [k, item] : v.items()) collect(item, &v, out);
  } else if (v.is_array()) {
    for (auto& item : v) collect(item, &v, out);
  }
}

json oddNumber(FuzzedDataProvider& in) {
  const std::vector<json>& numbers = oddNumbers();
  const auto pick = in.ConsumeIntegralInRange<std::size_t>(0, numbers.size());
  if (pick < numbers.size()) return numbers[pick];
  return in.ConsumeFloatingPoint<double>();
}

json oddText(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0:
      return "";
    case 1:
      return "12";
    case 2:
      return "%s%n{0}";
    case 3:
      return std::string(in.ConsumeIntegralInRange<std::size_t>(1, 70000), 'W');
    case 4:
      return "\xe4\xb8\xad\xe6\x96\x87\xf0\x9f\x98\x80";
    default:
      return in.ConsumeRandomLengthString(64);  // may hold bytes that are not UTF-8
  }
}

json otherType(const json& v, FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 6)) {
    case 0:
      return nullptr;
    case 1:
      return in.ConsumeBool();
    case 2:
      return oddText(in);
    case 3:
      return oddNumber(in);
    case 4:
      return json::object();
    case 5:
      return json::array();
    // An earlier mutation may have left text that is not UTF-8 inside v; the writer's own check would throw.
    default:
      return v.is_string() ? json(v.get<std::string>().size())
                           : json(v.dump(-1, ' ', false, json::error_handler_t::replace));
  }
}

}  // namespace

std::string mutateReply(const json& base, FuzzedDataProvider& in, int maxMutations) {
  json doc = base;
  std::vector<Nesting> nests;
  const int count = in.remaining_bytes() ? in.ConsumeIntegralInRange(0, maxMutations) : 0;
  for (int m = 0; m < count && in.remaining_bytes(); ++m) {
    std::vector<std::pair<json*, json*>> values;
    collect(doc, nullptr, values);
    auto [target, parent] = values[in.ConsumeIntegralInRange<std::size_t>(0, values.size() - 1)];
    switch (in.ConsumeIntegralInRange(0, 5)) {
      case 0:  // the field or entry is missing
        if (parent && parent->is_object()) {
          for (auto it = parent->begin(); it != parent->end(); ++it)
            if (&*it == target) {
              parent->erase(it);
              break;
            }
        } else if (parent && parent->is_array()) {
          for (std::size_t i = 0; i < parent->size(); ++i)
            if (&(*parent)[i] == target) {
              parent->erase(i);
              break;
            }
        } else {
          *target = nullptr;
        }
        break;
      case 1:
        *target = otherType(*target, in);
        break;
      case 2:
        *target = oddNumber(in);
        break;
      case 3:
        *target = oddText(in);
        break;
      case 4: {  // deep nesting of arrays or objects around the value
        Nesting n{in.ConsumeIntegralInRange<std::size_t>(1, kDeepestNesting), in.ConsumeBool(), std::move(*target)};
        nests.push_back(std::move(n));
        *target = std::string(kNestingMark) + std::to_string(nests.size() - 1);
        break;
      }
      default: {  // an array's entry repeated, or the value itself turned into a list of copies of it
        const bool small = !target->is_structured() || target->size() <= 8;
        const auto times = in.ConsumeIntegralInRange<std::size_t>(1, small ? 300 : 3);
        if (target->is_array() && !target->empty()) {
          const json entry = (*target)[in.ConsumeIntegralInRange<std::size_t>(0, target->size() - 1)];
          for (std::size_t i = 0; i < times; ++i) target->push_back(entry);
        } else {
          json copies = json::array();
          for (std::size_t i = 0; i < times; ++i) copies.push_back(*target);
          *target = std::move(copies);
        }
      }
    }
  }
  Writer w{nests, {}};
  w.write(doc);
  return std::move(w.out);
}

std::optional<json> decodedMutation(const json& base, FuzzedDataProvider& in, int maxMutations) {
  if (base.is_object()) return decodeReplyEnvelope(mutateReply(base, in, maxMutations));
  auto reply = decodeReplyEnvelope(mutateReply(json{{"ret", 0}, {"data", base}}, in, maxMutations));
  if (!reply) return std::nullopt;
  auto data = reply->find("data");
  return data == reply->end() ? json() : std::move(*data);
}

bool mutateInPlace(json& slot, FuzzedDataProvider& in) {
  auto mutated = decodedMutation(slot, in);
  if (!mutated) return false;
  slot = std::move(*mutated);
  return true;
}

}  // namespace fuzzsupport
