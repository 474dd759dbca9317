#pragma once
// The ranking list popup (`RankLayer`) and its row (`Rankcell`): one row per entry with the place badge, name,
// guild, rank number, power, signature (or, in the guild-war list, the guild's leader), portrait, sect icon and
// level; a tap on a row opens that player's detail. The rankings' own lists (kinds 1 to 4), the arena's list
// (kind 6) and the guild page's guild-war list (kind 5) all fill it.
//
// A popup owns its layout owner and its rows; closing it destroys them. Several may be stacked on the popup layer.
#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scale9_sprite.h"
#include "engine/widgets/sprite.h"

inline constexpr float kRankCellWidth = 570;
inline constexpr float kRankCellHeight = 140;
// The most rows a ranking list builds: the server's rankings list the first hundred or so; a longer list is cut
// here, so a broken reply never builds rows without limit.
inline constexpr std::size_t kRankRowsMost = 200;

// The ranking kinds (the list popup's `roleType`).
enum RankKind { kRankClass1 = 1, kRankClass2 = 2, kRankClass3 = 3, kRankLevel = 4, kRankGuildWar = 5, kRankArena = 6 };

// The data of one row as the list fillers give it.
struct RankRow {
  int rank = 0;             // place in the list, 1 = first (decides the medal)
  std::string name;
  std::string family;       // guild name; empty: none
  std::string ranks;        // the entry's `idx`, as shown
  std::string power;
  std::string sign;         // the signature, or the guild leader's name in the guild-war list
  int head = 0;             // role
  int sex = 0;
  std::string leavel;       // level
  std::string uid;
  bool isGuildRank = false;
};

// A row of a player ranking ("rank/info", "arena/rank") from its entry, at place `place`.
RankRow rankRowOf(const nlohmann::json& entry, int place);
// A row of the guild-war list ("union/battlerank" `kh_list`): guild power for power, the leader in `sign`.
RankRow guildRankRowOf(const nlohmann::json& entry, int place);
// Every entry of a list, in order, as rows (entries that are not records are skipped), at most kRankRowsMost.
std::vector<RankRow> rankRowsOf(const nlohmann::json& list, bool guildRank = false);

// The heading (`leRankTop`, main table) and title key (`leRankTittle`, secondary table) of a kind; kind 5's
// heading is its caller's.
std::string rankHeadingKey(int kind);
std::string rankTitleKey(int kind);

// What a row does when tapped: the other player's detail ("user/equip"); the button carries the uid as its name.
using PlayerDetailOpener = std::function<void(engine::Node& button)>;

class Rankcell : public engine::LayoutOwner {
 public:
  Rankcell();
  // `Rankcell:create`: the row's root (570 x 140), which owns the row.
  static std::unique_ptr<engine::Node> create(const RankRow& row, PlayerDetailOpener onDetail);
  static engine::Size getCellSize() { return {kRankCellWidth, kRankCellHeight}; }
  void fill(const RankRow& row);
  void onClickBtn(engine::Node& sender);

  engine::Sprite* imPVPnum = nullptr;
  engine::Scale9Sprite* mBgSprite = nullptr;
  engine::Label* lbName = nullptr;
  engine::Label* lbFamily = nullptr;
  engine::Node* sign = nullptr;
  engine::Node* guild = nullptr;
  engine::Label* Leader = nullptr;
  engine::Label* guildLeaderName = nullptr;
  engine::Label* lbPower = nullptr;
  engine::Label* lbPowerNum = nullptr;
  engine::Sprite* imHead = nullptr;
  engine::Sprite* imSchoolIcon = nullptr;
  engine::Label* lbRank = nullptr;
  engine::Label* lbRankNum = nullptr;
  engine::Label* lbQianM = nullptr;
  engine::Label* lbLevle = nullptr;
  engine::Label* lbPVPnum = nullptr;
  engine::Button* clickButton = nullptr;

 private:
  PlayerDetailOpener onDetail_;
};

// What both ranking popups share: the popup on the popup layer that its root owns, its close button (the way
// back, also for the back key), the layer that swallows the touches below, and the scroll area its rows fill.
class RankingPopup : public engine::LayoutOwner {
 public:
  RankingPopup();
  // `onCloseClick`: removes the popup (a popup under it stays).
  void onCloseClick(engine::Node& sender);
  bool isOpen() const;
  engine::Node* topNode() const { return top_.get(); }
  float contentHeight() const { return contentHeight_; }

  engine::Button* mButtonClose = nullptr;
  engine::Node* swallowLayer = nullptr;
  engine::Node* scrollLayer = nullptr;

 protected:
  // Loads the layout into root (which owns this popup), captions the close button and puts root on the popup
  // layer; false, with nothing opened, without a popup layer.
  bool mount(const std::string& layout, std::unique_ptr<engine::Node> root, const std::string& popupName);
  // Fills the scroll area with rows of the cell height from the top, the first row showing first.
  void fillRows(std::vector<std::unique_ptr<engine::Node>> rows, float cellHeight, float contentHeight);

  engine::WeakHandle<engine::Node> top_;
  float contentHeight_ = 0;
};

class RankLayer : public RankingPopup {
 public:
  RankLayer();
  // `RankLayer:new` + `create` + the fill: the popup of kind `roleType` (heading = the caller's for kind 5) on
  // the popup layer with one row per entry; null when there is no popup layer.
  static RankLayer* open(int roleType, const std::string& heading, const std::vector<RankRow>& rows,
                         PlayerDetailOpener onDetail);
  // The rows in list order.
  const std::vector<Rankcell*>& cells() const { return cells_; }

  int roleType = 0;
  engine::Label* leRankTop = nullptr;
  engine::Label* leRankTittle = nullptr;

 private:
  std::vector<Rankcell*> cells_;
};

// The sheets the ranking screens draw from (loaded on each opening).
void loadRankingSheets();
// The portrait frame of a role and sex as the lists show it (the head pictures of kind 2), or a neutral frame.
// A label placed `gap` right of another's right edge, or with its right edge `gap` left of another's left edge.
void placeRightOf(engine::Node& anchorNode, engine::Node& label, float gap);
void placeLeftOf(engine::Node& anchorNode, engine::Node& label, float gap);
std::string rankPortrait(int role, int sex);
