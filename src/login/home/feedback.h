#pragma once
// The feedback popup: the player sends short texts to the game server ("feedback/addmsg") and sees a
// conversation-like history, the system's greeting and then every line sent while the popup is open. The history
// lives with the popup: every opening starts with the greeting alone.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/run_view.h"
#include "engine/widgets/button.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/label.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/scene/types.h"
#include "ui/toolkit/widget_builders.h"

class MultiLanTables;
class EditionTables;
class UserInfo;

// The input box's limit, in characters.
inline constexpr int kFeedbackMaxLength = 60;
inline constexpr int kFeedbackInputFontSize = 25;

struct FeedbackDeps : RunView {
  // The edition's colour table (its `feedback` colour).
};

class Feedback;

// `FeedbackLayer`, the popup of the layout "FeedbackLayer".
class FeedbackLayer : public engine::LayoutOwner {
 public:
  explicit FeedbackLayer(Feedback& feedback);
  // Loads and fills the popup; the returned root owns the instance.
  static std::unique_ptr<engine::Node> create(Feedback& feedback);

  void onSendBtn(engine::Node& sender);
  void onBackBtn(engine::Node& sender);

  // Appends one entry (a red name line, then the text line) and shows the last lines when atEnd.
  void addEntry(const std::string& name, const std::string& text, bool atEnd);
  const std::vector<RichTextItem>& history() const { return history_; }

  engine::Label* lbTitle = nullptr;
  engine::Label* lbTitleHistory = nullptr;
  engine::Label* lbTitleSend = nullptr;
  engine::Button* btnBack = nullptr;
  engine::Button* btnSend = nullptr;
  engine::Node* lyHistoryLabel = nullptr;
  engine::Node* lbInputHere = nullptr;
  engine::Node* lySwallow = nullptr;
  engine::EditBox* input = nullptr;
  engine::Node* root = nullptr;

 private:
  void redrawHistory(bool atEnd);
  std::string text(const std::string& key) const;

  Feedback& feedback_;
  std::vector<RichTextItem> history_;
};

// The feedback's part of the run: what the popup reads, and the way it is opened.
class Feedback {
 public:
  Feedback() = default;
  Feedback(const Feedback&) = delete;
  Feedback& operator=(const Feedback&) = delete;

  void configure(FeedbackDeps deps) { deps_ = std::move(deps); }
  FeedbackDeps& deps() { return deps_; }
  engine::LifetimeToken token() const { return life_.token(); }

  // `onFeedbackBtnClick`: a new feedback popup on the popup layer.
  void onFeedbackBtnClick();
  // The open popup, or null.
  FeedbackLayer* popup() const;

 private:
  friend class FeedbackLayer;
  FeedbackDeps deps_;
  engine::WeakHandle<engine::Node> popup_;
  engine::Lifetime life_;
};
