/*
 * Builds the PvP tab's main view, a scrolling list of tiles, and opens the group and team modes
 * from it. Entering or returning makes sure the page exists, builds the tiles anew and then shows
 * the list with both mode panels hidden. A tap on either of the first two tiles requests that
 * mode's record, hands it over through `deps_` and then calls `ShowNew`; the other tiles only show
 * a waiting note. The page is held by a weak handle, so a page that has been destroyed is loaded
 * again on the next call that needs it.
 */
#include "battle/pvp/hub/pvp_hub.h"

#include <algorithm>
#include <memory>

#include "core/data/constants.h"
#include "core/data/multi_lan.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/log.h"
#include "engine/scene/screen_events.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "ui/frame/tab_switch.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {

constexpr engine::Size kTileSize{541, 127};
constexpr engine::Size kPlaceholderSize{568, 168};
// Equals the tag `PvpSetMain` gives tile 1, which is how `groupTile` finds it; the two must change
// together.
constexpr int kGroupTileTag = 1;

struct ActiveTile {
  const char* frame;
  const char* title;
  const char* desc;
};
// Entry i - 1 dresses tile i, so this order must match the click branch in `PvpSetMain`: group
// first, team second.
constexpr ActiveTile kActiveTiles[] = {{"pic_zuduidb.png", "PVP_groupTitle_1", "PVP_groupBattle_1"},
                                       {"pic_hfqunzhan.png", "PVP_groupTitle_2", "PVP_groupBattle_2"}};

}  // namespace

float pvpContentHeight(float hostHeight) { return std::max(hostHeight, kPvpContentLeast); }
// y grows upward, so tiles count down from the top: with a content height of 1000, tile 1 is
// centred at 915 and each later one `kPvpTileSpacing` lower.
float pvpTileY(float contentHeight, int i) { return contentHeight - 85 - kPvpTileSpacing * static_cast<float>(i - 1); }
// Starts the list at its top: a host 200 shorter than `kPvpContentLeast` gives -200, so content
// height plus offset equals the host height. A taller host gives 0.
float pvpInitialOffset(float hostHeight) { return std::min(0.0f, hostHeight - kPvpContentLeast); }

PvpHub::PvpHub() { bindMember("mPvpMainScroll", mPvpMainScroll); }

// Without language tables the key itself is returned, so a label still shows something.
std::string pvpText(const RunView& view, const std::string& key) {
  const MultiLanTables* lan = view.lan ? view.lan() : nullptr;
  return lan ? lan->MultiLan(key) : key;
}

std::string pvpKhText(const RunView& view, const std::string& key) {
  const MultiLanTables* lan = view.lan ? view.lan() : nullptr;
  return lan ? lan->KHMultiLan(key) : key;
}

std::string PvpHub::text(const std::string& key) const { return pvpText(deps_, key); }
std::string PvpHub::khText(const std::string& key) const { return pvpKhText(deps_, key); }

// Does nothing while the loaded page is alive. If either host node is missing it returns without
// loading, and a later call tries again.
void PvpHub::ensurePage() {
  if (page_.get() && !page_.get()->isCleanedUp()) return;
  engine::Node* pvp = deps_.frameNode ? deps_.frameNode("mPvpLayer") : nullptr;
  engine::Node* main = deps_.frameNode ? deps_.frameNode("mPvpMain") : nullptr;
  if (!pvp || !main) return;
  engine::SpriteFrameCache::instance().loadSheet("Pvp");
  engine::LayoutResult layout = engine::loadLayout("battle/pvp/hub/PvpMainLayer", *this);
  page_ = engine::WeakHandle<engine::Node>(main->addChild(std::move(layout.root)));
  bPvpInited = false;  // a new frame layout
  // The two mode views are panels of tab 8's layer.
  for (const char* name : {"mGroupLayer", "mTeamLayer"}) {
    engine::Node* panel = deps_.frameNode(name);
    // The parent test leaves a panel alone when a reload finds it already moved.
    if (panel && panel->getParent() != pvp) panel->reparent(pvp);
  }
}

// With an argument only the event is sent; the list is neither built nor shown here.
void PvpHub::PvpEnter(bool withArgument) {
  setSDKEvent("onClickMpBattle");
  if (withArgument) return;
  PvpLayerInit();
  PvpSetMain();
  resetPvpLayer();
}

void PvpHub::PvpLayerInit() {
  // Must run before the flag is tested, because loading a new page clears it.
  ensurePage();
  if (bPvpInited) return;
  bPvpInited = true;
}

engine::Node* PvpHub::groupTile() const {
  // `mPvpMainScroll` is a raw pointer and cannot tell whether its node still lives, so the page
  // handle is checked before it is used.
  if (!mPvpMainScroll || !page_.get()) return nullptr;
  auto* view = dynamic_cast<engine::ScrollView*>(mPvpMainScroll->getChildByName("pvpMainScrollView"));
  engine::Node* content = view ? view->getContainer() : nullptr;
  return content ? content->getChildByTag(kGroupTileTag) : nullptr;
}

void PvpHub::PvpSetMain() {
  ensurePage();
  if (!mPvpMainScroll) return;
  const float hostHeight = mPvpMainScroll->getContentSize().height;
  const float contentHeight = pvpContentHeight(hostHeight);
  auto content = std::make_unique<engine::Node>();
  content->setContentSize({640, contentHeight});
  // Tile callbacks capture `this`; they test this token first, so a tap arriving after the hub is
  // gone does nothing.
  engine::LifetimeToken alive = life_.token();
  for (int i = 1; i <= PVP_MAIN_COUNT; ++i) {
    const engine::Vec2 centre(320, pvpTileY(contentHeight, i));
    std::unique_ptr<engine::Button> tile;
    if (i <= 2) {
      const ActiveTile& t = kActiveTiles[i - 1];
      tile = CreateCommonButton(t.frame, centre, kTileSize, [this, alive, i](engine::Button&) {
        if (!alive) return;
        if (i == 1) {
          onGroupClick();
        } else {
          onTeamClick();
        }
      });
      auto title = CreateCommonLabel(text(t.title), engine::Vec2(kTileSize.width / 2, kTileSize.height * 0.9f), 33,
                                     engine::Color3{255, 255, 0}, engine::Vec2(0.5f, 1));
      title->enableOutline({40, 20, 0, 255});
      tile->addChild(std::move(title), 1);
      auto desc = CreateCommonLabel(text(t.desc), engine::Vec2(kTileSize.width / 2, kTileSize.height * 0.1f + 35),
                                    FontSize3, std::nullopt, engine::Vec2(0.5f, 0.5f), engine::Size(500, 70),
                                    engine::HAlign::Center, engine::VAlign::Center);
      desc->enableOutline({30, 16, 0, 255});
      tile->addChild(std::move(desc), 1);
      tile->setName(i == 1 ? "pvpGroupTile" : "pvpTeamTile");
      tile->setTag(i);
    } else {
      tile = CreateCommonButton("pvp_touch_clear.png", centre, kPlaceholderSize, [this, alive](engine::Button&) {
        if (alive) ShowWait();
      });
      const engine::Vec2 middle(284, 84);
      auto board = CreateCommonSprite("board_closedact.png", middle);
      const engine::Size frameSize = board->getContentSize();
      // Stretches the board to 539.6 by 134.4 whatever its picture's size; an empty frame keeps
      // its scale, avoiding a division by zero.
      if (frameSize.width > 0 && frameSize.height > 0) {
        board->setScaleX(kPlaceholderSize.width * 0.95f / frameSize.width);
        board->setScaleY(kPlaceholderSize.height * 0.80f / frameSize.height);
      }
      tile->addChild(std::move(board), 1);
      tile->addChild(CreateCommonSprite("board_actpic.png", middle), 2);
      tile->addChild(CreateCommonLabel(khText("game_info_teambattle_waiting"), middle, FontSize4,
                                       COLOR_FNT_CommonDisableGray),
                     3);
      // Waiting tiles are numbered from 1, so tile 3 is `pvpWaitTile1`, while its tag stays 3.
      tile->setName("pvpWaitTile" + std::to_string(i - 2));
      tile->setTag(i);
    }
    // A drag that starts on a tile moves the list.
    tile->setSwallowTouches(false);
    // `tile` is empty after the move; later code must use `placed`.
    engine::Button* placed = content->addChild(std::move(tile));
    if (i == 1 && deps_.setButtonNote && deps_.IsNeedGroupNote && deps_.IsNeedGroupNote())
      deps_.setButtonNote(*placed, {525, 116}, 1.5f);
  }
  engine::ScrollView* view =
      CreateScrollViewByFather(*mPvpMainScroll, std::move(content), {0, pvpInitialOffset(hostHeight)});
  // `groupTile` looks the view up by this name.
  if (view) view->setName("pvpMainScrollView");
}

void PvpHub::resetPvpLayer() {
  if (!deps_.frameNode) return;
  if (engine::Node* main = deps_.frameNode("mPvpMain")) main->setVisible(true);
  if (engine::Node* group = deps_.frameNode("mGroupLayer")) group->setVisible(false);
  if (engine::Node* team = deps_.frameNode("mTeamLayer")) team->setVisible(false);
}

// Building the tiles again also asks `IsNeedGroupNote` again, so the group tile's note is current
// after a visit to a mode.
void PvpHub::backToHub() {
  PvpLayerInit();
  PvpSetMain();
  resetPvpLayer();
  if (deps_.showTitleStrip) deps_.showTitleStrip(false);
  engine::screenShown("tab " + mainTabName(kTabPvp));
}

// Clears the way for a mode without showing either mode panel; that is left to the caller.
void PvpHub::showModePanel() {
  ensurePage();
  if (!deps_.frameNode) return;
  if (engine::Node* pvp = deps_.frameNode("mPvpLayer")) pvp->setVisible(true);
  if (engine::Node* main = deps_.frameNode("mPvpMain")) main->setVisible(false);
}

void PvpHub::onGroupClick() {
  // The record is stored before `ShowNew` runs, so the mode opens on the new data.
  fetchPayload("group/info", {}, life_.token(), [this](const json& payload) {
    // A reply without a readable record keeps the one held; the mode still opens on it.
    if (const json* info = jsonx::member(payload, "info"); info && info->is_object()) {
      if (deps_.setGroupInfo) deps_.setGroupInfo(*info);
    } else {
      engine::logLine("group/info: the reply holds no record; the one held stays");
    }
    if (deps_.ShowNew) deps_.ShowNew(GroupLayerTag);
  });
}

void PvpHub::onTeamClick() {
  // An unset `CheckTeam` counts as open. When it refuses, no request is sent.
  if (deps_.CheckTeam && !deps_.CheckTeam()) {
    if (deps_.TeamNotOpen) deps_.TeamNotOpen();
    return;
  }
  fetchPayload("herogroup/info", {}, life_.token(), [this](const json& payload) {
    // Here the whole payload is the record, unlike "group/info", which wraps it in an "info"
    // member.
    if (payload.is_object()) {
      if (deps_.setTeamInfo) deps_.setTeamInfo(payload);
    } else {
      engine::logLine("herogroup/info: the reply holds no record; the one held stays");
    }
    if (deps_.ShowNew) deps_.ShowNew(TeamLayerTag);
  });
}

// In the fifth grade's colour.
void PvpHub::ShowWait() { CommonNote(text("GAL_pleaseWait"), EQUIP_COLOR_ARR[4]); }
