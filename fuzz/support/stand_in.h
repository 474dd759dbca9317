#pragma once
// The stand-in login and game servers in process, without sockets: each request a target's fake transport
// holds is answered with the input's section for its interface (fuzz_input.h), or with what the stand-in servers
// would answer it when the input has none. The client signs with the key the servers check, so the main road's
// state moves on as it does in play.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/net/http_request.h"
#include "core/net/request_path_fakes.h"
#include "support/fuzz_input.h"

namespace devserver {
class GameDataIndex;
class GameService;
class ReplyFixtures;
}  // namespace devserver

namespace fuzzsupport {

// The game server's address as the login reply's server list names it.
inline constexpr const char* kGameAddress = "http://127.0.0.1:8001/";

class StandInServers {
 public:
  // Replies::Service answers as the running servers do (signature, token and request-number checks, the main
  // road's state); Replies::Fixtures answers every request with its interface's reply fixture, for screens tried
  // without the login road before them.
  enum class Replies { Service, Fixtures };
  explicit StandInServers(Replies replies = Replies::Service);  // a new world: no accounts yet
  ~StandInServers();
  StandInServers(const StandInServers&) = delete;
  StandInServers& operator=(const StandInServers&) = delete;

  // The signing that the servers check.
  RequestSigning signing() const;
  // The stand-in's reply text to one request (a GET of a published notice included), and its HTTP status.
  std::pair<int, std::string> answer(const std::string& url, const std::string& body);
  // A reply fixture or other file under devserver/fixtures, as it stands (null when absent).
  nlohmann::json fixture(const std::string& relativeName) const;
  // The new account's player document as the servers build it, in its reply envelope.
  nlohmann::json newPlayerReply() const;

  // Answers every request waiting on the transport, the POSTs and then the GETs, oldest first, each with the
  // input's next section for its interface (a status other than 200 fails the transfer) or the stand-in's reply;
  // requests made while answering wait for the next call. Returns how many were answered.
  std::size_t answerWaiting(reqtest::FakeTransport& transport, FuzzInput& in);
  // The transport was emptied: the next request waiting is its first.
  void forgetAnswered() { answered_ = answeredGets_ = 0; }

 private:
  // answerWaiting() on one of the transport's lists, from `answered` on.
  std::size_t answerList(std::vector<reqtest::FakeTransport::Post>& list, std::size_t& answered, FuzzInput& in);

  struct World;
  Replies replies_;
  std::unique_ptr<World> world_;
  std::size_t answered_ = 0, answeredGets_ = 0;
};

// "module/action" of a request's address: the slot its answer takes.
std::string interfaceOf(const std::string& url);

// The source tree's folders, for the targets' own fixtures.
std::string sourcePath(const std::string& relative);

// The resources' game data as the stand-in servers read it, once for the whole run.
const devserver::GameDataIndex& standInGameData();

}  // namespace fuzzsupport
