/*
 * Turns server messages and notice rows into coloured text items and sends them as strips across a
 * layer. InitBroadcastStr starts the timer, shuffles the notice rows and runs the first turn. On
 * each turn UpdateBroadcast takes from the server queue first and falls back to the shuffled rows,
 * then hands the finished strip to AddBroadcastStr. A layer must be set before a strip can appear.
 */
#include "ui/frame/broadcast.h"

#include <algorithm>

#include "core/data/constants.h"
#include "core/net/json_access.h"
#include "engine/platform/seeds.h"
#include "engine/scene/actions.h"
#include "engine/scene/director.h"
#include "engine/scene/log.h"
#include "ui/toolkit/color_markup.h"

namespace {

using nlohmann::json;

// Tests the range on the raw number and then wholeness, so 302 passes while 302.5, 306 or a
// missing id does not. Both queueing and building rely on it.
bool shownKind(const json& message) {
  auto id = jsonx::number(message, "id");
  return id && *id >= 301 && *id <= 305 && jsonx::wholeNumber(*id);
}

engine::Color3 segmentColour(const json& segment) {
  auto t = jsonx::number(segment, "t");
  if (t && *t == 2) return COLOR_RED;
  if (t && *t == 3) return COLOR_GREEN;
  return COLOR_WHITE;
}

}  // namespace

// No value and an empty list differ for UpdateBroadcast: no value makes it try the next waiting
// message, while an empty list counts as a result and uses the turn.
std::optional<std::vector<RichTextItem>> broadcastItems(const json& message,
                                                        const std::function<std::string(const std::string&)>& text) {
  if (!shownKind(message)) return std::nullopt;
  const int id = jsonx::integerOr<int>(message, "id", 0);
  std::string key;
  MarkupChanges changes = {{"{#name}", jsonx::textOrNumber(message, "name")}};
  switch (id) {
    case 301: key = "notice_server_7_1"; break;
    case 302:
      key = "notice_server_1_1";
      changes.push_back({"{#guildid}", jsonx::textOrNumber(message, "union_id")});
      changes.push_back({"{#guildname}", jsonx::textOrNumber(message, "union_name")});
      break;
    case 303: key = "notice_server_5_1"; break;
    // Ranks 1, 2 and 3 pick the texts 2_1, 3_1 and 4_1; a missing rank reads as 0 and leaves the
    // key empty.
    case 304: {
      const double rank = jsonx::numberOr(message, "rank", 0);
      if (rank == 1) key = "notice_server_2_1";
      if (rank == 2) key = "notice_server_3_1";
      if (rank == 3) key = "notice_server_4_1";
      break;
    }
    case 305: key = "notice_server_6_1"; break;
    default: break;
  }
  std::vector<RichTextItem> items;
  if (key.empty()) return items;
  // Names come from players: they are filled in after the text's colours are split, so they stay plain text.
  for (const ColorSegment& s : CreatePlainValueColorLabel(text ? text(key) : key, changes))
    if (!s.str.empty()) items.push_back({s.str, kBroadcastFontSize, s.color});
  return items;
}

std::vector<RichTextItem> noticeRowItems(const json& row, const std::function<std::string(const std::string&)>& text) {
  std::vector<RichTextItem> items;
  if (!row.is_array()) return items;
  for (const json& segment : row) {
    if (items.size() >= kMaxNoticePieces) break;
    const std::string key = jsonx::textOr(segment, "d");
    items.push_back({text ? text(key) : key, kBroadcastFontSize, segmentColour(segment)});
  }
  return items;
}

std::string BroadcastMarquee::text(const std::string& key) const { return deps_.text ? deps_.text(key) : key; }

// The remainder keeps an injected source in range: 7 with n = 3 gives 1. Zero returns early
// because n - 1 would wrap around. The built-in generator is seeded once, on first use.
size_t BroadcastMarquee::draw(size_t n) {
  if (n == 0) return 0;
  if (deps_.random) return deps_.random(n) % n;
  if (!rng_) rng_.emplace(engine::freshSeed());
  return std::uniform_int_distribution<size_t>(0, n - 1)(*rng_);
}

void BroadcastMarquee::InitBroadcastStr() {
  // A repeated start drops the earlier timer, otherwise two timers would each send strips.
  if (timer_) engine::director().scheduler().unschedule(timer_);
  // The timer belongs to the run, so the run's end cancels it; it also checks the marquee is still there.
  engine::LifetimeToken alive = life_.token();
  timer_ = engine::director().scheduler().schedule(
      [this, alive](float) {
        if (alive) UpdateBroadcast();
      },
      deps_.runToken ? *deps_.runToken : life_.token(), kBroadcastInterval);

  const json* notice = deps_.noticeTable ? deps_.noticeTable() : nullptr;
  const size_t n = notice && notice->is_array() ? std::min(notice->size(), kMaxNoticeRows) : 0;
  std::vector<size_t> pool;
  for (size_t i = 1; i <= n; ++i) pool.push_back(i);
  order_.clear();
  // Draws without replacement, so each row number appears once: from 1, 2, 3 the picks 1, 0, 0
  // give the order 2, 1, 3.
  while (!pool.empty()) {
    size_t pick = draw(pool.size());
    order_.push_back(pool[pick]);
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(pick));
  }
  localIndex_ = 1;
  UpdateBroadcast();
}

void BroadcastMarquee::AddServerBoardcast(const json& message) {
  if (!shownKind(message)) return;
  queue_.push_back(message);
  while (queue_.size() > kMaxWaitingBroadcasts) queue_.pop_front();
}

void BroadcastMarquee::UpdateBroadcast() {
  std::optional<std::vector<RichTextItem>> items;
  // Messages are taken oldest first until one yields items; each one taken has left the queue for
  // good.
  while (!items && !queue_.empty()) {
    json message = std::move(queue_.front());
    queue_.pop_front();
    items = broadcastItems(message, deps_.text);
  }
  if (!items) {
    const json* notice = deps_.noticeTable ? deps_.noticeTable() : nullptr;
    if (order_.empty() || !notice || !notice->is_array()) return;  // no static rows: this turn shows nothing
    if (localIndex_ < 1 || localIndex_ > order_.size()) localIndex_ = 1;
    const size_t row = order_[localIndex_ - 1];
    // The index moves on before the row is read, and wraps: with three rows it runs 1, 2, 3, 1.
    localIndex_ = localIndex_ + 1 > order_.size() ? 1 : localIndex_ + 1;
    // The table is fetched anew each turn and may be shorter than when the order was drawn; such a
    // turn shows nothing.
    if (row > notice->size()) return;
    items = noticeRowItems((*notice)[row - 1], deps_.text);
  }
  engine::Node* layer = layer_.get();
  if (!layer) return;
  auto strip = std::make_unique<engine::Layer>();
  strip->setContentSize(kBroadcastStripSize);
  strip->setAnchorPoint({0, 0.5f});
  // With the anchor at the left middle, the strip starts just beyond the layer's right edge,
  // centred in height.
  strip->setPosition(layer->getContentSize().width, layer->getContentSize().height / 2);
  CreateRichtextByFather(*strip, &*items);
  AddBroadcastStr(std::move(strip));
}

void BroadcastMarquee::AddBroadcastStr(std::unique_ptr<engine::Node> strip) {
  engine::Node* layer = layer_.get();
  if (!layer || !strip) return;
  engine::Node* s = layer->addChild(std::move(strip));
  // The steps take 8 + 4 + 8 = 20 s, the same as kBroadcastInterval, so a strip removes itself
  // about when the next one enters.
  s->runAction(engine::sequence(engine::moveBy(8, {-580, 0}), engine::delayTime(4), engine::moveBy(8, {-1280, 0}),
                                engine::removeSelf()));
}
