#include "support/stand_in.h"

#include <cstdlib>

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

// What never changes between inputs is read once: the game data index and the new player fixture.
struct Shared {
  devserver::ReplyFixtures fixtures{sourcePath("devserver/fixtures")};
  devserver::GameDataIndex data;
  json newPlayer;
  Shared() {
    std::string error;
    data = devserver::GameDataIndex::fromResources(sourcePath("resources"), &error);
    if (!data.loaded()) std::abort();
    auto player = fixtures.load("player/new_player");
    if (!player) std::abort();
    newPlayer = std::move(*player);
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
    return c;
  }
  World() : service(config(), state, shared().fixtures, shared().data, shared().newPlayer) {
    service.setAddresses(8001, 9001);
  }
};

StandInServers::StandInServers(Replies replies) : replies_(replies), world_(std::make_unique<World>()) {}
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

json StandInServers::newPlayerReply() const {
  return devserver::envelope(0, "ok", devserver::newPlayerDocument(shared().newPlayer, shared().data, 100234));
}

std::pair<int, std::string> StandInServers::answer(const std::string& url, const std::string& body) {
  // The interface is the address's last two parts: "game/login", "user/info".
  const auto slash = url.rfind('/');
  const auto before = slash == std::string::npos || slash == 0 ? std::string::npos : url.rfind('/', slash - 1);
  const std::string interfaceName = before == std::string::npos ? url : url.substr(before + 1);
  if (interfaceName.rfind("notice/", 0) == 0) {
    std::string name = interfaceName.substr(7);
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) name.resize(name.size() - 5);
    auto notice = shared().fixtures.load("notice/" + name);
    return notice ? std::pair{200, notice->dump()} : std::pair{404, std::string("no such notice")};
  }
  if (replies_ == Replies::Fixtures) return {200, shared().fixtures.reply(interfaceName).dump()};
  const auto role =
      url.rfind(kGameAddress, 0) == 0 ? devserver::ServerRole::Game : devserver::ServerRole::Login;
  auto reply = world_->service.handle(role, interfaceName, body);
  return {reply.status, reply.body};
}

std::size_t StandInServers::answerWaiting(reqtest::FakeTransport& transport, FuzzedDataProvider& in) {
  const std::size_t end = transport.posts.size();
  std::size_t count = 0;
  for (; answered_ < end; ++answered_, ++count) {
    auto& post = transport.posts[answered_];
    auto [status, text] = answer(post.url, post.body);
    if (in.remaining_bytes() && in.ConsumeIntegralInRange(0, 15) == 0) {
      status = in.ConsumeBool() ? 0 : 500;  // the transfer failed
      text.clear();
    } else if (auto parsed = json::parse(text, nullptr, false); !parsed.is_discarded()) {
      text = mutateReply(parsed, in);
    }
    // The completion may send the next request, which grows the list under us: keep it out of the reference.
    engine::HttpDone done = std::move(post.done);
    if (done) done(engine::HttpResponse{status, text});
  }
  return count;
}

}  // namespace fuzzsupport
