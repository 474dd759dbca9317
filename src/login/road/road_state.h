#pragma once
// What the screens of the login road share: the login globals, the server list of the last login reply, the
// chosen server and the screens' roots on the scene. One LoginRoadState per run (a part of the run), made
// with the road before its screens; the login screen (login_layer.h), its server list (server_list.h), the
// entering screen (entering_layer.h) and character creation (role_create.h) each hold it by reference, so
// none of them reads another's fields. They include each other from the bottom up: this state; the entering
// screen; character creation; the server list, which starts the entering and the creation; the login screen,
// which holds the server list. None includes a screen above it.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "engine/scene/node.h"
#include "login/road/login_channels.h"

// The local-storage key of the last server entered on this device.
inline constexpr const char* kServerIdKey = "ServerId";

// The globals of the chosen server.
struct ServerChoice {
  double LOGIN_SERVER_ID = 1;
  std::string LOGIN_SERVER_NAME;
  std::string LOGIN_GAME_SERVER_1;  // "http://" + game_server1 + "/"
  std::string LOGIN_GAME_SERVER_2;  // game_server2
};

struct LoginRoadState {
  // ---- the login globals
  // The channel id, read from the native part when the login screen opens; empty before.
  std::string SDK_PLATFORM;
  // The last typed user id sent (none after a typed id that was no number).
  std::optional<double> TESTUSERID = 1;
  std::string QH_360_USERID;
  std::string ACCESS_TOKEN;

  // ---- the servers
  // The server list of the last successful login reply (a JSON array); none until the first.
  std::optional<nlohmann::json> RegionInfo;
  ServerChoice choice;

  // ---- the road's screens on the scene; the entering screen's end takes both away
  engine::WeakHandle<engine::Node> loginScreen;
  engine::WeakHandle<engine::Node> creationScreen;

  // The row of the channel's differences.
  const ChannelVariant& variant() const { return channelVariant(SDK_PLATFORM); }
  // The channel id the road goes by: SDK_PLATFORM once read, the native part's before.
  std::string sdkPlatform() const;
  // The login start's server step: the stored server id, both addresses emptied.
  void resetServerForLogin();
};

// A small popup with one OK button over the road's screens.
void showRoadNotice(const std::string& text);
