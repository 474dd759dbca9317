/*
 * Sends requests through the path of a PathRig, whose transport and UI are fakes that record what
 * happens, and checks bodies, addresses, numbering, the lock, blockers, spinners, popups and
 * callbacks. The pure helpers that sort, encode and decode come first and need no rig. In the
 * other tests control runs one way: send puts a post into the transport, step moves the timers,
 * answerLast delivers a reply, and the recorded UI state is then compared. NetWorkLock ties the
 * requests of one rig together, so a test has to answer or retry the request in flight before an
 * ordinary second send can go out.
 */
#include "core/net/http_request.h"

#include <gtest/gtest.h>

#include <optional>

#include "devserver/signed_form.h"
#include "engine/net/server_data.h"
#include "engine/scene/error_boundary.h"
#include "engine/scene/log.h"
#include "request_path_fakes.h"

using reqtest::PathRig;

namespace {

// Turns a posted body back into decoded "key=value" strings in the order they were sent, without
// the signature. A body the parser refuses gives an empty list, so a comparison with the expected
// items fails instead of dereferencing nothing.
std::vector<std::string> itemsOf(const std::string& body) {
  auto form = devserver::parseSignedBody(body);
  std::vector<std::string> out;
  if (!form) return out;
  for (auto& [k, v] : form->items) out.push_back(k + "=" + v);
  return out;
}

// An unparsable body gives an empty string, which then fails the comparison with the expected
// signature.
std::string sigOf(const std::string& body) {
  auto form = devserver::parseSignedBody(body);
  return form ? form->sig : std::string();
}

}  // namespace

// ---- The pure steps ----

TEST(RequestItems, SortIsByteWiseOverWholeItems) {
  // Numbers are compared as text too: "id=10" goes before "id=2" because the first byte that
  // differs is '1' against '2'.
  std::vector<std::string> items{"idx=1", "id=2", "Z=1", "a=1", "\xC3\xA9=1", "id=10"};
  sortRequestItems(items);
  // '=' (0x3D) is below 'x'; upper case before lower case; bytes above 0x7F after every ASCII byte.
  EXPECT_EQ(items, (std::vector<std::string>{"Z=1", "a=1", "id=10", "id=2", "idx=1", "\xC3\xA9=1"}));
}

// The first '=' splits name from value, so "msg=a=b&c+d" has the value "a=b&c+d", and its '=', '&'
// and '+' become %3D, %26 and %2B. With no items the body still starts with the '&' that precedes
// the signature.
TEST(RequestItems, BodyEncodesValuesOnlyAfterTheFirstEquals) {
  auto enc = [](const std::string& v) { return native::rfc3986Encode(v); };
  EXPECT_EQ(buildRequestBody({"a=x y", "msg=a=b&c+d"}, enc, "S"), "a=x%20y&msg=a%3Db%26c%2Bd&sig=S");
  EXPECT_EQ(buildRequestBody({}, enc, "S"), "&sig=S");
  EXPECT_EQ(joinRequestItems({"a=1", "b=2"}), "a=1&b=2");
}

// Valid JSON of another type is refused just like broken JSON. A null "data" member has to survive
// decoding, and at() would throw if the key had been lost.
TEST(RequestItems, ReplyEnvelopeMustBeAnObject) {
  EXPECT_TRUE(decodeReplyEnvelope(R"({"ret":0,"msg":"ok","data":null})"));
  EXPECT_TRUE(decodeReplyEnvelope(R"({"ret":0,"data":null})")->at("data").is_null());
  for (const char* bad : {"", "<html>", "{\"ret\":", "[1,2]", "5", "\"ok\"", "null"})
    EXPECT_FALSE(decodeReplyEnvelope(bad)) << bad;
}

// Codes may arrive as integer, floating-point or string values. A whole double prints without a
// fraction, and 0.1 + 0.2, which is slightly more than 0.3 in binary, has to come out rounded as
// "0.3".
TEST(RequestItems, ResultCodeText) {
  EXPECT_EQ(resultCodeText(7), "7");
  EXPECT_EQ(resultCodeText(-3), "-3");
  EXPECT_EQ(resultCodeText(7.0), "7");
  EXPECT_EQ(resultCodeText(2.5), "2.5");
  EXPECT_EQ(resultCodeText(0.1 + 0.2), "0.3");
  EXPECT_EQ(resultCodeText("x1"), "x1");
}

// ---- The failure table ----

enum class Blocker { None, Removed, Stays, StaysUntilTapped };
// State of NetWorkLock expected once the reply is handled. Unchanged, like Blocker::None, makes
// its switch check nothing; the LockHeld row that uses both has returned before the switches.
enum class Lock { Unchanged, Cleared, StaysSet };

// One case of the table: how the request is sent, the reply it gets, and the state expected
// afterwards.
struct FailureRow {
  const char* name;
  const char* interfaceName;
  RequestOptions options;
  // When true, the lock is taken before the send, and status and body go unused because no post
  // exists to be answered.
  bool lockHeld;
  int status;
  // A bare pointer, so the text must outlive the row. The two long replies are file-scope strings
  // for that reason.
  const char* body;
  Blocker blocker;
  // Looked at 1.5 s after the send, while the reply is still outstanding.
  bool spinnerShownWhileWaiting;
  Lock lock;
  const char* shown;  // popup kind, "" for nothing
  // How often the caller's callback runs. A decoded error code counts as an answer and gives 1; a
  // failure that ends in a retry popup gives 0.
  int callbacks;
};

class FailureTable : public ::testing::TestWithParam<FailureRow> {};

// A reply whose payload nests far deeper than any server data may: decodable JSON, yet refused as a whole.
const std::string kDeepReply =
    R"({"ret":0,"msg":"ok","data":)" + std::string(12000, '[') + std::string(12000, ']') + "}";
// One byte over the size limit.
const std::string kLongReply = R"({"ret":0,"data":")" + std::string(engine::kMaxServerDataBytes, 'x') + "\"}";

// Takes each row through the same phases: send, wait past the spinner delay, reply, wait again,
// then compare blocker, lock, popup and callback count. The blocker is checked before the popup
// because tapping it is what brings up the popup in the StaysUntilTapped rows.
TEST_P(FailureTable, Row) {
  const FailureRow& row = GetParam();
  PathRig rig;
  // Taking the lock by hand stands for another request already in flight.
  rig.path->NetWorkLock = row.lockHeld;
  rig.path->USER_TOKEN = "T";
  int callbacks = 0;
  std::vector<std::string> items{"id=5"};
  rig.path->send(row.interfaceName, items, [&](const nlohmann::json&) { ++callbacks; }, row.options);

  // A dropped request must leave no trace. The three seconds would reveal a spinner timer started
  // in spite of the drop, and the early return is needed because there is nothing for answerLast
  // to answer.
  if (row.lockHeld) {
    EXPECT_TRUE(rig.transport.posts.empty());
    EXPECT_EQ(rig.ui.blockersShown, 0);
    EXPECT_TRUE(rig.path->NetWorkLock);
    rig.step(3);
    EXPECT_EQ(rig.ui.spinnersShown, 0);
    EXPECT_TRUE(rig.ui.popups.empty());
    EXPECT_EQ(callbacks, 0);
    return;
  }

  // The ASSERT ends the row here if nothing was posted, since answerLast below needs a post.
  ASSERT_EQ(rig.transport.posts.size(), 1u);
  EXPECT_TRUE(rig.path->NetWorkLock);
  // This holds for the fire-and-forget rows as well: they show a blocker but no spinner.
  EXPECT_EQ(rig.ui.blockers.size(), 1u);
  // 1.5 s lies beyond the one-second spinner delay yet before a second period could elapse, so the
  // count is exactly 0 or 1.
  rig.step(1.5);
  EXPECT_EQ(rig.ui.spinnersShown, row.spinnerShownWhileWaiting ? 1 : 0);

  rig.transport.answerLast(row.status, row.body);
  EXPECT_EQ(rig.ui.liveSpinner, 0) << "spinner removed";
  // spinnersShown counts spinners ever shown, while liveSpinner is 0 when none is up. Three more
  // seconds let a timer that survived the reply push the count up.
  rig.step(3);
  EXPECT_EQ(rig.ui.spinnersShown, row.spinnerShownWhileWaiting ? 1 : 0) << "spinner timer stopped";

  switch (row.blocker) {
    case Blocker::Removed: EXPECT_TRUE(rig.ui.blockers.empty()); break;
    case Blocker::Stays: EXPECT_EQ(rig.ui.blockers.size(), 1u); break;
    // The order matters: no popup may exist before the tap, and the popup check further down
    // relies on the tap having produced it.
    case Blocker::StaysUntilTapped:
      EXPECT_EQ(rig.ui.blockers.size(), 1u);
      EXPECT_TRUE(rig.ui.popups.empty());
      rig.ui.tapBlockers();
      EXPECT_TRUE(rig.ui.blockers.empty());
      break;
    case Blocker::None: break;
  }
  switch (row.lock) {
    case Lock::Cleared: EXPECT_FALSE(rig.path->NetWorkLock); break;
    case Lock::StaysSet: EXPECT_TRUE(rig.path->NetWorkLock); break;
    case Lock::Unchanged: break;
  }
  if (std::string(row.shown).empty()) {
    EXPECT_TRUE(rig.ui.popups.empty());
  } else {
    // ASSERT rather than EXPECT, because the next line indexes the first popup.
    ASSERT_EQ(rig.ui.popups.size(), 1u);
    EXPECT_EQ(rig.ui.popups[0].kind, row.shown);
  }
  EXPECT_EQ(callbacks, row.callbacks);
}

// With default options and the lock free, a failed status removes the blocker at once and an
// undecodable 200 keeps it until a tap; both hold the lock behind a retry popup and skip the
// callback. A decoded reply clears the lock, and each one except ret 501 reaches the callback. The
// last argument names the tests, so row names must be unique and made only of characters that
// GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    RequestPath, FailureTable,
    ::testing::Values(
        FailureRow{"LockHeld", "equip/strengthen", {}, true, 200, "{}", Blocker::None, false, Lock::Unchanged, "", 0},
        FailureRow{"FireAndForgetFailed", "user/guide", request_options::kGuideReport, false, 500, "", Blocker::Removed, false, Lock::Cleared, "", 0},
        FailureRow{"FireAndForgetOk", "user/guide", request_options::kGuideReport, false, 200, R"({"ret":3})", Blocker::Removed, false, Lock::Cleared, "", 0},
        FailureRow{"Status500", "equip/strengthen", {}, false, 500, "oops", Blocker::Removed, true, Lock::StaysSet, "retry", 0},
        FailureRow{"ConnectionFailed", "equip/strengthen", {}, false, 0, "", Blocker::Removed, true, Lock::StaysSet, "retry", 0},
        FailureRow{"NotJson", "equip/strengthen", {}, false, 200, "<html>busy</html>", Blocker::StaysUntilTapped, true, Lock::StaysSet, "retry", 0},
        FailureRow{"JsonButNoObject", "equip/strengthen", {}, false, 200, "[1]", Blocker::StaysUntilTapped, true, Lock::StaysSet, "retry", 0},
        FailureRow{"NestedTooDeep", "equip/strengthen", {}, false, 200, kDeepReply.c_str(), Blocker::StaysUntilTapped, true, Lock::StaysSet, "retry", 0},
        FailureRow{"TooLong", "equip/strengthen", {}, false, 200, kLongReply.c_str(), Blocker::StaysUntilTapped, true, Lock::StaysSet, "retry", 0},
        FailureRow{"Quit501", "equip/strengthen", {}, false, 200, R"({"ret":501})", Blocker::Stays, true, Lock::Cleared, "quit", 0},
        FailureRow{"Quit501Login", "game/login", request_options::kGameLogin, false, 200, R"({"ret":501})", Blocker::Stays, true, Lock::Cleared, "quit", 0},
        FailureRow{"ErrorOnLogin", "game/login", request_options::kGameLogin, false, 200, R"({"ret":7})", Blocker::Removed, true, Lock::Cleared, "", 1},
        // The caller's options decide, never the interface's name.
        FailureRow{"ErrorWithTheLoginOptions", "equip/strengthen", request_options::kGameLogin, false, 200, R"({"ret":7})", Blocker::Removed, true, Lock::Cleared, "", 1},
        FailureRow{"ErrorOnLoginWithDefaultOptions", "game/login", {}, false, 200, R"({"ret":7})", Blocker::Removed, true, Lock::Cleared, "error", 1},
        FailureRow{"ErrorElsewhere", "equip/strengthen", {}, false, 200, R"({"ret":7,"msg":"no"})", Blocker::Removed, true, Lock::Cleared, "error", 1},
        FailureRow{"Ret0", "equip/strengthen", {}, false, 200, R"({"ret":0,"msg":"ok","data":{}})", Blocker::Removed, true, Lock::Cleared, "", 1},
        FailureRow{"RetAbsent", "equip/strengthen", {}, false, 200, R"({"msg":"ok"})", Blocker::Removed, true, Lock::Cleared, "", 1}),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

// ---- Edge cases ----

TEST(RequestPath, NumberingAndToken) {
  PathRig rig;
  rig.path->USER_TOKEN = "T";
  // The list is passed by reference: send adds the number and the token to the caller's own vector
  // and sorts it, which the comparison below reads back.
  std::vector<std::string> a{"id=5"};
  rig.path->send("user/info", a, [](const nlohmann::json&) {});
  EXPECT_EQ(a, (std::vector<std::string>{"id=5", "request_num=1", "token=T"}));
  rig.transport.answerLast(200, R"({"ret":0})");

  // A guide report carries the token but no request_num, and the counter stays at 1 so that the
  // next ordinary request gets 2.
  std::vector<std::string> guide{"guide=4"};
  rig.path->send("user/guide", guide, nullptr, request_options::kGuideReport);
  EXPECT_EQ(itemsOf(rig.transport.posts.back().body), (std::vector<std::string>{"guide=4", "token=T"}));
  rig.transport.answerLast(200, "");
  EXPECT_EQ(rig.path->GameRequestNum, 1);

  std::vector<std::string> b;
  rig.path->send("equip/strengthen", b, [](const nlohmann::json&) {});
  // The 500 leaves the lock with this request, and pressing retry makes post 3 out of post 2. The
  // number is not taken anew, so the counter remains 2.
  rig.transport.answerLast(500, "");
  rig.ui.pressRetry();
  ASSERT_EQ(rig.transport.posts.size(), 4u);
  EXPECT_EQ(rig.transport.posts[3].body, rig.transport.posts[2].body) << "a retry resends the same body";
  EXPECT_EQ(rig.path->GameRequestNum, 2);
  EXPECT_EQ(itemsOf(rig.transport.posts[3].body), (std::vector<std::string>{"request_num=2", "token=T"}));
}

// The counter is raised before use, so a preset of 11 sends 12. The signature covers the plain
// text "token=a b", while the body carries the encoded "token=a%20b".
TEST(RequestPath, SpecExampleBody) {
  PathRig rig;
  rig.path->USER_TOKEN = "a b";
  rig.path->GameRequestNum = 11;
  std::vector<std::string> items{"id=5"};
  rig.path->send("equip/strengthen", items, [](const nlohmann::json&) {});
  EXPECT_EQ(rig.transport.posts[0].body,
            "id=5&request_num=12&token=a%20b&sig=" +
                reqtest::fakeSignature("equip/strengthen", "id=5&request_num=12&token=a b"));
}

// With the login options the path's own USER_TOKEN is not added, and the caller's token item is
// sorted in with the rest. The raw body is searched as well because itemsOf shows decoded values
// and would hide missing encoding.
TEST(RequestPath, LoginCarriesOnlyItsOwnTokenItem) {
  PathRig rig;
  rig.path->USER_TOKEN = "PATH_TOKEN";
  std::vector<std::string> items{"uid=9", "token=dev tok"};
  rig.path->send("game/login", items, [](const nlohmann::json&) {}, request_options::kGameLogin);
  const std::string& body = rig.transport.posts[0].body;
  EXPECT_EQ(itemsOf(body), (std::vector<std::string>{"request_num=1", "token=dev tok", "uid=9"}));
  EXPECT_EQ(sigOf(body), reqtest::fakeSignature("game/login", "request_num=1&token=dev tok&uid=9"));
  EXPECT_NE(body.find("token=dev%20tok"), std::string::npos);
}

TEST(RequestPath, TypedTextReachesTheServerUnchanged) {
  PathRig rig;
  rig.path->USER_TOKEN = "T";
  // The text holds the characters that give a form its structure, plus a space and a percent sign.
  // If one of them went out unencoded, the parser would split or decode the value differently.
  const std::string typed = "a&b=c+d %e";
  std::vector<std::string> items{"msg=" + typed, "idx=1", "id=2"};
  rig.path->send("feedback/addmsg", items, [](const nlohmann::json&) {});
  const std::string& body = rig.transport.posts[0].body;
  auto form = devserver::parseSignedBody(body);
  ASSERT_TRUE(form);
  EXPECT_EQ(devserver::formValue(*form, "msg"), typed);
  EXPECT_EQ(itemsOf(body), (std::vector<std::string>{"id=2", "idx=1", "msg=" + typed, "request_num=1", "token=T"}));
  // The signature is taken over the sorted, unencoded items, so it has to match the typed text
  // exactly as entered.
  EXPECT_EQ(form->sig, reqtest::fakeSignature("feedback/addmsg", "id=2&idx=1&msg=" + typed + "&request_num=1&token=T"));
}

// Before SERVER_ADDRESS is set, requests go to the login address; afterwards they go to the game
// server, apart from the four payment interfaces listed below. The final send shows that a real
// post uses the same choice as addressFor.
TEST(RequestPath, ServerChoice) {
  PathRig rig;
  EXPECT_EQ(rig.path->addressFor("user/info"), "http://login.test/user/info");
  rig.path->SERVER_ADDRESS = "http://game.test/";
  EXPECT_EQ(rig.path->addressFor("user/info"), "http://game.test/user/info");
  for (const char* i : {"pay/items", "pay/order", "game/appstorepaycall", "game/googleplaypaycall"})
    EXPECT_EQ(rig.path->addressFor(i), std::string("http://login.test/") + i);
  std::vector<std::string> items;
  rig.path->send("mail/list", items, [](const nlohmann::json&) {});
  EXPECT_EQ(rig.transport.posts[0].url, "http://game.test/mail/list");
}

TEST(RequestPath, SpinnerOnlyAfterOneSecondAndOnce) {
  PathRig rig;
  std::vector<std::string> a;
  rig.path->send("user/info", a, [](const nlohmann::json&) {});
  // The reply comes 0.1 s before the spinner is due. The following 2 s would expose a timer that
  // the reply had failed to stop.
  rig.step(0.9);
  rig.transport.answerLast(200, R"({"ret":0})");
  rig.step(2);
  EXPECT_EQ(rig.ui.spinnersShown, 0) << "a reply within 1 s shows no spinner";

  std::vector<std::string> b;
  rig.path->send("user/info", b, [](const nlohmann::json&) {});
  // Five seconds cover several periods, so a repeating timer would count more than one spinner. No
  // reply has come, so the spinner must still be up.
  rig.step(5);
  EXPECT_EQ(rig.ui.spinnersShown, 1) << "shown once, not again every second";
  EXPECT_NE(rig.ui.liveSpinner, 0);
}

// Follows one request through three attempts, posts 0, 1 and 2, failing first with status 502 and
// then with status 0. The lock stays taken from the first send to the final reply, and the
// callback hears only that reply.
TEST(RequestPath, RetriedTwiceReachesTheCallbackOnce) {
  PathRig rig;
  int calls = 0;
  std::vector<std::string> items{"id=1"};
  rig.path->send("equip/strengthen", items, [&](const nlohmann::json& r) {
    ++calls;
    EXPECT_EQ(r.at("ret"), 0);
  });
  rig.transport.answerLast(502, "");
  rig.ui.pressRetry();
  rig.ui.pressRetry();  // the popup is gone after the first press
  ASSERT_EQ(rig.transport.posts.size(), 2u);
  rig.step(1.5);
  EXPECT_EQ(rig.ui.spinnersShown, 1) << "the retry has its own spinner timer";
  rig.transport.answerLast(0, "");
  rig.ui.pressRetry();
  ASSERT_EQ(rig.transport.posts.size(), 3u);
  EXPECT_EQ(rig.ui.blockersShown, 3) << "each attempt puts up its own blocker";
  EXPECT_TRUE(rig.path->NetWorkLock);
  rig.transport.answerLast(200, R"({"ret":0})");
  // The count, lock and blocker checks come after this repeated completion, so it must neither
  // call back a second time nor disturb the finished state.
  rig.transport.answer(0, 200, R"({"ret":0})");  // a stale completion of an earlier attempt
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(rig.path->NetWorkLock);
  EXPECT_TRUE(rig.ui.blockers.empty());
}

// A request that waits for its retry still holds the lock. An ordinary send made meanwhile is
// dropped before it takes a number, so the counter stays at 1 and numbering has no gap.
TEST(RequestPath, OtherRequestsStayOutWhileOneFails) {
  PathRig rig;
  std::vector<std::string> a;
  rig.path->send("equip/strengthen", a, [](const nlohmann::json&) {});
  rig.transport.answerLast(500, "");
  int other = 0;
  std::vector<std::string> b;
  rig.path->send("pve/fight", b, [&](const nlohmann::json&) { ++other; });
  EXPECT_EQ(rig.transport.posts.size(), 1u);
  EXPECT_EQ(rig.path->GameRequestNum, 1) << "a dropped request takes no number";
}

TEST(RequestPath, CallbackMaySendAtOnceAboveTheErrorPopup) {
  PathRig rig;
  std::vector<std::string> next;
  std::vector<std::string> first;
  bool popupBeforeCallback = false;
  // Fixes the order of work inside one reply: the error popup is shown, the lock is freed and the
  // blocker removed, and only then does the callback run. Freeing the lock any later would drop
  // the nested send.
  rig.path->send("equip/strengthen", first, [&](const nlohmann::json&) {
    popupBeforeCallback = rig.ui.count("error") == 1;
    EXPECT_FALSE(rig.path->NetWorkLock);
    EXPECT_TRUE(rig.ui.blockers.empty());
    rig.path->send("bag/info", next, [](const nlohmann::json&) {});
  });
  rig.transport.answerLast(200, R"({"ret":7})");
  EXPECT_TRUE(popupBeforeCallback);
  ASSERT_EQ(rig.transport.posts.size(), 2u);
  EXPECT_NE(rig.transport.posts[1].url.find("bag/info"), std::string::npos);
}

// Each build kind gets a fresh rig. The reply text is stored at once, but popups wait for the tap;
// a test build then shows the raw text first and the retry popup second.
TEST(RequestPath, UndecodableReplyWaitsForATap) {
  for (bool testBuild : {false, true}) {
    PathRig rig;
    rig.testBuild = testBuild;
    std::vector<std::string> items;
    rig.path->send("user/info", items, [](const nlohmann::json&) { FAIL(); });
    rig.ui.tapBlockers();  // a tap while the request is out only swallows
    EXPECT_TRUE(rig.ui.popups.empty());
    rig.transport.answerLast(200, "Fatal error");
    EXPECT_EQ(rig.path->LastRequestBackData, "Fatal error");
    EXPECT_TRUE(rig.ui.popups.empty());
    rig.ui.tapBlockers();
    rig.ui.tapBlockers();  // the blocker is gone; nothing more happens
    if (testBuild) {
      // The size is asserted first because both entries are indexed, and their order is part of
      // the check.
      ASSERT_EQ(rig.ui.popups.size(), 2u);
      EXPECT_EQ(rig.ui.popups[0].kind, "raw");
      EXPECT_EQ(rig.ui.popups[0].extra, "prompt");
      EXPECT_EQ(rig.ui.popups[0].label.text, "LastRequestBackData: Fatal error");
      EXPECT_EQ(rig.ui.popups[0].label.area, (engine::Size{490, 510}));
      EXPECT_EQ(rig.ui.popups[1].kind, "retry");
    } else {
      ASSERT_EQ(rig.ui.popups.size(), 1u);
      EXPECT_EQ(rig.ui.popups[0].kind, "retry");
    }
    // The lock stays taken while the retry popup is up, which keeps other requests out until the
    // same one is posted again.
    EXPECT_TRUE(rig.path->NetWorkLock);
    rig.ui.pressRetry();
    EXPECT_EQ(rig.transport.posts.size(), 2u);
  }
}

// Code 501 gives a popup in place of the callback. The game ends only when the popup's button
// action runs, so the exit count is read both before and after calling it.
TEST(RequestPath, QuitPopupEndsTheGame) {
  PathRig rig;
  std::vector<std::string> items;
  rig.path->send("user/info", items, [](const nlohmann::json&) { FAIL(); });
  rig.transport.answerLast(200, R"({"ret":501})");
  ASSERT_EQ(rig.ui.popups.size(), 1u);
  // The fake popup only records its action, so the test calls it directly where a player would
  // press the button.
  const auto& quit = rig.ui.popups[0];
  EXPECT_EQ(quit.label.text, "Please restart the game");
  EXPECT_EQ(quit.label.fontSize, 30);
  EXPECT_EQ(quit.label.area, (engine::Size{480, 180}));
  EXPECT_EQ(quit.extra, "OK");
  EXPECT_EQ(rig.exits, 0);
  quit.action();
  EXPECT_EQ(rig.exits, 1);
}

// One reply code with the popup text and label area expected for a release or a non-release build.
struct ErrorTextRow {
  const char* reply;
  bool release;
  const char* text;
  engine::Size area;
};

class ErrorPopupText : public ::testing::TestWithParam<ErrorTextRow> {};

TEST_P(ErrorPopupText, Row) {
  PathRig rig;
  // Set before the reply arrives, because the popup text differs between the two kinds of build.
  rig.release = GetParam().release;
  // With a token set, the non-release text is still expected to list only "id=5&request_num=1" as
  // parameters, without the token.
  rig.path->USER_TOKEN = "SECRET";
  std::vector<std::string> items{"id=5"};
  rig.path->send("equip/strengthen", items, [](const nlohmann::json&) {});
  rig.transport.answerLast(200, GetParam().reply);
  ASSERT_EQ(rig.ui.count("error"), 1u);
  EXPECT_EQ(rig.ui.popups[0].label.text, GetParam().text);
  EXPECT_EQ(rig.ui.popups[0].label.fontSize, 30);
  EXPECT_EQ(rig.ui.popups[0].label.area, GetParam().area);
}

// Codes 42 and -1 show the fallback, "error_" followed by the code with its sign. The non-release
// row adds interface and parameters and expects a label 400 wide instead of 480.
INSTANTIATE_TEST_SUITE_P(
    RequestPath, ErrorPopupText,
    ::testing::Values(
        ErrorTextRow{R"({"ret":7})", true, "Not enough silver", {480, 180}},
        ErrorTextRow{R"({"ret":9})", true, "Unknown error 9", {480, 180}},
        ErrorTextRow{R"({"ret":42})", true, "error_42", {480, 180}},
        ErrorTextRow{R"({"ret":-1})", true, "error_-1", {480, 180}},
        ErrorTextRow{R"({"ret":7})", false,
                     "Not enough silver \nInterface:equip/strengthen\nParameter:id=5&request_num=1", {400, 180}}));

TEST(RequestPath, LateReplyOfAnEndedRunDoesNothing) {
  PathRig rig;
  int calls = 0;
  std::vector<std::string> items;
  rig.path->send("user/info", items, [&](const nlohmann::json&) { ++calls; });
  // The tap handler is copied out so that it can still be called after end(), whatever end() does
  // with the blocker.
  auto blockerTap = rig.ui.blockers.begin()->second;
  rig.path->end();
  // On a live path this reply would show the quit popup, so an empty popup list proves that the
  // reply was ignored.
  rig.transport.answerLast(200, R"({"ret":501})");
  blockerTap();
  rig.step(3);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(rig.ui.popups.empty());
  EXPECT_EQ(rig.ui.spinnersShown, 0) << "the spinner timer ended with the run";
  std::vector<std::string> again;
  // Freeing the lock by hand rules it out as the reason why nothing is sent; only the ended state
  // is left to stop the request.
  rig.path->NetWorkLock = false;
  rig.path->send("user/info", again, nullptr);
  EXPECT_EQ(rig.transport.posts.size(), 1u) << "an ended path sends nothing";

  // The path itself gone: the completion still held by the transport must not touch it.
  PathRig rig2;
  std::vector<std::string> items2;
  rig2.path->send("user/info", items2, [&](const nlohmann::json&) { ++calls; });
  // Destroys the path while the transport still holds its completion, which is then run by the
  // next line.
  rig2.path.reset();
  rig2.transport.answerLast(200, R"({"ret":0})");
  EXPECT_EQ(calls, 0);
}

// With no layer to put a blocker on, the request still goes out, calls back and frees the lock as
// usual.
TEST(RequestPath, NoPopupLayerMeansNoBlocker) {
  PathRig rig;
  rig.ui.popupLayerExists = false;
  int calls = 0;
  std::vector<std::string> items;
  rig.path->send("game/login", items, [&](const nlohmann::json&) { ++calls; });
  rig.transport.answerLast(200, R"({"ret":0})");
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(rig.path->NetWorkLock);
}

// An undecodable reply normally waits for a tap on the blocker. With no blocker nothing could be
// tapped and the lock would stay taken for good, so the retry popup has to come right away.
TEST(RequestPath, UndecodableReplyWithoutABlockerOffersTheRetryAtOnce) {
  PathRig rig;
  rig.ui.popupLayerExists = false;
  std::vector<std::string> items;
  rig.path->send("game/login", items, [](const nlohmann::json&) { FAIL(); });
  rig.transport.answerLast(200, "<html>");
  ASSERT_EQ(rig.ui.count("retry"), 1u);
  EXPECT_TRUE(rig.path->NetWorkLock);
  rig.ui.pressRetry();
  EXPECT_EQ(rig.transport.posts.size(), 2u);
}

// The path must look at the UI slot on every use rather than keep the pointer from construction.
// With the slot empty, a send and even a failure have to pass without any UI.
TEST(RequestPath, ReadsTheUiSlotAtEachCall) {
  PathRig rig;
  rig.uiSlot = nullptr;  // the toolkit has not filled its slot yet
  std::vector<std::string> items;
  rig.path->send("user/info", items, [](const nlohmann::json&) {});
  EXPECT_EQ(rig.ui.blockersShown, 0);
  rig.transport.answerLast(500, "");
  EXPECT_TRUE(rig.ui.popups.empty());

  rig.uiSlot = &rig.ui;  // filled after the path was built: the next request is seen
  std::vector<std::string> more;
  // The failure above produced no retry popup to press, so this send is made with the retry option
  // set and is expected to go out.
  rig.path->send("user/info", more, [](const nlohmann::json&) {}, {.retry = true});
  EXPECT_EQ(rig.ui.blockersShown, 1);
  rig.transport.answerLast(200, R"({"ret":7})");
  EXPECT_EQ(rig.ui.count("error"), 1u);
}

TEST(RequestPath, ThrowingCallbackIsContained) {
  PathRig rig;
  std::string reported;
  engine::setScriptErrorHandler([&](const std::string& m, const std::string&) { reported = m; });
  std::vector<std::string> items;
  // Looking up a missing key with at() throws, which stands for a handler that trips over an
  // unexpected reply.
  rig.path->send("user/info", items, [](const nlohmann::json& r) { (void)r.at("data").at("missing"); });
  rig.transport.answerLast(200, R"({"ret":0,"data":{}})");
  // The handler is global and captures a local string by reference, so it must be removed before
  // the test returns.
  engine::setScriptErrorHandler(nullptr);
  EXPECT_NE(reported.find("user/info"), std::string::npos);
  EXPECT_FALSE(rig.path->NetWorkLock);
  EXPECT_TRUE(rig.ui.blockers.empty());
}

// Collects every log line over a failed, an undecodable, an error and a successful reply, plus one
// dropped send in each round. The rig lives in an inner scope so that lines logged while it is
// torn down are collected too.
TEST(RequestPath, NeitherTokenNorSignatureIsLogged) {
  std::vector<std::string> lines;
  engine::setLogSink([&](const std::string& l) { lines.push_back(l); });
  {
    PathRig rig;
    rig.path->USER_TOKEN = "TOKEN123";
    for (auto [status, body] : std::vector<std::pair<int, std::string>>{
             {500, ""}, {200, "junk"}, {200, R"({"ret":7})"}, {200, R"({"ret":0})"}}) {
      // The rig is shared by all rounds, and the 500 and junk replies leave the lock taken, which
      // would block the next round's send.
      rig.path->NetWorkLock = false;
      std::vector<std::string> items{"id=1"};
      rig.path->send("equip/strengthen", items, [](const nlohmann::json&) {});
      std::vector<std::string> dropped;
      rig.path->send("equip/strengthen", dropped, [](const nlohmann::json&) {});
      rig.transport.answerLast(status, body);
    }
  }
  // The sink writes into a local vector, so it is taken out before that vector goes away.
  engine::setLogSink(nullptr);
  // Without this check, a log that recorded nothing would pass the loop below.
  EXPECT_FALSE(lines.empty());
  for (const auto& l : lines) {
    EXPECT_EQ(l.find("TOKEN123"), std::string::npos) << l;
    // This is the signature of the first round, whose number is 1. Later rounds have other numbers
    // and are covered by the search for "sig=".
    EXPECT_EQ(l.find(reqtest::fakeSignature("equip/strengthen", "id=1&request_num=1&token=TOKEN123")),
              std::string::npos)
        << l;
    EXPECT_EQ(l.find("sig="), std::string::npos) << l;
  }
}

// ---- Requests that must not be lost: waiting for the lock, failures handed to the caller ----

TEST(RequestPath, AWaitingRequestGoesOutAfterTheCallbackOfTheOneInFlight) {
  PathRig rig;
  std::vector<std::string> order;
  std::vector<std::string> first;
  std::vector<std::string> fromCallback;
  rig.path->send("pay/order", first, [&](const nlohmann::json&) {
    order.push_back("order reply");
    // The reply handler's own request comes first: the lock is free while the callback runs.
    rig.path->send("user/payinfo", fromCallback, [&](const nlohmann::json&) { order.push_back("payinfo reply"); });
  });
  RequestOptions waits;
  waits.waitsForLock = true;
  std::vector<std::string> receipt{"receipt-data=R"};
  rig.path->send("game/appstorepaycall", receipt, [&](const nlohmann::json&) { order.push_back("receipt reply"); },
                 waits);
  std::vector<std::string> dropped;
  rig.path->send("equip/strengthen", dropped, [&](const nlohmann::json&) { order.push_back("dropped"); });
  ASSERT_EQ(rig.transport.posts.size(), 1u);
  EXPECT_EQ(rig.path->waitingCount(), 1u);
  // The waiting list is not touched yet. If it took its number on queueing, it would get 2 and go
  // out after a request numbered higher.
  EXPECT_EQ(receipt, (std::vector<std::string>{"receipt-data=R"})) << "numbered when it goes out";

  rig.transport.answerLast(200, R"({"ret":0})");
  ASSERT_EQ(rig.transport.posts.size(), 2u);
  EXPECT_NE(rig.transport.posts[1].url.find("user/payinfo"), std::string::npos);
  rig.transport.answerLast(200, R"({"ret":0})");
  ASSERT_EQ(rig.transport.posts.size(), 3u);
  EXPECT_NE(rig.transport.posts[2].url.find("game/appstorepaycall"), std::string::npos);
  // The number is 3 because the order took 1 and the callback's request took 2. The token item is
  // sent even when USER_TOKEN was never set, as an empty value.
  EXPECT_EQ(itemsOf(rig.transport.posts[2].body),
            (std::vector<std::string>{"receipt-data=R", "request_num=3", "token="}));
  rig.transport.answerLast(200, R"({"ret":0})");
  EXPECT_EQ(order, (std::vector<std::string>{"order reply", "payinfo reply", "receipt reply"}));
  EXPECT_EQ(rig.path->waitingCount(), 0u);
  EXPECT_FALSE(rig.path->NetWorkLock);
}

// Two guide reports of one tap, the second made while the first is out, and a third behind a request of a screen:
// every one goes out, in the order made, none dropped by the one-request rule.
TEST(RequestPath, ReportsWaitForTheLockInsteadOfBeingDropped) {
  PathRig rig;
  std::vector<std::string> first{"guide=1048576"}, second{"guide=64"};
  rig.path->send("user/guide", first, nullptr, request_options::kGuideReport);
  rig.path->send("user/guide", second, nullptr, request_options::kGuideReport);
  ASSERT_EQ(rig.transport.posts.size(), 1u);
  EXPECT_EQ(rig.path->waitingCount(), 1u);
  rig.transport.answerLast(200, "");
  ASSERT_EQ(rig.transport.posts.size(), 2u) << "the second report follows the first";
  EXPECT_EQ(itemsOf(rig.transport.posts[1].body), (std::vector<std::string>{"guide=64", "token="}));

  std::vector<std::string> screen{"id=5"}, third{"guide=2"};
  int heard = 0;
  // Without the waiting option this send is dropped, not queued. Its list stays as it was and its
  // callback never runs, so heard counts only the repeated send below.
  rig.path->send("equip/strengthen", screen, [&](const nlohmann::json&) { ++heard; });
  EXPECT_EQ(rig.transport.posts.size(), 2u) << "the second report still holds the lock: the screen's request drops";
  rig.transport.answerLast(200, "");
  rig.path->send("equip/strengthen", screen, [&](const nlohmann::json&) { ++heard; });
  // Queued behind the screen's request, so the post count is still 3 until that request is
  // answered.
  rig.path->send("user/guide", third, nullptr, request_options::kGuideReport);
  ASSERT_EQ(rig.transport.posts.size(), 3u);
  rig.transport.answerLast(200, R"({"ret":0})");
  EXPECT_EQ(heard, 1);
  ASSERT_EQ(rig.transport.posts.size(), 4u);
  EXPECT_EQ(itemsOf(rig.transport.posts[3].body), (std::vector<std::string>{"guide=2", "token="}));
  rig.transport.answerLast(500, "");
  EXPECT_FALSE(rig.path->NetWorkLock) << "a report that failed frees the lock without a retry";
  EXPECT_EQ(rig.path->waitingCount(), 0u);
}

// A waiting request stays queued while the one in flight fails and is retried; posts 0 and 1 are
// the two attempts, and post 2 is the poll. Ending the path instead empties the queue, so the
// second poll never becomes a fifth post.
TEST(RequestPath, AWaitingRequestWaitsThroughARetryAndAnEndedPathSendsNone) {
  PathRig rig;
  std::vector<std::string> a;
  rig.path->send("equip/strengthen", a, [](const nlohmann::json&) {});
  RequestOptions waits;
  waits.waitsForLock = true;
  int heard = 0;
  std::vector<std::string> poll1;
  rig.path->send("user/payinfo", poll1, [&](const nlohmann::json&) { ++heard; }, waits);
  rig.transport.answerLast(500, "");
  EXPECT_EQ(rig.transport.posts.size(), 1u) << "the failed request holds the lock until its retry";
  rig.ui.pressRetry();
  rig.transport.answerLast(200, R"({"ret":0})");
  ASSERT_EQ(rig.transport.posts.size(), 3u);
  rig.transport.answerLast(200, R"({"ret":0})");
  EXPECT_EQ(heard, 1);

  std::vector<std::string> b;
  rig.path->send("equip/strengthen", b, [](const nlohmann::json&) {});
  std::vector<std::string> poll2;
  rig.path->send("user/payinfo", poll2, [&](const nlohmann::json&) { ++heard; }, waits);
  rig.path->end();
  EXPECT_EQ(rig.path->waitingCount(), 0u);
  // Answering the request that was in flight at end() is the moment a leftover waiting request
  // would go out; the post count stays at 4.
  rig.transport.answerLast(200, R"({"ret":0})");
  EXPECT_EQ(rig.transport.posts.size(), 4u);
  EXPECT_EQ(heard, 1);
}

// With failureToCaller set, a bad status, a lost connection and an undecodable reply all end the
// same way: one callback with a JSON null, the lock free, and no blocker left to tap. Callers that
// set the option must therefore test for null before reading the reply.
TEST(RequestPath, AFailureForTheCallerIsANullReplyWithoutARetryPopup) {
  struct Row {
    int status;
    std::string body;
  };
  for (const Row& row : {Row{500, ""}, Row{0, ""}, Row{200, "junk"}, Row{200, "[1]"}}) {
    PathRig rig;
    RequestOptions options;
    options.failureToCaller = true;
    // Replies are kept as copies so that they can be examined after the callback has returned.
    std::vector<nlohmann::json> heard;
    std::vector<std::string> items{"receipt-data=R"};
    rig.path->send("game/appstorepaycall", items, [&](const nlohmann::json& r) { heard.push_back(r); }, options);
    rig.transport.answerLast(row.status, row.body);
    ASSERT_EQ(heard.size(), 1u) << row.status << " " << row.body;
    EXPECT_TRUE(heard[0].is_null());
    EXPECT_EQ(rig.ui.popups.size(), 0u);
    EXPECT_TRUE(rig.ui.blockers.empty());
    EXPECT_FALSE(rig.path->NetWorkLock);
  }
}
