/*
 * Turns a JSON layout into a tree of nodes and connects it to the object that opens it. The
 * builder picks a factory by the node's type, applies the properties shared between kinds and
 * recurses into the children, while one context collects the named nodes. Timelines are read after
 * the tree, because their tracks refer to those names. Then the names are matched against the
 * owner's members in both directions, and the owner receives its pointers once all of them fit.
 * The checks report a problem as a LayoutError that starts with the file name.
 */
#include "engine/layout/layout_reader.h"
#include "engine/layout/parsed_resources.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "engine/widgets/button.h"
#include "engine/widgets/color_layer.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/label.h"
#include "engine/widgets/particle_system.h"
#include "engine/widgets/progress_bar.h"
#include "engine/layout/resources.h"
#include "engine/widgets/rich_text.h"
#include "engine/widgets/scale9_sprite.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/skeleton.h"
#include "engine/widgets/sprite.h"

namespace engine {

using nlohmann::json;

// ---- tables

Node* NodeTable::node(const std::string& name) const {
  auto it = nodes_.find(name);
  return it == nodes_.end() ? nullptr : it->second;
}

// Returns the reason why the node cannot be bound, or empty text when it can. A name without a
// registered member passes, so a layout may name nodes that its owner does not bind. Nothing is
// changed here, which lets the loader test all names before the first bind.
std::string NodeTable::checkBind(const std::string& name, Node* n) const {
  auto it = members_.find(name);
  if (it != members_.end() && !it->second.fits(n)) return "node '" + name + "' is not of the kind its member expects";
  return {};
}

// Records the node for lookup by name and, if a member is registered under that name, assigns it
// too. The kind is not tested again, so checkBind must have accepted the pair before. The stored
// pointers do not own the node; the tree does.
void NodeTable::bind(const std::string& name, Node* n) {
  nodes_[name] = n;
  if (auto it = members_.find(name); it != members_.end()) it->second.assign(n);
}

// The opposite direction of checkBind: it finds registered members for which the layout has no
// node. The loader treats any result as an error, so that a screen does not run with a bound
// member left null.
std::vector<std::string> NodeTable::membersMissingFrom(const std::vector<std::string>& names) const {
  std::vector<std::string> out;
  for (const auto& [name, m] : members_) {
    if (std::find(names.begin(), names.end(), name) == names.end()) out.push_back(name);
  }
  return out;
}

// Null for an unknown name; handlerFor turns that into a load error.
const ControlHandler* CallbackTable::findHandler(const std::string& name) const {
  auto it = handlers_.find(name);
  return it == handlers_.end() ? nullptr : &it->second;
}

// ---- reader

namespace {

// The state of a single load, passed through the whole recursion. `named` lists the nodes with a
// parent before its children and is used for binding; `names` holds the same names as a set, for
// the duplicate test and for checking the targets of timelines.
struct Ctx {
  std::string file;
  const CallbackTable& callbacks;
  LayoutOwner* owner = nullptr;               // set on controls
  const LayoutOwner* handlerOwner = nullptr;  // whose lifetime the handlers depend on
  std::vector<std::pair<std::string, Node*>> named;
  std::set<std::string> names;
};

// Marked noreturn so that functions with a result, such as insets and choice, may end in a call to
// it without a return statement.
[[noreturn]] void fail(const Ctx& c, const std::string& what) { throw LayoutError(c.file + ": " + what); }

// Describes a node for error messages: by its name if it has one, otherwise by its type, as in "an
// unnamed Button".
std::string label(const json& j) {
  if (j.contains("name") && j["name"].is_string()) return "node '" + j["name"].get<std::string>() + "'";
  return "an unnamed " + j.value("type", std::string("node"));
}

// Treats an explicit null like an absent key, so the readers built on it fall back to their
// defaults in both cases. The pointer leads into the document and is valid as long as the document
// is.
const json* member(const json& j, const char* key) {
  auto it = j.find(key);
  return it == j.end() || it->is_null() ? nullptr : &*it;
}

// An absent value gives the default, but a value of the wrong type is an error rather than a
// silent default: "12" in quotes is refused where 12 is accepted.
float num(const Ctx& c, const json& j, const char* key, float dflt) {
  const json* v = member(j, key);
  if (!v) return dflt;
  if (!v->is_number()) fail(c, std::string("property '") + key + "' of " + label(j) + " must be a number");
  return v->get<float>();
}

bool boolean(const Ctx& c, const json& j, const char* key, bool dflt) {
  const json* v = member(j, key);
  if (!v) return dflt;
  if (!v->is_boolean()) fail(c, std::string("property '") + key + "' of " + label(j) + " must be true or false");
  return v->get<bool>();
}

std::string text(const Ctx& c, const json& j, const char* key, const std::string& dflt = {}) {
  const json* v = member(j, key);
  if (!v) return dflt;
  if (!v->is_string()) fail(c, std::string("property '") + key + "' of " + label(j) + " must be text");
  return v->get<std::string>();
}

// Returns nullopt for an absent key, so that callers can leave the node's own default alone.
// Anything present must be exactly two numbers; [10] and [10, 20, 30] both fail.
std::optional<Vec2> pair(const Ctx& c, const json& j, const char* key) {
  const json* v = member(j, key);
  if (!v) return std::nullopt;
  if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number())
    fail(c, std::string("property '") + key + "' of " + label(j) + " must be [x, y]");
  return Vec2((*v)[0].get<float>(), (*v)[1].get<float>());
}

// Uses the same [x, y] form as pair, read as width and height, and so gives the same error text.
std::optional<Size> size(const Ctx& c, const json& j, const char* key) {
  auto p = pair(c, j, key);
  if (!p) return std::nullopt;
  return Size(p->x, p->y);
}

// Takes the value itself and a ready description of it, so that node properties and timeline keys
// share one check. A null value gives nullopt instead of an error, which the caller has to allow
// for.
std::optional<Color4> color(const Ctx& c, const json& v, const std::string& what) {
  if (v.is_null()) return std::nullopt;
  bool ok = v.is_array() && (v.size() == 3 || v.size() == 4);
  // The loop stops at the first bad component, and the integer test comes before the conversion.
  // [255, 128, 0] passes, while [256, 0, 0] and [0.5, 0, 0] fail.
  for (size_t i = 0; ok && i < v.size(); ++i)
    ok = v[i].is_number_integer() && v[i].get<int>() >= 0 && v[i].get<int>() <= 255;
  if (!ok) fail(c, what + " must be [r, g, b] or [r, g, b, a] with values 0 to 255");
  auto at = [&](size_t i) { return static_cast<uint8_t>(v[i].get<int>()); };
  // The range check above makes the narrowing to a byte lossless. A missing fourth component means
  // opaque: [10, 20, 30] becomes 10, 20, 30, 255.
  return Color4{at(0), at(1), at(2), v.size() == 4 ? at(3) : static_cast<uint8_t>(255)};
}

std::optional<Color4> colorProp(const Ctx& c, const json& j, const char* key) {
  const json* v = member(j, key);
  if (!v) return std::nullopt;
  return color(c, *v, std::string("property '") + key + "' of " + label(j));
}

// Drops the alpha, for setters that take a colour without it. An alpha written in such a property
// is accepted but has no effect.
Color3 rgb(Color4 c) { return {c.r, c.g, c.b}; }

// Accepts a single number or a list of four in the order left, top, right, bottom; an absent key
// gives default Insets.
Insets insets(const Ctx& c, const json& j) {
  const json* v = member(j, "insets");
  if (!v) return Insets();
  if (v->is_number()) return Insets(v->get<float>());
  if (v->is_array() && v->size() == 4 && std::all_of(v->begin(), v->end(), [](const json& x) { return x.is_number(); }))
    return Insets((*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(), (*v)[3].get<float>());
  fail(c, "property 'insets' of " + label(j) + " must be a number or [left, top, right, bottom]");
}

// Maps a word of the layout to an enum value by exact, case-sensitive comparison with the table.
// An absent key gives the default. A value that is not text skips the search and ends in the same
// error as an unknown word.
template <typename E>
E choice(const Ctx& c, const json& j, const char* key, E dflt, const std::vector<std::pair<const char*, E>>& table) {
  const json* v = member(j, key);
  if (!v) return dflt;
  if (v->is_string()) {
    for (const auto& [n, e] : table) {
      if (v->get<std::string>() == n) return e;
    }
  }
  // The error lists the table's words in their order, for example "left, center, right", so a new
  // table entry shows up in the message by itself.
  std::string allowed;
  for (const auto& [n, e] : table) allowed += (allowed.empty() ? "" : ", ") + std::string(n);
  fail(c, std::string("property '") + key + "' of " + label(j) + " must be one of " + allowed);
}

HAlign hAlign(const Ctx& c, const json& j, const char* key, HAlign d) {
  return choice<HAlign>(c, j, key, d, {{"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right}});
}
VAlign vAlign(const Ctx& c, const json& j, const char* key, VAlign d) {
  return choice<VAlign>(c, j, key, d, {{"top", VAlign::Top}, {"center", VAlign::Center}, {"bottom", VAlign::Bottom}});
}

// Resolves the name while the layout loads, so a misspelt handler stops the load instead of
// leaving a control that does nothing when pressed. The reference points into the callback table;
// guarded copies the handler out of it.
const ControlHandler& handlerFor(Ctx& c, const json& j, const std::string& name) {
  const ControlHandler* h = c.callbacks.findHandler(name);
  if (!h) fail(c, "handler '" + name + "' of " + label(j) + " is not in the callback table");
  return *h;
}

// The handler runs only while the screen whose method it is still lives.
ControlHandler guarded(Ctx& c, const ControlHandler& h) {
  // Without an owner there is no lifetime to watch, and the handler is returned as it is.
  if (!c.handlerOwner) return h;
  // The closure keeps its own copies of the token and the handler. A control that outlives its
  // screen can still fire, but the call then ends at the token test instead of reaching a
  // destroyed object.
  LifetimeToken alive = c.handlerOwner->ownerToken();
  return [h, alive](Node& sender) {
    if (alive) h(sender);
  };
}

// Notes on the control who owns it and which handler name the layout gave, which may be empty. The
// callback itself is set by the caller, since buttons and edit boxes have different events.
void wireControl(Ctx& c, Control& ctl, const std::string& handlerName) {
  if (c.owner) ctl.setOwner(c.owner, c.owner->ownerToken());
  ctl.setHandlerName(handlerName);
}

using Factory = std::function<std::unique_ptr<Node>(Ctx&, const json&)>;

std::unique_ptr<Node> makeButton(Ctx& c, const json& j) {
  auto b = std::make_unique<Button>();
  b->setInsets(insets(c, j));
  std::string frame = text(c, j, "frame");
  // The single `frame` is a short form for the normal state. It is applied before `frames`, so
  // where both are given the per-state list has the last word.
  if (!frame.empty()) b->setBackground(Button::State::Normal, frame);
  const std::pair<const char*, Button::State> states[] = {{"normal", Button::State::Normal},
                                                          {"highlighted", Button::State::Highlighted},
                                                          {"disabled", Button::State::Disabled}};
  // All three states are set from the object, and a state it leaves out receives an empty frame
  // name.
  if (const json* frames = member(j, "frames")) {
    if (!frames->is_object()) fail(c, "property 'frames' of " + label(j) + " must be an object by state");
    for (const auto& [n, s] : states) b->setBackground(s, text(c, *frames, n));
  }
  b->setTitleFontSize(num(c, j, "titleSize", 24));
  b->setTitleFontName(text(c, j, "titleFont", kDefaultFontName));
  if (const json* t = member(j, "title")) {
    if (!t->is_string()) fail(c, "property 'title' of " + label(j) + " must be text");
    b->setTitle(Button::State::Normal, t->get<std::string>());
  }
  if (const json* titles = member(j, "titles")) {
    if (!titles->is_object()) fail(c, "property 'titles' of " + label(j) + " must be an object by state");
    for (const auto& [n, s] : states) {
      // Only the states that are listed are changed, so `title` stays for the rest: title "Buy"
      // with titles {"disabled": "Sold"} keeps "Buy" as the normal title.
      if (member(*titles, n)) b->setTitle(s, text(c, *titles, n));
    }
  }
  if (auto tc = colorProp(c, j, "titleColor")) b->setTitleColor(Button::State::Normal, rgb(*tc));
  if (const json* colors = member(j, "titleColors")) {
    if (!colors->is_object()) fail(c, "property 'titleColors' of " + label(j) + " must be an object by state");
    for (const auto& [n, s] : states) {
      // As with the titles, a state without an entry keeps the colour it had, including the one
      // from `titleColor`.
      if (auto tc = colorProp(c, *colors, n)) b->setTitleColor(s, rgb(*tc));
    }
  }
  if (auto oc = colorProp(c, j, "titleOutline")) b->setTitleOutline(*oc);
  if (auto s = size(c, j, "size")) b->setPreferredSize(*s);
  b->setEnabled(boolean(c, j, "enabled", true));
  b->setSwallowTouches(boolean(c, j, "swallow", true));
  std::string handler = text(c, j, "handler");
  if (!handler.empty()) {
    ControlHandler h = guarded(c, handlerFor(c, j, handler));
    b->setOnTouchUpInside([h](Button& sender) { h(sender); });
  }
  wireControl(c, *b, handler);
  return b;
}

std::unique_ptr<Node> makeEditBox(Ctx& c, const json& j) {
  // Size, frame and insets go into the constructor, which is why build does not apply `size` to an
  // edit box a second time.
  auto e = std::make_unique<EditBox>(size(c, j, "size").value_or(Size(200, 50)), text(c, j, "frame"), insets(c, j));
  e->setFontSize(num(c, j, "fontSize", 24));
  e->setMaxLength(static_cast<int>(num(c, j, "maxLength", 0)));
  e->setPlaceholder(text(c, j, "placeholder"));
  if (auto fc = colorProp(c, j, "fontColor")) e->setFontColor(rgb(*fc));
  if (auto pc = colorProp(c, j, "placeholderColor")) e->setPlaceholderColor(rgb(*pc));
  e->setReturnType(choice<EditBox::ReturnType>(c, j, "returnType", EditBox::ReturnType::Default,
                                               {{"default", EditBox::ReturnType::Default},
                                                {"done", EditBox::ReturnType::Done},
                                                {"send", EditBox::ReturnType::Send},
                                                {"search", EditBox::ReturnType::Search},
                                                {"go", EditBox::ReturnType::Go},
                                                {"next", EditBox::ReturnType::Next}}));
  e->setText(text(c, j, "text"));
  e->setEnabled(boolean(c, j, "enabled", true));
  std::string handler = text(c, j, "handler");
  if (!handler.empty()) {
    // The handler hears the return key.
    ControlHandler h = guarded(c, handlerFor(c, j, handler));
    // Set after the initial text, so filling the box from the layout cannot call the handler.
    // Other events of the box are ignored.
    e->setOnEvent([h](EditBox& sender, EditBox::Event ev) {
      if (ev == EditBox::Event::Return) h(sender);
    });
  }
  wireControl(c, *e, handler);
  return e;
}

std::unique_ptr<Node> makeScrollView(Ctx& c, const json& j) {
  // The visible area comes from `viewSize`, then `size`, then 640 by 960. The container takes the
  // same size unless `containerSize` is given: a viewSize of [600, 400] alone makes a container of
  // 600 by 400.
  Size view = size(c, j, "viewSize").value_or(size(c, j, "size").value_or(Size(640, 960)));
  auto container = std::make_unique<Layer>();
  container->setContentSize(size(c, j, "containerSize").value_or(view));
  auto sv = std::make_unique<ScrollView>(view, std::move(container));
  sv->setDirection(choice<ScrollView::Direction>(c, j, "direction", ScrollView::Direction::Vertical,
                                                 {{"vertical", ScrollView::Direction::Vertical},
                                                  {"horizontal", ScrollView::Direction::Horizontal},
                                                  {"both", ScrollView::Direction::Both}}));
  sv->setClippingToBounds(boolean(c, j, "clipping", true));
  sv->setBounceable(boolean(c, j, "bounce", true));
  sv->setTouchEnabled(boolean(c, j, "touchEnabled", true));
  if (auto o = pair(c, j, "contentOffset")) sv->setContentOffset(*o);
  std::string handler = text(c, j, "handler");
  if (!handler.empty()) {
    ControlHandler h = guarded(c, handlerFor(c, j, handler));
    // Attached after the content offset is set, so the starting position is not reported as a
    // scroll. A scroll view does not go through wireControl and gets neither an owner nor a
    // handler name here.
    sv->setOnScroll([h](ScrollView& sender) { h(sender); });
  }
  return sv;
}

std::unique_ptr<Node> makeRichText(Ctx& c, const json& j) {
  auto rt = std::make_unique<RichText>();
  // Laid out once, with every element in, rather than again for each element pushed.
  rt->setLayoutDeferred(true);
  if (auto fs = size(c, j, "fixedSize")) rt->setFixedSize(*fs);
  if (member(j, "width")) rt->setWrapWidth(num(c, j, "width", 0));
  if (const json* els = member(j, "elements")) {
    if (!els->is_array()) fail(c, "property 'elements' of " + label(j) + " must be a list");
    for (const auto& e : *els) {
      if (!e.is_object()) fail(c, "an element of " + label(j) + " must be an object");
      // Colour and opacity are read before the kind of element is known, so a bad value fails even
      // on a line break, which uses neither.
      Color3 col = rgb(colorProp(c, e, "color").value_or(Color4{255, 255, 255, 255}));
      // Clamped before the cast, because converting an out-of-range float to a byte is undefined:
      // 300 becomes 255 and -5 becomes 0.
      auto op = static_cast<uint8_t>(std::clamp(num(c, e, "opacity", 255), 0.0f, 255.0f));
      // An element is one thing, tested in this order: br wins over image, and image over text.
      if (boolean(c, e, "br", false)) {
        rt->pushLineBreak();
      } else if (member(e, "image")) {
        rt->pushImage(text(c, e, "image"), col, op);
      } else if (member(e, "text")) {
        rt->pushText(text(c, e, "text"), num(c, e, "size", 24), col, op, text(c, e, "font", kDefaultFontName));
      } else {
        fail(c, "an element of " + label(j) + " needs text, image or br");
      }
    }
  }
  // Ends the deferral, so the elements pushed above are laid out now; without it the text would
  // stay in the deferred state.
  rt->setLayoutDeferred(false);
  return rt;
}

// The registry of node kinds, built on the first call and kept for the process. A new kind needs
// an entry here, and also one in kindsWithHandler if its factory reads `handler`. A factory reads
// just the properties special to its kind; build applies the shared ones afterwards.
const std::map<std::string, Factory>& factories() {
  static const std::map<std::string, Factory> f = {
      {"Node", [](Ctx&, const json&) { return std::make_unique<Node>(); }},
      {"Layer", [](Ctx&, const json&) { return std::unique_ptr<Node>(std::make_unique<Layer>()); }},
      {"ColorLayer",
       [](Ctx& c, const json& j) {
         // The colour is taken with its alpha here, and build skips `color` for this kind, because
         // its own setter call would pass the colour without the alpha.
         Color4 col = colorProp(c, j, "color").value_or(Color4{0, 0, 0, 255});
         return std::unique_ptr<Node>(std::make_unique<ColorLayer>(col, size(c, j, "size").value_or(Size(640, 960))));
       }},
      {"Sprite",
       [](Ctx& c, const json& j) {
         auto s = std::make_unique<Sprite>(text(c, j, "frame"));
         s->setFlippedX(boolean(c, j, "flipX", false));
         s->setFlippedY(boolean(c, j, "flipY", false));
         return std::unique_ptr<Node>(std::move(s));
       }},
      {"Scale9Sprite",
       [](Ctx& c, const json& j) {
         auto s = std::make_unique<Scale9Sprite>(text(c, j, "frame"), insets(c, j));
         return std::unique_ptr<Node>(std::move(s));
       }},
      {"Label",
       [](Ctx& c, const json& j) {
         auto l = std::make_unique<Label>(text(c, j, "text"), num(c, j, "fontSize", 24),
                                          text(c, j, "fontName", kDefaultFontName));
         if (auto d = size(c, j, "dimensions")) l->setDimensions(*d);
         // Set only when the key is present, so that a label without it keeps the widget's own
         // default instead of a width of 0.
         if (member(j, "maxLineWidth")) l->setMaxLineWidth(num(c, j, "maxLineWidth", 0));
         l->setHorizontalAlignment(hAlign(c, j, "hAlign", HAlign::Left));
         l->setVerticalAlignment(vAlign(c, j, "vAlign", VAlign::Top));
         if (auto o = colorProp(c, j, "outline")) l->enableOutline(*o);
         return std::unique_ptr<Node>(std::move(l));
       }},
      {"BitmapLabel",
       [](Ctx& c, const json& j) {
         auto l = std::make_unique<BitmapLabel>(text(c, j, "text"), text(c, j, "font"));
         if (member(j, "fallbackSize")) l->setFallbackFontSize(num(c, j, "fallbackSize", 24));
         l->setHorizontalAlignment(hAlign(c, j, "hAlign", HAlign::Left));
         return std::unique_ptr<Node>(std::move(l));
       }},
      {"ProgressBar",
       [](Ctx& c, const json& j) {
         auto dir = choice<BarDirection>(c, j, "direction", BarDirection::LeftToRight,
                                         {{"leftToRight", BarDirection::LeftToRight},
                                          {"rightToLeft", BarDirection::RightToLeft},
                                          {"bottomToTop", BarDirection::BottomToTop},
                                          {"topToBottom", BarDirection::TopToBottom}});
         auto p = std::make_unique<ProgressBar>(text(c, j, "frame"), dir);
         p->setPercentage(num(c, j, "percent", 0));
         return std::unique_ptr<Node>(std::move(p));
       }},
      {"Button", makeButton},
      {"EditBox", makeEditBox},
      {"ScrollView", makeScrollView},
      {"RichText", makeRichText},
      {"ParticleSystem",
       [](Ctx& c, const json& j) {
         auto p = std::make_unique<ParticleSystem>(text(c, j, "file"), text(c, j, "folder"));
         return std::unique_ptr<Node>(std::move(p));
       }},
      {"Skeleton",
       [](Ctx& c, const json& j) {
         auto s = std::make_unique<Skeleton>(text(c, j, "file"), 1.0f);
         std::string anim = text(c, j, "animation");
         // Without an `animation` none is started; with one, it loops unless `loop` is false.
         if (!anim.empty()) s->setAnimation(0, anim, boolean(c, j, "loop", true));
         return std::unique_ptr<Node>(std::move(s));
       }},
  };
  return f;
}

// The kinds whose factories read `handler`. The list must agree with them: build refuses the
// property on any other kind, where it would otherwise be ignored without a word.
const std::set<std::string>& kindsWithHandler() {
  static const std::set<std::string> k = {"Button", "EditBox", "ScrollView"};
  return k;
}

// Builds a node and its whole subtree. The factory runs first, then the shared properties, then
// the children. Ownership stays in unique_ptrs throughout, so an error at any depth frees what was
// built so far.
std::unique_ptr<Node> build(Ctx& c, const json& j) {
  // Must come first: label and the lookup of the type expect an object.
  if (!j.is_object()) fail(c, "every node must be an object");
  std::string kind = j.value("type", std::string());
  if (!j.contains("type") || !j["type"].is_string()) fail(c, label(j) + " has no type");
  auto f = factories().find(kind);
  if (f == factories().end()) fail(c, "unknown node kind '" + kind + "' (" + label(j) + ")");
  if (member(j, "handler") && !kindsWithHandler().count(kind)) fail(c, label(j) + ": a " + kind + " takes no handler");
  std::unique_ptr<Node> n = f->second(c, j);

  std::string name = text(c, j, "name");
  if (!name.empty()) {
    // Names must be unique in the whole layout, not just among siblings, because binding and
    // timelines find nodes by name alone.
    if (!c.names.insert(name).second) fail(c, "duplicate name '" + name + "'");
    n->setName(name);
    // The plain pointer stays good when the unique_ptr is moved into its parent, since the node
    // itself does not move.
    c.named.emplace_back(name, n.get());
  }
  // These two kinds already used `size` in their factories: for a scroll view it may be the
  // visible area, for an edit box it is the constructor's size.
  if (auto s = size(c, j, "size"); s && kind != "ScrollView" && kind != "EditBox") n->setContentSize(*s);
  if (auto a = pair(c, j, "anchor")) n->setAnchorPoint(*a);
  if (auto p = pair(c, j, "position")) n->setPosition(*p);
  // Either one number for both axes or a pair. `scaleX` and `scaleY` follow and override their
  // axis: scale 2 with scaleX 3 gives 3 by 2.
  if (const json* s = member(j, "scale")) {
    if (s->is_number()) {
      n->setScale(s->get<float>());
    } else if (auto sp = pair(c, j, "scale")) {
      n->setScale(sp->x, sp->y);
    }
  }
  if (member(j, "scaleX")) n->setScaleX(num(c, j, "scaleX", 1));
  if (member(j, "scaleY")) n->setScaleY(num(c, j, "scaleY", 1));
  if (member(j, "rotation")) n->setRotation(num(c, j, "rotation", 0));
  n->setVisible(boolean(c, j, "visible", true));
  // An absent opacity leaves the node's own value; a given one is clamped to the range of a byte
  // before the cast.
  if (member(j, "opacity")) n->setOpacity(static_cast<uint8_t>(std::clamp(num(c, j, "opacity", 255), 0.0f, 255.0f)));
  if (kind != "ColorLayer") {
    if (auto col = colorProp(c, j, "color")) n->setColor(rgb(*col));
  }
  if (member(j, "tag")) n->setTag(static_cast<int>(num(c, j, "tag", kInvalidTag)));

  if (const json* kids = member(j, "children")) {
    if (!kids->is_array()) fail(c, "property 'children' of " + label(j) + " must be a list");
    // A scroll view's children are its content.
    Node* parent = n.get();
    if (auto* sv = dynamic_cast<ScrollView*>(n.get())) parent = sv->getContainer();
    for (const auto& kj : *kids) {
      auto child = build(c, kj);
      // `z` is written on the child but read by the parent, because it is an argument of addChild.
      // On the root node it therefore has no effect.
      int z = static_cast<int>(num(c, kj, "z", 0));
      parent->addChild(std::move(child), z);
    }
  }
  return n;
}

// Reads the optional timelines as name, tracks and keys. It must run after build, which fills the
// set of names that the tracks are checked against. Tracks and keys keep the order they have in
// the layout.
std::vector<Timeline> readTimelines(Ctx& c, const json& doc) {
  std::vector<Timeline> out;
  const json* tls = member(doc, "timelines");
  if (!tls) return out;
  if (!tls->is_object()) fail(c, "'timelines' must be an object of named timelines");
  for (auto& [name, tracks] : tls->items()) {
    if (!tracks.is_array()) fail(c, "timeline '" + name + "' must be a list of tracks");
    Timeline tl;
    tl.name = name;
    for (const auto& tj : tracks) {
      if (!tj.is_object()) fail(c, "a track of timeline '" + name + "' must be an object");
      TimelineTrack tr;
      tr.node = text(c, tj, "node");
      // Also catches a track without `node`: the empty name is not in the set, as build records
      // only names that are not empty.
      if (!c.names.count(tr.node))
        fail(c, "timeline '" + name + "' animates '" + tr.node + "', which the layout lacks");
      tr.property = choice<TimelineProperty>(c, tj, "property", TimelineProperty::Position,
                                             {{"position", TimelineProperty::Position},
                                              {"scale", TimelineProperty::Scale},
                                              {"rotation", TimelineProperty::Rotation},
                                              {"opacity", TimelineProperty::Opacity},
                                              {"color", TimelineProperty::Color},
                                              {"visible", TimelineProperty::Visible},
                                              {"frame", TimelineProperty::Frame}});
      const json* keys = member(tj, "keys");
      if (!keys || !keys->is_array() || keys->empty())
        fail(c, "track of '" + tr.node + "' in timeline '" + name + "' needs a list of keys");
      for (const auto& kj : *keys) {
        if (!kj.is_object() || !kj.contains("value"))
          fail(c, "a key of '" + tr.node + "' in timeline '" + name + "' needs t and value");
        TimelineKey k;
        k.time = num(c, kj, "t", 0);
        k.ease = choice<TimelineEase>(c, kj, "ease", TimelineEase::Linear,
                                      {{"linear", TimelineEase::Linear},
                                       {"in", TimelineEase::In},
                                       {"out", TimelineEase::Out},
                                       {"inOut", TimelineEase::InOut}});
        const json& v = kj["value"];
        std::string what = "value of '" + tr.node + "' in timeline '" + name + "'";
        switch (tr.property) {
          case TimelineProperty::Position:
          case TimelineProperty::Scale:
            // A scale key may be one number for both axes, so 1.5 stands for [1.5, 1.5]. A
            // position always needs both coordinates.
            if (tr.property == TimelineProperty::Scale && v.is_number()) {
              k.x = k.y = v.get<float>();
            } else if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number()) {
              k.x = v[0].get<float>();
              k.y = v[1].get<float>();
            } else {
              fail(c, what + " must be [x, y]");
            }
            break;
          case TimelineProperty::Rotation:
          case TimelineProperty::Opacity:
            if (!v.is_number()) fail(c, what + " must be a number");
            // Rotation and opacity have a single number and share the x field; the track's
            // property tells which of them it is.
            k.x = v.get<float>();
            break;
          case TimelineProperty::Color:
            k.color = rgb(*color(c, v, what));
            break;
          case TimelineProperty::Visible:
            if (!v.is_boolean()) fail(c, what + " must be true or false");
            k.flag = v.get<bool>();
            break;
          case TimelineProperty::Frame:
            if (!v.is_string()) fail(c, what + " must be a frame name");
            k.text = v.get<std::string>();
            break;
        }
        tr.keys.push_back(k);
      }
      tl.tracks.push_back(std::move(tr));
    }
    out.push_back(std::move(tl));
  }
  return out;
}

}  // namespace

// Loads a parsed document in fixed steps: build the tree, apply the cell size, read the timelines,
// check the names, bind, create the timeline player. The members and the handlers may belong to
// different objects, for instance a list row that binds its own labels but calls methods of the
// screen.
LayoutResult loadLayoutFromJson(const json& doc, const std::string& file, NodeTable& owner,
                                const CallbackTable& callbacks) {
  Ctx c{file, callbacks};
  // A plain table that is not a LayoutOwner gives null here. The controls then have no owner set,
  // and with a plain callback table the handlers run without the lifetime guard.
  c.owner = dynamic_cast<LayoutOwner*>(&owner);
  c.handlerOwner = dynamic_cast<const LayoutOwner*>(&callbacks);
  if (!doc.is_object()) fail(c, "a layout must be a JSON object");
  const json* rootJ = member(doc, "root");
  if (!rootJ) fail(c, "a layout needs a root node");
  LayoutResult res;
  res.root = build(c, *rootJ);
  if (auto cell = size(c, doc, "cellSize")) {
    res.cellSize = *cell;
    // Applied after the tree is built, so it replaces the root's own `size`: size [640, 100] with
    // cellSize [640, 120] ends as 640 by 120.
    res.root->setContentSize(*cell);
  }
  std::vector<Timeline> timelines = readTimelines(c, doc);

  // Everything is checked before anything is bound, so a failed load leaves the owner as it was.
  std::vector<std::string> names;
  for (const auto& [name, n] : c.named) {
    std::string why = owner.checkBind(name, n);
    if (!why.empty()) fail(c, why);
    names.push_back(name);
  }
  // Only the first missing member is named in the error; the rest appear one at a time as the
  // layout is corrected.
  auto missing = owner.membersMissingFrom(names);
  if (!missing.empty()) fail(c, "the owner binds '" + missing.front() + "', which the layout lacks");
  for (const auto& [name, n] : c.named) owner.bind(name, n);
  // The player gets a plain pointer to the root, so whoever takes the result has to keep the tree
  // alive while using the player.
  res.timelines = std::make_unique<TimelinePlayer>(std::move(timelines), res.root.get());
  return res;
}

namespace {

// A screen is built from its layout every time it opens and a list builds its row layout once per row; with
// parsed resources kept (tests, fuzz targets), the file is parsed once.
std::shared_ptr<const json> layoutDocument(const std::string& file) {
  std::shared_ptr<const json> doc = parsedResource(file);
  if (!doc) throw LayoutError(file + ": layout file not found");
  // The JSON library marks a failed parse that does not throw as discarded, which is how broken
  // text is told apart from a missing file.
  if (doc->is_discarded()) throw LayoutError(file + ": not valid JSON");
  return doc;
}

}  // namespace

// Accepts the name with or without its ending: "engine/Demo" and "engine/Demo.json" both read
// "layouts/engine/Demo.json".
LayoutResult loadLayout(const std::string& name, NodeTable& owner, const CallbackTable& callbacks) {
  std::string base = name;
  // The size test comes first so that the subtraction cannot wrap around on a short name.
  if (base.size() > 5 && base.compare(base.size() - 5, 5, ".json") == 0) base.resize(base.size() - 5);
  std::string file = "layouts/" + base + ".json";
  // Holds the document for the whole load, since the readers work with pointers into it.
  const std::shared_ptr<const json> doc = layoutDocument(file);
  return loadLayoutFromJson(*doc, file, owner, callbacks);
}

// For a screen that is both tables at once: it binds the members, supplies the handlers, and its
// lifetime guards them.
LayoutResult loadLayout(const std::string& name, LayoutOwner& owner) { return loadLayout(name, owner, owner); }

// Comes from the same registry that build uses, so a new kind is listed without further work. The
// names are in sorted order because the registry is a std::map.
std::vector<std::string> layoutNodeKinds() {
  std::vector<std::string> out;
  for (const auto& [k, f] : factories()) out.push_back(k);
  return out;
}

}  // namespace engine
