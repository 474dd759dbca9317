/*
 * Builds one run's components, ends them together and tracks which run is current. Each component
 * is constructed from those made before it, so build() depends on its order: configuration before
 * texts, both before the request path, and the player document before the attributes. beginRun()
 * frees runs that ended earlier, ends the current one, then creates and builds the next. Ending
 * and destroying are separate steps: endRun() shuts a run down and parks it in a list, and
 * releaseEndedRuns() destroys what is parked there.
 */
#include "core/run.h"

#include <stdexcept>
#include <string>

#include "engine/scene/error_boundary.h"
#include "engine/net/http_client.h"
#include "engine/scene/log.h"
#include "native/native_part.h"

Run::Run(RunServices services) : services_(std::move(services)) {
  // seams_ is set for the whole life of the run, so build() and seams() dereference it without a
  // null check.
  seams_ = services_.seams ? services_.seams : &emptySeams_;
  // The two signing functions are filled in separately: a caller that supplies a signature but no
  // urlEncode keeps its signature and gets the native urlEncode.
  if (!services_.signing.signature || !services_.signing.urlEncode) {
    RequestSigning native = nativeRequestSigning();
    if (!services_.signing.signature) services_.signing.signature = native.signature;
    if (!services_.signing.urlEncode) services_.signing.urlEncode = native.urlEncode;
  }
}

Run::~Run() {
  // Ending comes first, while parts and components still exist, because the end callbacks may use
  // them. After an earlier end() this call returns at once.
  end();
  releaseParts();
}

// Pops from the back because a vector does not promise in which order clear() destroys its
// elements, and a later part may refer to an earlier one.
void Run::releaseParts() {
  while (!parts_.empty()) parts_.pop_back();
}

template <class T>
T& Run::built(const std::unique_ptr<T>& p, const char* what) {
  // RunView catches exactly this exception type to report a missing component as null, so changing
  // the type would break its getters.
  if (!p) throw std::logic_error(std::string(what) + " is not built yet in this run");
  return *p;
}

GameData& Run::gameData() { return built(gameData_, "the game-data holder"); }
GameConfig& Run::config() { return built(config_, "the build configuration"); }
MultiLanTables& Run::lan() { return built(lan_, "the localisation"); }
HttpRequestPath& Run::requestPath() { return built(requestPath_, "the request path"); }
engine::HttpTransport& Run::transport() { return services_.transport ? *services_.transport : engine::httpClient(); }
ChatSocket& Run::chat() { return built(chat_, "the chat socket"); }
SharedConstants& Run::constants() { return built(constants_, "the shared constants"); }
EditionTables& Run::editionTables() { return built(editionTables_, "the per-edition tables"); }
M& Run::sound() { return built(sound_, "the sound switches"); }
UserInfo& Run::userInfo() { return built(userInfo_, "the player document"); }
UserAttr& Run::userAttr() { return built(userAttr_, "the attributes"); }
LevelChange& Run::levelChange() { return built(levelChange_, "the level change"); }

void Run::atEnd(std::function<void()> fn) {
  // Empty functions are dropped here, since end() calls each entry without testing it.
  if (fn) atEnd_.push_back(std::move(fn));
}

void Run::build(const RunBuilders& builders) {
  UiSeams& seams = *seams_;
  // The notes are looked up when shown, so a toolkit that fills its slots later is still heard.
  FloatingNotes notes{[&seams](const std::string& text) {
                        if (seams.notes.note) seams.notes.note(text);
                      },
                      [&seams](const std::vector<NoteLine>& lines) {
                        if (seams.notes.noteList) seams.notes.noteList(lines);
                      }};

  gameData_ = std::make_unique<GameData>();

  config_ = std::make_unique<GameConfig>();
  config_->setLoginAddress(services_.loginAddress);
  config_->LoadConfig();

  lan_ = std::make_unique<MultiLanTables>();
  lan_->loadString(*config_);

  engine::HttpTransport& transport = this->transport();
  // The settings below keep raw pointers to the configuration and the texts. Both members are
  // declared before requestPath_, so they are destroyed after it. The settings are functions, so a
  // value set later, such as bTestVersion, is seen when it is asked for.
  GameConfig* config = config_.get();
  MultiLanTables* lan = lan_.get();
  requestPath_ = std::make_unique<HttpRequestPath>(HttpRequestPathDeps{
      transport,
      services_.signing,
      &seams.requestUi,
      engine::director().scheduler(),
      RequestPathSettings{
          [config] { return config->GetLoginAddress(); },
          [config] { return config->GetIsRelease(); },
          [this] { return bTestVersion; },
          [lan](const std::string& key) { return lan->MultiLan(key); },
          [&seams] {
            if (seams.exitGame) seams.exitGame();
          },
      },
  });

  chat_ = std::make_unique<ChatSocket>();

  engine::Director& director = engine::director();
  constants_ = std::make_unique<SharedConstants>(
      *lan_, engine::Size(static_cast<float>(director.windowWidth()), static_cast<float>(director.windowHeight())));
  constants_->setNoteFn(notes.note);

  editionTables_ = std::make_unique<EditionTables>(*config_);

  requestEntry_.path = requestPath_.get();
  requestEntry_.editionTables = editionTables_.get();
  setRequestEntry(&requestEntry_);

  sound_ = std::make_unique<M>();

  // The player document, attributes and level change are still null here. A screen builder that
  // asks for one directly gets std::logic_error, so it has to defer the lookup to the moment of
  // use.
  for (const auto& b : builders.screens)
    if (b) b(*this);

  userInfo_ = std::make_unique<UserInfo>(*gameData_, *lan_, UserInfoViews{}, notes);
  userAttr_ = std::make_unique<UserAttr>(*gameData_, *lan_, *userInfo_, AttrViews{{}, {}, notes});
  // The attributes need the player document at construction, so the document receives its
  // equipment check afterwards, which closes the circle between the two.
  userInfo_->setBetterEquipmentCheck(userAttr_->betterEquipmentCheck());

  M* sound = sound_.get();
  LevelChangeHooks levelHooks;
  levelHooks.playEffect = [sound](const std::string& file) { sound->playEffect(file); };
  levelHooks.sdkPlatform = [] { return native::platform().getSdkPlatform(); };
  levelHooks.sdkExtraFunction = [](const native::SdkFields& fields) { native::platform().sdkExtraFunction(fields); };
  levelChange_ = std::make_unique<LevelChange>(*userInfo_, *userAttr_, *lan_, std::move(levelHooks));

  for (const auto& b : builders.late)
    if (b) b(*this);
}

void Run::end() {
  if (ended_) return;
  // Set before any work, so an end() called again from a callback below returns immediately
  // instead of running the callbacks twice.
  ended_ = true;
  // The token dies before anything else is shut down, so callbacks that check it already see the
  // run as over.
  lifetime_.end();
  // Either pointer is null when build() threw before reaching that component.
  if (requestPath_) requestPath_->end();
  if (chat_) chat_->socketClose();
  for (auto it = atEnd_.rbegin(); it != atEnd_.rend(); ++it) engine::guard("end of run", *it);
  atEnd_.clear();
  // Cleared only if it still points at this run, so an entry installed by someone else survives.
  if (currentRequestEntry() == &requestEntry_) setRequestEntry(nullptr);
  // The runs sit in a function-local static, so a run may be destroyed at program exit, when the
  // director can already be gone. A running scene that is not this run's is left alone.
  if (engine::directorAlive()) {
    engine::Scene* s = scene.get();
    if (s && engine::director().getRunningScene() == s) engine::director().endScene();
  }
  scene.reset();
}

// ---- the current run

namespace {

struct Runs {
  std::unique_ptr<Run> current;
  std::vector<std::unique_ptr<Run>> ended;
};

Runs& runs() {
  static Runs r;
  return r;
}

}  // namespace

Run& run() {
  if (!runs().current) throw std::logic_error("no run is active");
  return *runs().current;
}

bool hasRun() { return runs().current != nullptr; }

Run& beginRun(RunServices services, const RunBuilders& builders) {
  // Only runs that ended before this call go: the reset itself may come from a handler of the current run.
  releaseEndedRuns();
  // With run A current and nothing parked, this call parks A and makes B current; the next
  // beginRun() destroys A and parks B.
  endRun();
  Runs& r = runs();
  r.current = std::make_unique<Run>(std::move(services));
  try {
    r.current->build(builders);
  } catch (...) {
    endRun();
    throw;
  }
  return *r.current;
}

void endRun() {
  Runs& r = runs();
  if (!r.current) return;
  // Taken out of `current` first, so that code run while it ends already sees no run.
  std::unique_ptr<Run> old = std::move(r.current);
  old->end();
  r.ended.push_back(std::move(old));
}

void releaseEndedRuns() {
  Runs& r = runs();
  // Last ended first; a run's destructor never starts another run, so the list cannot change underneath.
  while (!r.ended.empty()) {
    // The run leaves the list before it is destroyed, so its destructor never finds itself in
    // there.
    std::unique_ptr<Run> last = std::move(r.ended.back());
    r.ended.pop_back();
    last.reset();
  }
}

std::size_t endedRunsKept() { return runs().ended.size(); }
