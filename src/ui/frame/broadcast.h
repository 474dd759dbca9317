#pragma once
// The broadcast marquee: every 20 s one strip of text enters the marquee layer from the right, stops and leaves
// to the left. A strip shows the oldest waiting server broadcast (kinds 301 to 305, handed over by the chat
// dispatch), or, when none waits, the next static notice row of the game data in an order drawn at the start.
//
// The waiting queue is bounded: a burst (the history the chat server replays after authentication) keeps only
// the newest kMaxWaitingBroadcasts, since each costs a 20 s turn and the oldest are the stalest news. Kinds that
// are never shown do not take a place in the queue.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "ui/toolkit/widget_builders.h"

class MultiLanTables;

inline constexpr size_t kMaxWaitingBroadcasts = 30;
// The game data's own marquee rows: the rotation takes at most this many rows, and a row at most this many
// pieces (a row is a sentence of a few coloured pieces), so a broken table never makes the marquee build without
// limit.
inline constexpr size_t kMaxNoticeRows = 200;
inline constexpr size_t kMaxNoticePieces = 32;
inline constexpr float kBroadcastInterval = 20;
inline constexpr engine::Size kBroadcastStripSize{1280, 30};
inline constexpr double kBroadcastFontSize = 20;

struct BroadcastDeps {
  // MultiLan; without it a text shows its key.
  std::function<std::string(const std::string&)> text;
  // The game-data table `notice` (rows of {t, d} segments); null or absent: no static rows.
  std::function<const nlohmann::json*()> noticeTable;
  // A whole number in [0, n); the default draws from a generator seeded by the device.
  std::function<size_t(size_t n)> random;
  // The run that owns the timer; the marquee's own lifetime always applies as well.
  std::optional<engine::LifetimeToken> runToken;
};

// The strip items of one server broadcast (none for kinds outside 301..305); an empty list for a rank other than
// 1 to 3 of kind 304.
std::optional<std::vector<RichTextItem>> broadcastItems(const nlohmann::json& message,
                                                        const std::function<std::string(const std::string&)>& text);
// The items of one static notice row.
std::vector<RichTextItem> noticeRowItems(const nlohmann::json& row,
                                         const std::function<std::string(const std::string&)>& text);

class BroadcastMarquee {
 public:
  BroadcastMarquee() = default;
  explicit BroadcastMarquee(BroadcastDeps deps) : deps_(std::move(deps)) {}
  void setDeps(BroadcastDeps deps) { deps_ = std::move(deps); }
  // `BroadcastLayer`: where the strips run; kept as a weak handle.
  // The ticker passes by itself: a decoration, drawn at the ambient rate when nothing else moves.
  void setLayer(engine::Node* layer) {
    layer_ = engine::WeakHandle<engine::Node>(layer);
    if (layer) layer->setAmbient(true);
  }

  // Starts the 20 s timer, draws the static order and sends the first strip at once.
  void InitBroadcastStr();
  // Queues a chat frame for a later turn.
  void AddServerBoardcast(const nlohmann::json& message);
  // Builds the next strip and sends it across.
  void UpdateBroadcast();
  // Adds the strip to the marquee layer and moves it: 580 left in 8 s, 4 s still, 1280 left in 8 s, removed.
  void AddBroadcastStr(std::unique_ptr<engine::Node> strip);

  // `showedBroadStr`, `showedLocalStr` (row numbers from 1) and `localIndex` (from 1).
  const std::deque<nlohmann::json>& showedBroadStr() const { return queue_; }
  const std::vector<size_t>& showedLocalStr() const { return order_; }
  size_t localIndex() const { return localIndex_; }
  engine::TimerId timerId() const { return timer_; }

 private:
  size_t draw(size_t n);
  std::string text(const std::string& key) const;

  BroadcastDeps deps_;
  engine::WeakHandle<engine::Node> layer_;
  std::deque<nlohmann::json> queue_;
  std::vector<size_t> order_;
  size_t localIndex_ = 1;
  engine::TimerId timer_ = 0;
  std::optional<std::mt19937> rng_;
  engine::Lifetime life_;
};
