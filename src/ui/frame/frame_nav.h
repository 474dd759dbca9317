#pragma once
// The main frame's navigation handlers: the controls of the frame layout that open a tab or a popup. Four of
// them open a tab whose record its own feature fetches first (arena, luck shop, guild, tasks): the frame asks that
// feature's seam and switches only when the feature says the record is in; the frame keeps none of it. The
// recharge handler fetches the store's pack list and opens the store; mail goes to the mail popup, which fetches
// its own list. A reply with a result code other than 0 changes nothing (the request path has already shown it).
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/layout/timeline_player.h"

#include "ui/frame/frame_seams.h"

class TabSwitch;
class LoginNotice;

// The tab layers whose help the help icon opens, in the order they are asked.
struct HelpIconLayers {
  engine::Node* CommonSkillLayer = nullptr;
  engine::Node* CommonFamilyLayer = nullptr;
  engine::Node* CommonShopLayer = nullptr;
  engine::Node* CommonGroupLayer = nullptr;
  engine::Node* CommonTeamLayer = nullptr;
  engine::Node* CommonMarketLayer = nullptr;
};

struct FrameNavDeps {
  FrameSeams* seams = nullptr;
  TabSwitch* tabs = nullptr;
  LoginNotice* notice = nullptr;
  // SDK_PLATFORM (the native platform's channel id when empty).
  std::function<std::string()> sdkPlatform;
  // UserSelfInfo, for the help report of the BRISKO channels.
  std::function<const nlohmann::json*()> userSelf;
  // The timelines of the home page ("open" and "colse" slide its "more" panel).
  std::function<engine::TimelinePlayer*()> timelines;
  HelpIconLayers helpLayers;
};

class FrameNav {
 public:
  FrameNav() = default;
  explicit FrameNav(FrameNavDeps deps) : deps_(std::move(deps)) {}
  void setDeps(FrameNavDeps deps) { deps_ = std::move(deps); }
  FrameNavDeps& deps() { return deps_; }

  // Recharge store; flag is the first-charge flag (true, the text "lifetimecard", or null for none) and goes to
  // the store unchanged.
  void onMainPay(const nlohmann::json& flag = nullptr);
  void onMainHelp();
  void onMainNotice();
  void onMainMail();
  void mClickHomeTask();
  void onArenaClick();
  void onShopClick();
  void onFamilyClick();
  void onUpHelpClick();
  void onClickSeeMore();
  // Slides the "more" panel in when it is out: a button of the panel has opened what the player picked.
  void closeHomeMore();
  void onMainMelt();

  // The recharge store's pack list (replaced whole by each fetch).
  nlohmann::json ShopPayListData;
  bool IsOpenHomeMore = false;
  // The open recharge store, or none.
  engine::WeakHandle<engine::Node> PAY_POPUP_ROOT;

 private:
  void switchTo(int tab);
  // Asks the feature behind `fetch` for its record and switches to the tab once it is in.
  void openAfter(const FrameSeam<void(std::function<void()> open)>& fetch, int tab);

  FrameNavDeps deps_;
  engine::Lifetime life_;
};
