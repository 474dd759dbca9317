#pragma once
// The three stand-in servers together: login and game server over HTTP (cpp-httplib), the chat server over
// TCP, one shared state, one fault plan. Used by the `devserver` program and, in-process, by the tests.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devserver/chat_server.h"
#include "devserver/dev_state.h"
#include "devserver/fault.h"
#include "devserver/game_service.h"

namespace devserver {

struct DevServerOptions {
  std::string bindHost = "127.0.0.1";  // loopback only: these servers are for one machine
  int loginPort = 0;                   // 0: a free port
  int gamePort = 0;
  int chatPort = 0;
  std::string fixturesDir;             // empty: $CLIENT_SOURCE_DIR/devserver/fixtures, else devserver/fixtures
  std::string resourcesDir;            // empty: $CLIENT_RESOURCES, else resources
  std::string stateFile;               // empty: the state lives in memory only
  // A player document whose fields go over the new player fixture's (a JSON merge patch: objects merge, anything
  // else replaces, null removes) for every account made: a play's starting account. Empty: the fixture as it is.
  std::string newPlayerFile;
  std::optional<std::string> signKey;  // none: $CLIENT_SIGN_KEY, else the empty key (as the client then signs)
  FaultSettings fault;
  NoticeFault noticeFault = NoticeFault::None;
  bool fightPacing = true;
  bool idleBoxes = true;  // false: the idle fights find no treasure box (--no-idle-boxes)
  double systemLineSeconds = 90;  // 0: none by themselves
  double broadcastSeconds = 60;
  // The clock below the servers' own, seconds since the epoch; the system clock when empty. The servers' clock
  // starts at this clock's reading, or where the loaded state's clock stood when that is later (a state saved by
  // servers whose time ran faster goes on from where it was, never back), plus clockOffset, and from there runs
  // timeScale times as fast.
  std::function<double()> now;
  uint64_t seed = 20240601;
  double timeScale = 1;    // game seconds per real second, as the client's --time-scale
  double clockOffset = 0;  // seconds the servers' clock starts ahead: time away from the accounts of the state
};

struct DevServerPorts {
  int login = 0;
  int game = 0;
  int chat = 0;
};

bool isLoopbackAddress(const std::string& host);

class DevServers {
 public:
  DevServers();
  ~DevServers();
  DevServers(const DevServers&) = delete;
  DevServers& operator=(const DevServers&) = delete;

  bool start(const DevServerOptions& options, std::string* error);
  // Stops all three (saving the state when a state file is set); waits for requests in flight.
  void stop();
  bool running() const { return running_; }

  DevServerPorts ports() const { return ports_; }
  std::string loginAddress() const;  // "http://127.0.0.1:PORT/", the client's LoginAddress
  std::vector<std::string> warnings() const { return warnings_; }

  SharedState& state() { return state_; }
  GameService& service() { return *service_; }
  ChatServer& chat() { return *chat_; }
  void setFault(const FaultSettings& settings) { faults_.set(settings); }
  // The members the "dropfield" fault has left out of replies since it was set.
  std::vector<DroppedField> droppedFields() const { return faults_.droppedFields(); }
  bool saveState(std::string* error);
  std::vector<RequestRecord> requestLog() const;
  // The notice requests that the late notice fault holds now.
  int noticesHeld();

 private:
  struct HttpFront;
  bool startHttp(HttpFront& front, ServerRole role, int port, std::string* error);
  void serve(ServerRole role, const std::string& path, const std::string& body, std::optional<double> clientAt,
             int& status, std::string& reply, std::string& contentType, bool& drop);
  bool pause(int milliseconds);
  // Holds a late notice until the game server has answered its next fight; false when the servers stop first.
  bool holdUntilNextFight();

  DevServerOptions options_;
  SharedState state_;
  FaultPlan faults_;
  std::unique_ptr<GameService> service_;
  std::unique_ptr<ChatServer> chat_;
  std::unique_ptr<HttpFront> login_;
  std::unique_ptr<HttpFront> game_;
  DevServerPorts ports_;
  std::vector<std::string> warnings_;
  bool running_ = false;
  std::mutex pauseMutex_;
  std::condition_variable pauseWake_;
  bool stopping_ = false;
  uint64_t fightsAnswered_ = 0;  // under pauseMutex_, as is noticesHeld_
  int noticesHeld_ = 0;
};

}  // namespace devserver
