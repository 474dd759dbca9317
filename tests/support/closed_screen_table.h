#pragma once
// The table drive of the closed-screen tests: every reply handler of a subsystem with its screen taken away
// between the request and the reply (the popup closed, the panel left, the tab switched). The server has done what
// was asked, so the player document and the run's records must follow all the same (`check`), and nothing of the
// closed screen may come back for the reply (each check says what must stay closed).
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/reply_cases.h"

namespace testing_support {

struct ClosedScreenCase {
  std::string request;
  std::function<void()> send;   // from a fresh screen to the request on its way
  std::function<void()> close;  // the screen goes while the request is out
  nlohmann::json reply;         // a success payload
  std::function<void()> check;  // what the document, the run's records and the screen hold afterwards
};

// The hooks of the reply tables.
inline void runClosedScreenTable(const std::vector<ClosedScreenCase>& cases, const ReplyTableHooks& hooks) {
  for (const ClosedScreenCase& c : cases) {
    SCOPED_TRACE(c.request);
    if (hooks.settle) hooks.settle();
    const size_t sent = hooks.requests();
    c.send();
    if (hooks.requests() == sent || hooks.lastRequest() != c.request) {
      ADD_FAILURE() << "no " << c.request << " was sent";
      continue;
    }
    c.close();
    hooks.answer(c.reply);
    // Timed steps that follow a reply (a grid's leaving goods, a turning wheel) run to their end first.
    if (hooks.settle) hooks.settle();
    c.check();
  }
}

}  // namespace testing_support
