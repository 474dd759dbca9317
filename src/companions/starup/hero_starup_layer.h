#pragma once
// `HeroStarupLayer`: the star-up popup of one companion. Pills from the bag are put into a row of four (within
// the day's VIP quota of pills per companion), the preview walks the stars and the percent bonuses that the
// experience would reach, and the whole row goes to the server in one "hire/star"; the reply's star level,
// experience and day's pill count replace the record's, and a new star recomputes the companion's attributes.
// The popup stays open for more pills; the pill merge popup rebuilds it when it closes over it.
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "companions/growth/growth_deps.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/progress_bar.h"

// The preview: star level, experience within it, and the experience that level needs to rise.
struct StarPreview {
  int level = 0;
  double e = 0;
  double m = 0;
  bool operator==(const StarPreview&) const = default;
};
// The exp of the star row of a level (rows[level]); 0 without one.
double starRowExp(const nlohmann::json& rows, int level);
// Moves the preview by an experience change: up through the rows to at most 10, down to at most the current
// level; taking pills out undoes putting them in exactly.
void expChange(const nlohmann::json& rows, StarPreview& preview, int currentLevel, double delta);
// The VIP tier the quota refusal offers: 4 below VIP 4, 9 below 9, else 13.
int starQuotaTier(double vip);

struct PillSlot {
  int id = 0;  // 0: empty
  double num = 0;
};
// "num=" value: the put-in counts in PILL_ID_ARR order, 0 for a kind not put in.
std::string starNumParam(const std::array<PillSlot, 4>& eat);

// What a "hire/star" reply gives, checked before any of it is applied: each field that is absent or not of its kind
// is none and leaves the document's value (the star level clamped to the star table's 0..10); the spent pills are
// all taken or, when any entry of the list is no {prop_id, num} pair, none.
struct StarReply {
  std::optional<int> level;
  std::optional<double> exp;
  std::optional<double> pillsToday;
  struct Spent {
    double propId = 0;
    double num = 0;
  };
  std::vector<Spent> used;
};
StarReply starReplyOf(const nlohmann::json& payload);

// Draws a pill place on holder: the item picture in the frame of its grade with the count at the lower right, or
// the empty picture in the grey frame.
void drawPillPlace(engine::Node& holder, const nlohmann::json* propRow, int id, double num, bool showCount,
                   const std::string& emptyFrame);

class HeroStarupLayer {
 public:
  static HeroStarupLayer* onHeroStarup(const GrowthDeps& deps, GrowthCompanion companion);
  // The popup whose root is that node, or null.
  static HeroStarupLayer* of(engine::Node* root);

  void onPrepareClick(int place);  // 1..4, left to right
  void onDanClick(int slot);       // 1..4
  void quickPutFunc();
  void sendStarupFunc();
  // Redraws from the record, which the reply has just updated.
  void starReplied();
  void close();

  const GrowthCompanion& companion() const { return companion_; }
  int currentLevel() const { return current_; }
  const StarPreview& preview() const { return preview_; }
  const std::array<PillSlot, 4>& eatArr() const { return eat_; }
  const std::vector<PillSlot>& prepareArr() const { return prepare_; }
  double leftEatCount() const { return left_; }

  std::array<engine::Button*, 4> eatButtons{};
  std::array<engine::Button*, 4> ownButtons{};
  std::array<engine::Label*, 4> ownNames{};
  std::array<engine::Label*, 10> yellow{};
  std::array<engine::Label*, 10> green{};
  std::array<engine::Label*, 10> closing{};
  std::array<engine::Node*, 10> stars{};
  engine::ProgressBar* bar = nullptr;
  engine::Label* barLabel = nullptr;
  engine::Label* quotaLine = nullptr;
  engine::Button* btMerge = nullptr;
  engine::Button* btStarup = nullptr;

 private:
  void build(engine::Node& content);
  void addPill(size_t prepareIndex);
  void quotaRefusal();
  void refreshEatLayer();
  void refreshHeroStar();
  void refreshAttrLayer();
  void writeYellow(bool afterStarup);
  const nlohmann::json& starRows() const;
  const nlohmann::json* pillRow(int id) const;
  double pillExp(int id) const;
  double todayCount() const;
  std::string text(const std::string& key) const { return deps_.text(key); }

  GrowthDeps deps_;
  GrowthCompanion companion_;
  int current_ = 0;
  StarPreview preview_;
  std::array<PillSlot, 4> eat_{};
  std::vector<PillSlot> prepare_;
  double quota_ = 0;
  double left_ = 0;
  std::pair<int, int> drawn_{-1, -1};
  engine::Lifetime life_;
};
