#include "ui/ui_context.h"

#include "core/data/constants.h"
#include "core/data/game_config.h"
#include "core/data/multi_lan.h"
#include "core/run.h"
#include "engine/scene/director.h"
#include "ui/toolkit/text_helpers.h"

namespace {

// The run's context; the run sets it when it is built and clears it when it ends.
UiContext* gContext = nullptr;

// The title points of the editions other than DUN, for builders used without a run.
TitleConfigs defaultTitleConfigs() {
  auto at = [](engine::Size s, float y) { return engine::Vec2(s.width * 0.5f, s.height * y); };
  return {at(POPUP_SIZE_MAX, 0.96f), at(POPUP_SIZE_BIG, 0.96f), at(POPUP_SIZE_MID, 0.95f), at(POPUP_SIZE_SML, 0.9f)};
}

}  // namespace

void setUiContext(UiContext* context) { gContext = context; }
UiContext* currentUiContext() { return gContext; }

void buildUiContext(Run& run) {
  UiContext& ctx = run.part<UiContext>();
  ctx.lan = &run.lan();
  ctx.config = &run.config();
  ctx.gameData = &run.gameData();
  ctx.edition = &run.editionTables();
  ctx.winSize = engine::director().designSize();
  ctx.commonScale = 1;
  setUiContext(&ctx);
  // A release build's modules print nothing from the moment they load, not only once the main frame exists.
  if (run.config().GetIsRelease()) setCclogSilenced(true);
  run.atEnd([&ctx] {
    if (gContext == &ctx) gContext = nullptr;
  });
}

std::string uiText(const std::string& key) {
  if (gContext && gContext->lan) return gContext->lan->MultiLan(key);
  return key;
}

std::string uiTitleText(const std::string& key) {
  if (gContext && gContext->lan) return gContext->lan->KHMultiLan(key);
  return key;
}

bool uiIs9Sprite() { return gContext && gContext->edition ? gContext->edition->IS_9_SPRITE : true; }

TitleConfigs uiTitleConfigs() {
  return gContext && gContext->edition ? gContext->edition->TITLE_CONFIGS : defaultTitleConfigs();
}

engine::Size uiWinSize() { return gContext ? gContext->winSize : CommonSize; }

float uiCommonScale() { return gContext ? static_cast<float>(gContext->commonScale) : 1.0f; }

std::string uiBuildLanguage() { return gContext && gContext->config ? gContext->config->GetLanguage() : std::string(); }
