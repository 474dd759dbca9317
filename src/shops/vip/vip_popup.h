#pragma once
// The VIP popup (`onVipClick`): the player's progress to the next VIP level across the top (`setVipNeedInfo`),
// and one page per VIP level with its recharge and privileges, paged with the side arrows from the player's own
// level; "button_charge" goes on to the recharge store. The page level is the popup's only state.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/run_view.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "ui/toolkit/widget_builders.h"

class GameData;
class MultiLanTables;

// The privilege text of VIP level `level` as rich-text items (a line break is an item without size).
std::vector<RichTextItem> vipPageItems(const GameData& data, const MultiLanTables& lan, int level);

struct VipPopupDeps : RunView {
  // `UserVipInfo`, the player's VIP row.
  std::function<nlohmann::json()> userVipInfo;
  // `onMainPay` without a first-charge flag.
  std::function<void()> onMainPay;
};

class VipPopup {
 public:
  void configure(VipPopupDeps deps) { deps_ = std::move(deps); }
  VipPopupDeps& deps() { return deps_; }

  void onVipClick();
  // Adds the progress header to the popup's content layer.
  void setVipNeedInfo(engine::Node& content);
  void setVipDesc();
  void leftVip();
  void rightVip();
  void closeFunc();
  void gotoPay();

  int pageLevel() const { return pageLevel_; }
  bool shown() const { return root_.get() != nullptr; }
  engine::Node* root() const { return root_.get(); }
  engine::Node* descArea() const { return desc_.get(); }
  std::string pageTitle() const;

 private:
  VipPopupDeps deps_;
  int pageLevel_ = 0;
  engine::WeakHandle<engine::Node> root_;
  engine::WeakHandle<engine::Node> desc_;
  engine::WeakHandle<engine::Node> title_;
  engine::Lifetime life_;
};
