#pragma once
// The table test of a subsystem's replies: each successful reply with one field absent, JSON null or of the wrong
// type, on a fresh fixture. A broken field keeps what the document holds and shows nothing as done (Keeps); or
// only its own value keeps while the rest of the reply is applied, the field being a part the reply may leave out
// (KeepsField); or, where the reply only confirms what the request named (an id, a holder, the settings sent), it
// is read as the request named and does what the whole reply does (AsAsked). The intact reply is each case's
// control: it must do what the case watches, so a case that never reaches its handler fails.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "support/broken_field.h"

namespace testing_support {

enum class BrokenOutcome { Keeps, KeepsField, AsAsked };

template <class Fixture>
struct ReplyFieldCase {
  const char* name;
  // Opens the screen and sends the request whose reply is tested.
  std::function<void(Fixture&)> send;
  nlohmann::json payload;
  // The broken member: a payload key, or a path of keys joined by '/' for a member of a member.
  std::string field;
  BrokenOutcome outcome = BrokenOutcome::Keeps;
  // What the reply does, done: the change the whole reply makes, or the note or closing that says it was made.
  std::function<bool(Fixture&)> done;
  // Keeps, KeepsField: the part of the document that must come out of the broken reply as it went in (none: only
  // `done`).
  std::function<nlohmann::json(Fixture&)> kept;
  // The forms the field is broken in (a case may hold only for some of them).
  std::vector<FieldForm> forms = {FieldForm::Absent, FieldForm::Null, FieldForm::WrongType};
};

template <class Fixture>
void PrintTo(const ReplyFieldCase<Fixture>& c, std::ostream* os) {
  *os << c.name;
}

// The payload with the member at `path` broken in that form (a member of a member when the path has a '/').
inline nlohmann::json withPath(nlohmann::json payload, const std::string& path, FieldForm form) {
  // The empty path is the payload itself (a reply whose data is a list or the record).
  if (path.empty()) {
    if (form == FieldForm::Intact) return payload;
    return form == FieldForm::WrongType ? nlohmann::json(payload.is_string() ? nlohmann::json(7) : "x") : nullptr;
  }
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return withField(std::move(payload), path, form);
  const nlohmann::json::json_pointer parent("/" + path.substr(0, slash));
  payload[parent] = withField(payload[parent], path.substr(slash + 1), form);
  return payload;
}

// Every case with the intact form and each of its broken forms.
template <class Fixture>
std::vector<std::tuple<ReplyFieldCase<Fixture>, FieldForm>> replyFieldRuns(
    const std::vector<ReplyFieldCase<Fixture>>& cases) {
  std::vector<std::tuple<ReplyFieldCase<Fixture>, FieldForm>> runs;
  for (const auto& c : cases) {
    runs.emplace_back(c, FieldForm::Intact);
    for (FieldForm form : c.forms) runs.emplace_back(c, form);
  }
  return runs;
}

// One run: the request goes out, the reply comes with the field in that form (the fixture's reply(payload)
// answers it), and the outcome is checked.
template <class Fixture>
void checkReplyField(Fixture& t, const ReplyFieldCase<Fixture>& c, FieldForm form) {
  c.send(t);
  auto kept = [&] { return c.kept ? c.kept(t) : nlohmann::json(); };
  const nlohmann::json before = kept();
  t.reply(withPath(c.payload, c.field, form));
  const std::string run = std::string(c.name) + " " + fieldFormName(form);
  if (form == FieldForm::Intact || c.outcome != BrokenOutcome::Keeps) {
    EXPECT_TRUE(c.done(t)) << run << ": the reply's change is not there";
    if (form != FieldForm::Intact && c.outcome == BrokenOutcome::KeepsField) {
      EXPECT_EQ(kept(), before) << run;
    }
    return;
  }
  EXPECT_EQ(kept(), before) << run;
  EXPECT_FALSE(c.done(t)) << run << ": shown as done";
}

template <class Fixture>
std::string replyFieldRunName(const testing::TestParamInfo<std::tuple<ReplyFieldCase<Fixture>, FieldForm>>& info) {
  return std::string(std::get<0>(info.param).name) + fieldFormName(std::get<1>(info.param));
}

}  // namespace testing_support
