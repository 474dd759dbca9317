#pragma once
// Mail: the server keeps a mailbox per player (system messages, mails with attachments, mails that point to a
// group raid battle log). The home mail button fetches the list and opens this popup with it; the player claims
// attachments, views a battle log or deletes a mail. Every change is made by the server and mirrored in the
// popup's list.
//
// A mail's text is the localised text of "mail_key_" + `msg`, filled from the mail's `params`. Parameters come
// from the server, so they are put into the text only by the safe formatter and the placeholder replacement,
// never by printf.
#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/rich_text.h"
#include "engine/widgets/scroll_view.h"
#include "login/mail/list_popup.h"
#include "ui/frame/frame_seams.h"
#include "ui/toolkit/widget_builders.h"

class MainFrame;
class Run;
class UserInfo;

inline constexpr float kMailRowWidth = 496;
inline constexpr float kMailRowHeight = 161;
// The most mails the list builds: a mailbox keeps a few dozen; the rest of a longer list waits for the next opening.
inline constexpr std::size_t kMailRowsMost = 200;
// The most attachments a mail's text names: a mail carries a handful; a broken one of thousands names its first 50
// (its claim still takes every one).
inline constexpr std::size_t kMailItemsNamedMost = 50;
inline constexpr float kMailTextWidth = 365;
inline constexpr float kMailButtonX = 440;

// The text of a mail: the text of "mail_key_" + msg filled from params; msg itself when the localisation has no
// such text (params unused); nothing for a mail without msg.
std::optional<std::string> mailText(const nlohmann::json& mail);
// The items of a mail's rich text: the text and a line break, then, with attachments, their caption and one
// coloured run per attachment (at most kMailItemsNamedMost), closed by a line break.
std::vector<RichTextItem> mailTextItems(const nlohmann::json& mail);
// `createMailItemInfoRichtext`: the rich text of those items, 365 wide.
std::unique_ptr<engine::RichText> createMailItemInfoRichtext(const nlohmann::json& mail);
// The height at which a mail's text of that height is centred in a row: the middle of the row, or lower when the
// text would otherwise reach the date plate, whose lower edge is plateBottom (never below the row's foot).
float mailTextCentreY(float textHeight, float rowHeight, float plateBottom);
// The sending date in the device's local time, as "year.month.day" without leading zeros.
std::string mailDateText(double addtime);
// Whether a mail carries attachments (a non-empty `items` list).
bool mailHasItems(const nlohmann::json& mail);

struct MailDeps : RunView {
  // `setMailNote`: the home mail mark (the home tab's).
  std::function<void(bool on)> setMailNote;
};

// `GameMailLayer`: the mail popup, of which at most one exists; a part of the run.
class GameMailLayer : public ListPopup {
 public:
  GameMailLayer();

  void configure(MailDeps deps) { deps_ = std::move(deps); }
  MailDeps& deps() { return deps_; }
  // The group raid's log view (`GetGroupBattleInfo`, the battle subsystem's): log id and match.
  FrameSeam<void(double logid, const nlohmann::json& match)> GetGroupBattleInfo{"GetGroupBattleInfo"};

  // The home mail button: fetches "mail/info", clears the home mail mark, keeps the list as `UserMailInfo` and
  // opens the popup with it.
  void onMainMail();
  void GameMailLayerEnter(const nlohmann::json& list);
  void GameMailLayerCreate();
  void GameMailLayerRefresh(nlohmann::json list);
  void GameMailLayerExit();
  void onGameMailLayerLayerClose(engine::Node& sender);
  // The row buttons: claim the attachments, delete, view the battle log of the mail with that id.
  void claimMail(double id);
  void deleteMail(double id);
  void viewMail(double id);
  // A success that does not name the mail it claimed or deleted is read as the one the request named.
  void claimReplied(const nlohmann::json& reply, double id);
  void deleteReplied(const nlohmann::json& reply, double id);

  // `GameMailLayerOwner` and the handlers the layout's controls call.
  engine::NodeTable& GameMailLayerOwner = owner;
  engine::CallbackTable& GameMailLayerCallbacks = callbacks;

  engine::ScrollView* filterScroll = nullptr;
  nlohmann::json userMailInfoList = nlohmann::json::array();
  // `UserMailInfo`: the last "mail/info" payload.
  nlohmann::json UserMailInfo;

 private:
  std::unique_ptr<engine::Node> makeRow(const nlohmann::json& mail);
  const nlohmann::json* findMail(double id) const;

  MailDeps deps_;
};

GameMailLayer* currentMailLayer();
