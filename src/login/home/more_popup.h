#pragma once
// The "more" popup of the home page: the privacy-policy page (opened in the device's browser by the native
// part), logout, and, in multi-language builds only, the language panel. A change of language is stored under
// "Language" and takes effect through a full restart, whose loading step reads the new language's texts and
// sheet.
#include <array>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/run_view.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"

class EditionTables;
class GameConfig;
class MultiLanTables;
namespace engine {
class LocalStorage;
}

// One language button of the panel. Its tag is the device-language id of its language.
struct LanguageButton {
  const char* button;
  const char* label;
  const char* labelKey;
  const char* code;
  int deviceLanguageId;
};
inline constexpr std::array<LanguageButton, 8> kLanguageButtons = {{{"btEN", "lbLanEn", "lan_change_en", "EN", 0},
                                                                    {"btTW", "lbLanTw", "lan_change_tw", "TW", 1},
                                                                    {"btGE", "lbLanGe", "lan_change_ge", "GE", 2},
                                                                    {"btRU", "lbLanRu", "lan_change_ru", "RU", 3},
                                                                    {"btKO", "lbLanKo", "lan_change_ko", "KO", 4},
                                                                    {"btJP", "lbLanJp", "lan_change_jp", "JP", 5},
                                                                    {"btFR", "lbLanFr", "lan_change_fr", "FR", 6},
                                                                    {"btPT", "lbLanPt", "lan_change_pt", "PT", 7}}};
// The code of a language button's tag; any other tag is "EN".
std::string languageCodeForTag(int tag);

// The privacy page: the publisher's address (the build setting "PublisherAddress" of GameConfig.json) and the
// page's path. Empty when the build names no publisher address.
inline constexpr const char* kPrivacyPath = "/en/privacypolicy.html";
inline constexpr const char* kPublisherAddressKey = "PublisherAddress";
std::string privacyPageAddress(const GameConfig& config);

struct MoreDeps : RunView {
  // Where "Language" is stored (empty: engine::localStorage()).
  std::function<engine::LocalStorage&()> storage;
  // The profile's logout confirmation and its restart.
  std::function<void()> onLogoutBtnClick;
  std::function<void()> onSureLogout;
  // Opens a page in the device's browser (empty: the native platform's openUrl).
  std::function<void(const std::string& url)> openUrl;
};

class HomeMore;

// `GameHomeMoreLayer`: the popup of the layout "GameHomeMoreLayer".
class GameHomeMoreLayer : public engine::LayoutOwner {
 public:
  explicit GameHomeMoreLayer(HomeMore& more);
  // Loads and fills the popup (the data table is not read); the returned root owns the instance.
  static std::unique_ptr<engine::Node> create(HomeMore& more, const nlohmann::json& data);

  void onClickClose(engine::Node& sender);
  void onClickPrivacy(engine::Node& sender);
  void onClickLogout(engine::Node& sender);
  void onClickChangeLan(engine::Node& sender);
  void onClickChangeLanguage(engine::Node& sender);

  engine::Node* swallowLayerSmall = nullptr;
  engine::Node* tanLayer = nullptr;
  engine::Node* layerChangeLan = nullptr;
  engine::Label* lbTitle = nullptr;
  engine::Label* lbPrivacy = nullptr;
  engine::Label* lbLogout = nullptr;
  engine::Label* lbChangeLan = nullptr;
  engine::Label* lbChangeLanTitle = nullptr;
  engine::Button* btPrivacy = nullptr;
  engine::Button* btLogout = nullptr;
  engine::Button* btChangeLan = nullptr;
  engine::Button* btClose = nullptr;
  engine::Button* btCloseChangeLan = nullptr;
  std::array<engine::Button*, 8> languageButtons{};
  std::array<engine::Label*, 8> languageLabels{};
  engine::Node* root = nullptr;

 private:
  HomeMore& more_;
};

// The "more" popup's part of the run.
class HomeMore {
 public:
  HomeMore() = default;
  HomeMore(const HomeMore&) = delete;
  HomeMore& operator=(const HomeMore&) = delete;

  void configure(MoreDeps deps) { deps_ = std::move(deps); }
  MoreDeps& deps() { return deps_; }
  engine::LifetimeToken token() const { return life_.token(); }

  // `onMainMore`: a new popup on the popup layer.
  void onMainMore();
  GameHomeMoreLayer* popup() const;

  // The language switch for a language button's tag: nothing for the language in use; otherwise the
  // confirmation, whose "button_ok" runs switchLanguage.
  void changeLanguage(int tag);
  // Unloads the sheet of the language in use, stores the code, restarts.
  void switchLanguage(const std::string& code);
  void openPrivacy();

  std::string text(const std::string& key) const;
  std::string khText(const std::string& key) const;
  bool multiLanguage() const;

 private:
  std::string currentLanguage() const;
  engine::LocalStorage& storage() const;

  MoreDeps deps_;
  engine::WeakHandle<engine::Node> popup_;
  engine::Lifetime life_;
};
