/*
 * Fetches the server's copy of the player document and walks it beside a copy of the client's own
 * until the first difference turns up. checkDocumentWithServer sends the request, lets the
 * registered sources write their live records into the client's copy, and passes both to
 * firstDocumentDifference. From there compare and compareLists call each other down the tree,
 * carrying a path text that names the current place. An empty optional means "equal so far" at
 * every depth, so the first text found travels straight back to the caller.
 */
#include "core/player/document_check.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "core/net/http_send.h"
#include "core/net/reply.h"
#include "core/player/user_info.h"
#include "core/run.h"

using nlohmann::json;

namespace {

// A value as a message shows it: its JSON text, cut short.
std::string shown(const json& value) {
  // The limit includes the dots: a text of 75 bytes becomes its first 57 and "...", 60 in all.
  constexpr size_t kLongest = 60;
  std::string text = value.dump();
  if (text.size() > kLongest) text = text.substr(0, kLongest - 3) + "...";
  return text;
}

std::string differs(const std::string& path, const json& mine, const json& theirs) {
  return (path.empty() ? std::string("the document") : path) + ": " + shown(mine) + " here, " + shown(theirs) +
         " on the server";
}

bool sameNumber(double a, double b) {
  return a == b || std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// The records of a list by their ids, when every element is an object with a numeric `id` that no other has.
std::optional<std::map<double, const json*>> byId(const json& list) {
  // An empty list gives an empty map rather than none, so a list that is empty on one side is
  // still compared by ids when the other side holds records.
  std::map<double, const json*> records;
  for (const json& e : list) {
    if (!e.is_object()) return std::nullopt;
    const auto id = e.find("id");
    if (id == e.end() || !id->is_number()) return std::nullopt;
    // A repeated id makes emplace fail. The whole list then falls back to comparison by position,
    // since an id would no longer name one record.
    if (!records.emplace(id->get<double>(), &e).second) return std::nullopt;
  }
  return records;
}

std::string idText(double id) {
  // Whole ids print without a fraction, 13.0 as "13". The bound of 1e15 also keeps the cast within
  // the range of int64_t.
  const json number = std::floor(id) == id && std::fabs(id) < 1e15 ? json(static_cast<int64_t>(id)) : json(id);
  return number.dump();
}

// Declared ahead because compareLists calls it for each element while it calls compareLists for
// each array.
std::optional<std::string> compare(const json& mine, const json& theirs, const std::string& path);

// Members that the two sides hold with different meanings on purpose: a `countdown` is the seconds left when its
// holder last wrote it (each side ages its own copy), and the player record's `last_passid` is the client's pass of
// the idle fights at login (the stage of the offline report), where the server keeps the pass of the last fight.
bool heldApart(const std::string& path, const std::string& key) {
  return key == "countdown" || (path == "info" && key == "last_passid");
}

std::optional<std::string> compareLists(const json& mine, const json& theirs, const std::string& path) {
  const auto myRecords = byId(mine), theirRecords = byId(theirs);
  if (myRecords && theirRecords) {
    // The server's records go first, in rising id order, whatever order the lists had. This pass
    // finds changed records and those missing here; the loop after it finds those that the server
    // lacks.
    for (const auto& [id, record] : *theirRecords) {
      const std::string at = path + "[id=" + idText(id) + "]";
      const auto it = myRecords->find(id);
      if (it == myRecords->end()) return at + ": missing here, " + shown(*record) + " on the server";
      if (auto d = compare(*it->second, *record, at)) return d;
    }
    for (const auto& [id, record] : *myRecords)
      if (!theirRecords->count(id))
        return path + "[id=" + idText(id) + "]: " + shown(*record) + " here, missing on the server";
    return std::nullopt;
  }
  // Without usable ids there is no telling which entry is extra, so a difference in length is
  // reported for the list as a whole.
  if (mine.size() != theirs.size())
    return (path.empty() ? std::string("the document") : path) + ": " + std::to_string(mine.size()) +
           " entries here, " + std::to_string(theirs.size()) + " on the server (" + shown(mine) + " here, " +
           shown(theirs) + " there)";
  for (size_t i = 0; i < mine.size(); ++i)
    if (auto d = compare(mine[i], theirs[i], path + "[" + std::to_string(i) + "]")) return d;
  return std::nullopt;
}

std::optional<std::string> compare(const json& mine, const json& theirs, const std::string& path) {
  // Numbers come before the type check because json gives 5 and 5.0 different types, which that
  // check would report as a difference.
  if (mine.is_number() && theirs.is_number()) {
    if (sameNumber(mine.get<double>(), theirs.get<double>())) return std::nullopt;
    return differs(path, mine, theirs);
  }
  if (mine.type() != theirs.type()) return differs(path, mine, theirs);
  if (mine.is_object()) {
    for (const auto& [key, value] : theirs.items()) {
      const auto it = mine.find(key);
      // A key that the client lacks is passed over here, and a key that only the client has is not
      // visited, as the loop runs over the server's members.
      if (it == mine.end() || heldApart(path, key)) continue;
      // The first level gets no leading dot, giving "info" and then "info.gold". heldApart depends
      // on this exact form when it tests for "info".
      if (auto d = compare(*it, value, path.empty() ? key : path + "." + key)) return d;
    }
    return std::nullopt;
  }
  if (mine.is_array()) return compareLists(mine, theirs, path);
  if (mine != theirs) return differs(path, mine, theirs);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> firstDocumentDifference(const json& mine, const json& theirs) {
  return compare(mine, theirs, "");
}

void checkDocumentWithServer(std::function<void(const std::string& failure)> done) {
  // hasRun() is tested first because run() is called in the same condition and needs a run to
  // return.
  if (!hasRun() || !run().userInfo().data()) {
    done("no player document is held yet (no login)");
    return;
  }
  constexpr RequestOptions kCheck{.showsErrorPopup = false, .waitsForLock = true, .failureToCaller = true};
  HttpSend(
      "dev/document", {},
      [done](const json& envelope) {
        if (envelope.is_null()) return done("the stand-in game server did not answer \"dev/document\"");
        const Reply reply(envelope);
        const json& theirs = reply.object("document");
        if (!reply.succeeded() || theirs.empty())
          return done("the stand-in game server refused \"dev/document\" (" + shown(envelope) + ")");
        // The document is looked up again when the reply arrives, as the one seen before sending
        // may have been replaced or dropped meanwhile.
        const json* held = run().userInfo().data();
        if (!held) return done("the client holds no player document");
        // The sources write into this copy, so the check leaves the held document unchanged.
        json copy = *held;
        if (const DocumentCheckSources* apart = run().findPart<DocumentCheckSources>())
          for (const auto& source : apart->sources) source(copy);
        const json* mine = &copy;
        done(firstDocumentDifference(*mine, theirs).value_or(""));
      },
      kCheck);
}
