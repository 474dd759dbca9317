#include "support/stand_in.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "devserver/game_data_index.h"
#include "devserver/game_service.h"
#include "devserver/player_document.h"
#include "devserver/reply_fixtures.h"
#include "devserver/signed_form.h"
#include "native/native_part.h"
#include "support/reply_mutation.h"

namespace fuzzsupport {

using nlohmann::json;

namespace {

constexpr const char* kSignKey = "fuzz-signing-key";

// What never changes between inputs is read once: the game data index, the new player fixture and the new
// account's document, and each interface's reply fixture as it is first asked for.
struct Shared {
  devserver::ReplyFixtures fixtures{sourcePath("devserver/fixtures")};
  devserver::GameDataIndex data;
  json newPlayer;
  json newPlayerReply;
  mutable std::map<std::string, std::string, std::less<>> replies;
  Shared() {
    std::string error;
    data = devserver::GameDataIndex::fromResources(sourcePath("resources"), &error);
    if (!data.loaded()) std::abort();
    auto player = fixtures.load("player/new_player");
    if (!player) std::abort();
    newPlayer = std::move(*player);
    newPlayerReply = devserver::envelope(0, "ok", devserver::newPlayerDocument(newPlayer, data, 100234));
  }
  const std::string& reply(const std::string& interfaceName) const {
    auto it = replies.find(interfaceName);
    if (it == replies.end()) it = replies.emplace(interfaceName, fixtures.reply(interfaceName).dump()).first;
    return it->second;
  }
};

const Shared& shared() {
  static const Shared s;
  return s;
}

}  // namespace

std::string sourcePath(const std::string& relative) { return std::string(CLIENT_FUZZ_SOURCE_DIR) + "/" + relative; }

const devserver::GameDataIndex& standInGameData() { return shared().data; }

struct StandInServers::World {
  devserver::SharedState state;
  devserver::GameService service;
  static devserver::ServiceConfig config() {
    devserver::ServiceConfig c;
    c.signKey = kSignKey;
    c.fightPacing = false;
    c.now = [] { return 1767225600.0; };  // a fixed day, so the daily resets replay
    // Session tokens counted from the world's start, so an input played twice carries the same tokens.
    c.newToken = [handedOut = std::make_shared<int>(0)] { return "fuzz-session-" + std::to_string(++*handedOut); };
    return c;
  }
  World() : service(config(), state, shared().fixtures, shared().data, shared().newPlayer) {
    service.setAddresses(8001, 9001);
  }
};

// The servers' state is made only for Replies::Service, the one that asks it: the game service keeps a copy of the
// game data of its own, which is most of what a screen target's world costs to set up and to end.
StandInServers::StandInServers(Replies replies)
    : replies_(replies), world_(replies == Replies::Service ? std::make_unique<World>() : nullptr) {}
StandInServers::~StandInServers() = default;

RequestSigning StandInServers::signing() const {
  return RequestSigning{[](const std::string& interfaceName, const std::string& joined) {
                          return devserver::requestSignature(kSignKey, interfaceName, joined);
                        },
                        native::rfc3986Encode};
}

json StandInServers::fixture(const std::string& relativeName) const {
  auto file = shared().fixtures.load(relativeName);
  return file ? std::move(*file) : json();
}

json StandInServers::newPlayerReply() const { return shared().newPlayerReply; }

std::pair<int, std::string> StandInServers::answer(const std::string& url, const std::string& body) {
  const std::string interfaceName = interfaceOf(url);
  if (interfaceName.rfind("notice/", 0) == 0) {
    std::string name = interfaceName.substr(7);
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) name.resize(name.size() - 5);
    auto notice = shared().fixtures.load("notice/" + name);
    return notice ? std::pair{200, notice->dump()} : std::pair{404, std::string("no such notice")};
  }
  if (replies_ == Replies::Fixtures) return {200, shared().reply(interfaceName)};
  const auto role = url.rfind(kGameAddress, 0) == 0 ? devserver::ServerRole::Game : devserver::ServerRole::Login;
  auto reply = world_->service.handle(role, interfaceName, body);
  return {reply.status, reply.body};
}

std::size_t StandInServers::answerWaiting(reqtest::FakeTransport& transport, FuzzInput& in) {
  return answerList(transport.posts, answered_, in) + answerList(transport.gets, answeredGets_, in);
}

std::size_t StandInServers::answerList(std::vector<reqtest::FakeTransport::Post>& list, std::size_t& answered,
                                       FuzzInput& in) {
  const std::size_t end = list.size();
  std::size_t count = 0;
  for (; answered < end; ++answered) {
    auto& post = list[answered];
    if (!post.done) continue;  // answered by the target itself
    // The completion may send the next request, which grows the list under us: keep it out of the reference.
    const std::string url = post.url, body = post.body;
    engine::HttpDone done = std::move(post.done);
    Answer a = in.take(interfaceOf(url), [&] {
      auto [status, text] = answer(url, body);
      return Answer{status, std::move(text)};
    });
    done(engine::HttpResponse{a.status, std::move(a.text)});
    ++count;
  }
  return count;
}

std::string interfaceOf(const std::string& url) {
  const auto slash = url.rfind('/');
  const auto before = slash == std::string::npos || slash == 0 ? std::string::npos : url.rfind('/', slash - 1);
  return before == std::string::npos ? url : url.substr(before + 1);
}

}  // namespace fuzzsupport
