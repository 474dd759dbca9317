#pragma once
// The merge popup (`HeroTokenMergeLayer`): four tokens of one grade and the grade's premium currency make one
// token of the next grade ("wing/tokenmerge"). It opens at grade 1 whatever opened it and stays open after a
// merge; from the hero-token screen its close hands that screen's grade back, which then counts afresh.
#include <functional>
#include <memory>
#include <optional>

#include "companions/tokens/token_deps.h"
#include "companions/tokens/token_grades.h"
#include "engine/layout/layout_reader.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"

// The creation data from the hero-token screen: its grade and its `refreshUI`.
struct TokenMergeFromTask {
  int showtag = 1;
  std::function<void(int grade)> refreshUI;
};

class HeroTokenMergeLayer : public engine::LayoutOwner {
 public:
  HeroTokenMergeLayer();
  // `new` + `create` + `initUI`: the popup's root, which owns it, for the popup layer.
  static std::unique_ptr<engine::Node> create(TokenDeps deps, std::optional<TokenMergeFromTask> data = std::nullopt);
  static HeroTokenMergeLayer* of(engine::Node& root);
  void initUI();
  void setUI(int grade);

  void onClickToken(engine::Node& sender);
  void onClickMerge(engine::Node& sender);
  void onClickClose(engine::Node& sender);

  int showtag = 1;
  TokenCounts TokenTabll{};
  double needCash = 0;

  engine::Node* topNode = nullptr;
  TokenGradeStrip grades;
  engine::Label* lb_token_title = nullptr;
  engine::Button* btMerge = nullptr;
  engine::Button* btnClose = nullptr;
  engine::Node* layerLbDesc = nullptr;
  engine::Label* lb_token_desc[8] = {};
  engine::Node* swallowLayer = nullptr;

 private:
  TokenDeps deps_;
  std::optional<TokenMergeFromTask> data_;
};
