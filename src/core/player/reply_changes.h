#pragma once
// What one reply changes in the player document, read and checked before anything is applied, then applied in
// one step: the spends it names (or that the client knows: the price it checked before sending), the props it
// used up and the gains it brings. A handler names every list and field it relies on, asks ok(), and only then
// changes anything, so a bad field leaves all or nothing applied:
//
//   const Reply r(envelope);
//   if (!r.succeeded()) return;
//   ReplyChanges changes(r, "union/khubinspire");
//   changes.spends("use").gains("award").require("inspire", ReplyField::Integer);
//   if (!changes.ok()) return;             // logged once, naming the field
//   ... set the handler's own fields from r ...
//   changes.apply(*info);                  // spends, then used props, then gains
//
// Reading never throws and never changes anything. An empty list may come as [] or as {} (both encodings of
// "nothing"). The object reads through the reply it was made from: it must not outlive that reply.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Reply;
class UserInfo;

// Whether a list the handler names must be in the reply. An optional one that is absent or null is nothing.
enum class ReplyNeed { Required, Optional };

// The kinds of a payload member that require() checks. Integer is a number with no fraction.
enum class ReplyField { Number, Integer, Text, Object, List, Present };

class ReplyChanges {
 public:
  // what names the reply in the log line of a refused reply (its interface, as a rule).
  explicit ReplyChanges(const Reply& reply, std::string what = {});

  // A list of spends at key, each {use_type: field of the player record, use_num: amount}.
  ReplyChanges& spends(std::string_view key, ReplyNeed need = ReplyNeed::Required);
  // The payload itself is one spend (use_type and use_num are members of the payload).
  ReplyChanges& spendEntry(ReplyNeed need = ReplyNeed::Required);
  // A spend from a field of the player record whose amount the reply names at key.
  ReplyChanges& spendOf(std::string field, std::string_view amountKey, ReplyNeed need = ReplyNeed::Required);
  // A spend the client knows (the price it checked before it sent the request).
  ReplyChanges& spend(std::string field, double amount);
  // A list of used props at key, each {prop_id, num} with num not negative; taken across the stacks of the prop.
  ReplyChanges& usedProps(std::string_view key, ReplyNeed need = ReplyNeed::Required);
  // A prop the client knows it used; from the stack of that instance id first when one is given.
  ReplyChanges& useProp(double propId, double n, std::optional<double> stackId = std::nullopt);
  // A gain list (RewardItem entries) at key.
  ReplyChanges& gains(std::string_view key, ReplyNeed need = ReplyNeed::Required);
  // A payload member the handler reads itself must be there with this kind.
  ReplyChanges& require(std::string_view key, ReplyField kind);

  // True while every read so far was sound. The first fault is logged once and kept.
  bool ok() const { return fault_.empty(); }
  const std::string& fault() const { return fault_; }

  struct ApplyOptions {
    bool reportCash = true;  // a "cash" spend also goes to the daily-spend total (UseCash)
    bool goldNote = false;   // a silver gain floats its amount
  };
  // Applies everything in the order: spends, used props, gains. Does nothing and returns false when a read
  // failed. A spend from a field the document does not accept is left out (UserInfo::applySpendEntry says why).
  bool apply(UserInfo& info, ApplyOptions options) const;
  bool apply(UserInfo& info) const { return apply(info, ApplyOptions{}); }
  // True when the gains hold at least one item of equipment (the caller's better-item checks, bag redraws).
  bool gainsEquipment() const;

 private:
  struct UsedProp {
    double propId;
    double n;
    std::optional<double> stackId;
  };
  ReplyChanges& refuse(std::string why);
  // The member at key as a list: [] and {} read as empty; absent or null as nothing (or a fault when required).
  const nlohmann::json* listAt(std::string_view key, ReplyNeed need);
  bool checkSpend(const nlohmann::json& entry, const std::string& where);

  const nlohmann::json& payload_;
  std::string what_;
  std::string fault_;
  std::vector<nlohmann::json> spends_;
  std::vector<UsedProp> used_;
  std::vector<const nlohmann::json*> gains_;
};
