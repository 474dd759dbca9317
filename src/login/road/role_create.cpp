/*
 * Opens the character creation screen, redraws it for the chosen portrait slot and sends the
 * finished character to the server. The slot number is the shared state: slot buttons and arrows
 * change it through chooseSlot, and SetChooseUI derives sect, sex, texts and figure from it. The
 * name is typed or drawn into the edit box and read back from there on creation. attach must come
 * before LoginRegisterLayerEnter, which loads the layout that the other methods work on. A
 * successful reply updates the player's record and then builds the main frame.
 */
#include "login/road/role_create.h"

#include <array>
#include <stdexcept>

#include "core/data/constants.h"
#include "core/data/edition_tables.h"
#include "core/data/game_config.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/data/multi_lan.h"
#include "core/run.h"
#include "core/player/user_info.h"
#include "engine/platform/seeds.h"
#include "engine/scene/director.h"
#include "engine/widgets/particle_system.h"
#include "engine/scene/screen_events.h"
#include "engine/widgets/skeleton.h"
#include "engine/render/sprite_frames.h"
#include "login/guide/attention_marks.h"
#include "login/road/entering_layer.h"
#include "login/road/road_state.h"
#include "native/native_part.h"
#include "ui/frame/main_frame.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {

constexpr const char* kLayoutName = "login/road/LoginRegister";
// The two effect tags are looked up under a slot's effect holder and the figure tag under
// lyUserBg, so effect and figure can share the value 1.
constexpr int kChosenEffectTag = 1;
constexpr int kChosenEffectExtraTag = 2;
constexpr int kFigureTag = 1;
constexpr float kChosenRaise = 40;
constexpr float kEffectRaise = 20;
constexpr int kEffectFrames = 21;
constexpr float kEffectDelay = 0.1f;
constexpr float kNameFontSize = 25;
constexpr float kFireScale = 0.25f;
constexpr float kDunFigureScale = 0.8f;

// The two slots of a sect stay next to each other: 1 and 2 are sect 1, 5 and 6 sect 3, 3 and 4
// sect 2.
constexpr std::array<int, kRoleSlotCount> kNextOrder = {1, 2, 5, 6, 3, 4};

constexpr std::string_view kThaiBuilds[] = {"SDK_FENRA_TH_IOS", "SDK_FENRA_TH_ANDROID"};
constexpr std::string_view kWideNameBuilds[] = {"SDK_FENRA_TH_IOS", "SDK_FENRA_TH_ANDROID", "SDK_FENRA_VN_IOS",
                                                "SDK_FENRA_VN_ANDROID"};
constexpr std::string_view kRoleReportBuilds[] = {"SDK_FENRA_ANDROID", "SDK_FENRA_IOS", "SDK_BRISKO_ANDROID",
                                                  "SDK_BRISKO_THIRD"};

template <std::size_t N>
bool among(const std::string_view (&list)[N], std::string_view id) {
  for (auto entry : list)
    if (entry == id) return true;
  return false;
}

// Takes the length from the high bits of the first byte alone; the bytes after it are not checked.
// For example 0xE4 masked with 0xF0 gives 0xE0, so 3 bytes.
std::size_t utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;  // a stray byte stands alone
}

}  // namespace

// ---- slots and names

int slotSect(int slot) { return (slot + 1) / 2; }
// Slot 3 gives sect (3 + 1) / 2 = 2 and sex 1; slot 4 gives 5 / 2 = 2 in whole numbers and sex 0.
int slotSelectedSex(int slot) { return slot % 2; }

// The remainder closes the ring: slot 4 is at index 5, (5 + 1) % 6 is 0, so slot 1 follows. A slot
// outside the table also yields slot 1.
int nextRoleSlot(int slot) {
  for (std::size_t i = 0; i < kNextOrder.size(); ++i)
    if (kNextOrder[i] == slot) return kNextOrder[(i + 1) % kNextOrder.size()];
  return kNextOrder.front();
}

// The size is added before 1 is taken away because the index is unsigned and would wrap below zero
// at index 0. Slot 1 gives (0 + 6 - 1) % 6 = 5, which is slot 4.
int prevRoleSlot(int slot) {
  for (std::size_t i = 0; i < kNextOrder.size(); ++i)
    if (kNextOrder[i] == slot) return kNextOrder[(i + kNextOrder.size() - 1) % kNextOrder.size()];
  return kNextOrder.front();
}

std::string cutUtf8(std::string_view text, std::size_t maxBytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    std::size_t len = utf8Length(static_cast<unsigned char>(text[end]));
    // Stops before a character that the end of the text breaks off as well as before one that
    // passes the limit. With a limit of 12, three 3-byte characters take 9 bytes and leave room
    // for three digits.
    if (end + len > text.size() || end + len > maxBytes) break;
    end += len;
  }
  return std::string(text.substr(0, end));
}

// Counts width and not bytes: with a maxWidth of 13, six 3-byte characters make 12, and a seventh
// would make 14, so the cut falls after the sixth. The walk ends there, even if a narrower
// character comes later.
std::string cutUtf8ToWidth(std::string_view text, int maxWidth) {
  std::size_t end = 0;
  int width = 0;
  while (end < text.size()) {
    std::size_t len = utf8Length(static_cast<unsigned char>(text[end]));
    // Unlike cutUtf8, a character broken off by the end of the text is kept with the bytes that
    // are left; the clamp keeps the end index inside the text.
    if (end + len > text.size()) len = text.size() - end;
    int w = len == 1 ? 1 : 2;
    if (width + w > maxWidth) break;
    width += w;
    end += len;
  }
  return std::string(text.substr(0, end));
}

NameWidthBounds nameWidthBounds(std::string_view sdkPlatform) {
  if (among(kWideNameBuilds, sdkPlatform)) return {1, 35};
  return {4, 13};
}

// Both bounds are inclusive, so on a default build widths 4 and 13 pass while 3 and 14 are
// refused.
bool nameWidthOk(std::string_view name, std::string_view sdkPlatform) {
  const NameWidthBounds bounds = nameWidthBounds(sdkPlatform);
  const int width = GetUTF8LogicStrLen(name);
  return width >= bounds.min && width <= bounds.max;
}

// Takes three draws in a fixed order: family name, given name, appended number. A test that
// replaces draw can therefore predict the result.
std::string randomRoleName(const NameLookup& names, int selectedSex, std::string_view sdkPlatform,
                           const RandomDraw& draw) {
  // The remainder plus 1 maps a draw to a key from 1 to MAX_XING: a draw of 17 gives 17 % 8 + 1 =
  // 2, so "rnd_first_name_2". The given names below use the same step with their own counts.
  const std::string family = names("rnd_first_name_" + std::to_string(draw() % MAX_XING + 1));
  std::string given = selectedSex == 0 ? names("rnd_last_name_woman_" + std::to_string(draw() % MAX_MING_WOMAN + 1))
                                       : names("rnd_last_name_man_" + std::to_string(draw() % MAX_MING_MAN + 1));
  // Cut on whole characters: a name that ends inside a character is not text any more.
  given = cutUtf8(given + std::to_string(draw()), kGivenNameBytes);
  // The order decides what the width cut below removes first, since it takes from the end: the
  // digits after the given name on most builds, the family name on the Thai ones.
  const std::string whole = among(kThaiBuilds, sdkPlatform) ? given + family : family + given;
  // A drawn name the name test would refuse helps nobody: it keeps to the build's widest name.
  return cutUtf8ToWidth(whole, nameWidthBounds(sdkPlatform).max);
}

// ---- LoginRegisterLayer

LoginRegisterLayer::LoginRegisterLayer() {
  // These pointers stay null until loadLayout fills them by name, so each string has to match a
  // name in the layout.
  bindMember("mLoginName", mLoginName);
  bindMember("mTitleChooseRole", mTitleChooseRole);
  bindMember("mRegisterSwallow", mRegisterSwallow);
  bindMember("mLoginRegisterNameLayer", mLoginRegisterNameLayer);
  bindMember("lbInputYourNameHere", lbInputYourNameHere);
  bindMember("mCreateActor", mCreateActor);
  bindMember("lbBtnCreateActor", lbBtnCreateActor);
  bindMember("lyUserBg", lyUserBg);
  bindMember("ly_fire", ly_fire);
  bindMember("mLoginRegisterLabel", mLoginRegisterLabel);
  bindMember("imIcon", imIcon);

  bindHandler("onLoginRegisterRandom", &LoginRegisterLayer::onLoginRegisterRandom);
  bindHandler("onClickLoginRegisterBtnAdd", &LoginRegisterLayer::onClickLoginRegisterBtnAdd);
  bindHandler("onClickLoginRegisterBtnJian", &LoginRegisterLayer::onClickLoginRegisterBtnJian);
  bindHandler("onCLickLoginRegister", &LoginRegisterLayer::onCLickLoginRegister);
  bindHandler("onLoginRegisterCreateActor", &LoginRegisterLayer::onLoginRegisterCreateActor);

  // The top is asked for again at each draw and must be at least 1, as the distribution needs a
  // range that is not reversed. The lambda holds this, which stays valid because the layer cannot
  // be copied.
  draw = [this] { return std::uniform_int_distribution<std::uint64_t>(1, engine::drawTopMicros())(random_); };
}

// Keeps plain pointers without owning them, so the run and the road state must outlive their use
// here. Seeding happens here too, before the first draw.
void LoginRegisterLayer::attach(Run& run, LoginRoadState& road) {
  run_ = &run;
  road_ = &road;
  random_.seed(engine::freshSeed());
}

std::string LoginRegisterLayer::text(const std::string& key) const { return run_->lan().MultiLan(key); }


// The layout names its buttons btLoginRegister1 to btLoginRegister6. Callers test the result, so a
// layout without one of them is tolerated.
engine::Button* LoginRegisterLayer::slotButton(int slot) const {
  return nodeAs<engine::Button>("btLoginRegister" + std::to_string(slot));
}

engine::Node* LoginRegisterLayer::slotEffectHolder(int slot) const { return node("lyeffect" + std::to_string(slot)); }

void LoginRegisterLayer::LoginRegisterLayerEnter() {
  // A second call while the screen is up would load another layout over it and rebind the members;
  // the test lasts until the root node is gone.
  if (shown()) return;
  if (!run_ || !road_) throw std::logic_error("character creation is not attached to a run");
  if (GameEnteringLayer* entering = run_->findPart<GameEnteringLayer>()) {
    // Only hides the entering screen; its end is still needed later to take this screen away.
    if (engine::Node* root = entering->topNode.get()) root->setVisible(false);
  }
  engine::Node* scene = run_->scene.get();
  if (!scene) scene = engine::director().getRunningScene();
  if (!scene) throw std::runtime_error("character creation has no scene to go into");
  engine::SpriteFrameCache::instance().loadSheet("Login");
  // The sect badges are the frame's.
  engine::SpriteFrameCache::instance().loadSheet("MainFrame");

  engine::LayoutResult layout = engine::loadLayout(kLayoutName, *this);
  engine::Node* root = scene->addChild(std::move(layout.root));
  // The scene owns the root and this is a weak handle, so shown() turns false by itself once the
  // root is destroyed. The copy in the road state is what the entering screen's end works with.
  topNode = engine::WeakHandle<engine::Node>(root);
  road_->creationScreen = topNode;

  mLoginName->setString(text("login_desc6"));
  mTitleChooseRole->setString(run_->lan().KHMultiLan("mTitleChooseRole"));
  SetTouchEventForLayer(*mRegisterSwallow, [](const engine::Touch&) {});

  // The name box takes the stand-in label's place and size.
  auto box = std::make_unique<engine::EditBox>(lbInputYourNameHere->getContentSize(), "pic_suiyiaaa.png",
                                               engine::Insets(12));
  box->setAnchorPoint(lbInputYourNameHere->getAnchorPoint());
  box->setPosition(lbInputYourNameHere->getPosition());
  box->setText("");
  box->setPlaceholder(text("register_desc1"));
  box->setReturnType(engine::EditBox::ReturnType::Send);
  box->setName("mNameBox");
  box->setFontSize(kNameFontSize);
  box->setFontColor(engine::Color3{70, 42, 18});
  // The parent is fetched before the label leaves it, and the label's size, anchor and position
  // were copied above. The pointer is then cleared, because the removed label must not be used
  // again.
  engine::Node* holder = lbInputYourNameHere->getParent();
  editbox = holder->addChild(std::move(box));
  lbInputYourNameHere->removeFromParent();
  lbInputYourNameHere = nullptr;

  lbBtnCreateActor->setString(run_->lan().KHMultiLan("crate_btn_create_actor"));
  CommonMoveLabelUnderBtn(*mCreateActor, *lbBtnCreateActor, 1);

  // onCLickLoginRegister reads the slot back from this tag, so the tags must equal the slot
  // numbers 1 to 6.
  for (int slot = 1; slot <= kRoleSlotCount; ++slot)
    if (engine::Button* b = slotButton(slot)) b->setTag(slot);

  // Needs the bound members. CHOOSE_SHOW_TAG is not reset on opening, so a screen opened again
  // starts with the slot chosen last.
  SetChooseUI();
  engine::screenShown("create");
}

// First undoes the drawing of the former slot, then draws the current one. It can be called
// repeatedly for the same slot without piling up figures or effects.
void LoginRegisterLayer::SetChooseUI() {
  if (!shown()) return;
  lyUserBg->removeChildByTag(kFigureTag);

  for (int slot = 1; slot <= kRoleSlotCount; ++slot) {
    engine::Node* holder = slotEffectHolder(slot);
    // The effect node doubles as the mark of a raised button. Without this test each redraw would
    // lower the other buttons by 40 as well; on the first drawing there is no effect yet and
    // nothing moves.
    if (!holder || !holder->getChildByTag(kChosenEffectTag)) continue;
    holder->removeChildByTag(kChosenEffectTag);
    holder->removeChildByTag(kChosenEffectExtraTag);
    if (engine::Button* b = slotButton(slot)) b->setPositionY(b->getPositionY() - kChosenRaise);
  }

  const int slot = CHOOSE_SHOW_TAG;
  ly_fire->removeAllChildren();
  // The fire belongs to one slot of one edition; the holder was emptied just above, so moving to
  // another slot leaves no fire behind.
  if (run_->config().GetProjectType() == "VEX" && slot == 3) {
    auto fire = std::make_unique<engine::ParticleSystem>("fire", "bodybg_2");
    fire->setPosition(Pos(ly_fire->getContentSize()));
    fire->setScale(kFireScale);
    ly_fire->addChild(std::move(fire));
  }

  if (engine::Node* holder = slotEffectHolder(slot)) {
    auto effect = CommonAddEffect("LR_eff_", kEffectFrames, kEffectDelay, kChosenEffectTag, true);
    const engine::Size s = holder->getContentSize();
    effect->setPosition({s.width / 2, s.height / 2 + kEffectRaise});
    holder->addChild(std::move(effect));
  }
  // Raises by the same amount the loop above takes away, so a button returns to its layout height
  // when another is chosen.
  if (engine::Button* b = slotButton(slot)) b->setPositionY(b->getPositionY() + kChosenRaise);

  // These two feed the later steps: selectedSex picks the list of drawn given names, and both go
  // into the creation request. Slot 5 gives sect 3 and sex 1.
  selectedIndex = slotSect(slot);
  selectedSex = slotSelectedSex(slot);
  mLoginRegisterLabel->setString(text("career_desc_" + std::to_string(selectedIndex)));
  imIcon->setSpriteFrame("school_icon_" + std::to_string(selectedIndex) + ".png");
  addFigure(slot);
}

// Expects a slot from 1 to 6, since slot - 1 indexes the tables directly. Positions in the tables
// are fractions of lyUserBg's size: 0.5 on a width of 600 puts the figure at 300.
void LoginRegisterLayer::addFigure(int slot) {
  const std::string edition = run_->config().GetProjectType();
  const SkeletonConfigs& sk = run_->editionTables().SKELETON_CONFIGS;
  const std::size_t k = static_cast<std::size_t>(slot - 1);
  const engine::Size area = lyUserBg->getContentSize();
  std::string file = sk.userFiles[k];
  engine::Vec2 position{area.width * static_cast<float>(sk.posLoginX[k]),
                        area.height * static_cast<float>(sk.posLoginY[k])};
  float scale = static_cast<float>(sk.userFilesLoginScale[k]);
  // ORR changes file and scale but keeps the common position; DUN keeps the common file and
  // height, centres the figure across and uses one scale for all slots.
  if (edition == "ORR") {
    file = sk.userOrrFiles[k];
    scale = static_cast<float>(sk.userOrrFilesLoginScale[k]);
  } else if (edition == "DUN") {
    position.x = area.width * 0.5f;
    scale = kDunFigureScale;
  }
  auto figure = std::make_unique<engine::Skeleton>(file, scale);
  figure->setPosition(position);
  figure->setAnimation(0, "animation", true);
  // The tag lets SetChooseUI find and remove this figure before the next one is added.
  lyUserBg->addChild(std::move(figure), 0, kFigureTag);
}

void LoginRegisterLayer::chooseSlot(int slot) {
  // The range test also stops a sender whose tag is no slot number, which would otherwise reach
  // the table lookups in addFigure.
  if (slot < 1 || slot > kRoleSlotCount || slot == CHOOSE_SHOW_TAG) return;
  CHOOSE_SHOW_TAG = slot;
  SetChooseUI();
}

void LoginRegisterLayer::onClickLoginRegisterBtnAdd(engine::Node&) { chooseSlot(nextRoleSlot(CHOOSE_SHOW_TAG)); }
void LoginRegisterLayer::onClickLoginRegisterBtnJian(engine::Node&) { chooseSlot(prevRoleSlot(CHOOSE_SHOW_TAG)); }
void LoginRegisterLayer::onCLickLoginRegister(engine::Node& sender) { chooseSlot(sender.getTag()); }

void LoginRegisterLayer::onLoginRegisterRandom(engine::Node&) {
  const MultiLanTables& lan = run_->lan();
  // The name goes into the box, where the player can still edit it; onLoginRegisterCreateActor
  // reads the box again, so the edited text is what counts.
  name = randomRoleName([&lan](const std::string& key) { return lan.NameMultiLan(key); }, selectedSex,
                        road_->sdkPlatform(), draw);
  if (editbox) editbox->setText(name);
}

void LoginRegisterLayer::onLoginRegisterCreateActor(engine::Node& sender) {
  if (!shown()) return;
  name = editbox ? editbox->getText() : std::string();
  const std::string platform = road_->sdkPlatform();
  // A refused name ends here, before the report and the request, and the screen stays open for
  // another try.
  if (!nameWidthOk(name, platform)) {
    showRoadNotice(text("register_desc2"));
    return;
  }
  if (among(kRoleReportBuilds, platform)) {
    // Without a record an empty object stands in, so the fields below can be read in the same way.
    const json* self = run_->userInfo().userSelfInfo();
    const json none = json::object();
    const json& record = self ? *self : none;
    native::platform().sdkExtraFunction({{"eventType", "1"},
                                         {"roleId", jsonx::textOrNumber(record, "uid")},
                                         {"roleName", jsonx::textOrNumber(record, "name")},
                                         {"serverId", jsonx::numberText(road_->choice.LOGIN_SERVER_ID)}});
  }
  // The reply comes later, when the button may be gone; the weak handle then gives null and the
  // cast below yields null too.
  engine::WeakHandle<engine::Node> pressed(&sender);
  Run* run = run_;
  engine::LifetimeToken alive = run_->token();
  // What the server made is what the reply names; a member it leaves out, sends as null or as another kind is the
  // one the request asked for.
  const json asked = {{"role", selectedIndex}, {"sex", selectedSex + 1}, {"name", name}};
  // The server counts sex from 1: selectedSex 0 (woman) is sent as 1 and 1 (man) as 2. Slot 3
  // therefore sends role=2 and sex=2.
  HttpSend(run_->requestPath(), "user/rolesex",
           {"role=" + std::to_string(selectedIndex), "sex=" + std::to_string(selectedSex + 1), "name=" + name},
           [run, alive, pressed, asked](const json& reply) {
             // Must be the first test, since run is a plain pointer that may be used only while
             // the run lives.
             if (!alive) return;
             const Reply answer(reply);
             // On failure the button stays enabled, so the player can send again.
             if (!answer.succeeded()) return;
             if (auto* button = dynamic_cast<engine::Control*>(pressed.get())) button->setEnabled(false);
             // The record is updated before the frame is built, so that whatever reads it from
             // then on finds the new character.
             if (json* self = run->userInfo().userSelfInfo()) {
               for (const char* field : {"role", "sex"})
                 (*self)[field] = answer.number(field).value_or(asked[field].get<double>());
               const json* named = jsonx::member(answer.payload(), "name");
               (*self)["name"] = named && named->is_string() ? *named : asked["name"];
             }
             if (MainFrame* frame = run->findPart<MainFrame>()) frame->InitGameUi();
           });
}

// hasRun is asked first so that run() is called only when there is one.
LoginRegisterLayer* currentRegisterLayer() { return hasRun() ? run().findPart<LoginRegisterLayer>() : nullptr; }
