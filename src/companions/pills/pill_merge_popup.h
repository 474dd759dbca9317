#pragma once
// `PillMergePopup`: spends a number of pills of one step of the ladder with silver or premium currency and
// receives what the server gives for them ("hire/propup"). Opened from the star-up popup (no preselection) and
// from the prop detail popup of the bag (that pill preselected); it stays open for more merges and, when it
// closes over an open star-up popup, rebuilds that popup so it reads the bag afresh.
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "companions/growth/growth_deps.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"

class UserInfo;

// One choice of the ladder: the input pill, how many of it, and the currency field and amount; the last step has
// no input count and cannot be merged.
struct PillMerge {
  int input;
  double count;
  const char* field;
  double amount;
};
inline constexpr std::array<PillMerge, 5> kPillMerges = {{{100300, 5, "gold", 50000},
                                                          {100301, 3, "cash", 10},
                                                          {100302, 3, "cash", 25},
                                                          {100303, 3, "cash", 60},
                                                          {100304, 0, nullptr, 0}}};
// The choice 1..5 of a prop id of the ladder; 1 for none or an id outside it.
int pillChoiceOf(std::optional<double> propId);
// Applies a successful "hire/propup" payload to the document: the gains go into the bag, the input pill leaves
// it, the named currency field (when the document's whitelist accepts it) falls by the amount. A gain of the same
// prop as the spend carries the server's stack after the merge, so the spend is not taken from it again. The
// payload is checked first: without its gain list, or with a spend or used pill that is no number, nothing is
// applied and false comes back.
bool applyPillMerge(UserInfo& info, const nlohmann::json& payload);

class PillMergePopup {
 public:
  static PillMergePopup* open(const GrowthDeps& deps, std::optional<double> pillType);

  void choosePillFunc(int choice);
  void mergePill();
  void mergeReplied(const nlohmann::json& reply);
  void refreshCount();
  void refreshDesc();
  // The close icon: an open star-up popup comes back fresh for its companion.
  void closed();

  int choice() const { return choice_; }
  int chosenItem() const { return chosenItem_; }

  std::array<engine::Button*, 5> choiceButtons{};
  std::array<engine::Label*, 5> counts{};
  engine::Node* highlight = nullptr;
  engine::Label* descTitle = nullptr;
  engine::Label* currencyLine = nullptr;
  engine::Label* materialLine = nullptr;
  engine::Button* btMerge = nullptr;

 private:
  void build(engine::Node& content);
  double bagCount(int propId) const;
  std::string text(const std::string& key) const { return deps_.text(key); }

  GrowthDeps deps_;
  int choice_ = 1;
  int chosenItem_ = 0;
  engine::Lifetime life_;
};
