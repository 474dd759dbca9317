#pragma once
// The no-guild page of the guild tab: the recommended guilds with a join button each, new recommendations, the
// search by guild id and founding a guild. A join or a founding stores the whole new record and redraws the tab
// as the guild page on the spot (`FamilyEnter`), without another "union/info".
//
// A join button remembers its row's place; the guild it joins is read from the list on show when the player
// confirms, so a refresh that brings nothing keeps the rows and what they join.
#include <nlohmann/json.hpp>
#include <string>

#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/label.h"
#include "guild/home/guild_context.h"

class FamilyFind : public engine::LayoutOwner {
 public:
  explicit FamilyFind(GuildContext& context);

  // The list on show becomes `recommend` of the record and is drawn (the tab's entry without a guild).
  void showRecommended();
  // `UpdateFamilyList`: draws the list on show into `mFamilyAdviceList`, replacing what it held.
  void UpdateFamilyList();
  void onFamilyRefresh();
  void onFamilySearch();
  void onFamilyCreate();
  // The join button of the row at `place` (0 = the top row): the confirmation, then "union/request".
  void onJoin(size_t place);
  // The searched id and the founding name, checked as the popups check them; the request when they pass.
  // Each answers whether its popup closes.
  bool search(const std::string& typed);
  bool found(const std::string& typed);

  const nlohmann::json& listOnShow() const { return list_; }

  engine::Label* mFamilyDesc1 = nullptr;
  engine::Node* mFamilyAdviceList = nullptr;

 private:
  void ensurePage();
  // A join or found reply whose data is a guild record: stored, the tab redrawn, the task hook.
  bool enterGuild(const nlohmann::json& record);

  GuildContext& ctx_;
  nlohmann::json list_ = nlohmann::json::array();
  engine::WeakHandle<engine::Node> page_;
  engine::WeakHandle<engine::Node> createPopup_;
  engine::Lifetime life_;
};
