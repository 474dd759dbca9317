#pragma once
// The hero-token screen (`HeroTokenTaskLayer`), opened from the home tab's hero-token button: the tokens of each
// grade in the bag, today's accepted count, the accept of a token of the selected grade ("wing/tokenuse"), the
// list of accepted tasks ("wing/info") with their progress and collect buttons ("wing/tokenreward"), and the way
// into the merge popup. A new screen goes onto the popup layer at every opening; its close removes it.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "companions/tokens/token_deps.h"
#include "companions/tokens/token_grades.h"
#include "core/net/http_send.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/types.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"

inline constexpr float kTokenTaskCellWidth = 485;
inline constexpr float kTokenTaskCellHeight = 135;
inline constexpr double kTokenScreenLevel = 40;

class HeroTokenTaskLayer;

// One accepted task's row (`HeroTokenTaskCell`).
class HeroTokenTaskCell : public engine::LayoutOwner {
 public:
  HeroTokenTaskCell();
  static engine::Size getCellSize() { return {kTokenTaskCellWidth, kTokenTaskCellHeight}; }
  static std::unique_ptr<engine::Node> create(std::optional<engine::Rect> scrolViewrect, const TokenTask& info,
                                              HeroTokenTaskLayer& layer);
  static HeroTokenTaskCell* of(engine::Node& root);
  void initUI();
  void onClickLingqu(engine::Node& sender);

  std::optional<engine::Rect> scrolViewrect;
  TokenTask info;
  HeroTokenTaskLayer* layer = nullptr;
  engine::Button* bt_lingqu = nullptr;
  engine::Label* lbName = nullptr;
  engine::Label* lbTask = nullptr;
  engine::Label* lbJindu = nullptr;
  engine::Sprite* imBian = nullptr;
  engine::Sprite* imIcon = nullptr;
};

class HeroTokenTaskLayer : public engine::LayoutOwner {
 public:
  HeroTokenTaskLayer();
  // `onMainHeroToken`: the level gate, the analytics event, guide step 41, the mark off, the screen onto the popup
  // layer and the hand of step 42 on its accept button; null when it does not open.
  static HeroTokenTaskLayer* onMainHeroToken(const TokenDeps& deps);
  // `new` + `create`: the screen's root, which owns it.
  static std::unique_ptr<engine::Node> create(TokenDeps deps);
  static HeroTokenTaskLayer* of(engine::Node& root);

  void initUI();
  void refreshUI(int grade);
  void refreshScrol();
  void refreshScrol1(const nlohmann::json& list);
  // A collect reply's rewards into the player document, whether or not the screen still stands...
  ApplyCallback collectedToDocument() const;
  // ... then, on the screen, the list the reply brings.
  void collected(const nlohmann::json& payload);

  void onClickToken(engine::Node& sender);
  void onClickAct(engine::Node& sender);
  void onClickMerge(engine::Node& sender);
  void onUpHelpClick(engine::Node& sender);
  void onClickClose(engine::Node& sender);

  const std::vector<HeroTokenTaskCell*>& rows() const { return rows_; }
  const TokenDeps& deps() const { return deps_; }

  engine::Node* topNode = nullptr;
  TokenCounts TokenTabll{};
  int showtag = 1;
  TokenGradeStrip grades;
  engine::Label* hero_token_task_title = nullptr;
  engine::Label* lb_desc = nullptr;
  engine::Button* btAct = nullptr;
  engine::Button* btMerge = nullptr;
  engine::Button* mHelpIcon = nullptr;
  engine::Button* btnClose = nullptr;
  engine::Node* ScrollLayer = nullptr;
  engine::Node* swallowLayer = nullptr;

 private:
  TokenDeps deps_;
  std::vector<HeroTokenTaskCell*> rows_;
};
