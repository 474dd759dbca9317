#pragma once
// The tutorial guide (`GameGuide`): the guide progress and its one-shot guide popups, the hand-guide chains with
// the hand pointer and its mask, the attention-mark rules of the guide module and the defeat hint.
//
// Progress is one integer of the player record, `guide` (`GuideProgress`): bit t-1 is set once one-shot guide
// type t (1 to 12) has been shown, bits 20 to 22 once hand-guide chain A, B or C is done. The client only adds
// bits; each is reported with a fire-and-forget "user/guide". A one-shot guide is a text popup on the guide
// layer; its close hands over to the hand pointer, which walks the player through the feature's buttons while a
// dim mask with a hole over the pointed button swallows every other touch. The screens report each press of a
// guided button (handStepClick, handMyStepClick) and the hand moves on.
//
// All of the guide's state lives in one GameGuide, a part of the run (run().part<GameGuide>()); the screens of
// the later subsystems call its hooks at fixed moments and fill the deps they own when they are built.
#include <array>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/scene/types.h"
#include "login/guide/attention_marks.h"
#include "login/guide/feature_gates.h"

class MainFrame;
class Run;
class UserAttr;
class UserInfo;

// The guide's pictures (its figure, text board, hand and arrow) come from the sheet "Guide", loaded before the
// first guide popup or hand is made.
inline constexpr const char* kGuideSheet = "Guide";
void loadGuideSheet();
// The guide text's colours: odd positions brown, even positions red. The guide's board is light parchment, on
// which both keep a contrast ratio of at least 4.5.
inline constexpr std::array<engine::Color3, 2> kGuideTextColours = {{{120, 45, 0}, {220, 0, 0}}};

// Guide types.
inline constexpr int GUIDE_TYPE_BATTLE = 1;
inline constexpr int GUIDE_TYPE_MAP = 2;
inline constexpr int GUIDE_TYPE_FORGE = 3;
inline constexpr int GUIDE_TYPE_SKILL = 4;
inline constexpr int GUIDE_TYPE_HERO = 5;
inline constexpr int GUIDE_TYPE_ARENA = 6;
inline constexpr int GUIDE_TYPE_MARKET = 7;
inline constexpr int GUIDE_TYPE_SKILLUP = 8;
inline constexpr int GUIDE_TYPE_SKILLMASTER = 9;
inline constexpr int GUIDE_TYPE_FASTFIGHT = 10;
inline constexpr int GUIDE_TYPE_WANTED_TASK = 11;
inline constexpr int GUIDE_TYPE_WING = 12;
// Chains A, B and C report as types GUIDE_OFFSET + 1, 2, 3.
inline constexpr int GUIDE_OFFSET = 20;

// The guide layer `GUILD_LAYER`: above every popup and floating note.
inline constexpr int kGuideLayerZ = 6;
inline constexpr int kGuideLayerTag = 6;
// The four mask layers around the pointed button.
inline constexpr std::array<int, 4> kMaskTags = {1991, 1992, 1993, 1994};
inline constexpr uint8_t kMaskOpacity = 150;

// The one-shot guide texts of a type, in order (empty for a type without popup).
std::vector<std::string> guideTextKeys(int type);
// The intro texts of the chained guide by `HandGuideValue` (0 chain A, 1 chain B, 3 chain C).
std::vector<std::string> chainIntroKeys(int handGuideValue);
// The value 2^(type - 1) that a guide type adds to the progress.
double guideBit(int type);
// Bit type-1 of a progress value, taken by halving as often as the type says.
bool guideBitSet(double progress, int type);

// The text of a guide popup: a 480x180 layer holding a rich text of the texts in order, odd positions brown and
// even positions red, in "Helvetica" at 26, vertically centred; closingBreak ends it with a line break.
std::unique_ptr<engine::Node> guideTextContent(const std::vector<std::string>& texts, bool closingBreak = true);

// The guide popup of the layout "Newbie_guide": the content at the centre of its text area, a touch area that
// swallows every touch and, when a touch on it ends, removes the popup and runs onClosed.
class GuideDescLayer : public engine::LayoutOwner {
 public:
  struct Data {
    std::unique_ptr<engine::Node> desc;
    std::function<void()> callback;
  };
  GuideDescLayer();
  // Loads the layout; the returned root owns this instance. onClosed runs after the popup has removed itself.
  static std::unique_ptr<engine::Node> create(Data data, std::function<void()> onClosed);

  engine::Layer* mSwallowLayer = nullptr;
  engine::Node* ly_desc = nullptr;
};

// What the guide reads of the run and of the screens above it. Each is asked at the moment of use; an empty slot
// reads as "not there" (no node, no record).
struct GuideDeps : RunView {
  // A named node of the frame layout (`QuorLayerOwner`).
  std::function<engine::Node*(const std::string& name)> frameNode;
  // A named node of a guided screen that is not a frame node (the smelting popup's melt button, the skill tab's
  // buttons, the equipment tab's wing button). Empty: the frame node, else the first node of that name in the
  // running scene.
  std::function<engine::Node*(const std::string& name)> screenNode;
  // The scene the guide layer goes into when none exists yet (empty: the running scene).
  std::function<engine::Node*()> scene;
  // What the gates read (empty: the player document of userInfo and the fight number of userAttr).
  std::function<GateInputs()> gateInputs;
  // A whole number in [0, n) for the defeat hint's pick (empty: the guide's own generator).
  std::function<size_t(size_t n)> randomIndex;

  // Filled by the subsystems above as they are built:
  // whether some entry of the activity registry can be claimed; nothing while the registry is absent.
  std::function<std::optional<bool>()> activityCanReward;
  // The group raid's sign-up test (`IsGroupCanBaomin`); nothing while the raid record has not been loaded.
  std::function<std::optional<bool>()> groupCanSignUp;
  // `UserTasksInfo` and `UserMainTasks` of the task model.
  std::function<const nlohmann::json*()> userTasksInfo;
  std::function<const nlohmann::json*()> userMainTasks;
  // The battle view's chat button (`BattleTalkButton`), null until the battle view is built.
  std::function<engine::Node*()> battleTalkButton;

  // Whether the screens that carry a chain through its steps are built (0 chain A, 1 B, 2 C), and those that a
  // one-shot guide type's hand leads through. A chain whose screens are missing would leave its hand and mask
  // over a button that nothing answers. Empty: built.
  std::function<bool(int chain)> chainBuilt;
  std::function<bool(int type)> featureBuilt;
};

class GameGuide {
 public:
  GameGuide();
  ~GameGuide();
  GameGuide(const GameGuide&) = delete;
  GameGuide& operator=(const GameGuide&) = delete;

  void configure(GuideDeps deps);
  GuideDeps& deps() { return deps_; }
  // Ends with the guide: the frame's slots and the popups' callbacks check it.
  engine::LifetimeToken token() const { return life_.token(); }

  // ---- progress and one-shot guides
  // Copies `UserSelfInfo.guide`, binds the ten mark targets and refreshes every pending-guide mark.
  void initGuide();
  // Bit type-1 of the progress is clear and the type's gate passes.
  bool checkGuide(int type) const;
  // Shows guide type when it is due: reports the bit, adds it, then the popup (or the next chain for 21 to 23).
  void GuideEnter(int type);
  void guidePopup(int type);
  // The pending-guide mark of one type, or of all ten when type is absent.
  void refreshGuide(std::optional<int> type = std::nullopt);
  // The defeat hint after a lost stage fight.
  void pveFailedPopup();

  // ---- chained guide (chains A, B, C)
  void initHandGuide();
  void resetHandGuide();
  void initHandePopGuide(int id, std::function<void()> callback);
  void setArrGuide();
  void setHandGuide(int step, engine::Node* button);
  void handStepClick(int step, engine::Node* button = nullptr);
  // Step of the running chain offers this player no press that can succeed (no item the wear picker lists may be
  // worn, no opponent to challenge): when the chained guide stands at step, the chain counts as done for this
  // login only, as a chain whose screens are missing does (nothing is reported, so it runs again at a later
  // login), its hand and mask go, and the next chain's intro follows at once, as after a chain that was done.
  void skipHandChain(int step);

  // ---- per-feature chains
  void guildPopDescCallback(int type);
  void setMyHandGuide(int step, engine::Node* button);
  void handMyStepClick(int step, engine::Node* button = nullptr);

  // ---- hand and mask
  void setHandEffect(engine::Node* button, bool on);
  void vydTest(engine::Node& button);

  // ---- attention-mark rules
  // On true adds a small mark at pos (default 0.8 and 0.8 of the button's size), scaled by scale, and returns it;
  // on false removes the mark; absent on does nothing.
  engine::Node* setButtonNote(engine::Node* button, std::optional<bool> on,
                              std::optional<engine::Vec2> pos = std::nullopt,
                              std::optional<float> scale = std::nullopt);
  void SetBagFullEffect();
  void freeMastry();
  void newEquipGuide(const std::vector<double>& places);
  void newEquipHeroGuide(const std::array<std::vector<double>, 3>& places);
  void setActButtonNote();
  void setTaskButtonNote();
  void setGroupButtonNote();
  bool IsNeedGroupNote() const;
  void setTalkNote(bool on);
  void setTalkButtonNote(engine::Node* button, bool on);

  // ---- the guide layer
  // `GUILD_LAYER`; made on the scene (640x960, centred, z and tag 6) when it does not exist yet and make is set.
  engine::Layer* guideLayer(bool make = true);
  // `SetGuideDesc`: the content in a new guide popup on the guide layer; callback runs when it is tapped away.
  void SetGuideDesc(std::unique_ptr<engine::Node> content, std::function<void()> callback);

  // ---- state (start values after every reset)
  std::optional<double> guideValue;
  // Entries 1 to 10: the button that carries the mark of that guide type while it is due.
  std::array<engine::WeakHandle<engine::Node>, 11> noteButton{};
  bool IS_HAVE_GUIDE = false;
  int HandGuideValue = 0;
  bool IsHandGuideEnd = true;
  int HandGuideStep = 0;
  int MyHandGuideStep = 0;
  // The chains skipped for this login (bits as in HandGuideValue), which every new reading of the progress keeps.
  int skippedHandChains = 0;

  // `showFailedPopup` and `showOutlinePopup` live in the UI context, where the popup kit clears the first.
  bool showFailedPopup() const;
  bool showOutlinePopup() const;

  // The gates' inputs now.
  GateInputs gateInputs() const;

 private:
  nlohmann::json* userSelf() const;
  engine::Node* frameNode(const std::string& name) const;
  engine::Node* screenNode(const std::string& name) const;
  engine::Node* sceneNode() const;
  void reportGuide(int type);
  // A hand the chain cannot place (its target does not exist) ends that chain here instead of leaving the mask
  // and the guide flag standing over a screen the player cannot leave.
  void endChainWithoutTarget(bool perFeature);
  void clearGuideLayer();
  // Takes away a hand (and its mask) whose pointed button has gone or given up the marker.
  void dropStaleHand(engine::Layer& layer);
  engine::Node* markTarget(int type) const;
  void setSmallMark(engine::Node* button, bool on, engine::Vec2 pos);

  GuideDeps deps_;
  std::mt19937 random_;
  // The button the hand points at now.
  engine::WeakHandle<engine::Node> handButton_;
  // The guide layer this guide made while no UI context was there to keep it.
  engine::WeakHandle<engine::Layer> ownLayer_;
  engine::Lifetime life_;
};

// The current run's guide, or null outside a run or before the builder ran.
GameGuide* currentGameGuide();
