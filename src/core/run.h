#pragma once
// One run of the game: all game state, from the reset that builds it (ModulesClear) to the restart that ends it
// (gameEntrance). Every reset throws the old run away and builds a new one, so every component starts from its
// start values by construction; the entry step and its update screen live outside, in start_up.h.
//
// Ending a run ends everything it started at once: every timer, native-event listener, HTTP completion and
// frame hook tied to token() (or to the run's scene), the request path, the chat connection and the scene with
// its screens, popups and actions. After end() no code of the run executes again; a late reply is dropped.
//
// The run holds the core components in their build order and, for the subsystems above core (which core may not
// include), a store of parts by type: run.part<FrameState>() makes the part on first use and the run destroys
// the parts, last made first, before its own components.
//
// The current run is reached through run(); nothing else of the game's state lives at namespace scope.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "core/data/constants.h"
#include "core/data/edition_tables.h"
#include "core/data/game_config.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/chat_socket.h"
#include "core/net/http_request.h"
#include "core/net/http_send.h"
#include "core/player/level_change.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "core/start/sound.h"
#include "core/ui_seams.h"
#include "engine/scene/director.h"
#include "engine/scene/lifetime.h"

namespace engine {
class HttpTransport;
}

class Run;
using RunBuilder = std::function<void(Run&)>;

// The builders of the subsystems above core, called by every reset at their place in the build order.
struct RunBuilders {
  // The main frame with every screen of subsystems 2 to 10, then the login screen: after the per-edition tables.
  std::vector<RunBuilder> screens;
  // The remaining popups and pickers: after the player document and the attributes.
  std::vector<RunBuilder> late;
};

// What a run is given from outside.
struct RunServices {
  engine::HttpTransport* transport = nullptr;  // nullptr: engine::httpClient()
  RequestSigning signing;                      // an empty function: the installed native helper's
  UiSeams* seams = nullptr;                    // nullptr: a run without UI (popups and notes show nothing)
  std::string loginAddress;                    // the program's own login address; empty: the configuration's
};

class Run {
 public:
  explicit Run(RunServices services);
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Builds the components in the reset's order: game-data holder, build configuration, localisation, request
  // path, chat socket, shared constants, per-edition tables, sound switches, the screen builders, player
  // document, attributes, level change, the late builders. A broken build (configuration or localisation
  // missing) throws; the caller ends the run.
  void build(const RunBuilders& builders);
  // Ends the run now (see the top of this file); the object stays until it is released. Safe to repeat.
  void end();
  bool ended() const { return ended_; }

  // The owner token of everything the run starts; dead once the run has ended.
  engine::LifetimeToken token() const { return lifetime_.token(); }
  // Runs when the run ends, the last registered first: a subsystem unhooks what it pointed at the run.
  void atEnd(std::function<void()> fn);

  // ---- core components (each throws std::logic_error when asked for before it is built)
  GameData& gameData();
  GameConfig& config();
  MultiLanTables& lan();
  HttpRequestPath& requestPath();
  ChatSocket& chat();
  SharedConstants& constants();
  EditionTables& editionTables();
  M& sound();
  UserInfo& userInfo();
  UserAttr& userAttr();
  LevelChange& levelChange();
  RequestEntry& requestEntry() { return requestEntry_; }
  // What the run's requests and fetches go over: the transport it was given, else the engine's client.
  engine::HttpTransport& transport();
  UiSeams& seams() { return *seams_; }

  // `bTestVersion`: set by the loading step from the build configuration.
  bool bTestVersion = false;
  // The one scene of the run, made by the loading step; discarded when the run ends.
  engine::WeakHandle<engine::Scene> scene;

  // ---- parts of the higher subsystems
  template <class T>
  T& part() {
    if (T* found = findPart<T>()) return *found;
    auto holder = std::make_unique<Holder<T>>();
    T& made = holder->value;
    parts_.push_back({std::type_index(typeid(T)), std::move(holder)});
    return made;
  }
  template <class T>
  T* findPart() {
    for (auto& p : parts_)
      if (p.type == std::type_index(typeid(T))) return &static_cast<Holder<T>*>(p.holder.get())->value;
    return nullptr;
  }
  std::size_t partCount() const { return parts_.size(); }

 private:
  struct HolderBase {
    virtual ~HolderBase() = default;
  };
  template <class T>
  struct Holder final : HolderBase {
    T value{};
  };
  struct PartEntry {
    std::type_index type;
    std::unique_ptr<HolderBase> holder;
  };

  template <class T>
  static T& built(const std::unique_ptr<T>& p, const char* what);
  void releaseParts();

  RunServices services_;
  UiSeams emptySeams_;
  UiSeams* seams_;
  engine::Lifetime lifetime_;
  bool ended_ = false;
  std::vector<std::function<void()>> atEnd_;
  RequestEntry requestEntry_;

  std::unique_ptr<GameData> gameData_;
  std::unique_ptr<GameConfig> config_;
  std::unique_ptr<MultiLanTables> lan_;
  std::unique_ptr<HttpRequestPath> requestPath_;
  std::unique_ptr<ChatSocket> chat_;
  std::unique_ptr<SharedConstants> constants_;
  std::unique_ptr<EditionTables> editionTables_;
  std::unique_ptr<M> sound_;
  std::unique_ptr<UserInfo> userInfo_;
  std::unique_ptr<UserAttr> userAttr_;
  std::unique_ptr<LevelChange> levelChange_;
  std::vector<PartEntry> parts_;
};

// The current run; throws std::logic_error while none is current (before the first reset, after a restart).
Run& run();
bool hasRun();

// Releases the runs ended before, ends the current one, makes a new run current and builds it (builders reach
// it through run() too). When the build throws, the new run is ended and the exception goes on.
Run& beginRun(RunServices services, const RunBuilders& builders);
// Ends the current run; the object is kept until releaseEndedRuns, because the restart may be called from a
// handler of the run itself, which must not be destroyed under it.
void endRun();
void releaseEndedRuns();
std::size_t endedRunsKept();
