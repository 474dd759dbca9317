/*
 * Runs HttpClient against small servers on the local machine and checks how each request ends. A
 * request is queued with an owner's token and a completion; poll() drives the transfer and runs
 * the completion, so the tests poll in a loop with a time limit. The outcomes covered are an
 * answer, a failure with status 0, and silence when the owner has gone or the requests were
 * cancelled. Servers answer on a thread of their own and keep what they received, which lets a
 * test check both ends.
 */
#include "engine/net/http_client.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/clock.h"
#include "engine/scene/error_boundary.h"
#include "loopback_server.h"

namespace {

using engine::HttpClient;
using engine::HttpResponse;
using engine::Lifetime;
using testnet::HttpAction;
using testnet::HttpServer;

// Starts at zero calls, so a test can tell a completion that never came from one that came twice.
struct Outcome {
  int calls = 0;
  HttpResponse last;
};

// The completion holds a reference to `o`, which must outlive every completion that can still run.
engine::HttpDone recordInto(Outcome& o) {
  return [&o](const HttpResponse& r) {
    ++o.calls;
    o.last = r;
  };
}

// Stops at the first completion and returns false when the time runs out. It cannot show that no
// second one follows; tests that care poll on afterwards.
bool waitDone(HttpClient& c, const Outcome& o, double seconds = 5.0) {
  return testnet::pollUntil([&] { c.poll(); }, [&] { return o.calls > 0; }, seconds);
}

TEST(HttpClient, PostDeliversFormBodyAndHandsBackStatusAndBody) {
  HttpServer server([](const testnet::HttpRequest& r) { return HttpAction{HttpAction::Reply, 200, "got:" + r.body}; });
  HttpClient client;
  Lifetime owner;
  Outcome o;
  client.post(server.url("/game/login"), "a=1&b=x%20y&sig=ff", owner.token(), recordInto(o));
  EXPECT_EQ(o.calls, 0) << "a completion never runs inside post()";
  ASSERT_TRUE(waitDone(client, o));
  EXPECT_EQ(o.calls, 1);
  EXPECT_EQ(o.last.status, 200);
  // The body comes back exactly as given, with %20 still in place, so post() expects a form that
  // is already encoded.
  EXPECT_EQ(o.last.body, "got:a=1&b=x%20y&sig=ff");

  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].target, "/game/login");
  // The server stores the headers in lower case, so the text searched for must be lower case too.
  EXPECT_NE(reqs[0].headers.find("content-type: application/x-www-form-urlencoded"), std::string::npos);
  EXPECT_EQ(client.pending(), 0u);
}

// At a time scale the game clock lags a server's scaled clock whenever the machine holds the program up: each POST
// says when it went out on the game's own clock, and only then.
TEST(HttpClient, APostAtATimeScaleSaysTheGameClockOfItsSend) {
  HttpServer server([](const testnet::HttpRequest&) { return HttpAction{HttpAction::Reply, 200, "ok"}; });
  HttpClient client;
  Lifetime owner;
  engine::FakeClock below;
  engine::setClock(&below);
  // Set after the fake clock, so that the scaled clock stands on it and not on the real one.
  engine::setTimeScale(50);
  ASSERT_NE(engine::scaledClock(), nullptr);
  engine::scaledClock()->advance(12.25);
  // The stamp is compared to three decimals, so the game clock must stand still between this read
  // and the send; the fake clock underneath is there for that.
  const double sent = engine::clock().monotonic();
  Outcome scaled, plain;
  client.post(server.url("/pve/fight"), "id=1", owner.token(), recordInto(scaled));
  ASSERT_TRUE(waitDone(client, scaled));
  engine::setTimeScale(1);
  client.post(server.url("/pve/fight"), "id=1", owner.token(), recordInto(plain));
  ASSERT_TRUE(waitDone(client, plain));
  // `below` is a local variable, so the engine has to let go of it before it goes out of scope.
  engine::setClock(nullptr);

  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  char expected[64];
  std::snprintf(expected, sizeof expected, "x-client-game-clock: %.3f", sent);
  EXPECT_NE(reqs[0].headers.find(expected), std::string::npos) << reqs[0].headers;
  EXPECT_EQ(reqs[1].headers.find("x-client-game-clock"), std::string::npos) << "no time scale, no stamp";
}

TEST(HttpClient, GetFetchesBodyAsText) {
  HttpServer server([](const testnet::HttpRequest& r) {
    // Only the exact path gets the notice; a wrong target would bring an empty body and fail the
    // check below.
    return HttpAction{HttpAction::Reply, 200, r.target == "/notice/NOTICE_3.json" ? R"([{"t":1,"d":"Hi"}])" : ""};
  });
  HttpClient client;
  Lifetime owner;
  Outcome o;
  client.get(server.url("/notice/NOTICE_3.json"), owner.token(), recordInto(o));
  ASSERT_TRUE(waitDone(client, o));
  EXPECT_EQ(o.last.status, 200);
  EXPECT_EQ(o.last.body, R"([{"t":1,"d":"Hi"}])");
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "GET");
}

struct FailureCase {
  const char* name;
  HttpAction action;
  int expectStatus;
  const char* expectBody;
};

class HttpClientFailures : public ::testing::TestWithParam<FailureCase> {};

// The same steps serve each kind of failure; the server's action and the expected result come from
// the parameter.
TEST_P(HttpClientFailures, EndsInOneCompletionWithTheStatus) {
  const FailureCase& c = GetParam();
  HttpServer server([&](const testnet::HttpRequest&) { return c.action; });
  HttpClient client;
  client.setTimeout(0.3);  // a stalled server must end in a failed status, not a hang
  Lifetime owner;
  Outcome o;
  client.post(server.url("/x"), "k=v", owner.token(), recordInto(o));
  ASSERT_TRUE(waitDone(client, o));
  // Polling on must not bring a second completion.
  for (int i = 0; i < 20; ++i) client.poll();
  EXPECT_EQ(o.calls, 1);
  EXPECT_EQ(o.last.status, c.expectStatus);
  EXPECT_EQ(o.last.body, c.expectBody);
}

// An error answer such as 500 keeps its status and body. A dropped connection and a time-out both
// end as status 0 with an empty body, so the status does not tell them apart. The last argument
// turns `name` into part of the test's name, where gtest allows only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HttpClientFailures,
                         ::testing::Values(FailureCase{"status500", {HttpAction::Reply, 500, "boom"}, 500, "boom"},
                                           FailureCase{"droppedConnection", {HttpAction::Drop, 0, ""}, 0, ""},
                                           FailureCase{"timeout", {HttpAction::Stall, 0, ""}, 0, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HttpClient, ClosedPortIsAFailedStatus) {
  HttpClient client;
  Lifetime owner;
  Outcome o;
  client.get("http://127.0.0.1:" + std::to_string(testnet::closedPort()) + "/", owner.token(), recordInto(o));
  ASSERT_TRUE(waitDone(client, o));
  EXPECT_EQ(o.last.status, 0);
}

TEST(HttpClient, CompletionOfAGoneOwnerIsDropped) {
  HttpServer server([](const testnet::HttpRequest&) { return HttpAction{HttpAction::Reply, 200, "late"}; });
  HttpClient client;
  Outcome o;
  {
    Lifetime run;
    client.post(server.url("/x"), "a=1", run.token(), recordInto(o));
    // Gives the transfer a chance to begin while the owner is still alive.
    client.poll();
  }  // the run ends before the reply is read
  // Waits for the request to leave the pending count, since waiting for a completion would only
  // run into the time limit.
  testnet::pollUntil([&] { client.poll(); }, [&] { return client.pending() == 0; });
  for (int i = 0; i < 20; ++i) client.poll();
  EXPECT_EQ(o.calls, 0);
  EXPECT_EQ(client.pending(), 0u);
}

TEST(HttpClient, ThrowingCompletionIsReportedAndOthersStillRun) {
  HttpServer server([](const testnet::HttpRequest&) { return HttpAction{HttpAction::Reply, 200, "ok"}; });
  std::vector<std::string> errors;
  engine::setScriptErrorHandler([&](const std::string& m, const std::string&) { errors.push_back(m); });
  HttpClient client;
  Lifetime owner;
  Outcome second;
  client.get(server.url("/a"), owner.token(), [](const HttpResponse&) { throw std::runtime_error("missing field"); });
  client.get(server.url("/b"), owner.token(), recordInto(second));
  // Waits for both results, because either request may finish first.
  testnet::pollUntil([&] { client.poll(); }, [&] { return second.calls > 0 && !errors.empty(); });
  // The handler refers to the local `errors`, so it is removed before the test ends.
  engine::setScriptErrorHandler({});
  EXPECT_EQ(second.calls, 1);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("missing field"), std::string::npos);
}

TEST(HttpClient, CompletionMayStartTheNextRequest) {
  HttpServer server([](const testnet::HttpRequest& r) { return HttpAction{HttpAction::Reply, 200, r.target}; });
  HttpClient client;
  Lifetime owner;
  Outcome second;
  client.get(server.url("/first"), owner.token(),
             [&](const HttpResponse&) { client.get(server.url("/second"), owner.token(), recordInto(second)); });
  ASSERT_TRUE(waitDone(client, second));
  EXPECT_EQ(second.last.body, "/second");
}

TEST(HttpClient, HttpsIsAvailableAndAFailedHandshakeIsAFailedStatus) {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  // Asks the libcurl in use whether it was built with TLS; the loop then looks for "https" in its
  // protocol list, which ends with a null pointer.
  ASSERT_TRUE(info->features & CURL_VERSION_SSL);
  bool https = false;
  for (const char* const* p = info->protocols; *p; ++p) https = https || std::strcmp(*p, "https") == 0;
  EXPECT_TRUE(https);

  // A peer that drops the connection during the TLS handshake: the request must fail cleanly, not hang.
  testnet::Listener l;
  HttpClient client;
  client.setTimeout(5);
  Lifetime owner;
  Outcome o;
  client.get("https://127.0.0.1:" + std::to_string(l.port()) + "/", owner.token(), recordInto(o));
  ASSERT_TRUE(testnet::pollUntil(
      [&] {
        client.poll();
        // Client and peer share one thread here, so accept(0) must return at once when nobody is
        // waiting, or the client would not be polled.
        if (int fd = l.accept(0); fd >= 0) ::close(fd);
      },
      [&] { return o.calls > 0; }));
  EXPECT_EQ(o.last.status, 0);
}

TEST(HttpClient, CancelAllRunsNoCompletion) {
  HttpServer server([](const testnet::HttpRequest&) { return HttpAction{HttpAction::Stall, 0, ""}; });
  HttpClient client;
  Lifetime owner;
  Outcome o;
  client.post(server.url("/x"), "a=1", owner.token(), recordInto(o));
  // Begins the transfer against a server that never answers, so the cancel meets a request that is
  // still open.
  client.poll();
  client.cancelAll();
  EXPECT_EQ(client.pending(), 0u);
  for (int i = 0; i < 10; ++i) client.poll();
  EXPECT_EQ(o.calls, 0);
}

TEST(HttpClient, TimeoutDefaultsToFifteenSeconds) {
  HttpClient client;
  EXPECT_DOUBLE_EQ(client.timeout(), 15.0);
  client.setTimeout(0.3);
  EXPECT_DOUBLE_EQ(client.timeout(), 0.3);
}

}  // namespace
