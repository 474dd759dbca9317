#pragma once
// Collect and exchange, kind 20 (`ACT_TYPE_EXC`, present while the activity block carries an `exchange` record):
// up to four groups, each naming the items to collect and the items given for them. The panel shows one tab per
// group, the chosen group's needs with the amounts held and its rewards; the exchange button trades the chosen
// group once when the bag holds everything it needs. The chosen group lasts for the run.
//
// A reply both gives and takes: the taken props leave the bag first, then the gains (which carry each stack's new
// whole record) are applied, so a prop that is both used and given is not taken twice.
#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "events/registry/activity_registry.h"

// The tab looks and titles of groups 1 to 4: normal picture, chosen picture (the disabled look), title key.
struct ExchangeTabLook {
  const char* normal;
  const char* chosen;
  const char* title;
};
extern const std::array<ExchangeTabLook, 4> kExchangeTabs;
inline constexpr float kExchangeTabStep = 130;
inline constexpr float kExchangeStripMiddle = 300;
// The x of tab i (from 1) of c on the strip: side by side 130 apart, centred on 300.
float exchangeTabX(int i, int count);

struct ExchangeDeps : RunView {
  std::function<ActivityRegistry*()> registry;
  // The guide's attention mark on a node; the mark, or null.
  std::function<engine::Node*(engine::Node& on, engine::Vec2 pos, float scale)> setButtonNote;
  std::function<void()> help;
};

class ExchangePanel final : public ActivityPanelObject, public engine::LayoutOwner {
 public:
  ExchangePanel();
  static ActivityPanel make(const ActivityPanelContext& context, ExchangeDeps deps);

  // `setExcAct`: shows and draws the panel.
  void setExcAct();
  // `onActExcReward`: the exchange button.
  void onActExcReward(engine::Node& sender);
  void onTab(int group);
  void onActExcBack(engine::Node& sender);
  void onActExcHelp(engine::Node& sender);

  // The chosen group, from 1.
  int chosen = 1;

  engine::Node* mActExc = nullptr;
  engine::Sprite* pic_Title_ActExc = nullptr;
  engine::Node* mActExcBtnLayer = nullptr;
  engine::Node* mActExcCollectLayer = nullptr;
  engine::Node* mActExcRewardLayer = nullptr;
  engine::Label* mActExcDesc1 = nullptr;
  engine::Button* mActExcButton = nullptr;
  engine::Label* lbActExcButton = nullptr;
  engine::Label* lbActExcBack = nullptr;

 private:
  nlohmann::json* record() const;
  PropHeld held() const;
  void exchanged(const nlohmann::json& reply);

  ExchangeDeps deps_;
  ActivityPanelContext context_;
  engine::Lifetime life_;
};
