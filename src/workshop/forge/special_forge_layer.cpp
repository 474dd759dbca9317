/*
 * Builds the popup that lists the offers passed to SpecialForgeLayerEnter and turns a press on a
 * row's button into an "equip/make" request. A press runs through onMakeClick, which asks for
 * confirmation, and then make, which compares the player's melt value and prestige with the price
 * before sending. The buttons carry indexes into specialForgeInfoList, the copy of the offers
 * refilled on each opening. Callbacks that run later hold a token of life_ and test it before they
 * touch the layer.
 */
#include "workshop/forge/special_forge_layer.h"

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/widgets/rich_text.h"
#include "items/icon/bag_item.h"
#include "items/icon/equip_helper.h"
#include "items/picker/picker_row.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;
using engine::Vec2;

namespace {

constexpr const char* kLayout = "workshop/forge/SpecialForgeLayer";
constexpr engine::Size kAskBox{460, 160};
// Drives the name colour, the icon frame and the grade written into the offer's copy, so the three
// agree whatever grade the server sent.
constexpr int kRedGrade = 5;
// The make button: smaller than the pickers' wear button, its caption larger.
constexpr float kMakeButtonScale = 0.6f;
constexpr double kMakeCaptionSize = 30;
constexpr float kOfferIconScale = 0.9f;

// A missing player or record reads as 0, which makeShortage treats as too little, so a make
// without player data stops before the request.
double selfField(const SmeltDeps& deps, const char* field) {
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  return self ? jsonx::numberOr(*self, field, 0) : 0;
}

}  // namespace

namespace forge {

// The row owns the make button; the pointer handed back through button, when the caller asks for
// one, is valid only as long as the row lives.
std::unique_ptr<engine::Node> makeOfferRow(const RunView& view, json offer, std::function<void()> onMake,
                                           engine::Button** button) {
  // The offer variant of the description: the name in the red items' colour, the main attribute of the static
  // row, neither the score nor the star line (the offer has no strengthen or glyph level of its own yet).
  auto desc = std::make_unique<engine::RichText>();
  desc->setWrapWidth(kPickerDescWidth);
  EquipHelper::pushItemInfoItems(*desc, EquipHelper::itemInfoItems(view, offer, equipColorForQuality(kRedGrade)));
  // The wrap width must be set before this measurement. The extra 50 is a margin of 25 above and
  // below: a text 150 high gives a row of 200 with the text's top at 175.
  const float height = desc->getLaidOutSize().height + 50;
  auto row = std::make_unique<engine::Node>();
  row->setContentSize({kPickerRowWidth, height});
  row->addChild(
      CreateLayerBackSprite("board_equipchoose.png", {kPickerRowWidth, height}, Vec2(kPickerRowWidth / 2, height / 2)));
  desc->setAnchorPoint({0, 1});
  desc->setPosition(115, height - 25);
  row->addChild(std::move(desc));
  const GameData* data = view.gameData ? view.gameData() : nullptr;
  // The label needs both a static row and its place number; place 3, for example, reads the text
  // "equip_place_3". Without either the row simply has no label.
  if (const json* staticRow = EquipHelper::getStaticData(offer, data)) {
    if (const auto place = jsonx::number(*staticRow, "place")) {
      row->addChild(CreateCommonLabel(view.text("equip_place_" + jsonx::numberText(*place)),
                                      Vec2(kPickerRowWidth * 0.95f, height * 0.9f), FontSize1, COLOR_YELLOW,
                                      Vec2(1, 1)));
    }
  }
  auto icon = BagItem::create();
  icon->setCanTouch(false);
  icon->setItemType(BAG_ITEM_TYPE_EQUIP);
  icon->setItemInfoTable(&offer);
  icon->setEquipOutLine(kRedGrade);
  icon->setScale(kOfferIconScale);
  icon->setPosition(55, height / 2);
  row->addChild(std::move(icon));
  // onMake is moved into the button's handler and called without a test, so the caller must pass a
  // callable function.
  auto make = CreateCommonButton(
      "Event_btn_04.png", Vec2(kChangeRowStyle.buttonX, height * 0.4f), {144, 50},
      [fn = std::move(onMake)](engine::Button&) { fn(); }, ButtonTitle{view.text("speForge_make"), kMakeCaptionSize});
  make->setScale(kMakeButtonScale);
  engine::Button* made = row->addChild(std::move(make));
  if (button) *button = made;
  return row;
}

// A player short of both hears about melt value only. Exactly the price is enough: 8000 and 1000
// give None, while 7999 and 0 give Fusion.
MakeShortage makeShortage(double fusion, double prestige) {
  if (fusion < COST_FUSION) return MakeShortage::Fusion;
  if (prestige < COST_PRESTIGE) return MakeShortage::Prestige;
  return MakeShortage::None;
}

const char* makeQuestion(const json& offer) {
  // An offer without a glyph object counts as one with no bonuses, so it gets the same question as
  // an offer with a single bonus.
  const json& glyph = jsonx::objectOrEmpty(offer, "glyph");
  return glyph.size() > 1 ? "speForge_desc5" : "speForge_desc6";
}

}  // namespace forge

SpecialForgeLayer::SpecialForgeLayer() {
  bindMember("mTitleSepcialForge", mTitleSepcialForge);
  bindMember("mDesc", mDesc);
  bindMember("mSpecialForgePrestige", mSpecialForgePrestige);
  bindMember("mButtonClose", mButtonClose);
  bindMember("mSpecialForgeChoose", mSpecialForgeChoose);
  bindHandler("onSpecialForgeLayerClose", &SpecialForgeLayer::onSpecialForgeLayerClose);
}

// A call while the popup is open is ignored, new offers included; it has to be closed first to
// show another list.
void SpecialForgeLayer::SpecialForgeLayerEnter(const json& offers) {
  if (isOpen()) return;
  engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
  engine::SpriteFrameCache::instance().loadSheet("Tasks");
  // Loading the layout fills the members bound in the constructor, so the code that uses the
  // labels and buttons has to come after it.
  engine::LayoutResult layout = engine::loadLayout(kLayout, *this);
  PopupRoot* root = CommonCreatePopup(std::move(layout.root), "SpecialForgeLayer");
  // topNode_ is still empty here, so isOpen stays false and a later call can try again.
  if (!root) return;
  root->setBackButton(mButtonClose);
  topNode_ = engine::WeakHandle<engine::Node>(root);
  if (mTitleSepcialForge) mTitleSepcialForge->setString(deps_.khText("mTitleSepcialForge"));
  if (mDesc) mDesc->setString(deps_.text("speforge_desc7"));
  workshop::caption(mButtonClose, deps_.text("button_close"));
  specialForgeInfoList = json::array();
  if (offers.is_array()) {
    for (const json& offer : offers) {
      if (specialForgeInfoList.size() >= kSpecialForgeOfferCap) break;
      specialForgeInfoList.push_back(offer);
    }
  }
  refreshPrestige();
  // Cleared before the early return, so a layout without the list area leaves no pointer to an
  // earlier popup's scroll view.
  filterScroll = nullptr;
  if (!mSpecialForgeChoose) return;
  filterScroll = CreateScrollViewByFather(*mSpecialForgeChoose, std::make_unique<engine::Layer>(), Vec2(0, 0));
  std::vector<std::unique_ptr<engine::Node>> rows;
  std::vector<engine::Button*> buttons;
  for (std::size_t i = 0; i < specialForgeInfoList.size(); ++i) {
    json offer = specialForgeInfoList[i];
    // A malformed entry gets no row but keeps its place in the list, so the indexes still match:
    // for A, 7, B the buttons carry 0 and 2.
    if (!offer.is_object()) continue;
    // Changes the copy used for drawing; the entry that onMakeClick reads later stays as received.
    offer["grade"] = kRedGrade;
    const int index = static_cast<int>(i);
    engine::LifetimeToken alive = life_.token();
    engine::Button* button = nullptr;
    std::unique_ptr<engine::Node> row = forge::makeOfferRow(
        deps_, offer,
        [this, alive, index] {
          if (alive) onMakeClick(index);
        },
        &button);
    if (button) {
      button->setTag(index);
      buttons.push_back(button);
    }
    rows.push_back(std::move(row));
  }
  fillPickerList(*filterScroll, std::move(rows), buttons);
  // Names count the buttons without gaps, unlike the tags: the button tagged 2 in a list A, 7, B
  // is speForgeMake2.
  for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i]->setName("speForgeMake" + std::to_string(i + 1));
}

// The scroll view goes with the popup's tree, so its raw pointer is dropped too. A second call
// finds no root and changes nothing.
void SpecialForgeLayer::SpecialForgeLayerExit() {
  if (engine::Node* root = topNode_.get()) root->removeFromParent();
  topNode_ = {};
  filterScroll = nullptr;
}

void SpecialForgeLayer::refreshPrestige() {
  if (mSpecialForgePrestige)
    mSpecialForgePrestige->setString(deps_.text("speForge_desc1") + jsonx::numberText(selfField(deps_, "prestige")));
}

void SpecialForgeLayer::onMakeClick(int index) {
  if (index < 0 || index >= static_cast<int>(specialForgeInfoList.size())) return;
  selectForgeInfo = specialForgeInfoList[static_cast<std::size_t>(index)];
  engine::LifetimeToken alive = life_.token();
  // The confirmation holds its own copy, so refilling the list before the answer can't change
  // which offer is made.
  const json offer = selectForgeInfo;
  CreateSmallPopupWithCancel("equipnew",
                             CreateCommonLabel(deps_.text(forge::makeQuestion(offer)), std::nullopt, FontSize3,
                                               std::nullopt, std::nullopt, kAskBox),
                             [this, alive, offer] {
                               if (alive) make(offer);
                             });
}

void SpecialForgeLayer::make(const json& offer) {
  // Tested after the confirmation, with the player's values at that moment. A shortage calls its
  // notice, if one is set, and leaves the popup open.
  switch (forge::makeShortage(selfField(deps_, "fusion"), selfField(deps_, "prestige"))) {
    case forge::MakeShortage::Fusion:
      if (deps_.CommonMeltpointNeed) deps_.CommonMeltpointNeed();
      return;
    case forge::MakeShortage::Prestige:
      if (deps_.CommonPrestigeNeed) deps_.CommonPrestigeNeed();
      return;
    case forge::MakeShortage::None:
      break;
  }
  setSDKEvent("Forge_Adv_Craft");
  engine::LifetimeToken alive = life_.token();
  // The handler owns a copy of the dependencies, because the player's data must be updated even
  // when the layer is gone by the time the reply comes.
  SmeltDeps deps = deps_;
  HttpSend("equip/make", {"id=" + jsonx::textOrNumber(offer, "id"), "prop_id=" + jsonx::textOrNumber(offer, "prop_id")},
           [this, alive, deps](const json& reply) {
             // A null reply leaves both popups open and the player unchanged, so the make can be
             // tried again.
             if (reply.is_null()) return;
             const Reply r(reply);
             if (!r.succeeded()) {
               CommonNote(deps.text("speForge_desc2"));
             } else {
               CommonNote(deps.text("speForge_desc3"));
               UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
               // The item made and its price together: a gain list with a broken entry applies neither.
               const json envelope = {{"ret", 0}, {"data", {{"made", r.payload()}}}};
               const Reply made(envelope);
               ReplyChanges changes(made, "equip/make");
               // The price comes from the constants, not from the reply: 9000 melt value and 1200
               // prestige become 1000 and 200.
               changes.gains("made").spend("prestige", COST_PRESTIGE).spend("fusion", COST_FUSION);
               const json& gains = r.payload();
               if (info && changes.apply(*info, {.reportCash = false}) && !gains.empty()) {
                 const json& first = gains.front();
                 const json& obj = jsonx::objectOrEmpty(first, "obj");
                 if (!obj.empty() && deps.ItemDetailEnter) {
                   // The bag's own record of the new item, when it joined the bag.
                   const json* stored = nullptr;
                   if (const auto id = jsonx::number(obj, "id")) stored = info->getEquipByIdAndObj(*id, HOLDER_BAG);
                   // When the bag has no record under the new id, the popup shows the record from
                   // the reply instead.
                   deps.ItemDetailEnter(stored ? *stored : obj);
                 }
                 // Level and name come from the static row, so a prop_id without one brings no
                 // note.
                 const json* row = workshop::staticRow(deps, jsonx::numberOr(first, "prop_id", 0));
                 if (row)
                   CommonNote(deps.text("speForge_desc4") + " Lv " + jsonx::textOrNumber(*row, "level") + "  " +
                                  deps.text(jsonx::textOr(*row, "name")),
                              COLOR_RED);
               }
               if (alive) refreshPrestige();
             }
             // What follows uses members of the layer; the player's data have been dealt with
             // above, whether or not it still lives.
             if (!alive) return;
             SpecialForgeLayerExit();
             if (melt_) melt_->EquipMeltLayerExit();
           });
}

void SpecialForgeLayer::onSpecialForgeLayerClose(engine::Node&) { SpecialForgeLayerExit(); }
