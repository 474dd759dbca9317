#include "devserver/dev_servers.h"

#include <arpa/inet.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "devserver/game_data_index.h"
#include "devserver/reply_fixtures.h"

namespace devserver {

using nlohmann::json;

struct DevServers::HttpFront {
  httplib::Server server;
  std::thread thread;
  std::atomic<bool> finished{false};
  int port = 0;

  // The library's stop() only acts once its listen loop runs; waiting for that closes the window in which a
  // stop right after the start would be lost and the join would hang.
  void waitUntilListening() {
    while (!server.is_running() && !finished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

namespace {

// The client's game clock at the send, which a client at a time scale writes into each request; none when it is
// absent or not a finite number.
std::optional<double> clientGameClock(const httplib::Request& request) {
  const std::string text = request.get_header_value("X-Client-Game-Clock");
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string envOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : fallback;
}

std::optional<ChatIdentity> identityOf(const Account* account) {
  if (!account) return std::nullopt;
  const json& info = account->document.contains("info") ? account->document["info"] : json::object();
  ChatIdentity who;
  who.uid = account->uid;
  who.name = info.value("name", std::string());
  who.role = inum(info, "role");
  who.sex = inum(info, "sex");
  who.level = inum(info, "level", 1);
  who.title = inum(info, "title");
  who.unionId = static_cast<int64_t>(num(info, "union"));
  return who;
}

json arrayOrEmpty(const std::optional<json>& value) { return value && value->is_array() ? *value : json::array(); }

}  // namespace

bool isLoopbackAddress(const std::string& host) {
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
  return (ntohl(address.s_addr) >> 24) == 127;
}

DevServers::DevServers() = default;

DevServers::~DevServers() { stop(); }

std::string DevServers::loginAddress() const {
  return "http://" + options_.bindHost + ":" + std::to_string(ports_.login) + "/";
}

std::vector<RequestRecord> DevServers::requestLog() const {
  return service_ ? service_->requestLog() : std::vector<RequestRecord>();
}

bool DevServers::start(const DevServerOptions& options, std::string* error) {
  if (running_) {
    if (error) *error = "already running";
    return false;
  }
  options_ = options;
  warnings_.clear();
  if (!isLoopbackAddress(options_.bindHost)) {
    if (error) *error = "the stand-in servers bind to a loopback address only, not " + options_.bindHost;
    return false;
  }
  if (options_.fixturesDir.empty()) {
    std::string source = envOr("CLIENT_SOURCE_DIR", "");
    options_.fixturesDir = source.empty() ? "devserver/fixtures" : source + "/devserver/fixtures";
  }
  if (options_.resourcesDir.empty()) options_.resourcesDir = envOr("CLIENT_RESOURCES", "resources");
  std::string signKey = options_.signKey ? *options_.signKey : envOr("CLIENT_SIGN_KEY", "");

  ReplyFixtures fixtures(options_.fixturesDir);
  auto newPlayer = fixtures.load("player/new_player");
  if (!newPlayer || !newPlayer->is_object()) {
    if (error) *error = "no player document fixture at " + options_.fixturesDir + "/player/new_player.json";
    return false;
  }
  if (!options_.newPlayerFile.empty()) {
    std::ifstream in(options_.newPlayerFile, std::ios::binary);
    json given = in ? json::parse(in, nullptr, false) : json();
    if (!given.is_object()) {
      if (error) *error = "the player document " + options_.newPlayerFile + " cannot be read as a JSON object";
      return false;
    }
    newPlayer->merge_patch(given);
  }
  std::string dataError;
  GameDataIndex data = GameDataIndex::fromResources(options_.resourcesDir, &dataError);
  if (!data.loaded()) warnings_.push_back(dataError + "; fights use plain defaults");

  if (!options_.stateFile.empty() && std::filesystem::exists(options_.stateFile)) {
    std::string loadError;
    bool loaded = state_.with([&](DevState& state) { return state.load(options_.stateFile, &loadError); });
    if (!loaded) {
      // A state file that does not load is left as it is rather than overwritten at the next save.
      if (error) *error = "state file: " + loadError;
      return false;
    }
  }

  ServiceConfig config;
  config.signKey = signKey;
  config.publicHost = options_.bindHost;
  config.fightPacing = options_.fightPacing;
  config.idleBoxes = options_.idleBoxes;
  config.seed = options_.seed;
  {
    // Game time runs N times as fast as the machine's, from the moment the servers start, as in a client started
    // with the same --time-scale; it goes on from the loaded state's clock when that stood later, so no account's
    // last fight or claim ever lies in the servers' future.
    std::function<double()> base = options_.now;
    if (!base) base = [] { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); };
    const double baseStart = base();
    const double resumed = state_.with([](DevState& state) { return state.clock; });
    const double start = std::max(baseStart, resumed) + options_.clockOffset;
    const double scale = options_.timeScale;
    config.now = [base, baseStart, start, scale] { return start + (base() - baseStart) * scale; };
  }
  config.arenaRefusal = [this] { return faults_.nextArenaRefusal(); };
  config.payCreditAfterPolls = [this] { return faults_.payCreditAfterPolls(); };
  config.activityRefusal = [this] { return faults_.nextActivityRefusal(); };
  service_ = std::make_unique<GameService>(config, state_, fixtures, std::move(data), *newPlayer);
  faults_.set(options_.fault);
  {
    std::lock_guard lock(pauseMutex_);
    stopping_ = false;
  }

  ChatConfig chat;
  chat.bindHost = options_.bindHost;
  chat.port = options_.chatPort;
  chat.systemLineSeconds = options_.systemLineSeconds;
  chat.broadcastSeconds = options_.broadcastSeconds;
  chat.faults = &faults_;
  chat.systemLines = arrayOrEmpty(fixtures.load("chat/system_lines"));
  chat.broadcasts = arrayOrEmpty(fixtures.load("chat/broadcasts"));
  chat.byToken = [this](const std::string& token) {
    return state_.with([&](DevState& state) { return identityOf(state.byToken(token)); });
  };
  chat.byUid = [this](int64_t uid) {
    return state_.with([&](DevState& state) { return identityOf(state.byUid(uid)); });
  };
  chat_ = std::make_unique<ChatServer>(chat);
  if (!chat_->start(error)) {
    chat_.reset();
    return false;
  }

  login_ = std::make_unique<HttpFront>();
  game_ = std::make_unique<HttpFront>();
  bool started = startHttp(*game_, ServerRole::Game, options_.gamePort, error);
  // The login replies name the game and chat addresses, so they are known before the login server listens.
  if (started) service_->setAddresses(game_->port, chat_->port());
  started = started && startHttp(*login_, ServerRole::Login, options_.loginPort, error);
  running_ = true;
  if (!started) {
    stop();
    return false;
  }
  ports_ = {login_->port, game_->port, chat_->port()};
  return true;
}

bool DevServers::startHttp(HttpFront& front, ServerRole role, int port, std::string* error) {
  httplib::Server& server = front.server;
  // Short keep-alive: an idle client connection must not hold up a stop for long.
  server.set_keep_alive_timeout(1);
  server.set_read_timeout(5);
  server.set_payload_max_length(1 << 20);
  // Address reuse only, not the library's port sharing: a second set of servers on a port already taken must fail
  // to start instead of taking a share of the first one's connections.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server.Post(R"(/.*)", [this, role](const httplib::Request& request, httplib::Response& response) {
    int status = 200;
    std::string body;
    std::string contentType;
    bool drop = false;
    serve(role, request.path, request.body, clientGameClock(request), status, body, contentType, drop);
    if (drop) {
      // Headers go out, then the connection closes before the body: the client sees a broken transfer.
      response.set_content_provider(body.size(), contentType, [](size_t, size_t, httplib::DataSink&) { return false; });
      return;
    }
    response.status = status;
    response.set_content(body, contentType);
  });
  if (role == ServerRole::Login) {
    // The login notices, published as files beside the login server: a plain GET of
    // /notice/NOTICE_<id>.json answers fixtures/notice/NOTICE_<id>.json; any other name is not found.
    server.Get(R"(/notice/(NOTICE_[0-9]{1,18})\.json)", [this](const httplib::Request& request,
                                                               httplib::Response& response) {
      const NoticeFault fault = options_.noticeFault;
      if (fault == NoticeFault::Refuse) {
        // The connection closes with no notice in it: the client sees a failed transfer.
        response.set_content_provider(1, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
      }
      if (fault == NoticeFault::Garbage) {
        response.set_content("<html><body>notice host fault</body></html>", "text/html");
        return;
      }
      auto document = ReplyFixtures(options_.fixturesDir).load("notice/" + request.matches[1].str());
      if (!document || fault == NoticeFault::NotFound) {
        response.status = 404;
        response.set_content("no such notice", "text/plain");
        return;
      }
      if (fault == NoticeFault::Late && !holdUntilNextFight()) {
        response.status = 503;
        response.set_content("stopping", "text/plain");
        return;
      }
      response.set_content(document->dump(), "application/json");
    });
  }
  if (role == ServerRole::Login) {
    // The publisher's privacy page, which the client's more popup opens in the browser.
    server.Get("/en/privacypolicy.html", [this](const httplib::Request&, httplib::Response& response) {
      std::ifstream page(std::filesystem::path(options_.fixturesDir) / "pages" / "privacypolicy.html");
      if (!page) {
        response.status = 404;
        return;
      }
      std::stringstream text;
      text << page.rdbuf();
      response.set_content(text.str(), "text/html; charset=utf-8");
    });
  }
  int bound = port == 0 ? server.bind_to_any_port(options_.bindHost)
                        : (server.bind_to_port(options_.bindHost, port) ? port : -1);
  if (bound <= 0) {
    if (error) *error = "cannot bind " + options_.bindHost + ":" + std::to_string(port);
    return false;
  }
  front.port = bound;
  // The socket listens from the bind on; requests that arrive before the thread runs wait in the backlog.
  front.thread = std::thread([&front] {
    front.server.listen_after_bind();
    front.finished = true;
  });
  front.waitUntilListening();
  return true;
}

bool DevServers::pause(int milliseconds) {
  std::unique_lock lock(pauseMutex_);
  return !pauseWake_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stopping_; });
}

bool DevServers::holdUntilNextFight() {
  // Bounded, so that a client that never fights does not keep a server thread for ever.
  constexpr auto kMostHeld = std::chrono::minutes(10);
  std::unique_lock lock(pauseMutex_);
  const uint64_t seen = fightsAnswered_;
  ++noticesHeld_;
  pauseWake_.wait_for(lock, kMostHeld, [this, seen] { return stopping_ || fightsAnswered_ != seen; });
  --noticesHeld_;
  return !stopping_;
}

int DevServers::noticesHeld() {
  std::lock_guard lock(pauseMutex_);
  return noticesHeld_;
}

void DevServers::serve(ServerRole role, const std::string& path, const std::string& body,
                       std::optional<double> clientAt, int& status, std::string& reply, std::string& contentType,
                       bool& drop) {
  std::string interfaceName = path.size() > 1 && path[0] == '/' ? path.substr(1) : path;
  auto fault = faults_.nextHttp(interfaceName);
  if (fault == FaultMode::Http500) {
    status = 500;
    reply = "stand-in server fault";
    contentType = "text/plain";
    return;
  }
  HttpAnswer answer = service_->handle(role, interfaceName, body, clientAt);
  if (role == ServerRole::Game && interfaceName == "pve/fight") {
    // The idle fights start once the player is in the game: a late notice goes out now.
    {
      std::lock_guard lock(pauseMutex_);
      ++fightsAnswered_;
    }
    pauseWake_.notify_all();
  }
  status = answer.status;
  reply = answer.body;
  contentType = answer.contentType;
  if (fault == FaultMode::Delay && !pause(faults_.settings().delayMs)) {
    drop = true;  // stopping: the connection goes without waiting out the delay
    return;
  }
  if (fault == FaultMode::NotJson) {
    status = 200;
    reply = "<html><body>stand-in server fault</body></html>";
    contentType = "text/html";
  }
  if (fault == FaultMode::Drop) drop = true;
  if (fault == FaultMode::DropField) {
    nlohmann::json parsed = nlohmann::json::parse(reply, nullptr, false);
    if (!parsed.is_discarded()) reply = faults_.dropField(interfaceName, std::move(parsed)).dump();
  }
}

bool DevServers::saveState(std::string* error) {
  if (options_.stateFile.empty()) return true;
  const double clock = service_ ? service_->now() : 0;
  return state_.with([&](DevState& state) {
    state.clock = std::max(state.clock, clock);
    return state.save(options_.stateFile, error);
  });
}

void DevServers::stop() {
  if (!running_) return;
  {
    std::lock_guard lock(pauseMutex_);
    stopping_ = true;
  }
  pauseWake_.notify_all();
  for (HttpFront* front : {login_.get(), game_.get()}) {
    if (!front) continue;
    if (front->thread.joinable()) front->waitUntilListening();
    front->server.stop();
    if (front->thread.joinable()) front->thread.join();
  }
  if (chat_) chat_->stop();
  std::string error;
  if (service_ && !saveState(&error)) warnings_.push_back("state not saved: " + error);
  login_.reset();
  game_.reset();
  running_ = false;
}

}  // namespace devserver
