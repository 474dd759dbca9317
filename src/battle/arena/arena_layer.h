#pragma once
// The arena, main tab 7: the player's own rank line, three opponents the server has picked, the challenges left,
// and the ranking list, the honour shop, buying challenges and refreshing the opponents. No fight runs here: a
// challenge only names the opponent in the battle loop's targets and switches to the battle view; the loop sends
// "arena/fight" as its next fight request, plays the record back and lowers the challenge count.
//
// Everything shown comes from `UserArenaInfo`, the record of the last "arena/info" (kept in the loop's targets,
// which the loop's arena reply lowers). The tab is redrawn from the record whenever the record is replaced while
// the tab shows, so a challenge never names an opponent who is not on screen.
//
// The tab's page (battle/arena/ArenaLayer) goes into the frame's arena layer below the frame's three challenge
// buttons (`mTiaozhanButton` and the two after it), whose taps the arena takes over.
#include <array>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "battle/loop/battle_loop.h"
#include "battle/rankings/rank_layer.h"
#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "ui/frame/frame_seams.h"
#include "ui/toolkit/widget_builders.h"

inline constexpr int SHOP_TYPE_ARENA = 2;
inline constexpr double kArenaChallengePrice = 50;
inline constexpr double kArenaMostHeld = 5;  // no purchase while this many challenges are held
inline constexpr engine::Color3 kArenaGuildColor{210, 0, 255};

// One row of the rank reward table: ranks up to `upTo` (from one above the previous row's) and three amounts.
struct ArenaReward {
  int upTo;
  int amount1;
  int amount2;
  int amount3;
};
extern const std::array<ArenaReward, 25> rewardTable;
// The first row whose range holds the rank; none outside 1..50000.
std::optional<ArenaReward> getRewardByRank(double rank);
// The pieces of the rank line: rank, power, a break, the reward caption and, when the rank has a reward row, its
// three amounts with their captions.
std::vector<RichTextItem> arenaRankLine(const std::string& rank, const std::string& power, double rankValue,
                                        const std::function<std::string(const std::string&)>& text);

struct ArenaDeps : RunView {
  // The battle loop's targets (the queued opponent, `bFightWithBoss`, the arena record); null before the battle
  // view is set up, when the arena keeps the record itself and queues nothing.
  std::function<BattleTargets*()> targets;
  // The battle view's next-fight line shown with a text.
  std::function<void(const std::string& text)> showNextFight;
  // `ShowNew` with a tab number.
  std::function<void(int tab)> ShowNew;
  // The frame's nodes: the arena tab's layer, the home's arena button and challenge button i (1 to 3).
  std::function<engine::Node*(const std::string& name)> frameNode;
  // The guide's hand steps.
  std::function<void(int step, engine::Node* button)> handStepClick;
  std::function<void(int step, engine::Node* button)> setHandGuide;
  std::function<void(int step)> skipHandChain;
  std::function<void(int index)> setMainTaskByIndex;
  PlayerDetailOpener onPlayerDetailClick;
  // The shortage note of the premium currency.
  std::function<void()> CommonCashNeed;
};

class ArenaLayer : public engine::LayoutOwner {
 public:
  ArenaLayer();

  void configure(ArenaDeps deps) { deps_ = std::move(deps); }
  ArenaDeps& deps() { return deps_; }
  // `CommonCreateShopPopup`, the shops subsystem's exchange popup over `CommonShopInfo`.
  FrameSeam<void(int shopType)> CommonCreateShopPopup{"CommonCreateShopPopup"};
  nlohmann::json CommonShopInfo;

  // The frame's arena record seam: "arena/info" replaces `UserArenaInfo`, then `open` switches to the tab; when
  // the tab already shows it is drawn again from the new record.
  void fetchArenaInfo(std::function<void()> open);
  // `ArenaEnter`: the tab's enter function.
  void ArenaEnter();
  void ArenaLayerInit();
  void arenaUpdateSelf();
  void arenaUpdateEnemy();

  void onArenaList(engine::Node& sender);
  void onArenaList();
  void onArenaShop(engine::Node& sender);
  void onArenaBuy(engine::Node& sender);
  void onArenaBuy();
  void sendArenaBuy();
  void onArenaChange(engine::Node& sender);
  void onArnemyHeadClick(engine::Node& sender);
  void onArenaEnemyClicked(engine::Node& sender);
  RankLayer* showArenaList(const nlohmann::json& list);

  nlohmann::json& UserArenaInfo();
  bool bArenaInited = false;
  // True while the tab's page is in the frame and its layer shows.
  bool tabShown() const;

  std::array<engine::Node*, 3> mArenaEnemyLayer{};
  std::array<engine::Node*, 3> mEnemyNameLayer{};
  std::array<engine::Node*, 3> mEnemyInfoLayer{};
  std::array<engine::Button*, 3> mArnemyHead{};
  std::array<engine::Sprite*, 3> mArnemyType{};
  std::array<engine::Label*, 3> mEnemyLevel{};
  engine::Node* mMyNameLayer = nullptr;
  engine::Node* mMyInfoLayer = nullptr;
  engine::Sprite* mMyHead = nullptr;
  engine::Sprite* mMyType = nullptr;
  engine::Label* mMyLevel = nullptr;
  engine::Label* mArenaDesc1 = nullptr;
  engine::Label* mArenaDesc2 = nullptr;
  engine::Button* mArenaButtonList = nullptr;
  engine::Button* mArenaButtonShop = nullptr;
  engine::Button* mArenaButtonBuy = nullptr;
  engine::Button* mArenaButtonChange = nullptr;

 private:
  void ensurePage();
  void bought(const nlohmann::json& payload);
  std::string text(const std::string& key) const;

  ArenaDeps deps_;
  nlohmann::json ownRecord_ = nlohmann::json::object();  // the record while there is no battle loop
  engine::WeakHandle<engine::Node> page_;
  engine::Lifetime life_;
};

// The drawing helpers of the tab, each given the node to draw into.
void setUserHead(engine::Sprite& sprite, int role, int sex);
void setUserRoleIcon(engine::Sprite& sprite, int role);
void setLevel(engine::Label& label, const std::string& level);
void setNameAndFamily(engine::Node& node, const std::string& name, const std::string& guild);
void setListAndReward(engine::Node& node, double rank, const std::string& power,
                      const std::function<std::string(const std::string&)>& text);
