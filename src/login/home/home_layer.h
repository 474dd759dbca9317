#pragma once
// The home tab (tab 1 of the main frame): the player summary, the home buttons, the three home marks (gift list,
// mail, hero token), the quest-gift popup with the activity banner carousel and the gift-code exchange.
//
// The first home entry of a run prepares the player's game once: the VIP row, the split of the login quests into
// quest gifts (listed here) and main tasks (the task model's), and the first computation of the attributes. The
// home page's layout (`login/home/HomeLayer`) goes into the frame's home layer and its nodes are frame nodes
// (`QuorLayerOwner`); its callbacks go into the frame's table `QuorLayer`.
//
// All of the tab's state lives in one HomeLayer, a part of the run (run().part<HomeLayer>()).
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_view.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/progress_bar.h"
#include "engine/scene/types.h"
#include "login/home/quest_gift_popup.h"

class GameConfig;
class GameData;
class GameGuide;
class MainFrame;
class MultiLanTables;
class Run;
class TaskModel;
class UserAttr;
class UserInfo;

// The pictures of the home tab and its popups (the portraits, the activity banners) come from the sheet "Home",
// loaded before the first of them is shown.
void loadHomeSheet();

// What the home tab reads and calls beyond the frame. Each is asked at the moment of use; an empty slot does
// nothing (or reads as absent).
struct HomeDeps : RunView {
  std::function<MainFrame*()> frame;
  std::function<GameGuide*()> guide;
  std::function<TaskModel*()> taskModel;
  // The analytics hook (empty: setSDKEvent).
  std::function<void(const std::string& eventName)> sdkEvent;

  // ---- the subsystems above (filled as they are built)
  // `Activity_ActArr`: none while the registry has not been built.
  std::function<std::optional<std::vector<ActivityBanner>>()> activityRegistry;
  std::function<void()> JumpToActInit;
  std::function<void(int position)> setGameActShowTag;
  // `ChatLayer:getCanTalk`; empty: the chat rule on the player record (201 in its `setting` list mutes).
  std::function<bool()> getCanTalk;
  // `GameListLayer:totleList`: the ranking overview with the "rank/list" payload.
  std::function<void(const nlohmann::json& payload)> totleList;

  // ---- the home page's own popups
  std::function<void()> openProfile;   // own profile (PlayerInfoLayer)
  std::function<void()> openMore;      // the "more" popup
  std::function<void()> openSocial;    // the social popup and its sign-in
};

class HomeLayer {
 public:
  HomeLayer();
  ~HomeLayer();
  HomeLayer(const HomeLayer&) = delete;
  HomeLayer& operator=(const HomeLayer&) = delete;

  void configure(HomeDeps deps) { deps_ = std::move(deps); }
  HomeDeps& deps() { return deps_; }
  engine::LifetimeToken token() const { return life_.token(); }

  // ---- the tab
  void HomeEnter();
  void HomeExit() {}
  void HomeLocalizationInit();
  void SetHomeUserInfo();
  void setQuestByType(double questType);
  void setMailNote(std::optional<bool> on);
  void setHeroTNote(std::optional<bool> on);
  // The gift button's mark while at least one quest gift is done.
  void refreshGiftMark();

  // ---- frame callbacks
  void onClickMainGift();
  void onMainTalk();
  void onMainList();
  void onMainMore();
  void onUserDetailClick();
  void onHomeFbClick();

    // ---- the quest-gift popup (quest_gift_popup.cpp)
  void onMainGift();
  void onGiftReward(engine::Button& button);
  void openGiftCode();
  void sendGiftCode(const std::string& entry);
  // Steps the banner (and restarts its 4 s timer when asked).
  void stepBanner(int step, bool restartTimer);
  void bannerTouchEnded(engine::Vec2 start, engine::Vec2 end);
  engine::Node* giftPopup() const { return giftPopup_.get(); }
  engine::Node* giftCodePopup() const { return giftCodePopup_.get(); }
  engine::Node* banner() const { return banner_.get(); }

  // ---- state (start values after every reset)
  bool bHomeInit = false;
  // `UserQusetInfo`: unset until the first home entry of the run.
  std::optional<std::vector<QuestGift>> UserQusetInfo;
  // `UserVipInfo`: the static VIP row of the player's VIP level (null until the first entry).
  nlohmann::json UserVipInfo;
  // `questActTag`: the banner position, kept between openings of the popup.
  int questActTag = 1;
  engine::WeakHandle<engine::ProgressBar> expBar;

 private:
  std::string text(const std::string& key) const;
  std::string khText(const std::string& key) const;
  engine::Node* frameNode(const std::string& name) const;
  nlohmann::json* userSelf() const;
  nlohmann::json* documentData() const;
  void sdkEvent(const std::string& name) const;
  QuestGift makeGift(const nlohmann::json& record) const;
  // Appends the record's gift to `UserQusetInfo`, unless the static quest table lacks its row.
  void addGift(const nlohmann::json& record);
  void setHomeMark(engine::Node* button, std::optional<bool> on);
  std::unique_ptr<engine::Node> makeBanner(engine::Size area);
  void showBanner();
  void restartBannerTimer();
  void openBannerEntry();
  void giftReplied(const nlohmann::json& reply);

  HomeDeps deps_;
  engine::WeakHandle<engine::Node> giftPopup_;
  engine::WeakHandle<engine::Node> giftCodePopup_;
  engine::WeakHandle<engine::Node> banner_;
  engine::TimerId bannerTimer_ = 0;
  engine::Lifetime life_;
};

class Profile;
class HomeMore;
class SocialBind;
class Feedback;
class UserDetailLayer;

// The home tab and the popups it leads to, as one run holds them.
struct HomeScreens {
  HomeLayer& home;
  Profile& profile;
  HomeMore& more;
  SocialBind& social;
  Feedback& feedback;
  UserDetailLayer& detail;
};

HomeLayer* currentHomeLayer();
