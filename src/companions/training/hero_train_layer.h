#pragma once
// `HeroTrainLayer`: the training popup of one companion. Four training kinds, paid in silver or premium
// currency, ask the server for new trained values of strength, intellect, agility and stamina; the popup shows
// the proposal beside the current values and the player saves it ("hire/csave") or drops it. Only a save changes
// the companion's record, after which its attributes are recomputed with a floating note per changed value. Kinds
// beyond the player's VIP row offer the VIP level that opens them.
//
// Caps, prices, base values and the allowed kinds are those of the opening.
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "companions/growth/growth_deps.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"

// The trained attributes in panel order, and the static row's base and per-level fields of each.
inline constexpr std::array<const char*, 4> kTrainKeys = {"str", "int", "agi", "sta"};
inline constexpr std::array<const char*, 4> kTrainBaseKeys = {"power", "brain", "agile", "stamina"};
// The VIP level that opens each kind.
inline constexpr std::array<int, 4> kTrainKindVip = {0, 2, 5, 8};

// The training cap of attribute k (0..3) at player level L: base + L x (per-level increase + 30).
double trainCap(const nlohmann::json& heroRow, int k, double level);
struct TrainPrice {
  const char* field;  // the player-record field that pays
  double amount;
};
// Kind 1: L x 500 silver; kinds 2..4: 20, 60, 200 premium currency.
TrainPrice trainPrice(int kind, double level);

// A proposal against the current values: every changed value up, every changed value down, or neither (equal
// values count for neither side; all equal is `Mixed`).
enum class ProposalShape { PureGain, PureLoss, Mixed };
ProposalShape proposalShape(const std::array<double, 4>& current, const std::array<double, 4>& proposal);
// "proposal(+diff)" / "proposal(-diff)" / "proposal".
std::string proposalText(double proposal, double current);
// The trained values of a reply's `attr`, in panel order: all four must be numbers, or there are none (an absent,
// partial or mistyped `attr` neither proposes nor saves anything).
std::optional<std::array<double, 4>> trainedValues(const nlohmann::json& payload);

class HeroTrainLayer {
 public:
  // Builds and shows the popup for the companion; null when nothing opened.
  static HeroTrainLayer* onHeroTrain(const GrowthDeps& deps, GrowthCompanion companion);

  void onKind(int kind);
  void onCancel();
  void onSave();
  // The replies, applied to the companion of the opening.
  void trainReplied(const nlohmann::json& reply);
  void saveReplied(const nlohmann::json& reply);

  const GrowthCompanion& companion() const { return companion_; }
  bool pending() const { return pending_; }
  const std::array<double, 4>& current() const { return current_; }
  const std::array<double, 4>& proposal() const { return proposal_; }

  std::array<engine::Label*, 4> leftValues{};
  std::array<engine::Label*, 4> leftCaps{};
  std::array<engine::Label*, 4> rightValues{};
  std::array<engine::Label*, 4> rightCaps{};
  std::array<engine::Button*, 4> kindButtons{};
  engine::Node* rightPanel = nullptr;
  engine::Button* btCancel = nullptr;
  engine::Button* btSave = nullptr;

 private:
  void build(engine::Node& content);
  void train(int kind);
  void showVipPopup(int kind);
  void drawLeft();
  void discard();
  void save();
  std::string text(const std::string& key) const { return deps_.text(key); }

  GrowthDeps deps_;
  GrowthCompanion companion_;
  double level_ = 1;
  int allowed_ = 0;
  std::array<double, 4> base_{};
  std::array<double, 4> cap_{};
  std::array<double, 4> current_{};
  std::array<double, 4> proposal_{};
  bool pending_ = false;
  engine::Lifetime life_;
};
