#pragma once
// The guild tab, main tab 9: its record fetch ("union/info", the frame's `FamilyInfo` seam), its enter and exit
// functions, the guild page's header and the guild power ranking. The tab shows one of the frame layout's two
// pages: the no-guild page `mFamilyGuideLayer` (find, join, found) or the guild page `mFamilySceneLayer` (this
// header, the boss panel, sign-in, exchange, members). The guild war's holder `mGuildWarLayer` stays hidden here.
//
// The page's buttons stand in the frame layout; the page binds them on its first entry to the handlers that the
// guild's screens registered in `buttons` by button name.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "battle/rankings/rank_layer.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/label.h"
#include "engine/widgets/progress_bar.h"
#include "guild/home/guild_context.h"

class FamilyLayer : public engine::LayoutOwner {
 public:
  explicit FamilyLayer(GuildContext& context);

  // The frame's record seam: "union/info" with "id=3" replaces the record, then `open` switches to the tab (which
  // does nothing while the tab shows: the new record is then stored without a redraw).
  void fetchFamilyInfo(std::function<void()> open);
  void FamilyEnter();
  void FamilyExit();
  void SetFamilyInfo();
  // "union/battlerank", then the ranking popup.
  void onGuildRankList();
  RankLayer* showGuildRankList(const nlohmann::json& data);

  // Handlers of the frame's page buttons, by button name (`mFamilyButton1`...).
  std::map<std::string, std::function<void()>> buttons;

  engine::Label* mFamilyName = nullptr;
  engine::Label* mFamilyExp = nullptr;
  engine::Label* mFamilyId = nullptr;
  engine::Label* mFamilyPeople = nullptr;
  engine::Label* mFamilyNotice = nullptr;
  engine::Label* lb_family_vip_auto = nullptr;
  engine::Node* mFamilyExpBack = nullptr;
  engine::ProgressBar* expBar = nullptr;

 private:
  void ensurePage();
  void showPages(bool withGuild);

  GuildContext& ctx_;
  bool firstEntry_ = true;
  engine::WeakHandle<engine::Node> page_;
  engine::Lifetime life_;
};
