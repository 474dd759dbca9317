/*
 * Builds the feedback popup, sends the typed line to the server and keeps the conversation in
 * memory. Creating the popup loads the layout, swaps the placeholder for a real input box and adds
 * the greeting. Sending adds the line to the history at once, and the later reply does no more
 * than empty the input box. Each new entry redraws the entire history from history_.
 */
#include "login/home/feedback.h"

#include <utility>

#include "core/data/constants.h"
#include "core/data/edition_tables.h"
#include "core/net/http_send.h"
#include "core/net/reply.h"
#include "core/net/json_access.h"
#include "core/data/multi_lan.h"
#include "core/player/user_info.h"
#include "engine/widgets/scroll_view.h"
#include "ui/frame/frame_nav.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/ui_context.h"

namespace {

using json = nlohmann::json;

// Owns the layer, so the button handlers and the history live exactly as long as the popup's root
// node.
class FeedbackPopupRoot final : public PopupRoot {
 public:
  std::unique_ptr<FeedbackLayer> owner;
};

// Looks for the colour in the popup's own dependencies first, then in the current UI context's
// edition, and falls back to white when neither has tables.
engine::Color3 feedbackColour(const FeedbackDeps& deps) {
  const EditionTables* tables = deps.editionTables ? deps.editionTables() : nullptr;
  if (!tables) {
    if (const UiContext* ctx = currentUiContext(); ctx && ctx->edition) tables = ctx->edition;
  }
  return tables ? tables->COLOR_CONFIGS.feedback : COLOR_WHITE;
}

}  // namespace

// The bindings have to exist before create loads the layout, since create uses the bound nodes
// right afterwards without null checks.
FeedbackLayer::FeedbackLayer(Feedback& feedback) : feedback_(feedback) {
  bindMember("lbTitle", lbTitle);
  bindMember("lbTitleHistory", lbTitleHistory);
  bindMember("lbTitleSend", lbTitleSend);
  bindMember("btnBack", btnBack);
  bindMember("btnSend", btnSend);
  bindMember("lyHistoryLabel", lyHistoryLabel);
  bindMember("lbInputHere", lbInputHere);
  bindMember("lySwallow", lySwallow);
  bindHandler("onSendBtn", &FeedbackLayer::onSendBtn);
  bindHandler("onBackBtn", &FeedbackLayer::onBackBtn);
}

// Uses the language tables from the dependencies when there are any, otherwise the general uiText
// lookup.
std::string FeedbackLayer::text(const std::string& key) const {
  const MultiLanTables* lan = feedback_.deps_.lan ? feedback_.deps_.lan() : nullptr;
  return lan ? lan->MultiLan(key) : uiText(key);
}

std::unique_ptr<engine::Node> FeedbackLayer::create(Feedback& feedback) {
  auto root = std::make_unique<FeedbackPopupRoot>();
  root->setContentSize(CommonSize);
  root->owner = std::make_unique<FeedbackLayer>(feedback);
  FeedbackLayer& self = *root->owner;
  engine::LayoutResult layout = engine::loadLayout("login/home/FeedbackLayer", self);
  root->addChild(std::move(layout.root));
  self.root = root.get();

  SetTouchEventForLayer(*self.lySwallow, [](const engine::Touch&) {});
  self.lbTitle->setString(self.text("feedback_title"));
  self.lbTitleHistory->setString(self.text("feedback_title_history"));
  self.lbTitleSend->setString(self.text("feedback_title_send"));
  self.btnBack->setTitle(engine::Button::State::Normal, self.text("feedback_btn_back"));
  self.btnSend->setTitle(engine::Button::State::Normal, self.text("feedback_btn_send"));

  // The input box takes the place holder's size and position, and the holder goes.
  const engine::Color3 colour = feedbackColour(feedback.deps_);
  // The box is made while the placeholder still exists, because size, anchor, position and parent
  // are all read from it.
  auto box = std::make_unique<engine::EditBox>(self.lbInputHere->getContentSize(), "frame_plate.png",
                                               engine::Insets(12));
  box->setAnchorPoint(self.lbInputHere->getAnchorPoint());
  box->setPosition(self.lbInputHere->getPosition());
  box->setName("feedbackInput");
  box->setPlaceholder(self.text("feedback_input_placeholder"));
  box->setFontSize(kFeedbackInputFontSize);
  box->setFontColor(colour);
  box->setReturnType(engine::EditBox::ReturnType::Send);
  box->setMaxLength(kFeedbackMaxLength);
  engine::Node* holderParent = self.lbInputHere->getParent();
  self.input = holderParent->addChild(std::move(box));
  self.lbInputHere->removeFromParent();
  // Cleared because the placeholder has left the tree and the pointer could dangle. From here on,
  // input is the node to use.
  self.lbInputHere = nullptr;

  // Passes false so that the greeting is shown from its start, without scrolling to the end.
  self.addEntry(self.text("feedback_name_system"), self.text("feedback_first_word"), false);
  return root;
}

// An entry is four items: the name, an empty item, the text and another empty item. The greeting
// and two sent lines therefore make 12 items in history_.
void FeedbackLayer::addEntry(const std::string& name, const std::string& line, bool atEnd) {
  const engine::Color3 colour = feedbackColour(feedback_.deps_);
  history_.push_back({name, FontSize4, COLOR_RED});
  history_.push_back({"", std::nullopt, std::nullopt});
  history_.push_back({line, FontSize4, colour});
  history_.push_back({"", std::nullopt, std::nullopt});
  redrawHistory(atEnd);
}

void FeedbackLayer::redrawHistory(bool atEnd) {
  // The builder takes a pointer to a list it may change, so it gets a copy and history_ stays as
  // it was for the next redraw.
  std::vector<RichTextItem> items = history_;
  CreateRichtextByFather(*lyHistoryLabel, &items, true, true);
  if (!atEnd) return;
  // The scroll view is found by its type among the label area's direct children, after the
  // rebuild, so that the offset fits the new content.
  for (const auto& child : lyHistoryLabel->getChildren()) {
    if (auto* view = dynamic_cast<engine::ScrollView*>(child.get())) view->setContentOffset(view->maxContainerOffset());
  }
}

// An empty line is neither sent nor shown. Any other line enters the history without waiting for
// the reply, under the player's name, or under an empty name when there is no player record.
void FeedbackLayer::onSendBtn(engine::Node&) {
  const std::string line = input ? input->getText() : std::string();
  if (line.empty()) return;
  engine::WeakHandle<engine::Node> alive(root);
  engine::EditBox* box = input;
  HttpSend("feedback/addmsg", {"msg=" + line}, [alive, box](const json& reply) {
    // The popup handle must be tested first: box is a plain pointer to a node inside that popup.
    // After a failed reply the text stays in the box, so the player can send it again.
    if (!alive || !Reply(reply).succeeded()) return;
    box->setText("");
  });
  UserInfo* info = feedback_.deps_.userInfo ? feedback_.deps_.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  addEntry(self ? jsonx::textOr(*self, "name") : std::string(), line, true);
}

void FeedbackLayer::onBackBtn(engine::Node&) {
  // Must stay the last statement, because removing the root can destroy this layer with it.
  if (root) root->removeFromParent();
}

void Feedback::onFeedbackBtnClick() {
  engine::Layer* layer = popupLayer();
  if (!layer) return;
  // The handle follows the newest popup only.
  popup_ = engine::WeakHandle<engine::Node>(layer->addChild(FeedbackLayer::create(*this)));
}

FeedbackLayer* Feedback::popup() const {
  // An empty handle gives a null pointer, and dynamic_cast keeps it null, so having no popup needs
  // no test of its own.
  auto* root = dynamic_cast<FeedbackPopupRoot*>(popup_.get());
  return root ? root->owner.get() : nullptr;
}
