#pragma once
// The own profile popup (`PlayerInfoLayer`): the player's record (portrait, name, id, title, sect, level,
// prestige, experience, VIP level, signature) and its actions: the signature popup, the title chooser, the VIP
// privileges, the sound switches, the logout confirmation (also used by the "more" popup) and feedback.
#include <array>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_view.h"
#include "engine/widgets/button.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/label.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/sprite.h"

class GameData;
class M;
class MultiLanTables;
class UserInfo;
namespace engine {
class LocalStorage;
}

// Titles are 100 + n for n = 1..12.
inline constexpr int USER_TITLE_MAX = 12;
inline constexpr int kFirstTitleId = 101;
inline constexpr int kSignatureMaxWidth = 30;

// The width of a signature: a character whose first byte is below 0xC0 counts 1, any other counts 2; the first
// byte also tells how many bytes the character takes.
int signatureWidth(std::string_view text);
// A signature is sent only with a width of 1 to 30.
bool signatureAccepted(std::string_view text);

// The title ids 101..112, the owned ones (in `title_list`) first, each group by ascending id.
std::vector<int> titleOrder(const nlohmann::json& titleList);
enum class TitleRowState { Locked, Unchosen, Chosen, Disabled };
// A row's state for the choice c (0: none).
TitleRowState titleRowState(int titleId, int choice, const nlohmann::json& titleList);

struct ProfileDeps : RunView {
  std::function<M*()> sound;
  // The stored switches "MusicTag" and "EffectTag" (empty: engine::localStorage()).
  std::function<engine::LocalStorage&()> storage;
  // `onVipClick`: the VIP privilege popup.
  std::function<void()> onVipClick;
  // `onFeedbackBtnClick`: the feedback popup.
  std::function<void()> openFeedback;
  // The start-up path (empty: gameEntrance).
  std::function<void()> gameEntrance;
};

class Profile;

// The lightest colour of a title row's panel ("frame_panel.png"): the title names, drawn in their quality's
// colour, are lifted as far as needed to stay readable on it.
inline constexpr engine::Color3 kTitleRowField{30, 32, 62};

// `UserTitleChooseCell`: one row of the title chooser (layout "UserTitleChooseCell", 490x110).
class UserTitleChooseCell : public engine::LayoutOwner {
 public:
  struct Data {
    int titleId = 0;
    std::function<void(int titleId)> cb_setTitleState;
  };
  UserTitleChooseCell();
  static std::unique_ptr<engine::Node> create(Data data, const MultiLanTables* lan);
  void setState(TitleRowState state);
  TitleRowState state() const { return state_; }
  int titleId() const { return data_.titleId; }

  void onClickTitle(engine::Node& sender);

  engine::Label* lbUserTitle = nullptr;
  engine::Label* lbHowToGet = nullptr;
  engine::Label* lbLocked = nullptr;
  engine::Sprite* spChoosed = nullptr;
  engine::Sprite* spDisable = nullptr;
  engine::Button* btnStageChange = nullptr;

 private:
  Data data_;
  TitleRowState state_ = TitleRowState::Locked;
};

// The profile popup of the layout "PlayerInfoLayer" (its owner table `PlayerInfoLayerOwner`).
class PlayerInfoLayer : public engine::LayoutOwner {
 public:
  explicit PlayerInfoLayer(Profile& profile);

  engine::Node* mPlayerInfoSwallowLayer = nullptr;
  engine::Label* mTitlePlayerInfo = nullptr;
  std::array<engine::Button*, 6> mButton{};
  engine::Sprite* mPlayerHead = nullptr;
  engine::Label* mPlayerName = nullptr;
  engine::Label* mPlayerUsid = nullptr;
  engine::Label* mVip = nullptr;
  engine::Label* mPlayerTitle = nullptr;
  engine::Label* mPlayerType = nullptr;
  engine::Label* mPlayerLevel = nullptr;
  engine::Label* mPlayerHonor = nullptr;
  engine::Label* mPlayerExp = nullptr;
  engine::Label* mPlayerVip = nullptr;
  engine::Label* mPlayerSignature = nullptr;

 private:
  Profile& profile_;
};

// The profile's part of the run.
class Profile {
 public:
  Profile() = default;
  ~Profile();
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;

  void configure(ProfileDeps deps) { deps_ = std::move(deps); }
  ProfileDeps& deps() { return deps_; }
  engine::LifetimeToken token() const { return life_.token(); }

  void PlayerInfoLayerEnter();
  void PlayerInfoLayerExit();
  // Fills the open popup from the player record.
  void fill();
  PlayerInfoLayer* popup() const;
  engine::Node* topNode() const { return topNode_.get(); }

  // ---- handlers
  void onChangeSignatureBtnClick();
  void onChangePlayerTitleBtnClick();
  void onVipDetailBtnClick();
  void onVoiceControlBtnClick();
  void onLogoutBtnClick();
  void onFeedbackBtnClick();
  void onClosePlayerInfoBtnClick();
  void onSureLogout();

  // ---- signature popup
  void sendSignature(const std::string& entry);
  engine::Node* signaturePopup() const { return signaturePopup_.get(); }

  // ---- title chooser
  void toggleTitle(int titleId);
  void saveTitle();
  int titleChoice() const { return titleChoice_; }
  const std::vector<UserTitleChooseCell*>& titleCells() const { return titleCells_; }
  engine::Node* titleChooser() const { return titleChooser_.get(); }

  // ---- sound popup: the pending values (1 off, 0 on)
  int pendingMusic = 0;
  int pendingEffect = 0;
  engine::Node* soundPopup() const { return soundPopup_.get(); }

 private:
  std::string text(const std::string& key) const;
  std::string khText(const std::string& key) const;
  nlohmann::json* userSelf() const;
  engine::LocalStorage& storage() const;
  void refreshTitleRows();

  ProfileDeps deps_;
  engine::WeakHandle<engine::Node> topNode_;
  engine::WeakHandle<engine::Node> signaturePopup_;
  engine::WeakHandle<engine::Node> titleChooser_;
  engine::WeakHandle<engine::Node> soundPopup_;
  std::vector<UserTitleChooseCell*> titleCells_;
  int titleChoice_ = 0;
  engine::Lifetime life_;
};
