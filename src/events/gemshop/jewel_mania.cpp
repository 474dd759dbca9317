/*
 * Runs the gem workshop: the player picks a gem, then a material of the same level, and pays to
 * get a new gem. The picker lists gems from the bag and `onClickChoseJewel` receives the choice
 * and fills `CailiaoTable` with one usable stack per colour. A colour button calls
 * `choseMaterial`, which sets the price, and the craft button sends both gems to the server.
 * `Original`, `Cailiao` and `craft_cash` are the state between these steps, reset on opening, on a
 * new pick and after a craft.
 */
#include "events/gemshop/jewel_mania.h"

#include <cmath>

#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "items/icon/bag_item.h"
#include "items/picker/picker_row.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

using nlohmann::json;

// One row per colour: the place number used in the gem tables, the stem that the node names are
// built from, and the frame picture. The stems must match the layout's names, as in `imGreenFrame`
// and `lbGreenNum`.
const std::array<GemColour, 4> kGemColours = {{
    {1, "Green", "frame_green.png"},
    {2, "Red", "frame_violet.png"},
    {3, "Blue", "frame_blue.png"},
    {4, "Yellow", "frame_yellow.png"},
}};

namespace {
// The frames that are hidden together when the picks are reset: four colours, the original, the
// material and the result.
const char* const kFrames[] = {"imRedFrame",      "imYellowFrame",  "imGreenFrame",     "imBlueFrame",
                               "imOriginalFrame", "imCailiaoFrame", "imShengchengFrame"};
constexpr float kPickerScale = 0.85f;
}  // namespace

const GemColour* gemColourOf(int place) {
  for (const GemColour& c : kGemColours)
    if (c.place == place) return &c;
  // A place outside the table gives null; callers then use the grey frame or skip the stack.
  return nullptr;
}

// The price table is keyed by the level as text, then by `s` for the same colour or `ns` for
// different ones. Level 3 with two gems of one colour reads `config["3"]["s"]`. A missing level,
// entry or price gives no value, which is not the same as a price of 0.
std::optional<double> gemCraftPrice(const json& config, int level, bool sameColour) {
  const json* entry = jsonx::member(config, std::to_string(level));
  if (!entry || !entry->is_object()) return std::nullopt;
  const json* price = jsonx::member(*entry, sameColour ? "s" : "ns");
  return price ? tableNumber(*price) : std::nullopt;
}

JewelManiaLayer::JewelManiaLayer() {
  bindMember("tanLayer", tanLayer);
  bindMember("scrollLayer", scrollLayer);
  bindHandler("onClickBtChose", &JewelManiaLayer::onClickBtChose);
  bindHandler("onClickBtChoseRed", &JewelManiaLayer::onClickBtChoseRed);
  bindHandler("onClickBtChoseYellow", &JewelManiaLayer::onClickBtChoseYellow);
  bindHandler("onClickBtChoseGreen", &JewelManiaLayer::onClickBtChoseGreen);
  bindHandler("onClickBtChoseBlue", &JewelManiaLayer::onClickBtChoseBlue);
  bindHandler("onClickBtCraft", &JewelManiaLayer::onClickBtCraft);
  bindHandler("onClickCancel", &JewelManiaLayer::onClickCancel);
  bindHandler("onActPayBack", &JewelManiaLayer::onActPayBack);
  bindHandler("onActHelpClick", &JewelManiaLayer::onActHelpClick);
}

ActivityPanel JewelManiaLayer::make(const ActivityPanelContext& context, EventPanelDeps deps) {
  return EventPanel::make<JewelManiaLayer>(context, std::move(deps), "events/gemshop/JewelManiaLayer",
                                           &JewelManiaLayer::setJeweMania);
}

void JewelManiaLayer::initUI() {
  setText("lbActjewelmanialTitle", uiTitleText("act_title_jewelmania"));
  const std::pair<const char*, const char*> fixed[] = {
      {"lbTimeDesc", "GAL_jewelmania_desc1"},  {"lbTimeDesc2", "GAL_jewelmania_desc2"},
      {"lbTimeName", "GAL_jewelmania_desc8"},  {"lbupgradeName", "GAL_jewelmania_desc3"},
      {"lbDireDesc1", "GAL_jewelmania_desc4"}, {"lbDireDesc2", "GAL_jewelmania_desc4"},
      {"lbDireDesc3", "GAL_jewelmania_desc4"}, {"lbCost", "GAL_jewelmania_desc7"},
      {"lbMaterials", "GAL_jewelmania_desc6"}, {"lbCraft", "GAL_jewelmania_button"},
      {"lbCancel", "button_cancel"},           {"lbActPayBack", "button_back"},
      {"lbChose", "GAL_jewelmania_desc5"},     {"lbUserCashName", "GAL_jewelmania_desc11"}};
  // The label texts that do not change are set once here; the time, cash and gem labels are
  // refreshed by other methods.
  for (const auto& [label, key] : fixed) setText(label, uiText(key));
  setText("lbTitle02", uiTitleText("title_jewelchoose"));
  if (tanLayer) tanLayer->setVisible(false);
  if (engine::Node* swallow = node("swallowLayerSmall")) SetTouchEventForLayer(*swallow, [](const engine::Touch&) {});
}

// Null when there is no activity block or it has no `stone_maker`; `choseMaterial` then works with
// an empty price table.
const json* JewelManiaLayer::stoneMaker() const {
  const json* block = deps_.active ? deps_.active() : nullptr;
  return block ? jsonx::member(*block, "stone_maker") : nullptr;
}

// Doubles as the gem test: anything without a known static row of the gem type gives null, so
// callers can filter the bag with it.
const json* JewelManiaLayer::gemRow(const json& stack) const {
  // The key is tested first because reading an absent key of a constant json object with `[]` is
  // undefined.
  const json* row = staticRow(jsonx::member(stack, "prop_id") ? stack["prop_id"] : json());
  if (!row || jsonx::numberOr(*row, "ptype", 0) != kGemType) return nullptr;
  return row;
}

std::string JewelManiaLayer::staticGemPicture(int place, int level) const {
  const GameData* data = gameData();
  const json* row = data ? data->getPropDataTableByLevel(place, kGemType, level) : nullptr;
  // When the table has no gem of that place and level, the picture is looked up for id 0.
  return propFrameName(row && jsonx::member(*row, "id") ? (*row)["id"] : json(0));
}

void JewelManiaLayer::hideFrames() {
  for (const char* frame : kFrames)
    if (engine::Node* n = node(frame)) n->setVisible(false);
}

// Clears the picks and the price together, so that no price remains for a material that is no
// longer chosen.
void JewelManiaLayer::clearPicks() {
  for (json& entry : CailiaoTable) entry = nullptr;
  Original = nullptr;
  Cailiao = nullptr;
  craft_cash = 0;
  setText("lbcostnum", "0");
}

// Each opening starts over: picks from an earlier visit are dropped, and the cash shown is read
// afresh.
void JewelManiaLayer::setJeweMania() {
  engine::Node* top = topNode();
  if (!top) return;
  top->setVisible(true);
  if (auto* pic = named<engine::Sprite>("pic_Title_ActJewel")) setActTitle(*pic, actTitlePicture(ACT_KIND_JEWEL));
  setText("lbTime", timeLeftText());
  setText("lbUserCash", jsonx::numberText(cash()));
  hideFrames();
  clearPicks();
}

void JewelManiaLayer::onClickBtChose(engine::Node&) {
  if (!scrollLayer || !tanLayer) return;
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  json* data = info ? info->data() : nullptr;
  json* bag = data ? jsonx::arrayAt(*data, "bag_prop") : nullptr;
  // The list holds pointers to the bag's own stacks, not copies, so the bag array must not be
  // resized while they are in use.
  std::vector<json*> gems;
  if (bag)
    for (json& stack : *bag) {
      // The limit counts accepted gems, not stacks looked at; gems further along the bag are left
      // out once it is reached.
      if (gems.size() >= kPickerRowsMost) break;
      if (const json* row = gemRow(stack)) {
        const double level = jsonx::numberOr(*row, "level", 0);
        // The strict test against `kGemHighestLevel + 1` still admits the highest level.
        if (level >= kGemLowestLevel && level < kGemHighestLevel + 1) gems.push_back(&stack);
      }
    }
  const int n = static_cast<int>(gems.size());
  engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
  // Rounds up to whole rows. If there are 5 columns, 11 gems give (11 + 4) / 5 = 3 rows, and an
  // empty bag gives 0.
  const int rows = (n + kGemPickerColumns - 1) / kGemPickerColumns;
  const engine::Size view = scrollLayer->getContentSize();
  const float height = kGemPickerRow * static_cast<float>(rows);
  auto content = CreateLayer({view.width, height});
  engine::Node* holder = content.get();
  // The vertical offset lines the content's top up with the view's top, and turns negative once
  // the rows are taller than the view.
  engine::ScrollView* scroll = CreateScrollViewByFather(*scrollLayer, std::move(content), {0, view.height - height});
  const engine::Rect rect = CommonScrollViewRect(*scroll);
  for (int k = 1; k <= n; ++k) {
    // Columns count from 0 and rows from 1. With 5 columns, gem 7 gets column 1 and row 2, so it
    // stands at 30% of the width and 60 units above the lower edge of its row.
    const int c = (k - 1) % kGemPickerColumns;
    const int r = (k - 1) / kGemPickerColumns + 1;
    auto icon = BagItem::create();
    icon->setItemType(BAG_ITEM_TYPE_JEWEL_MANIA);
    icon->setItemInfoTable(gems[static_cast<std::size_t>(k) - 1]);
    icon->setScale(kPickerScale);
    icon->setScrollViewRect(rect);
    icon->setName("jewelPick" + std::to_string(k));
    icon->setPosition(
        {view.width * (0.1f + 0.2f * static_cast<float>(c)), height - kGemPickerRow * static_cast<float>(r) + 60});
    holder->addChild(std::move(icon));
  }
  tanLayer->setVisible(true);
}

void JewelManiaLayer::onClickCancel(engine::Node&) {
  if (tanLayer) tanLayer->setVisible(false);
}

// Finds its nodes by name from the stem: `im...Frame`, `im...Jewel` and a label. An empty frame
// name keeps the frame picture already set.
void JewelManiaLayer::showGem(const std::string& stem, const std::string& frame, const std::string& picture,
                              const std::string& label) {
  if (auto* f = named<engine::Sprite>("im" + stem + "Frame")) {
    f->setVisible(true);
    if (!frame.empty()) f->setSpriteFrame(frame);
  }
  if (auto* gem = named<engine::Sprite>("im" + stem + "Jewel")) gem->setSpriteFrame(picture);
  setText(
      (stem == "Original" || stem == "Cailiao" || stem == "Shengcheng" ? "lb" + stem + "Jewel" : "lb" + stem + "Num"),
      label);
}

void JewelManiaLayer::onClickChoseJewel(const json& picked) {
  const json* row = gemRow(picked);
  // A stack that is not a gem leaves the earlier picks untouched, because this test comes before
  // the reset.
  if (!row) return;
  const int level = jsonx::integerOr<int>(*row, "level", 0);
  const int colour = jsonx::integerOr<int>(*row, "place", 0);
  const GemColour* own = gemColourOf(colour);
  // Everything is reset before the new gem is stored; the material table is filled for one level
  // and would be wrong for another.
  hideFrames();
  clearPicks();
  Original = picked;
  engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  json* data = info ? info->data() : nullptr;
  const json& bag = data ? jsonx::arrayOrEmpty(*data, "bag_prop") : json::array();
  // The differing defaults, -1 here and -2 in the loop, keep two records without an id from being
  // taken for the same stack.
  const double pickedId = jsonx::numberOr(picked, "id", -1);
  for (const json& stack : bag) {
    const json* r = gemRow(stack);
    // Materials must have the level of the picked gem, whatever their colour.
    if (!r || jsonx::integerOr<int>(*r, "level", 0) != level) continue;
    const GemColour* c = gemColourOf(jsonx::integerOr<int>(*r, "place", 0));
    if (!c) continue;
    // Only the picked stack gives up the gem being raised; another stack of the same gem offers all it holds,
    // and a stack with nothing to offer does not hide one found before it.
    double count = jsonx::numberOr(stack, "amount", 0);
    if (jsonx::numberOr(stack, "id", -2) == pickedId) count -= 1;
    if (count <= 0) continue;
    // The table is indexed by the place itself. When several stacks of a colour have gems to
    // offer, the last one found is used. Picking from a lone stack of 3 shows x2 for its colour;
    // from a lone stack of 1, the colour falls through to x0 below.
    CailiaoTable[static_cast<std::size_t>(c->place)] = stack;
    showGem(c->stem, c->frame, propFrameName(stack["prop_id"]), "x" + jsonx::numberText(count));
  }
  // This pass has to follow the scan, since an entry that is still null marks a colour with
  // nothing to offer.
  for (const GemColour& c : kGemColours)
    if (CailiaoTable[static_cast<std::size_t>(c.place)].is_null())
      showGem(c.stem, c.frame, staticGemPicture(c.place, level), "x0");
  const std::string frame = own ? own->frame : "frame_grey.png";
  showGem("Original", frame, propFrameName((*row)["id"]), "Lv" + std::to_string(level));
  // The preview keeps the picked gem's colour and goes one level up, so a level 3 gem shows Lv4,
  // whichever material is chosen later.
  showGem("Shengcheng", frame, staticGemPicture(colour, level + 1), "Lv" + std::to_string(level + 1));
  if (tanLayer) tanLayer->setVisible(false);
}

void JewelManiaLayer::choseMaterial(int place) {
  // The entry is copied first and withdrawn below when no price is found. A null entry, from a
  // colour with no gems, ends the same way.
  Cailiao = CailiaoTable[static_cast<std::size_t>(place)];
  const json* row = Original.is_null() ? nullptr : gemRow(Original);
  const json* maker = stoneMaker();
  std::optional<double> price;
  if (row && !Cailiao.is_null())
    price = gemCraftPrice(maker ? jsonx::objectOrEmpty(*maker, "config") : json::object(),
                          jsonx::integerOr<int>(*row, "level", 0), jsonx::integerOr<int>(*row, "place", 0) == place);
  // A level the workshop has no price for takes no material.
  if (!price) {
    Cailiao = nullptr;
    if (engine::Node* f = node("imCailiaoFrame")) f->setVisible(false);
    craft_cash = 0;
    setText("lbcostnum", "0");
    return;
  }
  // This price is for display and for the cash test; what is finally deducted comes from the
  // reply.
  craft_cash = *price;
  setText("lbcostnum", jsonx::numberText(craft_cash));
  const json* material = gemRow(Cailiao);
  const GemColour* c = gemColourOf(place);
  showGem("Cailiao", c ? c->frame : "frame_grey.png", propFrameName(material ? (*material)["id"] : Cailiao["prop_id"]),
          "Lv" + jsonx::textOrNumber(material ? *material : json::object(), "level"));
}

void JewelManiaLayer::onClickBtCraft(engine::Node&) {
  // The tests run in the order of the player's steps, so the first missing one is named: the gem,
  // then the material, then the cash.
  if (Original.is_null()) {
    CommonNote(uiText("GAL_jewelmania_desc10"));
    return;
  }
  if (Cailiao.is_null()) {
    CommonNote(uiText("GAL_jewelmania_desc9"));
    return;
  }
  // Cash equal to the price is enough.
  if (craft_cash > cash()) {
    if (deps_.CommonCashNeed) deps_.CommonCashNeed();
    return;
  }
  engine::LifetimeToken alive = life_.token();
  // The gems the request names are the ones used, whatever the panel has picked by the time the reply comes (it
  // forgets its picks when it is opened again).
  const json used = json::array({Original, Cailiao});
  // The request names prop ids alone, without stack ids; `used` keeps the full stack records so
  // that the right stacks are reduced afterwards.
  HttpSend(
      "activity/makeStone",
      {"fromPropId=" + jsonx::textOrNumber(Original, "prop_id"), "toPropId=" + jsonx::textOrNumber(Cailiao, "prop_id")},
      [this, alive, used](const json& envelope) {
        const Reply reply(envelope);
        // The lifetime token is tested first, as the panel may be gone when the reply comes.
        if (!alive || !reply.confirmed()) return;
        // The new gem and its price are read first: a result that cannot be read uses up no gem.
        ReplyChanges check(reply, "activity/makeStone");
        if (check.gains("newStone").require("cost_cash", ReplyField::Number).ok()) crafted(reply.payload(), used);
      });
}

// Runs on a reply whose new gem and cost have already been checked, and brings the bag, the cash
// and the display into line with it.
void JewelManiaLayer::crafted(const json& payload, const json& used) {
  hideFrames();
  if (UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr) {
    // The used gems first, each from its own stack, then the new gem (whose stack record the reply gives whole).
    for (const json& gem : used)
      info->removepropFromStack(jsonx::numberOr(gem, "id", -1), jsonx::numberOr(gem, "prop_id", 0), 1);
    const json* stones = jsonx::member(payload, "newStone");
    info->addProp(stones ? *stones : json());
    info->addPropNote(jsonx::arrayOrEmpty(payload, "newStone"));
  }
  lowerCash(jsonx::numberOr(payload, "cost_cash", 0));
  // The label is written after the deduction, so it shows the new balance.
  setText("lbUserCash", jsonx::numberText(cash()));
  // Forgetting the picks makes the next craft start with a new choice instead of the gems just
  // used up.
  clearPicks();
}
