#pragma once
// The ranking home: one row per ranking with its leader (the arena, the guild war when the server has one, the
// power rankings of the three sects and the level ranking). A tap on a row opens that ranking's full list
// (`RankLayer`), a tap on the leader's portrait the leader's detail. Opened from the home tab's ranking button
// with the "rank/list" payload (`GameListLayer::totleList`); the level-reward activity opens the level list
// directly (`sendRoleList` with kind 4).
//
// `GameListLayer` is a part of the run; it keeps no state beyond its links: every opening asks the server anew.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "battle/rankings/rank_layer.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "ui/frame/frame_seams.h"

inline constexpr float kRankHomeCellWidth = 570;
inline constexpr float kRankHomeCellHeight = 140;

// The row styles of the home: 1 to 4 the rankings of kinds 1 to 4, 5 the arena, 6 the guild war.
inline constexpr int kHomeStyleArena = 5;
inline constexpr int kHomeStyleGuildWar = 6;

struct RankingsDeps {
  // `onPlayerDetailClick`: "user/equip" for the uid in the button's name, then the other player's detail.
  PlayerDetailOpener onPlayerDetailClick;
  // The arena's ranking list (`onArenaList`).
  std::function<void()> onArenaList;
};

class GameListLayer;

// One row of the home as it is placed: its style and the leader's record (null: the layout's own texts).
struct HomeRowPlan {
  int style = 0;
  const nlohmann::json* leader = nullptr;
};
// The rows of a "rank/list" payload, top to bottom: the arena, the guild war when present, then the kinds 1 to
// 4 whose leader is there with a uid other than 0.
std::vector<HomeRowPlan> rankHomeRows(const nlohmann::json& data);
// The home's content height: (4, or 3 without a guild war, + 2) rows.
float rankHomeContentHeight(const nlohmann::json& data);

class RankHomeCell : public engine::LayoutOwner {
 public:
  RankHomeCell(GameListLayer& lists, int style);
  static std::unique_ptr<engine::Node> create(GameListLayer& lists, int style, const nlohmann::json* playerInfo);
  static engine::Size getCellSize() { return {kRankHomeCellWidth, kRankHomeCellHeight}; }
  void fill(const nlohmann::json& leader);
  void onClickRButton(engine::Node& sender);
  void onClickButtonHear(engine::Node& sender);

  int style;
  engine::Sprite* spriteArr = nullptr;
  engine::Sprite* imHead = nullptr;
  engine::Button* buttonHear = nullptr;
  engine::Button* buttonclike = nullptr;
  engine::Label* lbBiaoti = nullptr;
  engine::Label* lbnum = nullptr;
  engine::Node* layerPower = nullptr;
  engine::Node* layerInte = nullptr;
  engine::Label* lbPower = nullptr;
  engine::Label* lbPowernum = nullptr;
  engine::Label* lbPowernum1 = nullptr;

 private:
  GameListLayer& lists_;
};

class RankHomeLayer : public RankingPopup {
 public:
  RankHomeLayer();
  const std::vector<RankHomeCell*>& cells() const { return cells_; }

  engine::Label* lbRank = nullptr;

 private:
  friend class GameListLayer;
  std::vector<RankHomeCell*> cells_;
};

class GameListLayer {
 public:
  GameListLayer() = default;
  GameListLayer(const GameListLayer&) = delete;
  GameListLayer& operator=(const GameListLayer&) = delete;

  void configure(RankingsDeps deps) { deps_ = std::move(deps); }
  RankingsDeps& deps() { return deps_; }
  // The guild page's guild-war list ("union/battlerank", kind 5), the guild subsystem's.
  FrameSeam<void()> onGuildRankList{"onGuildRankList"};

  // Opens the ranking home with the "rank/list" payload; the home, or null without a popup layer.
  RankHomeLayer* totleList(const nlohmann::json& data);
  // Opens the full list of kind 1 to 4.
  RankLayer* roleList(const nlohmann::json& list, int kind);
  // "rank/info" for the kind in the node's tag; the list opens on success.
  void sendRoleList(engine::Node& node);
  void sendRoleList(int kind);

  void openPlayerDetail(engine::Node& button);
  void openArenaList();

 private:
  RankingsDeps deps_;
  engine::Lifetime life_;
};
