/*
 * Builds the popup from its layout and carries its button clicks into HomeMore, which holds the
 * callbacks, the text lookups and the language switch. The popup's root node owns the
 * GameHomeMoreLayer, while HomeMore keeps just a weak handle, so taking the root off the popup
 * layer ends the popup. A language click travels from button tag to code, through a confirmation,
 * to the stored setting and the restart callback. Several lookups ask the configured providers
 * first and then fall back on the UI context.
 */
#include "login/home/more_popup.h"

#include <utility>

#include "core/data/constants.h"
#include "core/data/edition_tables.h"
#include "core/data/game_config.h"
#include "core/net/json_access.h"
#include "core/data/multi_lan.h"
#include "engine/platform/local_storage.h"
#include "engine/scene/log.h"
#include "engine/render/sprite_frames.h"
#include "native/native_part.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/ui_context.h"
#include "ui/toolkit/widget_builders.h"

namespace {

using json = nlohmann::json;

// Taken off the title's y in create to find the lower edge of the plate.
constexpr float kTitlePlateHalfHeight = 25;

// Ties the life of the layer object to the node tree. popup() also recognises the popup by this
// type.
class MorePopupRoot final : public PopupRoot {
 public:
  std::unique_ptr<GameHomeMoreLayer> owner;
};

}  // namespace

std::string languageCodeForTag(int tag) {
  // Tag 3 gives "RU"; a tag without a row, such as 8 or -1, falls through to the default.
  for (const LanguageButton& b : kLanguageButtons)
    if (b.deviceLanguageId == tag) return b.code;
  return "EN";
}

std::string privacyPageAddress(const GameConfig& config) {
  std::string base = jsonx::textOr(config.configTable(), kPublisherAddressKey);
  if (base.empty()) return {};
  while (!base.empty() && base.back() == '/') base.pop_back();
  // kPrivacyPath starts with a slash, so the trailing ones were stripped first: "host//" becomes
  // "host/en/privacypolicy.html".
  return base + kPrivacyPath;
}

// ---- GameHomeMoreLayer

GameHomeMoreLayer::GameHomeMoreLayer(HomeMore& more) : more_(more) {
  // Names must match those in the layout. They are registered here because create hands the
  // finished object straight to loadLayout.
  bindMember("swallowLayerSmall", swallowLayerSmall);
  bindMember("tanLayer", tanLayer);
  bindMember("layerChangeLan", layerChangeLan);
  bindMember("lbTitle", lbTitle);
  bindMember("lbPrivacy", lbPrivacy);
  bindMember("lbLogout", lbLogout);
  bindMember("lbChangeLan", lbChangeLan);
  bindMember("lbChangeLanTitle", lbChangeLanTitle);
  bindMember("btPrivacy", btPrivacy);
  bindMember("btLogout", btLogout);
  bindMember("btChangeLan", btChangeLan);
  bindMember("btClose", btClose);
  bindMember("btCloseChangeLan", btCloseChangeLan);
  // Row i of the table fills slot i of both arrays, and create relies on that pairing to set the
  // labels. A longer table needs longer arrays.
  for (std::size_t i = 0; i < kLanguageButtons.size(); ++i) {
    bindMember(kLanguageButtons[i].button, languageButtons[i]);
    bindMember(kLanguageButtons[i].label, languageLabels[i]);
  }
  bindHandler("onClickClose", &GameHomeMoreLayer::onClickClose);
  bindHandler("onClickPrivacy", &GameHomeMoreLayer::onClickPrivacy);
  bindHandler("onClickLogout", &GameHomeMoreLayer::onClickLogout);
  bindHandler("onClickChangeLan", &GameHomeMoreLayer::onClickChangeLan);
  bindHandler("onClickChangeLanguage", &GameHomeMoreLayer::onClickChangeLanguage);
}

std::unique_ptr<engine::Node> GameHomeMoreLayer::create(HomeMore& more, const json& /*data*/) {
  auto root = std::make_unique<MorePopupRoot>();
  root->setContentSize(CommonSize);
  root->owner = std::make_unique<GameHomeMoreLayer>(more);
  GameHomeMoreLayer& self = *root->owner;
  engine::LayoutResult layout = engine::loadLayout("login/home/GameHomeMoreLayer", self);
  root->addChild(std::move(layout.root));
  // A plain back pointer: the root owns this object, so an owning pointer would form a cycle.
  self.root = root.get();

  SetTouchEventForLayer(*self.swallowLayerSmall, [](const engine::Touch&) {});
  self.lbTitle->setString(more.khText("title_moreduo"));
  self.lbPrivacy->setString(more.text("game_more_privacy"));
  self.lbLogout->setString(more.khText("lbBtnMoreLogout"));
  self.lbChangeLan->setString(more.khText("lbChangeLan"));
  self.lbChangeLanTitle->setString(more.khText("lbChangeLan"));
  const bool multi = more.multiLanguage();
  if (multi) {
    for (std::size_t i = 0; i < kLanguageButtons.size(); ++i)
      self.languageLabels[i]->setString(more.text(kLanguageButtons[i].labelKey));
  } else {
    // A single-language build offers no way to the language panel; the two other buttons stand in the middle of
    // the space under the title plate.
    self.btChangeLan->setVisible(false);
    self.lbChangeLan->setVisible(false);
    // With the title at 425 the middle is (425 - 25) / 2 = 200. Buttons at 260 and 180 average
    // 220, so the shift is -20 and they land at 240 and 160, their gap unchanged.
    const float middle = (self.lbTitle->getPositionY() - kTitlePlateHalfHeight) / 2;
    const float shift = middle - (self.btPrivacy->getPositionY() + self.btLogout->getPositionY()) / 2;
    for (engine::Node* n : {static_cast<engine::Node*>(self.btPrivacy), static_cast<engine::Node*>(self.lbPrivacy),
                            static_cast<engine::Node*>(self.btLogout), static_cast<engine::Node*>(self.lbLogout)})
      n->setPositionY(n->getPositionY() + shift);
  }
  self.layerChangeLan->setVisible(false);
  self.tanLayer->setVisible(true);
  return root;
}

void GameHomeMoreLayer::onClickClose(engine::Node&) {
  // The root owns this object, so removal can destroy it; touch no member after this call.
  if (root) root->removeFromParent();
}

void GameHomeMoreLayer::onClickPrivacy(engine::Node&) { more_.openPrivacy(); }

void GameHomeMoreLayer::onClickLogout(engine::Node&) {
  if (more_.deps().onLogoutBtnClick) more_.deps().onLogoutBtnClick();
}

void GameHomeMoreLayer::onClickChangeLan(engine::Node&) {
  layerChangeLan->setVisible(true);
  tanLayer->setVisible(false);
}

// One handler serves the language buttons; the sender's tag tells them apart.
void GameHomeMoreLayer::onClickChangeLanguage(engine::Node& sender) { more_.changeLanguage(sender.getTag()); }

// ---- HomeMore

std::string HomeMore::text(const std::string& key) const {
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  return lan ? lan->MultiLan(key) : uiText(key);
}

std::string HomeMore::khText(const std::string& key) const {
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  return lan ? lan->KHMultiLan(key) : uiTitleText(key);
}

bool HomeMore::multiLanguage() const {
  const EditionTables* tables = deps_.editionTables ? deps_.editionTables() : nullptr;
  // Without a provider or a context the answer is false, which gives the single-language popup.
  if (!tables) {
    if (const UiContext* ctx = currentUiContext()) tables = ctx->edition;
  }
  return tables && tables->IS_MORE_LANGUAGE;
}

std::string HomeMore::currentLanguage() const {
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  if (!lan) {
    if (const UiContext* ctx = currentUiContext()) lan = ctx->lan;
  }
  // The empty result equals no language code, so changeLanguage then goes on to the confirmation.
  return lan ? lan->getLanguage() : std::string();
}

engine::LocalStorage& HomeMore::storage() const { return deps_.storage ? deps_.storage() : engine::localStorage(); }

void HomeMore::onMainMore() {
  engine::Layer* layer = popupLayer();
  if (!layer) return;
  popup_ = engine::WeakHandle<engine::Node>(layer->addChild(GameHomeMoreLayer::create(*this, json::object())));
}

GameHomeMoreLayer* HomeMore::popup() const {
  // A popup already gone gives a null handle, and the cast passes that on as null.
  auto* root = dynamic_cast<MorePopupRoot*>(popup_.get());
  return root ? root->owner.get() : nullptr;
}

void HomeMore::openPrivacy() {
  const GameConfig* config = deps_.config ? deps_.config() : nullptr;
  if (!config) {
    if (const UiContext* ctx = currentUiContext()) config = ctx->config;
  }
  const std::string url = config ? privacyPageAddress(*config) : std::string();
  if (url.empty()) {
    engine::logLine("more: the build names no publisher address, so there is no privacy page to open");
    return;
  }
  if (deps_.openUrl) {
    deps_.openUrl(url);
  } else {
    native::platform().openUrl(url);
  }
}

void HomeMore::changeLanguage(int tag) {
  const std::string code = languageCodeForTag(tag);
  // Tapping the language in use ends here, with no dialog and no restart.
  if (code == currentLanguage()) return;
  auto label = CreateCommonLabel(text("lan_change_sure"), std::nullopt, FontSize3);
  // The dialog can outlast this object, so the callback tests the token before it uses the
  // captured pointer.
  engine::LifetimeToken alive = life_.token();
  CreateSmallPopupWithCancel(std::nullopt, std::move(label),
                             [this, alive, code] {
                               if (alive) switchLanguage(code);
                             },
                             true);
}

void HomeMore::switchLanguage(const std::string& code) {
  engine::SpriteFrameCache& cache = engine::SpriteFrameCache::instance();
  // The sheet is named after the language being left, for example "Language_EN" when going from EN
  // to JP. It is unloaded before the purge so that its images can count as unused.
  cache.unloadSheet("Language_" + currentLanguage());
  cache.removeUnusedImages();
  storage().setString(MultiLanTables::kStoredLanguageKey, code);
  // Runs last, because the restart reads the code stored above.
  if (deps_.onSureLogout) deps_.onSureLogout();
}
