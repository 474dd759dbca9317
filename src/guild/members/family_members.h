#pragma once
// The guild's member list, the member card with the actions of the leader and the vice leaders (expel, appoint
// or remove a vice leader, hand over the leadership), leaving the guild, and the management popup where the
// leader sets the join requirement and the announcement. Every action checks the position rules on the device
// first, then asks the server and applies its reply to the guild record.
//
// A card acts on the uid captured when its row was tapped, never on whatever row stands there later.
#include <nlohmann/json.hpp>
#include <string>

#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "guild/home/guild_context.h"

namespace engine {
class Label;
}

class FamilyMembers {
 public:
  explicit FamilyMembers(GuildContext& context) : ctx_(context) {}

  // `onFamilyMember`: the member list popup, built from the record.
  void onFamilyMember();
  // The card of the member with that uid (from the list's row).
  void openCard(const nlohmann::json& uid);
  void expel(const nlohmann::json& uid);
  void appoint(const nlohmann::json& uid);
  void removeVice(const nlohmann::json& uid);
  void transfer(const nlohmann::json& uid);
  void leave();
  void openManage();
  // The confirm buttons of the two setting popups; each answers whether its popup closes now.
  bool setRequirement(const std::string& typed);
  bool setAnnouncement(const std::string& typed);

  bool listOpen() const { return list_.get() != nullptr; }

 private:
  void sendAssign(const nlohmann::json& uid, int position, const std::string& note);
  // After a successful action on a member: the card and the list close and the list opens again.
  void reopenList();
  // The level and power shown for a member: the player's own current ones for their own entry.
  std::string shownLevel(const nlohmann::json& member) const;
  std::string shownPower(const nlohmann::json& member) const;

  GuildContext& ctx_;
  engine::WeakHandle<engine::Node> list_;
  engine::WeakHandle<engine::Node> card_;
  engine::WeakHandle<engine::Node> settingPopup_;
  engine::WeakHandle<engine::Label> requirementText_;
  engine::WeakHandle<engine::Label> announcementText_;
  engine::Lifetime life_;
};
