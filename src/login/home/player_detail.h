#pragma once
// Another player's detail: wherever the game shows another player, a tap asks the server for that player
// ("user/equip") and opens a popup with the name, guild, title, fight number, final attributes, worn equipment
// and figure. The attributes are computed on the device from the equipment and companions the reply carries.
// From the popup the viewer blocks or unblocks the player in chat, or opens a private chat with him.
//
// `UserDetailLayer.playerInfo` keeps the record last shown, also after the popup has closed.
#include <array>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/run_view.h"
#include "core/player/attr_table.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/sprite.h"
#include "engine/layout/timeline_player.h"

class EditionTables;
class GameConfig;
class GameData;
class MultiLanTables;
class UserAttr;
class UserInfo;

inline constexpr int EQUIP_MAX = 10;
inline constexpr int kDetailCaptionCount = 11;
// The attribute rows of the popup, in order.
inline constexpr std::array<const char*, kDetailCaptionCount> kDetailAttrKeys = {
    "str", "agi", "int", "sta", "damage", "armor", "mr", "hit", "crit", "dodge", "tough"};
inline constexpr engine::Size kDetailButtonSize{95, 95};
// From this player level the figure wears its wings.
inline constexpr double kDetailWingLevel = 40;

// The value text of one attribute row: damage as "min - max" with the minimum the rounded-up half.
std::string detailAttrValue(const AttrTable& attr, const std::string& key);
// The DUN wing tier of a wing level: 1 up to 10, 2 up to 20, ... 5 up to 50, none above.
std::optional<int> dunWingTier(double wingLevel);

// The item icons of the popup. The item widget belongs to the items subsystem; until it is built the popup draws
// display-only pictures instead.
struct DetailItemIcons {
  // An empty slot of that equipment place, untouchable.
  std::function<std::unique_ptr<engine::Node>(int place)> emptySlot;
  // Another player's worn item, whose tap opens the equipment detail in view-only form.
  std::function<std::unique_ptr<engine::Node>(const nlohmann::json& record)> wornItem;
};

// The private-chat entry of the chat window (subsystem 8).
struct DetailChat {
  // `ChatLayer.CHAT_TO_UID` and `ChatLayer.CHAT_TO_NAME`.
  std::function<void(const nlohmann::json& uid, const std::string& name)> setPartner;
  // Adds {uid, level, role, name, sex} to the private partners.
  std::function<void(const nlohmann::json& player)> addPartner;
  std::function<void()> ChatLayerEnter;
  std::function<void(bool)> onChatLayerLocal;
};

struct PlayerDetailDeps : RunView {
  DetailItemIcons icons;
  DetailChat chat;
};

class UserDetailLayer;

// The popup of the layout "UserDetail" (owner table `UserDetailOwner`, callback table `UserDetail`).
class UserDetailPopup : public engine::LayoutOwner {
 public:
  explicit UserDetailPopup(UserDetailLayer& detail);

  engine::Button* mUserDetailClose = nullptr;
  engine::Button* mUserDetailChat = nullptr;
  engine::Button* mUserDetailShield = nullptr;
  engine::Node* mUserDetailSwallow = nullptr;
  std::array<engine::Node*, EQUIP_MAX> mEquipItemLayer{};
  engine::Label* mEquipActorName = nullptr;
  engine::Label* mDetailName = nullptr;
  engine::Label* mEquipBattleValue = nullptr;
  engine::Label* mEquipBattleValueTitle = nullptr;
  engine::Label* mEquipHonor = nullptr;
  std::array<engine::Label*, kDetailCaptionCount> mEquipProperty{};
  std::array<engine::Label*, kDetailCaptionCount> mEquipValue{};
  engine::Label* lb_detail_hp = nullptr;
  engine::Label* lb_detail_mp = nullptr;
  engine::Label* mEquipLayerHp = nullptr;
  engine::Label* mEquipLayerMp = nullptr;
  engine::Sprite* im_class_icon = nullptr;
  engine::Node* mEquipLayerBody = nullptr;
  engine::Node* lyUserBg = nullptr;
  engine::Node* ly_anim = nullptr;
  engine::Node* ly_anim_fire = nullptr;
  std::array<engine::Node*, 3> lyBodyPartical{};
  std::unique_ptr<engine::TimelinePlayer> timelines;
};

// `UserDetailLayer`: the detail's part of the run.
class UserDetailLayer {
 public:
  UserDetailLayer() = default;
  ~UserDetailLayer();
  UserDetailLayer(const UserDetailLayer&) = delete;
  UserDetailLayer& operator=(const UserDetailLayer&) = delete;

  void configure(PlayerDetailDeps deps) { deps_ = std::move(deps); }
  PlayerDetailDeps& deps() { return deps_; }
  engine::LifetimeToken token() const { return life_.token(); }

  // ---- opening
  // The node's name holds the other player's uid.
  void onPlayerDetailClick(engine::Node& node);
  // The reply of "user/equip": on result code 0 the popup opens with its data.
  void userDetailCallback(const nlohmann::json& reply);
  // A 95x95 portrait button tagged and named with the uid; a tap fetches the player and, on success, runs
  // chatcallback (when given), opens the popup and then runs callback (when given).
  std::unique_ptr<engine::Button> CreateDetailButton(int role, int sex, const nlohmann::json& uid,
                                                     std::function<void()> callback = {},
                                                     std::function<void()> chatcallback = {});

  // ---- the popup
  void Enter(const nlohmann::json& record);
  void Exit();
  void onUserDetailClose();
  void onUserDetailShield();
  void onUserDetailChat();
  UserDetailPopup* popup() const;
  engine::Node* topNode() const { return topNode_.get(); }

  // `playerInfo`: the record last shown (null before the first).
  nlohmann::json playerInfo;
  // The attributes computed for it.
  AttrTable shownAttr;
  double shownFightNum = 0;

 private:
  void InitUserDetail();
  void setFigure(UserDetailPopup& p, int role, int sex, double level, double wingLevel);
  void setEquipment(UserDetailPopup& p, double allLevel);
  std::string text(const std::string& key) const;
  std::string khText(const std::string& key) const;
  const nlohmann::json* viewer() const;
  void sendEquip(const std::string& uid, std::function<void(const nlohmann::json& data)> onSuccess);

  PlayerDetailDeps deps_;
  engine::WeakHandle<engine::Node> topNode_;
  engine::Lifetime life_;
};
