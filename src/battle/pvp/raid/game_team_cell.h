#pragma once
// `GameTeamCell`: one member row (570 x 140) of a team, in two modes. "group": a member of the player's group
// raid team (portrait button to the member's detail, skills, sect, the leader label, and for a leader's view the
// kick button of every other member); "team": a member of an enemy team of the companion clash (the enemy
// player first, then his companions, with the team's inspiration on the player's row).
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/layout/layout_reader.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scale9_sprite.h"
#include "engine/widgets/sprite.h"

struct GameTeamCellData {
  nlohmann::json teamInfo;       // the entry shown
  std::string mytype = "group";  // "group" or "team"
  // "group": the kick action, run with the kick button (its name holds the member's uid), and whether the
  // viewer leads the team (only a leader sees kick buttons).
  std::function<void(engine::Node& kickButton)> kickMemberFunc;
  bool viewerIsLeader = false;
  // "team": the entry's place in the enemy team (1 = the enemy player) and the team's inspiration percent.
  int i = 1;
  double inspire = 0;
  // The static hero row of an id ("team" mode); empty or null: none.
  std::function<const nlohmann::json*(double id)> roleRow;
  // The player detail of the uid in the pressed button's name.
  std::function<void(engine::Node& button)> onPlayerDetailClick;
};

class GameTeamCell : public engine::LayoutOwner {
 public:
  static engine::Size getCellSize() { return {570, 140}; }
  // The row's root node (`topNode`); the instance lives as long as the node.
  static std::unique_ptr<engine::Node> create(GameTeamCellData data);

  GameTeamCell();
  void onClickHead(engine::Node& sender);
  void onClickKick(engine::Node& sender);

  engine::Label* lbName = nullptr;
  engine::Label* lbPower = nullptr;
  engine::Label* lbPowerNum = nullptr;
  engine::Label* lbLevle = nullptr;
  engine::Sprite* imSchoolIcon = nullptr;
  engine::Label* lb_desc = nullptr;
  engine::Scale9Sprite* mBgSprite = nullptr;
  engine::Node* ly_skill[4] = {};
  engine::Button* bt_head = nullptr;
  engine::Button* bt_kick = nullptr;

 private:
  void fill();
  void fillGroup();
  void fillTeam();
  void putSkill(int slot, double id);

  GameTeamCellData data_;
};
