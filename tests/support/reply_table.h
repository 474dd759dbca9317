#pragma once
// The table drive of the reply tests: every success reply of a screen with one field it reads absent, JSON null or
// of the wrong type. A field the action cannot be shown without (`needed`) must leave everything the test watches
// (`state`) exactly as it was and show no success (`doneNote`); any other field it reads (`kept`) must keep only
// its own value, at the place the case names.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct ReplyCase {
  std::string request;
  std::function<void()> send;  // from a fresh screen to the request on its way
  nlohmann::json good;         // a success payload
  std::vector<std::string> needed;
  std::vector<std::pair<std::string, std::function<nlohmann::json()>>> kept;
  std::string doneNote;  // the text key of the success note; empty: the state alone tells
};

struct ReplyTableHooks {
  std::function<size_t()> requests;          // how many requests were sent so far
  std::function<std::string()> lastRequest;  // the interface of the request last sent
  std::function<void(const nlohmann::json& payload)> answer;
  std::function<nlohmann::json()> state;
  std::function<bool(const std::string& key)> shows;  // whether a note of that key is on screen
  std::function<void()> settle;                       // lets notes and timed steps of an earlier round end
};

// Left out, JSON null, or a value of another type than the good one.
inline std::vector<std::pair<std::string, nlohmann::json>> breakagesOf(const nlohmann::json& good) {
  const nlohmann::json wrong = good.is_string() ? nlohmann::json::object({{"a", 1}}) : nlohmann::json("x");
  return {{"absent", nlohmann::json()}, {"null", nullptr}, {"wrong type", wrong}};
}

inline void runReplyTable(const std::vector<ReplyCase>& cases, const ReplyTableHooks& hooks) {
  for (const ReplyCase& c : cases) {
    std::vector<std::pair<std::string, bool>> fields;
    for (const std::string& f : c.needed) fields.push_back({f, true});
    for (const auto& kept : c.kept) fields.push_back({kept.first, false});
    for (const auto& [field, needed] : fields) {
      for (const auto& [how, value] : breakagesOf(c.good.at(field))) {
        SCOPED_TRACE(c.request + " with " + field + " " + how);
        if (hooks.settle) hooks.settle();
        const size_t sent = hooks.requests();
        c.send();
        // A request that did not go out (an earlier round left the screen claimed or locked) is a failure of its
        // own; the table goes on with the next round.
        if (hooks.requests() == sent || hooks.lastRequest() != c.request) {
          ADD_FAILURE() << "no " << c.request << " was sent";
          continue;
        }
        const nlohmann::json before = hooks.state();
        nlohmann::json keptBefore;
        for (const auto& [f, where] : c.kept)
          if (f == field) keptBefore = where();
        nlohmann::json reply = c.good;
        if (how == "absent")
          reply.erase(field);
        else
          reply[field] = value;
        hooks.answer(reply);
        if (needed) {
          EXPECT_EQ(hooks.state(), before);
          if (!c.doneNote.empty()) {
            EXPECT_FALSE(hooks.shows(c.doneNote));
          }
        } else {
          for (const auto& [f, where] : c.kept)
            if (f == field) {
              EXPECT_EQ(where(), keptBefore);
            }
        }
      }
    }
  }
}

}  // namespace testing_support
