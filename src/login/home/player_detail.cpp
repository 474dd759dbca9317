/*
 * Fetches a player's record from the server and shows it in a popup with attributes, guild, title,
 * figure and worn equipment. A click sends "user/equip", and a successful reply goes to Enter,
 * which replaces any open detail, loads the layout, puts in empty slots, stores the record in
 * playerInfo and lets InitUserDetail fill the rest. The shield and chat buttons later work from
 * that stored record. The popup's root owns the widget pointers and is held by a weak handle, and
 * network callbacks check a lifetime token before touching the layer.
 */
#include "login/home/player_detail.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/data/constants.h"
#include "core/data/edition_tables.h"
#include "core/data/game_config.h"
#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/reply.h"
#include "core/net/json_access.h"
#include "core/data/multi_lan.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/widgets/particle_system.h"
#include "engine/widgets/scale9_sprite.h"
#include "engine/widgets/skeleton.h"
#include "engine/render/sprite_frames.h"
#include "login/home/home_layer.h"
#include "ui/toolkit/common_note.h"
#include "ui/frame/frame_nav.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/ui_context.h"
#include "ui/toolkit/widget_builders.h"

namespace {

using json = nlohmann::json;
using engine::Size;
using engine::Vec2;

// Tags of the nodes setFigure adds for the body, wings, effects and background. The two ORR
// effects share one tag.
constexpr int kFigureTag = 40;
constexpr int kFigureWingTag = 41;
constexpr int kFigureEffectTag = 42;
constexpr int kFigureBackTag = 43;
constexpr float kFireScale = 0.25f;
constexpr Size kSlotSize{BAG_ITEM_SIZE, BAG_ITEM_SIZE};
constexpr const char* kFigureSheet = "Login";
// Highest rim number; the pictures run from detail_quality_1 to detail_quality_5.
constexpr int kQualityRims = 5;

// Keeps the popup's widget pointers alive as long as its node, and is the type popup() looks for.
class DetailPopupRoot final : public PopupRoot {
 public:
  std::unique_ptr<UserDetailPopup> owner;
};

std::string numberOf(double v) { return jsonx::numberText(v); }

// Until the item widget exists: a plain slot, and the display-only equipment picture.
std::unique_ptr<engine::Node> plainEmptySlot(int place) {
  auto slot = std::make_unique<engine::Scale9Sprite>("frame_tile.png", engine::Insets(14));
  slot->setPreferredSize(kSlotSize);
  slot->setName("emptySlot" + std::to_string(place));
  return slot;
}

// A worn item as the detail draws it for itself: the slot, the picture of its place, a rim of its quality, its
// strengthen level and its level. Display only.
std::unique_ptr<engine::Node> plainWornItem(const json& record, int place, const json* row) {
  auto item = std::make_unique<engine::Layer>();
  item->setContentSize(kSlotSize);
  // Centred anchor, because setEquipment places an icon at the middle of its holder.
  item->setAnchorPoint({0.5f, 0.5f});
  const Vec2 centre = Pos(kSlotSize);
  item->addChild(plainEmptySlot(place))->setPosition(centre);
  item->addChild(CreateCommonSprite("detail_place_" + std::to_string(place) + ".png", centre));
  // Clamped so the file name stays in range: grade 0 uses rim 1 and grade 7 uses rim 5.
  const int quality = std::clamp(equipGradeOf(record), 1, kQualityRims);
  item->addChild(CreateCommonSprite("detail_quality_" + std::to_string(quality) + ".png", centre));
  const double strengthen = jsonx::numberOr(record, "strengthen", 0);
  // An item that was not strengthened gets no "+0".
  if (strengthen > 0)
    item->addChild(CreateCommonLabel("+" + numberOf(strengthen), Vec2(88, 84), FontSize1, COLOR_GREEN, Vec2(1, 0.5f)));
  // The item's level comes from its table row, so without a row the label is left out.
  if (row) {
    const std::string level = "Lv" + numberOf(jsonx::numberOr(*row, "level", 0));
    item->addChild(CreateCommonLabel(level, Vec2(50, 16), FontSize1, COLOR_WHITE));
  }
  return item;
}

}  // namespace

std::string detailAttrValue(const AttrTable& attr, const std::string& key) {
  const double v = attr.value(key);
  // Damage is shown as a range from half the value, rounded up, to the full value: 101 gives "51 -
  // 101".
  if (key == "damage") return numberOf(std::ceil(v / 2)) + " - " + numberOf(v);
  return numberOf(v);
}

std::optional<int> dunWingTier(double wingLevel) {
  // Upper bounds belong to the lower tier: 10 is tier 1, 11 is tier 2 and 50 is tier 5. Zero also
  // gives tier 1, and above 50 there is no tier, so setFigure draws no wings.
  if (wingLevel <= 10) return 1;
  if (wingLevel <= 20) return 2;
  if (wingLevel <= 30) return 3;
  if (wingLevel <= 40) return 4;
  if (wingLevel <= 50) return 5;
  return std::nullopt;
}

// ---- UserDetailPopup

UserDetailPopup::UserDetailPopup(UserDetailLayer& detail) {
  bindMember("mUserDetailClose", mUserDetailClose);
  bindMember("mUserDetailChat", mUserDetailChat);
  bindMember("mUserDetailShield", mUserDetailShield);
  bindMember("mUserDetailSwallow", mUserDetailSwallow);
  // Layout names count from 1 and the arrays from 0, here and in the loops below.
  for (int i = 0; i < EQUIP_MAX; ++i) bindMember("mEquipItemLayer" + std::to_string(i + 1), mEquipItemLayer[i]);
  bindMember("mEquipActorName", mEquipActorName);
  bindMember("mDetailName", mDetailName);
  bindMember("mEquipBattleValue", mEquipBattleValue);
  bindMember("mEquipBattleValueTitle", mEquipBattleValueTitle);
  bindMember("mEquipHonor", mEquipHonor);
  for (int i = 0; i < kDetailCaptionCount; ++i) {
    bindMember("mEquipProperty" + std::to_string(i + 1), mEquipProperty[i]);
    bindMember("mEquipValue" + std::to_string(i + 1), mEquipValue[i]);
  }
  bindMember("lb_detail_hp", lb_detail_hp);
  bindMember("lb_detail_mp", lb_detail_mp);
  bindMember("mEquipLayerHp", mEquipLayerHp);
  bindMember("mEquipLayerMp", mEquipLayerMp);
  bindMember("im_class_icon", im_class_icon);
  bindMember("mEquipLayerBody", mEquipLayerBody);
  bindMember("lyUserBg", lyUserBg);
  bindMember("ly_anim", ly_anim);
  bindMember("ly_anim_fire", ly_anim_fire);
  for (int i = 0; i < 3; ++i) bindMember("lyBodyPartical_" + std::to_string(i + 1), lyBodyPartical[i]);
  UserDetailLayer* d = &detail;
  engine::LifetimeToken alive = detail.token();
  // Wraps a UserDetailLayer method as a layout handler. The token is captured with the raw
  // pointer, so a click arriving after the detail layer is gone does nothing.
  auto add = [this, d, alive](const char* name, void (UserDetailLayer::*fn)()) {
    addHandler(name, [d, alive, fn](engine::Node&) {
      if (alive) (d->*fn)();
    });
  };
  add("onUserDetailClose", &UserDetailLayer::onUserDetailClose);
  add("onUserDetailChat", &UserDetailLayer::onUserDetailChat);
  add("onUserDetailShield", &UserDetailLayer::onUserDetailShield);
}

// ---- UserDetailLayer

UserDetailLayer::~UserDetailLayer() = default;

std::string UserDetailLayer::text(const std::string& key) const {
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  return lan ? lan->MultiLan(key) : uiText(key);
}

std::string UserDetailLayer::khText(const std::string& key) const {
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  return lan ? lan->KHMultiLan(key) : uiTitleText(key);
}

const json* UserDetailLayer::viewer() const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  return info ? info->userSelfInfo() : nullptr;
}

UserDetailPopup* UserDetailLayer::popup() const {
  // Null when no detail is open; callers test for it before using widgets.
  auto* root = dynamic_cast<DetailPopupRoot*>(topNode_.get());
  return root ? root->owner.get() : nullptr;
}

void UserDetailLayer::sendEquip(const std::string& uid, std::function<void(const json& data)> onSuccess) {
  engine::LifetimeToken alive = life_.token();
  HttpSend("user/equip", {"fuid=" + uid}, [alive, onSuccess = std::move(onSuccess)](const json& reply) {
    // On a failed reply, or when this layer is gone, onSuccess is not called and the caller hears
    // nothing.
    if (!alive || !Reply(reply).succeeded()) return;
    onSuccess(Reply(reply).payload());
  });
}

void UserDetailLayer::onPlayerDetailClick(engine::Node& node) {
  engine::LifetimeToken alive = life_.token();
  // The clicked node's name must be the player's uid, as CreateDetailButton sets it on its
  // buttons.
  HttpSend("user/equip", {"fuid=" + node.getName()}, [this, alive](const json& reply) {
    if (alive) userDetailCallback(reply);
  });
}

void UserDetailLayer::userDetailCallback(const json& reply) {
  if (!Reply(reply).succeeded()) return;
  Enter(Reply(reply).payload());
}

std::unique_ptr<engine::Button> UserDetailLayer::CreateDetailButton(int role, int sex, const json& uid,
                                                                    std::function<void()> callback,
                                                                    std::function<void()> chatcallback) {
  // The uid may come as a string or as a number. The text form is used for both the button's name
  // and the request.
  const std::string uidText = uid.is_string() ? uid.get<std::string>() : numberOf(jsonx::numberOr(uid, 0));
  loadHomeSheet();
  auto button = std::make_unique<engine::Button>(SetMyHead(role, sex, 2).value_or(""), kDetailButtonSize);
  button->setName(uidText);
  // The tag is an extra for whole-number uids; the request does not depend on it.
  if (auto n = jsonx::number(uid); n && jsonx::wholeNumber(*n)) button->setTag(jsonx::integerOr<int>(*n, 0));
  engine::LifetimeToken alive = life_.token();
  button->setOnTouchUpInside([this, alive, uidText, callback = std::move(callback),
                              chatcallback = std::move(chatcallback)](engine::Button&) {
    if (!alive) return;
    // Both callbacks wait for a successful reply: chatcallback runs before the popup opens,
    // callback after it. The captured pointer needs no second check here, since sendEquip tests
    // the token before calling this.
    sendEquip(uidText, [this, callback, chatcallback](const json& data) {
      if (chatcallback) chatcallback();
      Enter(data);
      if (callback) callback();
    });
  });
  return button;
}

void UserDetailLayer::Enter(const json& record) {
  // Rejected before Exit, so a bad record leaves an open popup as it is.
  if (record.is_null() || !record.is_object()) return;
  engine::Layer* layer = popupLayer();
  if (!layer) return;
  loadHomeSheet();
  // Closes the previous detail while topNode_ still points to it; once the handle is overwritten
  // below, Exit could no longer reach the old node.
  Exit();
  auto root = std::make_unique<DetailPopupRoot>();
  root->setContentSize(CommonSize);
  root->owner = std::make_unique<UserDetailPopup>(*this);
  UserDetailPopup& p = *root->owner;
  engine::LayoutResult layout = engine::loadLayout("login/home/UserDetail", p);
  // Kept with the popup because setFigure plays the "fire" timeline later.
  p.timelines = std::move(layout.timelines);
  root->addChild(std::move(layout.root));

  SetTouchEventForLayer(*p.mUserDetailSwallow, [](const engine::Touch&) {});
  p.mUserDetailClose->setTitle(engine::Button::State::Normal, text("button_close"));
  p.mUserDetailChat->setTitle(engine::Button::State::Normal, text("detail_chat"));
  const DetailItemIcons& icons = deps_.icons;
  // Each place starts with an empty slot tagged with its place number, 1 to EQUIP_MAX.
  // setEquipment uses that tag to swap in a worn item.
  for (int i = 0; i < EQUIP_MAX; ++i) {
    engine::Node* holder = p.mEquipItemLayer[i];
    auto icon = icons.emptySlot ? icons.emptySlot(i + 1) : plainEmptySlot(i + 1);
    // An icon factory may return null; the holder then stays bare.
    if (!icon) continue;
    icon->setPosition(BAG_ITEM_SIZE / 2, BAG_ITEM_SIZE / 2);
    holder->addChild(std::move(icon), 0, i + 1);
  }
  // The handle and the record must both be set before InitUserDetail, which finds the popup
  // through the first and reads its data from the second.
  topNode_ = engine::WeakHandle<engine::Node>(layer->addChild(std::move(root)));
  // A copy, so the later changes to "shield" and "alllevel" do not reach the caller's record.
  playerInfo = record;
  InitUserDetail();
}

void UserDetailLayer::Exit() {
  if (engine::Node* open = topNode_.get()) open->removeFromParent();
  topNode_.reset();
}

void UserDetailLayer::onUserDetailClose() { Exit(); }

void UserDetailLayer::InitUserDetail() {
  UserDetailPopup* p = popup();
  if (!p) return;
  const json& r = playerInfo;
  const double role = jsonx::numberOr(r, "role", 1);
  const double level = jsonx::numberOr(r, "level", 1);
  const double wingLevel = jsonx::numberOr(jsonx::objectOrEmpty(r, "wing"), "lv", 0);

  // 1. Attributes on the device, from what the reply carries.
  double allLevel = 0;
  if (UserAttr* attr = deps_.userAttr ? deps_.userAttr() : nullptr) {
    // Computed here from level, equipment, heroes and wings. allLevel is passed on to
    // setEquipment, which writes it into the items.
    FinalAttr result = attr->CalFinalAttr(role, level, jsonx::arrayOrEmpty(r, "equip"),
                                          jsonx::arrayOrEmpty(r, "hero"), wingLevel);
    shownAttr = result.attr;
    shownFightNum = result.fightNum;
    allLevel = result.allLevel;
  }
  // 2. Guild line.
  const json* guild = jsonx::member(r, "union");
  // A missing or null guild hides the line; a guild given as a number is shown as its digits.
  if (!guild || guild->is_null()) {
    p->mEquipActorName->setVisible(false);
  } else {
    const std::string name = guild->is_string() ? guild->get<std::string>() : numberOf(jsonx::numberOr(*guild, 0));
    p->mEquipActorName->setVisible(true);
    p->mEquipActorName->setColor(COLOR_CYAN);
    p->mEquipActorName->setString(text("lan_union") + "\xEF\xBC\x9A" + name);
  }
  // 3 to 5. Name, fight number, title.
  p->mDetailName->setString("Lv." + numberOf(level) + " " + jsonx::textOr(r, "name"));
  p->mEquipBattleValue->setString(numberOf(shownFightNum));
  p->mEquipBattleValueTitle->setString(khText("equip_battle_value_title"));
  const double title = jsonx::numberOr(r, "title", 0);
  // Title 0 means none and hides the label; title 3 shows the text of "honor_3".
  p->mEquipHonor->setVisible(title != 0);
  if (title != 0) p->mEquipHonor->setString(khText("honor_" + numberOf(title)));
  // 6 and 7. Captions and values.
  for (int i = 0; i < kDetailCaptionCount; ++i) {
    // One key drives both columns: "damage" picks the caption "attr_role_damage" and the value
    // formatted by detailAttrValue.
    const std::string key = kDetailAttrKeys[i];
    p->mEquipProperty[i]->setString(text("attr_role_" + key) + ":");
    p->mEquipValue[i]->setString(detailAttrValue(shownAttr, key));
    if (key == "damage") p->mEquipValue[i]->setColor(COLOR_GREEN);
  }
  p->lb_detail_hp->setString(text("attr_role_hp") + ":");
  p->lb_detail_mp->setString(text("attr_role_mp") + ":");
  p->mEquipLayerHp->setString(detailAttrValue(shownAttr, "hp"));
  p->mEquipLayerMp->setString(detailAttrValue(shownAttr, "mp"));
  // 8. Block and chat, not for the viewer himself.
  const json* self = viewer();
  // Counts as the viewer's own record only when both ids are present as numbers and equal. If
  // either is missing, the player is treated as someone else and both buttons show.
  const bool own = self && jsonx::number(*self, "uid") && jsonx::number(r, "id") &&
                   *jsonx::number(*self, "uid") == *jsonx::number(r, "id");
  p->mUserDetailShield->setVisible(!own);
  p->mUserDetailChat->setVisible(!own);
  // The title names what a click will do, not the present state: a player with shield 1 gets
  // "detail_unshield".
  p->mUserDetailShield->setTitle(engine::Button::State::Normal,
                                 text(jsonx::numberOr(r, "shield", 0) == 1 ? "detail_unshield" : "detail_shield"));
  // 9 and 10.
  setFigure(*p, jsonx::integerOr<int>(r, "role", 1), jsonx::integerOr<int>(r, "sex", 1), level, wingLevel);
  setEquipment(*p, allLevel);
}

void UserDetailLayer::setFigure(UserDetailPopup& p, int role, int sex, double level, double wingLevel) {
  const GameConfig* config = deps_.config ? deps_.config() : nullptr;
  const EditionTables* tables = deps_.editionTables ? deps_.editionTables() : nullptr;
  if (!tables) {
    if (const UiContext* ctx = currentUiContext()) tables = ctx->edition;
  }
  if (!config) {
    if (const UiContext* ctx = currentUiContext()) config = ctx->config;
  }
  // The role range also protects the indexing by role - 1 in the VEX part. Leaving here omits only
  // the figure; the texts are already set and the equipment still follows.
  if (!tables || role < 1 || role > 3) return;
  // The figures' pictures are those of character creation.
  engine::SpriteFrameCache::instance().loadSheet(kFigureSheet);
  // Without a config the figure is drawn in the VEX manner.
  const std::string edition = config ? config->GetProjectType() : std::string("VEX");
  const int k = figureIndex(role, sex);
  if (k < 1 || k > 6) return;
  // Figures are numbered 1 to 6, the table columns 0 to 5.
  const std::size_t ki = static_cast<std::size_t>(k - 1);
  const SkeletonConfigs& sk = tables->SKELETON_CONFIGS;
  const ParticleConfigs& pc = tables->PARTICLE_CONFIGS;
  const std::string sect = std::to_string(role);
  p.im_class_icon->setSpriteFrame("school_icon_" + sect + ".png");
  engine::Node& holder = *p.mEquipLayerBody;
  const Size hs = holder.getContentSize();

  // Depth order is background -1, wings 1, particle effects 2, body 3, so the body covers both
  // wings and effects.
  if (edition == "ORR") {
    holder.addChild(CreateLayerBackSprite("bodybg_" + sect + ".png", hs, Pos(hs)), -1, kFigureBackTag);
    const float scale = static_cast<float>(sk.userOrrFilesScale[ki]);
    auto body = std::make_unique<engine::Skeleton>(sk.userOrrFiles[ki], scale);
    body->setPosition(Pos(hs, 0.5, sk.posOrrY[ki]));
    body->setAnimation(0, "animation", true);
    holder.addChild(std::move(body), 3, kFigureTag);
    // Wings and their effects appear only from kDetailWingLevel upward.
    if (level >= kDetailWingLevel) {
      auto wing = std::make_unique<engine::Skeleton>(sk.userOrrWingsFiles[ki], scale);
      wing->setPosition(Pos(hs, sk.posOrrX[ki], sk.posOrrY[ki]));
      wing->setAnimation(0, "animation", true);
      holder.addChild(std::move(wing), 1, kFigureWingTag);
      for (const std::string* name : {&pc.orr1[ki], &pc.orr2[ki]}) {
        auto effect = std::make_unique<engine::ParticleSystem>(*name);
        effect->setPosition(Pos(hs, 0.5, pc.posOrrY[ki]));
        holder.addChild(std::move(effect), 2, kFigureEffectTag);
      }
    }
    return;
  }

  if (edition == "DUN") {
    auto body = std::make_unique<engine::Skeleton>(sk.userFiles[ki]);
    body->setPosition(Pos(hs, sk.posX[ki], sk.posY[ki]));
    body->setAnimation(0, "animation", true);
    holder.addChild(std::move(body), 2, kFigureTag);
    if (level >= kDetailWingLevel) {
      if (std::optional<int> tier = dunWingTier(wingLevel)) {
        // Wing level 23 is tier 3, so t is 2. The tier alone picks the wing file, while the
        // offsets and rotation depend on figure and tier together.
        const std::size_t t = static_cast<std::size_t>(*tier - 1);
        auto wing = std::make_unique<engine::Skeleton>(sk.userWingsFiles[t]);
        wing->setPosition(Pos(hs, sk.wingX[ki][t], sk.wingY[ki][t]));
        wing->setRotation(static_cast<float>(sk.wingR[ki][t]));
        // The animation name depends on the figure, not on the tier: figures 3 and 4 use "wings3".
        wing->setAnimation(0, (k == 3 || k == 4) ? "wings3" : "wings", true);
        holder.addChild(std::move(wing), 1, kFigureWingTag);
      }
    }
    return;
  }

  // VEX: the sect background with its effects, then the figure.
  p.ly_anim_fire->removeAllChildren();
  if (role == 2 && sex == 2) {
    auto fire = std::make_unique<engine::ParticleSystem>("fire", "bodybg_2");
    fire->setPosition(Pos(p.ly_anim_fire->getContentSize()));
    fire->setScale(kFireScale);
    p.ly_anim_fire->addChild(std::move(fire));
    if (p.timelines) {
      // The timeline needs its root node before play, so that it moves the nodes under ly_anim.
      p.timelines->setRootNode(p.ly_anim);
      p.timelines->play("fire");
    }
  }
  // Order matters: role 1 takes fire, role 2 water and role 3 wind.
  const std::vector<std::string>* effects[] = {&pc.fire, &pc.water, &pc.wind};
  for (int s = 1; s <= 3; ++s) p.lyBodyPartical[static_cast<std::size_t>(s - 1)]->setVisible(s == role);
  engine::Node& back = *p.lyBodyPartical[static_cast<std::size_t>(role - 1)];
  const std::vector<std::string>& names = *effects[role - 1];
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int tag = static_cast<int>(i) + 1;
    // The layout marks where each effect goes with a child tagged from 1, so names[0] looks for
    // tag 1. A name without a placeholder is skipped.
    engine::Node* placeholder = back.getChildByTag(tag);
    if (!placeholder) continue;
    auto effect = std::make_unique<engine::ParticleSystem>(names[i], "bodybg_" + sect);
    effect->setPosition(placeholder->getPosition());
    effect->setScale(placeholder->getScaleX(), placeholder->getScaleY());
    // Position, scale and depth are read before the placeholder is removed, since removal can
    // destroy it. The effect then takes over its depth and tag.
    const int z = placeholder->getLocalZOrder();
    placeholder->removeFromParent();
    back.addChild(std::move(effect), z, tag);
  }
  engine::Node& bg = *p.lyUserBg;
  auto body = std::make_unique<engine::Skeleton>(sk.userFiles[ki], static_cast<float>(sk.userFilesScale[ki]));
  body->setPosition(Pos(bg.getContentSize(), 0.5, 0.05));
  // VEX adds no separate wing node; from the wing level on, the body itself plays "wind".
  body->setAnimation(0, level >= kDetailWingLevel ? "wind" : "animation", true);
  bg.addChild(std::move(body), 2, kFigureTag);
}

void UserDetailLayer::setEquipment(UserDetailPopup& p, double allLevel) {
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const DetailItemIcons& icons = deps_.icons;
  // Non-const access, because the loop writes into the stored items.
  json* equip = jsonx::arrayAt(playerInfo, "equip");
  if (!equip) return;
  for (json& item : *equip) {
    if (!item.is_object()) continue;
    // Written before the icon is made, so that wornItem receives an item that already carries it.
    item["alllevel"] = allLevel;
    const json* row = data ? data->getPropDataTable(jsonx::numberOr(item, "prop_id", 0)) : nullptr;
    // The place comes from the prop table, not from the item. Without a table or a row it is 0,
    // and the empty slot stays.
    const double place = row ? jsonx::numberOr(*row, "place", 0) : 0;
    // Only whole places from 1 to EQUIP_MAX pass, so 0 or 2.5 is skipped and the index below stays
    // in range.
    if (place < 1 || place > EQUIP_MAX || !jsonx::wholeNumber(place)) continue;
    const int i = static_cast<int>(place);
    engine::Node* holder = p.mEquipItemLayer[static_cast<std::size_t>(i - 1)];
    auto icon = icons.wornItem ? icons.wornItem(item) : plainWornItem(item, i, row);
    if (!icon) continue;
    // Takes out whatever holds this tag, at first the empty slot. If two items name the same
    // place, the later one replaces the earlier. The null check comes first, so a failed icon
    // leaves the slot as it was.
    holder->removeChildByTag(i);
    icon->setPosition(BAG_ITEM_SIZE / 2, BAG_ITEM_SIZE / 2);
    holder->addChild(std::move(icon), 0, i);
  }
}

void UserDetailLayer::onUserDetailShield() {
  const json id = jsonx::member(playerInfo, "id") ? playerInfo["id"] : json();
  const std::string uid = id.is_string() ? id.get<std::string>() : numberOf(jsonx::numberOr(id, 0));
  // Fixed at the click and captured by value, so the reply is handled according to the request
  // that was sent.
  const bool blocked = jsonx::numberOr(playerInfo, "shield", 0) == 1;
  engine::LifetimeToken alive = life_.token();
  HttpSend(blocked ? "user/unshield" : "user/shield", {"toUid=" + uid}, [this, alive, blocked](const json& reply) {
    if (!alive || !Reply(reply).succeeded()) return;
    // Flipped only after success, so a refused request leaves flag and title alone. The next click
    // then sends the opposite request.
    playerInfo["shield"] = blocked ? 0 : 1;
    // The popup may have been closed while the request ran; the title is skipped then, but the
    // note still appears.
    if (UserDetailPopup* p = popup())
      p->mUserDetailShield->setTitle(engine::Button::State::Normal,
                                     text(blocked ? "detail_shield" : "detail_unshield"));
    CommonNote(text(blocked ? "detail_shield_tishi2" : "detail_shield_tishi"));
  });
}

void UserDetailLayer::onUserDetailChat() {
  const json uid = jsonx::member(playerInfo, "id") ? playerInfo["id"] : json();
  const std::string name = jsonx::textOr(playerInfo, "name");
  const DetailChat& chat = deps_.chat;
  if (chat.setPartner) chat.setPartner(uid, name);
  // Closes just the popup; playerInfo stays, so the fields below can still be read.
  Exit();
  // Missing numbers become 0 here, whereas the popup itself falls back to 1 for role, sex and
  // level.
  json player = {{"uid", uid},
                 {"level", jsonx::numberOr(playerInfo, "level", 0)},
                 {"role", jsonx::numberOr(playerInfo, "role", 0)},
                 {"name", name},
                 {"sex", jsonx::numberOr(playerInfo, "sex", 0)}};
  // The partner is set and added before the chat layer opens. Each hook is optional, and an unset
  // one is skipped without stopping the rest.
  if (chat.addPartner) chat.addPartner(player);
  if (chat.ChatLayerEnter) chat.ChatLayerEnter();
  if (chat.onChatLayerLocal) chat.onChatLayerLocal(true);
}
