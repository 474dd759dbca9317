/*
 * Shows the VIP popup: a header with the progress to the next level, and below it a page of one
 * level's benefits that two arrows turn. Opening builds the nodes, hands them to the popup layer
 * and only then fills the page. The state shared by the methods is the level of the page and weak
 * handles to the root, title and description. An arrow changes that level and has setVipDesc
 * rebuild the text, while the header is built once per opening.
 */
#include "shops/vip/vip_popup.h"

#include <algorithm>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/screen_events.h"
#include "engine/widgets/label.h"
#include "shops/recharge/vip_progress.h"
#include "ui/toolkit/color_markup.h"
#include "ui/toolkit/popup_kit.h"

using nlohmann::json;

namespace {

// The arrows share the description's height and its bottom edge, so the three areas stand in one
// row.
constexpr engine::Size kDescArea{410, 500};
constexpr engine::Size kArrowArea{80, 500};
constexpr float kDescBottom = 125;

// A VIP level's number written on the emblem.
std::unique_ptr<engine::Node> vipEmblem(double level, engine::Vec2 at) {
  auto emblem = CreateCommonSprite("vip.png", at);
  const engine::Size s = emblem->getContentSize();
  auto label = CreateCommonLabel(jsonx::numberText(level), engine::Vec2{s.width / 2, s.height / 2 + 4}, FontSize3,
                                 COLOR_FNT_UserTilte, engine::Vec2{0.5f, 0.5f});
  label->enableOutline(engine::Color4{60, 20, 0, 255});
  emblem->addChild(std::move(label));
  return emblem;
}

// A text "VIP %d" with level 3 becomes "VIP 3", the + 2 stepping over the slot's two characters. A
// text without the slot gets the number at its end, so the level is still shown.
std::string withLevel(const std::string& text, int level) {
  // The title's single format slot.
  const size_t slot = text.find("%d");
  if (slot == std::string::npos) return text + std::to_string(level);
  return text.substr(0, slot) + std::to_string(level) + text.substr(slot + 2);
}

}  // namespace

// Lists the page as a flat run of items in reading order: white for a label, green for its value,
// and an empty item as the line break. The first line takes its colours from its own markup
// instead.
std::vector<RichTextItem> vipPageItems(const GameData& data, const MultiLanTables& lan, int level) {
  std::vector<RichTextItem> items;
  const double size = FontSize4;
  auto br = [&items] { items.push_back(RichTextItem{}); };
  auto white = [&](const std::string& s) { items.push_back({s, size, COLOR_WHITE}); };
  auto green = [&](const std::string& s) { items.push_back({s, size, COLOR_GREEN}); };
  const json* row = data.getTableRow("vip", level + 1);
  // Static because r may refer to it until the function ends; with no row for the level the reads
  // below fall back to 0 and their lines drop out.
  static const json kNoRow = json::object();
  const json& r = row ? *row : kNoRow;
  for (const ColorSegment& seg :
       CreateCommonColorLabel(lan.MultiLan("CL_vipPrivilege_2"),
                              {{"{#gemNum}", jsonx::numberText(jsonx::numberOr(r, "count", 0))}}))
    items.push_back({seg.str, size, seg.color});
  br();
  const std::pair<const char*, const char*> valueLines[] = {
      {"fast_fight", "CL_vipPrivilege_4"}, {"boss", "CL_vipPrivilege_5"}, {"shop_slot", "CL_vipPrivilege_6"}};
  // These three benefits differ only in field and text, and one whose value is 0 or less leaves no
  // line, not even a blank one.
  for (const auto& [field, key] : valueLines) {
    const double value = jsonx::numberOr(r, field, 0);
    if (value <= 0) continue;
    white(lan.MultiLan(key));
    green(jsonx::numberText(value));
    br();
  }
  if (const double train = jsonx::numberOr(r, "hire_train", 0); train > 0) {
    white(lan.MultiLan("CL_vipPrivilege_7"));
    // The value picks a text rather than being printed: a hire_train of 2 looks up "CL_train_2".
    green(lan.MultiLan("CL_train_" + jsonx::numberText(train)));
    br();
  }
  if (const double star = jsonx::numberOr(r, "hire_star", 0); star > 0) {
    white(lan.MultiLan("CL_vipPrivilege_13"));
    green(" " + jsonx::numberText(star));
    br();
  }
  // This line and the group after it depend on the level itself, not on a field of the table row,
  // so a change to the table does not move them.
  if (level >= 6) {
    white(lan.MultiLan("CL_vipPrivilege_14"));
    green(" " + lan.MultiLan("CL_vipPrivilege_15"));
    br();
  }
  if (level > 0) {
    white(lan.MultiLan("CL_vipPrivilege_8"));
    green(lan.MultiLan("CL_vipPrivilege_9"));
    br();
    white(lan.MultiLan("CL_vipPrivilege_10"));
    green(lan.MultiLan("CL_vipPrivilege_11"));
    white(lan.MultiLan("CL_vipPrivilege_12"));
  }
  return items;
}

// Adds the header to the content, placed down from its top edge. It needs the content's size to be
// set already, and adds nothing when the player's record, the game data or the texts are absent.
void VipPopup::setVipNeedInfo(engine::Node& content) {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  if (!self || !data || !lan) return;
  const json row = deps_.userVipInfo ? deps_.userVipInfo() : json();
  const double v = jsonx::numberOr(*self, "vip", 0);
  // The level of the VIP row decides whether the top is reached, with the record's own level
  // standing in when the row has none. The figures below the top come from the record alone.
  const VipProgress progress =
      vipProgressOf(*data, jsonx::numberOr(row, "level", v), v, jsonx::numberOr(*self, "pay_cash_count", 0));
  const engine::Size size = content.getContentSize();
  // Below the frame's title plate.
  const float top = size.height - 105;
  if (progress.atTop) {
    content.addChild(CreateCommonLabel(lan->MultiLan("CL_vipIsfull"), engine::Vec2{size.width / 2, top}, FontSize4,
                                       std::nullopt, engine::Vec2{0.5f, 0.5f}));
  } else {
    auto line = markupLine(vipNeedText(lan->MultiLan("CL_vipLvlUpNeedGold_1"), progress), FontSize2);
    line->setPosition({size.width / 2, top});
    content.addChild(std::move(line));
  }
  const float row2 = top - 50;
  content.addChild(vipEmblem(v, {70, row2}));
  if (progress.atTop) {
    content.addChild(CreateCommonLabel("MAX", engine::Vec2{size.width - 70, row2}, FontSize4, COLOR_FNT_UserTilte,
                                       engine::Vec2{0.5f, 0.5f}));
  } else {
    content.addChild(vipEmblem(v + 1, {size.width - 70, row2}));
  }
  auto back = CreateCommonSprite("pic_equiptiao01.png", engine::Vec2{size.width / 2, row2}, 0.7f);
  // A recharge count outside the level's range gives a percentage outside 0 to 100: with needs of
  // 100 and 300, a count of 50 gives -25, drawn as 0.
  addVipBar(*back)->setPercentage(static_cast<float>(std::clamp(progress.percent, 0.0, 100.0)));
  content.addChild(std::move(back));
}

// Opens the popup on the page of the player's own level; without a player record nothing opens.
// The two sheets are loaded first, before any sprite is made.
void VipPopup::onVipClick() {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  if (!self) return;
  engine::SpriteFrameCache::instance().loadSheet("Popup");
  engine::SpriteFrameCache::instance().loadSheet("Shop");
  // The page level stays within 0 to VIP_LEVEL_MAX from here on, as both arrows stop at those
  // ends.
  pageLevel_ = std::clamp(jsonx::integerOr<int>(*self, "vip", 0), 0, VIP_LEVEL_MAX);

  auto content = std::make_unique<engine::Layer>();
  content->setContentSize(POPUP_SIZE_MAX);
  const engine::Size size = POPUP_SIZE_MAX;
  setVipNeedInfo(*content);

  auto title = CreateCommonLabel("", engine::Vec2{size.width / 2, kDescBottom + kDescArea.height + 18}, FontSize4,
                                 COLOR_FNT_UserTilte, engine::Vec2{0.5f, 0.5f});
  // The content owns the title and the description, so only weak handles are kept, which read as
  // null once the nodes are gone.
  title_ = engine::WeakHandle<engine::Node>(content->addChild(std::move(title)));
  auto desc = std::make_unique<engine::Layer>();
  desc->setContentSize(kDescArea);
  desc->setPosition({(size.width - kDescArea.width) / 2, kDescBottom});
  desc->setName("vip_desc");
  desc_ = engine::WeakHandle<engine::Node>(content->addChild(std::move(desc)));

  // The touch and button callbacks belong to nodes that may outlast this object, so each checks
  // the token before it uses this.
  engine::LifetimeToken alive = life_.token();
  for (bool left : {true, false}) {
    auto area = std::make_unique<engine::Layer>();
    area->setContentSize(kArrowArea);
    area->setPosition({left ? 20.0f : size.width - 20 - kArrowArea.width, kDescBottom});
    area->setName(left ? "vip_left" : "vip_right");
    auto arrow = CreateCommonSprite("title_rechargeway.png", engine::Vec2{kArrowArea.width / 2, kArrowArea.height / 2},
                                    0.6f, std::nullopt, std::nullopt, left);
    area->addChild(std::move(arrow));
    engine::Node* placed = content->addChild(std::move(area));
    SetTouchEventForLayer(*placed, [this, alive, left](const engine::Touch&) {
      if (!alive) return;
      if (left) {
        leftVip();
      } else {
        rightVip();
      }
    });
  }
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  // Without language tables the buttons show their text keys.
  auto text = [lan](const char* key) { return lan ? lan->MultiLan(key) : std::string(key); };
  auto close = CreateCommonButton(
      "Event_btn_01.png", engine::Vec2{size.width / 2 - 130, 80}, {150, 52},
      [this, alive](engine::Button&) {
        if (alive) closeFunc();
      },
      ButtonTitle{text("button_close")});
  close->setName("vip_close");
  engine::Button* closeButton = content->addChild(std::move(close));
  auto charge = CreateCommonButton(
      "Event_btn_03.png", engine::Vec2{size.width / 2 + 130, 80}, {150, 52},
      [this, alive](engine::Button&) {
        if (alive) gotoPay();
      },
      ButtonTitle{text("button_charge")});
  charge->setName("vip_charge");
  content->addChild(std::move(charge));

  // The content passes to the popup here. If no root comes back, root_ is left as it was and the
  // page is not filled.
  PopupRoot* root = CommonCreatePopupMax(std::string("vip"), std::move(content));
  if (!root) return;
  root->setBackButton(closeButton);
  root_ = engine::WeakHandle<engine::Node>(root);
  // Comes last, since it writes through the title and description handles set above.
  setVipDesc();
}

std::string VipPopup::pageTitle() const {
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  return withLevel(lan ? lan->MultiLan("CL_vipPrivilege_1") : std::string("CL_vipPrivilege_1"), pageLevel_);
}

// Rebuilds the page for pageLevel_: the old text is removed first, or the new one would be drawn
// over it. With the description gone or data missing it leaves the page as it is.
void VipPopup::setVipDesc() {
  engine::Node* desc = desc_.get();
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  if (!desc || !data || !lan) return;
  desc->removeAllChildren();
  // The handle is typed as a plain node, so the label has to be cast back before its text can be
  // set.
  if (auto* title = dynamic_cast<engine::Label*>(title_.get())) title->setString(pageTitle());
  std::vector<RichTextItem> items = vipPageItems(*data, *lan, pageLevel_);
  CreateRichtextByFather(*desc, &items);
}

void VipPopup::leftVip() {
  if (pageLevel_ <= 0) return;
  --pageLevel_;
  setVipDesc();
}

void VipPopup::rightVip() {
  if (pageLevel_ >= VIP_LEVEL_MAX) return;
  ++pageLevel_;
  setVipDesc();
}

// A root that is already gone is skipped and the handle is cleared, so a second call does nothing.
void VipPopup::closeFunc() {
  if (engine::Node* root = root_.get()) closePopupOf(*root);
  root_.reset();
}

// The popup is closed before onMainPay runs, so the two do not overlap.
void VipPopup::gotoPay() {
  closeFunc();
  if (deps_.onMainPay) deps_.onMainPay();
}
