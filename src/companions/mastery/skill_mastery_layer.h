#pragma once
// `SkillMasteryLayer`: the mastery popup, open from player level 50 through the skill tab's mastery button. Three
// tabs over one layout: the draw tab (a single draw, free once a day, and a ten-draw, discounted once a day, for
// diamonds; "skill/lottery" and the reveal of the drawn books), the fusion tab (up to five books of one level
// fused into a better book or mastery points; "skill/fusion") and the exchange tab (mastery points for a chosen
// book of the player's class; "skill/exchange"). The draw and fusion tabs share the result panel.
//
// One class over four units: the frame with its tabs and result panel (skill_mastery_layer.cpp), the draw tab
// (mastery_buy.cpp), the fusion tab (mastery_merge.cpp) and the exchange tab (mastery_exchange.cpp). Every
// opening builds a new popup from the player document of that moment.
#include <array>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "companions/mastery/mastery_rules.h"
#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"

class SkillExchangeCell;


// What the popup reaches outside itself.
struct MasteryDeps : RunView {
  std::function<void(int step, engine::Node* button)> handMyStepClick;
  // The guide's attention mark on a button (on or off).
  std::function<void(engine::Node* button, bool on)> setButtonNote;
  // The skill tab's mastery button (null while the tab is not built).
  std::function<engine::Node*()> masteryButton;
  // Redraws the free-draw mark of the frame's skill tab button.
  std::function<void()> freeMastry;
  std::function<void(double id)> setPreTaskById;
  std::function<void(double index)> setMainTaskByIndex;
  std::function<void(const std::string& event)> sdkEvent;
  std::function<void(const std::string& key)> showHelp;
  // The floating note of short diamonds.
  std::function<void()> CommonCashNeed;
};

class SkillMasteryLayer : public engine::LayoutOwner {
 public:
  enum Tab { kTabBuy = 1, kTabMerge = 2, kTabExchange = 3 };

  SkillMasteryLayer();
  // `new` + `create`: the popup's root, which owns it, for the popup layer.
  static std::unique_ptr<engine::Node> create(MasteryDeps deps);
  static SkillMasteryLayer* of(engine::Node& root);
  // Builds a new popup on the popup layer; null without one.
  static SkillMasteryLayer* open(MasteryDeps deps);

  // ---- frame
  void initUI();
  void showTab(Tab tab);
  // The result panel: opens at scale 1.2, settles in 0.15 s, stays 2 s, hides.
  void showEffect(const std::string& title, double propId, const std::string& name);
  void onClickClose(engine::Node& sender);
  void onClickHelp(engine::Node& sender);
  void onBuyClick(engine::Node& sender);
  void onMergerClick(engine::Node& sender);
  void onExchangeClick(engine::Node& sender);

  // ---- draw tab
  void buyInit();
  void drawOfferTexts();
  void onClickBtLeft(engine::Node& sender);
  void onClickBtRight(engine::Node& sender);
  void onClickCancel(engine::Node& sender);
  void onClickOk(engine::Node& sender);
  void onBookGetClick(int drawTag);
  // A draw reply's spend, books and counter into the player document, whether or not the popup still stands;
  // whether it was applied. Then, while the popup stands, its offers and the reveal.
  static bool applyDraw(const MasteryDeps& deps, int drawTag, const nlohmann::json& reply);
  void showDraw(int drawTag, const nlohmann::json& reply);
  void showBookEffect(int count, const nlohmann::json& display);

  // ---- fusion tab
  void mergerInit();
  void changeBookLevel_merge(int m);
  void drawChanceLine();
  void onClickMergeLv(engine::Node& sender);
  void onClickBtSprite(engine::Node& sender);
  void onClickBtFuse(engine::Node& sender);
  void onClickCancel02(engine::Node& sender);
  void onClickOk02(engine::Node& sender);
  void sendBookMerge();
  // A fusion reply's spent and gained books into the player document, whether or not the popup still stands;
  // whether it was applied. Then, while the popup stands, the outcome shown and the slots freed.
  static bool applyFusion(const MasteryDeps& deps, const nlohmann::json& reply);
  void bookMergeCallback(const nlohmann::json& reply, bool applied);
  // The prop ids of the shown books, slot order.
  std::vector<double> shownBooks() const;
  bool fusing() const { return fusing_; }

  // ---- exchange tab
  void exchangeInit();
  void changeBookLevel(int m);
  void setBookDesc();
  void onClickLv(engine::Node& sender);
  const std::vector<SkillExchangeCell*>& exchangeRows() const { return exchangeRows_; }

  // ---- state
  int tag = kMasteryDrawSingle;
  double price1 = kMasterySinglePrice;
  double price2 = kMasteryTenPrice;
  double cost = 0;
  std::string desc;
  int BookLevel = 1;
  nlohmann::json bookData = nlohmann::json::array();
  int merge_count = 0;

  engine::Node* topNode = nullptr;
  engine::Label* leRankTittle = nullptr;
  engine::Button* btClose = nullptr;
  engine::Button* btHelp = nullptr;
  engine::Button* mButtonBuy = nullptr;
  engine::Button* mButtonMerger = nullptr;
  engine::Button* mButtonExchange = nullptr;
  engine::Node* swallowLayer = nullptr;
  engine::Node* buySkillLayer = nullptr;
  engine::Node* mergerSkillLayer = nullptr;
  engine::Node* exchangeSkilLayer = nullptr;
  engine::Node* staticLayer = nullptr;
  std::array<engine::Sprite*, 5> statics{};
  engine::Label* lbLeft = nullptr;
  engine::Label* lbMoneyNumLeft = nullptr;
  engine::Button* btLeft = nullptr;
  engine::Label* lbRight = nullptr;
  engine::Label* lbMoneyNumRight = nullptr;
  engine::Button* btRight = nullptr;
  engine::Node* bookLayer = nullptr;
  engine::Label* lb_bookLayer = nullptr;
  engine::Node* showBookLayer = nullptr;
  engine::Node* tanLayer = nullptr;
  engine::Label* lbTitle = nullptr;
  engine::Label* lbDesc = nullptr;
  engine::Button* btCancel = nullptr;
  engine::Button* btOk = nullptr;
  engine::Node* swallowLayerSmall = nullptr;
  engine::Node* effectLayer = nullptr;
  engine::Label* lbEffectTitle = nullptr;
  engine::Sprite* imEffectIco = nullptr;
  engine::Label* lbEffectName = nullptr;

  std::array<engine::Button*, 5> btMergeLv{};
  std::array<engine::Sprite*, 5> bookIcoArr{};
  std::array<engine::Label*, 5> bookLbArr{};
  std::array<engine::Button*, 5> btSprite{};
  engine::Label* lbMergeDesc = nullptr;
  engine::Button* btFuse = nullptr;
  engine::Sprite* imBack = nullptr;
  engine::Node* tanLayer02 = nullptr;
  engine::Label* lbTitle02 = nullptr;
  engine::Label* lbDesc02 = nullptr;
  engine::Button* btCancel02 = nullptr;
  engine::Button* btOk02 = nullptr;
  engine::Node* swallowLayerSmall02 = nullptr;

  std::array<engine::Button*, 4> btLv{};  // exchange levels 2 to 5
  engine::Label* lbExchangeDesc = nullptr;
  engine::Node* scrollLayer = nullptr;

 private:
  UserInfo* info() const;
  const nlohmann::json* self() const;
  const GameData* gameData() const;
  void event(const std::string& name) const;
  // Locks or frees the take-off, level and fuse buttons while a fusion is out.
  void lockFusion(bool locked);
  void stopSpin();

  MasteryDeps deps_;
  bool fusing_ = false;
  std::vector<SkillExchangeCell*> exchangeRows_;
};
