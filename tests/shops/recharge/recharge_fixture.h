/*
 * Builds one connected set of refresh, channel purchase, store and VIP popup for each test, and
 * gives tests short calls to answer requests and read results. SetUp installs the storage, then
 * wire() joins the parts through pointers and callbacks that read the fixture's members when
 * called, so a test can change canBuy or homeShown at any point. Requests collect in the rig's
 * transport, and an answer goes to the newest. What a credit sets off is listed in `credits` in
 * order of arrival, with its notes in noteLines.
 */
#pragma once
// The recharge store, its payment refresh, the channel purchase and the VIP popup on the main frame's fixture:
// the fake native part (whose store calls back and events reach the refresh as the app wires them), a request path
// on a fake transport that the test answers, local storage in a scratch folder, and recorders for everything a
// credit reaches outside the shops (the charge activities, the home header, the quests, the store's reopening).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/net/reply.h"
#include "engine/platform/local_storage.h"
#include "battle/screenshot_fixture.h"
#include "shops/recharge/channel_purchase.h"
#include "shops/recharge/charge_activity_seams.h"
#include "core/start/store_purchases.h"
#include "shops/recharge/pay_refresh.h"
#include "shops/recharge/recharge_builders.h"
#include "shops/recharge/shop_layer.h"
#include "shops/vip/vip_popup.h"
#include "support/reference_image.h"
#include "support/temp_dir.h"
#include "ui/frame/frame_fixture.h"

namespace paytest {

using nlohmann::json;

// The stand-in server's pack list.
inline json packList() {
  // The cash of each pack is ten times its price, so 600 gives 6000. The ids do not follow the
  // price: 100 is the cheapest pack and 101 the dearest.
  return json::array({{{"id", 100}, {"price", 30}, {"cash", 300}},
                      {{"id", 101}, {"price", 600}, {"cash", 6000}},
                      {{"id", 102}, {"price", 240}, {"cash", 2400}},
                      {{"id", 103}, {"price", 120}, {"cash", 1200}},
                      {{"id", 104}, {"price", 60}, {"cash", 600}},
                      {{"id", 105}, {"price", 36}, {"cash", 360}}});
}

class RechargeTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    storageDir = std::make_unique<testing_support::TempDir>("recharge-test");
    storage = std::make_unique<engine::LocalStorage>((*storageDir / "storage.json").string());
    // Installed before wire(), so receipts kept during the test land in its own folder and none
    // carry over from another test.
    engine::setLocalStorage(storage.get());
    rig.path->SERVER_ADDRESS = "http://game.test/";
    frame->seams.BagLayerEnter = {};
    frame->seams.GameEnteringFinish = {};
    // Above the 600 that VIP 3 needs, which matches the row below: row 4 describes VIP 3, as row
    // numbers run one above the level.
    self()["pay_cash_count"] = 650;
    self()["firstpay"] = 0;
    self()["coupon"] = 0;
    vipRow = *gameData.getTableRow("vip", 4);
    wire();
    build();
    frame->UI_LAYER->setVisible(true);
    frame->nav.ShopPayListData = packList();
  }

  // Undoes SetUp from the outside in. The client callbacks and the storage pointer are global, so
  // they are cleared before the objects behind them go, and the storage is released before its
  // folder.
  void TearDown() override {
    native::client() = native::ClientCallbacks{};
    engine::setLocalStorage(nullptr);
    storage.reset();
    storageDir.reset();
    FrameTest::TearDown();
  }

  // The parts are given pointers to one another and lambdas that capture this fixture, so none of
  // them may be used once the fixture is gone.
  void wire() {
    const RunView view = viewOf();
    seamsRecord();
    PayRefreshDeps pd;
    pd.setView(view);
    pd.activities = &activities;
    pd.setUserVipInfo = [this](const json& row) { vipRow = row; };
    pd.setQuestByType = [this](double type) { record("setQuestByType " + std::to_string(static_cast<int>(type))); };
    pd.SetHomeUserInfo = [this] { record("SetHomeUserInfo"); };
    pd.homeShown = [this] { return homeShown; };
    pd.setActButtonNote = [this] { record("setActButtonNote"); };
    // Records the call and also reopens the store for real, so a test can check both its place in
    // the sequence and the fresh store on the screen.
    pd.reopenStore = [this] {
      record("reopenStore");
      store.reopen();
    };
    // Keeps the latest list of notes and counts them all; a test that expects one credit checks
    // noteLists as well as the text.
    pd.notes = [this](const std::vector<std::string>& lines, const std::vector<engine::Color3>& colours) {
      noteLines = lines;
      noteColours = colours;
      ++noteLists;
    };
    pd.sdkPlatform = [this] { return fake.sdkPlatform; };
    refresh.configure(std::move(pd));

    ChannelPurchaseDeps cd;
    cd.setView(view);
    cd.refresh = &refresh;
    cd.sdkPlatform = [this] { return fake.sdkPlatform; };
    cd.canBuy = [this] { return canBuy; };
    // Gives the address of the frame's list instead of a copy, so a list that openStore puts in
    // later is the one the purchase checks.
    cd.packs = [this] { return &frame->nav.ShopPayListData; };
    cd.serverId = [] { return std::string("7"); };
    cd.serverName = [] { return std::string("Aurora"); };
    cd.openId = [] { return std::string("open-9"); };
    cd.accessToken = [] { return std::string("access-9"); };
    cd.settings.hostA = "a.pay.test";
    cd.settings.hostB = "b.pay.test";
    cd.settings.hostC = "c.pay.test";
    cd.settings.productPrefix = {{"SDK_WEIBO_IOS", "com.weibo.orr."}, {"SDK_FENRA_IOS", "com.fenra.orr."}};
    purchase.configure(std::move(cd));

    RechargeStoreDeps sd;
    sd.shop.setView(view);
    sd.shop.refresh = &refresh;
    sd.shop.purchase = &purchase;
    sd.shop.sdkPlatform = [this] { return fake.sdkPlatform; };
    sd.shop.serverId = [] { return std::string("7"); };
    sd.shop.userVipInfo = [this] { return vipRow; };
    sd.shop.onVipClick = [this] {
      record("onVipClick");
      vip.onVipClick();
    };
    sd.shop.resetActLayer = [this] { activities.resetActLayer(); };
    sd.openRoot = [this] { return frame->nav.PAY_POPUP_ROOT.get(); };
    // A weak handle does not keep the root alive, and a null root leaves it empty, which is how
    // tests see that the store is closed.
    sd.setOpenRoot = [this](engine::Node* root) {
      frame->nav.PAY_POPUP_ROOT = root ? engine::WeakHandle<engine::Node>(root) : engine::WeakHandle<engine::Node>();
    };
    sd.packs = [this] { return &frame->nav.ShopPayListData; };
    store.configure(std::move(sd));

    VipPopupDeps vd;
    vd.setView(view);
    vd.userVipInfo = [this] { return vipRow; };
    vd.onMainPay = [this] { frame->nav.onMainPay(); };
    vip.configure(std::move(vd));

    frame->seams.showPayShop = [this](const json& packs, const json& flag) { return store.showPayShop(packs, flag); };
    frame->seams.closePayShop = [this](engine::Node& root) { store.closeShopOf(root); };
    // The store's calls back reach the refresh the way the recharge builder attaches it.
    attachStorePurchases(inbox, refresh, runLife.token());
    native::ClientCallbacks& c = native::client();
    // Native events go through the director's dispatcher, where listeners can be added and removed
    // while a purchase is under way.
    c.raiseEvent = [](const std::string& name, const json& data) {
      engine::director().events().dispatchCustom(name, data);
    };
    frame->seams.googlePlayRefreshDiamond = [this](const json&) { refresh.googlePlayRefreshDiamond(); };
  }

  // Hands out getters instead of values, so a part asks for the documents and tables each time and
  // sees what a test has loaded since.
  RunView viewOf() {
    RunView v;
    v.userInfo = [this] { return userInfo.get(); };
    v.userAttr = [this] { return userAttr.get(); };
    v.lan = [this]() -> const MultiLanTables* { return &lan; };
    v.config = [this]() -> const GameConfig* { return &config; };
    v.gameData = [this]() -> const GameData* { return &gameData; };
    return v;
  }

  void seamsRecord() {
    // The lambda copies the seam's own name, so one recorder serves them all and an entry reads
    // like "Activity_ActArr:setConAct".
    auto rec = [this](FrameSeam<void()>& seam) {
      const char* name = seam.name();
      seam = [this, name] { record(name); };
    };
    for (FrameSeam<void()>* seam :
         {&activities.IsLeijiCanReward, &activities.setConAct, &activities.setFirstAct, &activities.setPayAct,
          &activities.setPayTempAct, &activities.setZhuanAct, &activities.setLifeTime, &activities.resetActLayer})
      rec(*seam);
    // Takes an argument, unlike the seams in the list above, so it gets its own recorder, which
    // adds the payload to the entry.
    activities.paymentRefreshed = [this](const json& p) { record("Activity_ActArr:paymentRefreshed " + p.dump()); };
  }
  void record(const std::string& what) { credits.push_back(what); }

  // ---- the request path
  std::string urlOf(size_t i) const { return rig.transport.posts.at(i).url; }
  // Gives an empty text when nothing was sent, so a URL check fails with a readable message.
  // lastBody has no such case and needs at least one request.
  std::string lastUrl() const { return rig.transport.posts.empty() ? std::string() : rig.transport.posts.back().url; }
  std::string lastBody() const { return rig.transport.posts.back().body; }
  size_t posts() const { return rig.transport.posts.size(); }
  // Counts by part of the URL over the whole test, answered requests included. "paycall" therefore
  // matches both receipt endpoints, and tests often compare with a count taken earlier.
  size_t postsTo(const std::string& iface) const {
    size_t n = 0;
    for (const auto& p : rig.transport.posts) n += p.url.find(iface) != std::string::npos;
    return n;
  }
  // Replies to the newest request whatever it is, so a test should check lastUrl() first when one
  // reply can start another request.
  void answer(const json& reply) { rig.transport.answerLast(200, reply.dump()); }
  void answerData(const json& data) { answer({{"ret", 0}, {"msg", "ok"}, {"data", data}}); }
  // A "user/payinfo" payload with the player's values, changed by `changes`.
  json payInfo(const json& changes = json::object()) {
    // Without changes the cash equals the player's, which a poll reads as "not credited yet".
    json p = {{"cash", self()["cash"]},         {"pay_cash_count", self()["pay_cash_count"]},
              {"vip", self()["vip"]},           {"coupon", self()["coupon"]},
              {"vipcard_days", 0},              {"firstpay", self()["firstpay"]}};
    // Replaces or adds whole top-level keys, so a nested object such as newserver_pay has to be
    // given in full.
    p.update(changes);
    return p;
  }

  // Sets the frame's list as well as passing it on, because the purchase checks packs against the
  // frame's. The default flag is a JSON null, and the result is null if no store opened.
  ShopLayer* openStore(const json& packs = packList(), const json& flag = nullptr) {
    frame->nav.ShopPayListData = packs;
    engine::Node* root = store.showPayShop(packs, flag);
    return root ? store.current() : nullptr;
  }

  std::unique_ptr<testing_support::TempDir> storageDir;
  std::unique_ptr<engine::LocalStorage> storage;
  ChargeActivitySeams activities;
  // The process-wide inbox of the store's calls back, and the lifetime of the run that the fixture stands for.
  StorePurchaseInbox inbox;
  engine::Lifetime runLife;
  // Declared before the purchase and the store, which hold pointers to it; members are destroyed
  // in reverse order, so it outlasts both.
  PayRefresh refresh;
  ChannelPurchase purchase;
  RechargeStore store;
  VipPopup vip;
  json vipRow;
  bool homeShown = false;
  bool canBuy = true;
  std::vector<std::string> credits;
  std::vector<std::string> noteLines;
  std::vector<engine::Color3> noteColours;
  int noteLists = 0;
};

// The same fixture drawn offscreen at 640x960 (the battle screens' set-up); pictures go under
// tests/reference/shops/<group>/.
template <typename Base>
class Screenshots : public battletest::Screenshots<Base> {
 protected:
  // The clock first runs 0.2 s, then a step of zero length draws the frame without moving time on.
  // The name is a path below "shops/", such as "recharge/store".
  void shoot(const std::string& name) {
    this->run(0.2);
    engine::director().stepFrame(0);
    EXPECT_TRUE(testing_support::matchesReference(*this->renderer, "shops/" + name));
  }
};

}  // namespace paytest
