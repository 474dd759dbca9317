#pragma once
// The table test of a subsystem's replies: each successful reply with one field absent, JSON null or of the wrong
// type. A broken field keeps what the document holds and shows nothing as done (Keeps); or only its own value keeps
// while the rest of the reply is applied, the field being a part the reply may leave out (KeepsField); or, where the
// reply only confirms what the request named (an id, a holder, the settings sent), it is read as the request named
// and does what the whole reply does (AsAsked). The intact reply is each case's control: it must do what the case
// watches, so a case that never reaches its handler fails.
//
// Two ways to run a table. On a fresh fixture per run (`ReplyFieldCase<Fixture>`, a parameterised test over
// `replyFieldRuns`, each step handed the fixture); or all runs in one test on one fixture (`ReplyFieldCase<>`, whose
// steps capture the fixture, through `runReplyTable`), where each case's `send` opens its screen afresh, the table
// checks that the request went out and lets timed steps end between runs. `requestCases` writes the cases of a
// request whose reply has several fields in one entry.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/broken_field.h"

namespace testing_support {

enum class BrokenOutcome { Keeps, KeepsField, AsAsked };

// A step of a case: handed the fixture, or (Fixture void) capturing it.
template <class Fixture, class R>
struct CaseStepOf {
  using type = std::function<R(Fixture&)>;
};
template <class R>
struct CaseStepOf<void, R> {
  using type = std::function<R()>;
};
template <class Fixture, class R>
using CaseStep = typename CaseStepOf<Fixture, R>::type;

template <class Fixture = void>
struct ReplyFieldCase {
  std::string name;
  // Opens the screen and sends the request whose reply is tested.
  CaseStep<Fixture, void> send;
  nlohmann::json payload;
  // The broken member: a payload key, or a path of keys joined by '/' for a member of a member.
  std::string field;
  BrokenOutcome outcome = BrokenOutcome::Keeps;
  // What the reply does, done: the change the whole reply makes, or the note or closing that says it was made.
  // Without it the intact reply must change `kept`, and a broken one is judged by `kept` alone.
  CaseStep<Fixture, bool> done;
  // Keeps, KeepsField: the part of the document that must come out of the broken reply as it went in (none: only
  // `done`).
  CaseStep<Fixture, nlohmann::json> kept;
  // The forms the field is broken in (a case may hold only for some of them).
  std::vector<FieldForm> forms = {FieldForm::Absent, FieldForm::Null, FieldForm::WrongType};
  // The interface `send` must put out; checked where the table is told the requests (`runReplyTable`).
  std::string request;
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

template <class Fixture>
using ReplyFieldRun = std::tuple<ReplyFieldCase<Fixture>, FieldForm>;

// Every case with the intact form and each of its broken forms.
template <class Fixture>
std::vector<ReplyFieldRun<Fixture>> replyFieldRuns(const std::vector<ReplyFieldCase<Fixture>>& cases) {
  std::vector<ReplyFieldRun<Fixture>> runs;
  for (const auto& c : cases) {
    runs.emplace_back(c, FieldForm::Intact);
    for (FieldForm form : c.forms) runs.emplace_back(c, form);
  }
  return runs;
}

namespace detail {
template <class Fixture, class R>
R callStep(const CaseStep<Fixture, R>& step, Fixture* t) {
  if constexpr (std::is_void_v<Fixture>) {
    return step();
  } else {
    return step(*t);
  }
}
}  // namespace detail

// The request is out: the reply comes with the field in that form (through `answer`), and the outcome is checked.
template <class Fixture>
void checkAnswer(Fixture* t, const ReplyFieldCase<Fixture>& c, FieldForm form,
                 const std::function<void(const nlohmann::json&)>& answer) {
  auto kept = [&] { return c.kept ? detail::callStep<Fixture, nlohmann::json>(c.kept, t) : nlohmann::json(); };
  auto done = [&] { return detail::callStep<Fixture, bool>(c.done, t); };
  const nlohmann::json before = kept();
  answer(withPath(c.payload, c.field, form));
  const std::string run = c.name + " " + fieldFormName(form);
  if (form == FieldForm::Intact) {
    if (c.done) {
      EXPECT_TRUE(done()) << run << ": the reply's change is not there";
    } else {
      EXPECT_NE(kept(), before) << run << ": the whole reply changes nothing watched";
    }
    return;
  }
  if (c.outcome != BrokenOutcome::AsAsked) {
    EXPECT_EQ(kept(), before) << run;
  }
  if (!c.done) return;
  if (c.outcome == BrokenOutcome::Keeps) {
    EXPECT_FALSE(done()) << run << ": shown as done";
  } else {
    EXPECT_TRUE(done()) << run << ": the reply's change is not there";
  }
}

// One run on a fresh fixture: the request goes out, and the fixture's reply(payload) answers it.
template <class Fixture>
void checkReplyField(Fixture& t, const ReplyFieldCase<Fixture>& c, FieldForm form) {
  c.send(t);
  checkAnswer<Fixture>(&t, c, form, [&t](const nlohmann::json& payload) { t.reply(payload); });
}

template <class Fixture>
std::string replyFieldRunName(const testing::TestParamInfo<ReplyFieldRun<Fixture>>& info) {
  return std::get<0>(info.param).name + fieldFormName(std::get<1>(info.param));
}

// What a table run in one test is told of the fixture.
struct ReplyTableHooks {
  std::function<size_t()> requests;          // how many requests were sent so far
  std::function<std::string()> lastRequest;  // the interface of the request last sent
  std::function<void(const nlohmann::json& payload)> answer;
  std::function<void()> settle;  // lets notes and timed steps of an earlier run end
};

// Every run in one test. A request that did not go out (an earlier run left the screen claimed or locked) is a
// failure of its own; the table goes on with the next run.
inline void runReplyTable(const std::vector<ReplyFieldRun<void>>& runs, const ReplyTableHooks& hooks) {
  for (const auto& [c, form] : runs) {
    SCOPED_TRACE(c.name + " " + fieldFormName(form));
    if (hooks.settle) hooks.settle();
    const size_t sent = hooks.requests();
    c.send();
    if (hooks.requests() == sent || (!c.request.empty() && hooks.lastRequest() != c.request)) {
      ADD_FAILURE() << "no " << c.request << " was sent";
      continue;
    }
    checkAnswer<void>(nullptr, c, form, hooks.answer);
  }
}

// One request whose reply has several fields read: each of `needed` breaks the reply as a whole (Keeps, judged by
// the table's whole watched state and `done`), each of `kept` keeps only its own value at the place it names
// (KeepsField); `done` says the whole reply was applied (empty: the watched state changes).
struct RequestFields {
  std::string request;
  std::function<void()> send;
  nlohmann::json good;  // a success payload
  std::vector<std::string> needed;
  std::vector<std::pair<std::string, std::function<nlohmann::json()>>> kept;
  std::function<bool()> done;
};

// The runs of these requests over `state`: every broken form of every field, then the intact reply once per
// request, last, so that the broken runs still find the screen as it was (a claim that succeeded cannot be sent
// again).
inline std::vector<ReplyFieldRun<void>> requestCases(const std::vector<RequestFields>& requests,
                                                     const std::function<nlohmann::json()>& state) {
  std::vector<ReplyFieldRun<void>> runs;
  for (const RequestFields& r : requests) {
    auto fieldCase = [&](const std::string& field, BrokenOutcome outcome, std::function<nlohmann::json()> kept) {
      // A part the reply may leave out is judged at its own place only: whether the rest still applies depends on
      // the form it is broken in (a spend that is no number refuses the whole reply).
      ReplyFieldCase<> c{r.request + " with " + field,
                         r.send,
                         r.good,
                         field,
                         outcome,
                         outcome == BrokenOutcome::Keeps ? r.done : std::function<bool()>(),
                         std::move(kept)};
      c.request = r.request;
      return c;
    };
    for (const std::string& field : r.needed) {
      const ReplyFieldCase<> c = fieldCase(field, BrokenOutcome::Keeps, state);
      for (FieldForm form : c.forms) runs.emplace_back(c, form);
    }
    for (const auto& [field, where] : r.kept) {
      const ReplyFieldCase<> c = fieldCase(field, BrokenOutcome::KeepsField, where);
      for (FieldForm form : c.forms) runs.emplace_back(c, form);
    }
    ReplyFieldCase<> whole = fieldCase("every field", BrokenOutcome::Keeps, state);
    whole.name = r.request + " whole";
    runs.emplace_back(std::move(whole), FieldForm::Intact);
  }
  return runs;
}

}  // namespace testing_support
