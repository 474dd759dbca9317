#pragma once
// What every screen of the guild page shares: the guild record, the hooks into the rest of the client (the frame's
// nodes and tab switch, the guide's marks, the countdown registry, the task hooks, the home summary, the other
// player's detail), the slots by which the page's screens reach each other (filled by the guild's builders, so no
// screen includes another), and the small drawing helpers they all use.
//
// A part of the run (run.part<GuildContext>()).
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "battle/rankings/rank_layer.h"
#include "core/run_view.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "guild/home/family_record.h"

class PopupRoot;
class TimeDown;
namespace engine {
class Label;
class ScrollView;
}  // namespace engine

struct GuildDeps : RunView {
  // A named node of the frame layout; null when there is none.
  std::function<engine::Node*(const std::string& name)> frameNode;
  // `ShowNew` with a tab number.
  std::function<void(int tab)> ShowNew;
  // The guide's attention mark on a button, shown or removed.
  std::function<void(engine::Node& button, bool show)> setButtonNote;
  std::function<TimeDown*()> timeDown;
  std::function<void(int index)> setMainTaskByIndex;
  std::function<void(int id, int count)> setPreTaskById;
  // The premium-currency shortage note.
  std::function<void()> CommonCashNeed;
  // Redraws the home tab's player summary.
  std::function<void()> SetHomeUserInfo;
  PlayerDetailOpener onPlayerDetailClick;
};

// The calls between the guild page's screens.
struct GuildPage {
  std::function<void()> FamilyEnter;
  std::function<void()> SetFamilyInfo;
  std::function<void()> UpdateFamilyList;
  std::function<void()> onFamilyMember;
  std::function<void(bool init)> SetBossInfo;
  // Unregisters the boss countdown (the tab is left).
  std::function<void()> stopBossCountdown;
  // The tab is left: an open guild war page stops its timer and goes.
  std::function<void()> GuildWarExit;
  // The contribution exchange shop over `CommonShopInfo` (the shops subsystem fills it).
  std::function<void(int shopType)> CommonCreateShopPopup;
};

class GuildContext {
 public:
  GuildContext() = default;
  GuildContext(const GuildContext&) = delete;
  GuildContext& operator=(const GuildContext&) = delete;

  FamilyRecord record;
  GuildDeps deps;
  GuildPage page;
  // The data of the last "shop/info" of the contribution shop, changed in place by the shop popup.
  nlohmann::json CommonShopInfo;

  std::string text(const std::string& key) const;
  std::string khText(const std::string& key) const;
  // The player record; null before the player document.
  nlohmann::json* self() const;
  nlohmann::json selfUid() const;
  // The player's own member entry (`getMyMemberInfo`), and its position (a member's when there is none).
  nlohmann::json* myMember();
  int myPosition();
  // Lowers the contribution of the player's own member entry (a reply's "contribution" spend); false without one.
  bool spendContribution(double amount);
  // Makes the player document's contribution spend (UserInfo::applySpendEntry) this guild's, once the document
  // is built: the guild record arrives after it.
  void connectContributionSpend();
  const GameData* gameData() const;
  engine::Node* frameNode(const std::string& name) const { return deps.frameNode ? deps.frameNode(name) : nullptr; }
  // Writes a new premium-currency amount into the player record.
  void setCash(double cash);
  double cash() const;
  engine::LifetimeToken token() const { return life_.token(); }

 private:
  engine::Lifetime life_;
};

// Rows laid out from the top of the holder `pitch` apart in a vertical scroll view that fills it: the content is
// max(holder height, pitch x n - trim) high and starts at its top; it does not scroll while the rows fit. The
// buttons of the rows (their direct children) take taps only inside the visible area.
engine::ScrollView* fillRowList(engine::Node& holder, std::vector<std::unique_ptr<engine::Node>> rows, float pitch,
                                float trim);
// Every button under `root` takes taps only inside `visible` (the world rectangle of the scroll view it lies in).
void clipButtonsIn(engine::Node& root, engine::Rect visible);
// A label with a black one-pixel outline, as the page's labels are drawn.
void outlineBlack(engine::Label& label);
// Where the content of a Max or Mid framed popup goes: the kit adds it to the frame as it stands, so the guild's
// contents (anchored at their centre) are placed on the frame's inner panel.
inline constexpr engine::Vec2 kMaxPopupCentre{320, 420};
inline constexpr engine::Size kMaxPopupContent{600, 688};
inline constexpr engine::Vec2 kMidPopupCentre{280, 310};
// A label left-anchored at its middle.
std::unique_ptr<engine::Label> leftLabel(const std::string& text, engine::Vec2 at, double size, engine::Color3 colour);

// The guild's small input popups (search, found, join requirement, announcement): a caption (and an optional
// second line in white), a one-line edit box with a send key, "button_cancel" and the confirm button. `onOk`
// gets the typed text and answers whether the popup closes now. The box is `guild_input`, the confirm button
// `guild_input_ok`, for the plays.
struct InputPopupTexts {
  std::string title;  // the key after "title_"
  std::string caption;
  engine::Color3 captionColour{255, 255, 255};
  std::string secondLine;
  std::string placeholder;
  std::string okCaption;
  std::function<bool(const std::string& typed)> onOk;
};
PopupRoot* openInputPopup(InputPopupTexts texts);
