// The appearance window on the headless SDL renderer with the shipped catalogue: the display rules as a table,
// screenshots of the profile and wardrobe (appearance_window.png) and of the shop's preview (appearance_shop.png),
// buying at the exact price and one gold short, a purchase the backend refused undone by the sync after it, wearing
// owned items, the sex choice and the rename gate. The operation stream has no cloud client unless a test gives it a
// scripted one, so what the window queues stays in its queue for the checks.
#include "content/AppearanceWindow.h"

#include "content/AvatarCatalogueFile.h"
#include "content/AvatarStorage.h"
#include "engine/core/Log.h"
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/store/MemorySettingsStore.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFactory.h"
#include "online/AdMgr.h"
#include "online/TcbData.h"
#include "online/TcbMsg.h"
#include "online/TcbUtil.h"
#include "platform/json/JsonRecord.h"
#include "shell/ConnectionCircle.h"
#include "shell/DialogMasks.h"
#include "shell/ErrorDialog.h"
#include "shell/FloatingBackground.h"
#include "shell/MiniAlertView.h"
#include "shell/SimpleAlertView.h"
#include "tests/engine/screenshot/ScreenshotFixture.h"
#include "tests/support/FakeCloudClient.h"

namespace qb {
namespace {

// The ids pack sex, collection and item number: 21000001 is female (2), collection 1, item 1, and
// 11000001 is its male counterpart. At the start of each window test the first face is owned and
// worn, while the second is for sale.
constexpr std::int32_t kFirstFemaleFace = 21000001; // Head, price 80
constexpr std::int32_t kSecondFemaleFace = 21000002; // Head, price 110
constexpr std::int32_t kFirstFemaleHair = 21000013;

// The cases sit on both sides of each colour limit: 59 and 60 differ, 75 and 76 differ, and the
// out-of-range credits -5 and 120 take the colours of the lowest and highest band.
TEST(AppearanceRulesTest, NameColourLikesAndAdvertCaption) {
  struct Case {
    std::int32_t credit;
    std::uint32_t colour;
  } cases[] = {{59, 0xFF3C5FFF}, {60, 0xFF7300FF}, {75, 0xFF7300FF}, {76, 0x969696FF}, {120, 0x969696FF}, {-5, 0xFF3C5FFF}};
  for (const Case& c : cases) EXPECT_EQ(appearance::NameColour(c.credit), Color::FromHex(c.colour)) << c.credit;
  EXPECT_EQ(appearance::ClampCredit(120), 100);
  // Positive feedback is the first argument and negative the second. The difference stops at zero,
  // so 3 - 10 gives 0 while 10 - 3 gives 7.
  EXPECT_EQ(appearance::Likes(3, 10), 0);
  EXPECT_EQ(appearance::Likes(10, 3), 7);
  // The caption depends on the shared configuration, so both values are set before the calls.
  // Credit 99 is still below the maximum and is offered more credit; at 100 the offer turns to
  // diamonds.
  TcbData::CustomDataConfig.maxCredit = 100;
  TcbData::CustomDataConfig.AddCreditViaAd = 20;
  EXPECT_EQ(appearance::AdvertButtonCaption(99), "观看广告\n ( +20 活跃评分 )");
  EXPECT_EQ(appearance::AdvertButtonCaption(100), "观看广告\n( +1000 钻石 )");
}

// Each test drives a real window through its handlers and then checks the static player record,
// the window's texts and the operation queue against each other. The record and configuration
// outlive a test, so SetUp fills them afresh.
class AppearanceWindowTest : public ui::test::ScreenshotTest {
protected:
  // The base fixture comes first because the engine used below is its own. Record, configuration
  // and catalogue must be in place before the window is switched on, since it fills itself from
  // them.
  void SetUp() override {
    ScreenshotTest::SetUp();
    log::SetStderrEnabled(false);
    SettingsStore::SetCurrent(&store);
    TcbData::myPlayerData = {};
    PlayerData& p = TcbData::myPlayerData;
    p.Name = "画家小王";
    p.ZeltId = "me";
    p.Credit = 80;
    p.Gold = 1234;
    p.Sex = 0;
    p.City = "杭州";
    // Gives 1502 - 2 = 1500 likes, large enough to need the thousands separator in the label.
    p.FeedBack = {.Negative = 2, .Positive = 1502};
    p.Achievement = {.Fst = 3, .Snd = 5, .Trd = 8};
    p.Items = {{kFirstFemaleFace, 1}, {kFirstFemaleHair, 1}};
    // The outer key is the sex (0 female, 1 male), the inner key the body part (2 face, 1 hair),
    // and the value the id of the worn item. Both ids are in Items too, which makes them owned.
    p.Equip[0] = {{2, kFirstFemaleFace}, {1, kFirstFemaleHair}};
    TcbData::CustomDataConfig = {};
    // These numbers turn up in the texts the tests compare: GoldReward as the 1 in the
    // advert-for-gold question, AddCreditViaAd as the +20 on the rename dialog's button.
    TcbData::CustomDataConfig.GoldReward = 1;
    TcbData::CustomDataConfig.AddCreditViaAd = 20;
    TcbData::CustomDataConfig.AddCreditViaBattle = 5;
    TcbData::CustomDataConfig.maxCredit = 100;
    const auto catalogue =
        LoadAvatarCatalogueFile(std::string(std::getenv("QUIBBO_SOURCE_DIR")) + "/assets/avatar_catalogue.json");
    GameObject& services = engine->ActiveScene().CreateObject("Services");
    // The object stays inactive until allCollections is filled, so the storage is not switched on
    // without its catalogue.
    services.SetActive(false);
    services.AddComponent<AvatarStorage>().allCollections = catalogue.collections;
    operations = &services.AddComponent<TcbMsg>();
    services.SetActive(true);
    Shot();
    FloatingBackground::Build(*canvas, &engine->System<ui::UiSystem>());
    GameObject& object = ui::UiFactory::CreateStretched(*canvas, "Appearance");
    panel = &object.AddComponent<ui::CanvasGroup>();
    ui::UiFactory::CreatePanel(object, "Card", ui::theme::kSurface, ui::theme::kRadiusLarge, {0.5f, 0.5f}, {0, 0},
                               {1080 - 2 * ui::theme::kSpaceLarge, 1400});
    // GetChild(0) is the card, the one child created so far. Anything added to the object before
    // this line would take the title instead.
    GameObject& heading = ui::UiFactory::CreateObject(object.GetChild(0), "Title", {0.5f, 1}, {0, -140}, {900, 120});
    ui::UiFactory::CreateLabel(heading, "Text", "装扮", ui::theme::kFontTitle, ui::theme::kInk);
    // The panel is off while the window is built on it and goes on afterwards, so the window opens
    // with its dialog, masks and circle already connected.
    object.SetActive(false);
    DialogMasks& masks = DialogMasks::Build(*canvas);
    dialog = &ErrorDialog::Build(*canvas, masks);
    ConnectionCircle& circle = ConnectionCircle::Build(*canvas, masks);
    window = &AppearanceWindow::Build(*panel, nullptr, *dialog, masks, circle, nullptr);
    panel->gameObject().SetActive(true);
    for (int i = 0; i < 3; ++i) Shot();
  }
  // The base is torn down first, while the globals that the window reads are still set; they are
  // cleared after it.
  void TearDown() override {
    ScreenshotTest::TearDown();
    TcbUtil::App.reset();
    TcbData::UserInfo.reset();
    // The store is a member of this fixture and dies with it, so the global pointer must not
    // outlast the test.
    SettingsStore::SetCurrent(nullptr);
    TcbData::myPlayerData = {};
    log::SetStderrEnabled(true);
  }

  // Finds the visible cell of an item, or null when the open grid does not show it. Inactive nodes
  // are skipped even if their id matches. The tests look a cell up again after a repaint instead
  // of keeping the pointer.
  AppearanceNode* Cell(std::int32_t id) {
    for (AppearanceNode* node : window->nodes)
      if (node->DataID() == id && node->gameObject().activeSelf()) return node;
    return nullptr;
  }
  // Lists the types oldest first, so a comparison checks the order of the operations as well as
  // their number.
  std::vector<OperationType> Queued() {
    std::vector<OperationType> types;
    for (const TcbRequest& r : operations->Queue()) types.push_back(r.OperationType);
    return types;
  }
  // The operation stream gets a scripted cloud client and a signed-in user, so its batches leave.
  test::FakeCloudClient& SignedIn() {
    auto fake = std::make_unique<test::FakeCloudClient>();
    // The reference is taken before ownership moves into TcbUtil. Moving the unique_ptr leaves the
    // client at the same address, so a test can go on scripting and inspecting it until TearDown.
    test::FakeCloudClient& cloud = *fake;
    TcbUtil::Init(std::move(fake), "env");
    TcbData::UserInfo = cloud::CloudUser{std::string("uuid"), "CUSTOM"};
    return cloud;
  }
  // A cl_operation answer carrying `record` as the reply of the batch's last operation.
  static std::string Reply(const std::string& record) {
    // The record is encoded as text twice: S holds it as a string, and Data holds the object
    // around S as a string again. An answer with plain nested objects would have a different
    // shape.
    return json::Dump(json::Json{{"ResultCode", 0}, {"Data", json::Dump(json::Json{{"S", record}, {"I", 0}})}});
  }
  // The name is relative, so the picture lands in the working folder. A failed assertion here
  // leaves this helper, but the calling test carries on.
  void Save(const char* name) {
    SdlImageCodec codec;
    ASSERT_TRUE(codec.SavePng(Shot(), name));
  }

  MemorySettingsStore store;
  // These pointers do not own anything; SetUp points them at components living in the engine's
  // scene.
  TcbMsg* operations = nullptr;
  ui::CanvasGroup* panel = nullptr;
  ErrorDialog* dialog = nullptr;
  AppearanceWindow* window = nullptr;
};

TEST_F(AppearanceWindowTest, ShowsTheRecordAndItsWardrobe) {
  EXPECT_EQ(window->userNameText->text(), "画家小王");
  // Credit 80 lies above 75, hence the grey of the highest band.
  EXPECT_EQ(window->userNameText->color, Color::FromHex(0x969696FF));
  EXPECT_EQ(window->goldNumberText->text(), "1,234");
  EXPECT_EQ(window->likesNumberText->text(), "1,500");
  EXPECT_EQ(window->goldenNumberText->text(), "3");
  EXPECT_TRUE(window->toggleSexFemale->isOn());
  // The face tab is open: the worn face shows without a price, the next one with its price.
  EXPECT_EQ(window->currentRepresentingPart, AvatarBodyPart::Head);
  ASSERT_NE(Cell(kFirstFemaleFace), nullptr);
  EXPECT_FALSE(Cell(kFirstFemaleFace)->itemPriceTag->gameObject().activeSelf());
  EXPECT_EQ(Cell(kFirstFemaleFace)->itemBorder->color, ui::theme::kPrimary);
  ASSERT_NE(Cell(kSecondFemaleFace), nullptr);
  EXPECT_EQ(Cell(kSecondFemaleFace)->itemPrice->text(), "110");
  EXPECT_TRUE(Queued().empty()) << "opening the window changes nothing";
  Save("appearance_window.png");

  // Clicking the worn item queues nothing; wearing the sex already chosen queues nothing either.
  Cell(kFirstFemaleFace)->OnButtonClicked();
  // The toggle is already on, so setting it again must not count as a change.
  window->toggleSexFemale->SetIsOn(true);
  EXPECT_TRUE(Queued().empty());

  // The other sex: the record changes at once and the change is queued; the grid shows the male items.
  window->toggleSexMale->SetIsOn(true);
  Shot();
  EXPECT_EQ(TcbData::myPlayerData.Sex, 1);
  EXPECT_EQ(Queued(), std::vector<OperationType>{OperationType::ChangeSex});
  EXPECT_EQ(Cell(kFirstFemaleFace), nullptr);
  // The first male face, shown although the record owns no male items: the grid lists what is for
  // sale too.
  EXPECT_NE(Cell(11000001), nullptr);
}

TEST_F(AppearanceWindowTest, BuysAtTheExactPriceAndOffersGoldWhenShort) {
  // One diamond short of the price of 110, then exactly the price. The short case has to run
  // first: nothing empties the queue between cases, and it expects an empty one.
  struct Case {
    std::int32_t gold;
    bool bought;
  } cases[] = {{109, false}, {110, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gold);
    TcbData::myPlayerData.Gold = c.gold;
    TcbData::myPlayerData.Items.erase(kSecondFemaleFace);
    TcbData::myPlayerData.Equip[0][2] = kFirstFemaleFace;
    // The record was changed behind the window's back, so the cells must be repainted before one
    // is clicked.
    window->RepaintAvatarAndCurrentList();
    ASSERT_NE(Cell(kSecondFemaleFace), nullptr);
    Cell(kSecondFemaleFace)->OnButtonClicked();
    Shot();
    ASSERT_TRUE(window->previewWindow->gameObject().activeSelf());
    EXPECT_EQ(window->previewWindow->price->text(), "价格：110 钻石");
    if (c.bought) Save("appearance_shop.png");
    // Buying opens the same dialog either way; its text tells an offer of more diamonds from the
    // question that confirms the purchase.
    window->previewWindow->OnBuyButtonClicked();
    Shot();
    ASSERT_TRUE(dialog->gameObject().activeSelf());
    if (!c.bought) {
      EXPECT_NE(dialog->messageText->text().find("您没有足够的钻石。"), std::string::npos);
      dialog->OnClickNo();
      EXPECT_EQ(TcbData::myPlayerData.Gold, c.gold);
      EXPECT_TRUE(Queued().empty());
      continue;
    }
    EXPECT_EQ(dialog->messageText->text(), "确认要花费 110 颗钻石购买这件装扮吗？");
    dialog->OnClickYes();
    Shot();
    // 110 - 110 leaves 0 at once, with no backend involved: the purchase is applied to the record
    // locally and queued for sending.
    EXPECT_EQ(TcbData::myPlayerData.Gold, 0);
    EXPECT_TRUE(TcbData::myPlayerData.Items.contains(kSecondFemaleFace));
    EXPECT_EQ(TcbData::myPlayerData.Equip[0][2], kSecondFemaleFace);
    // The sync comes last so that its answer reflects the cost and the change of equipment before
    // it. The refusal test below depends on this order.
    EXPECT_EQ(Queued(), (std::vector<OperationType>{OperationType::CostGoldViaShop, OperationType::ChangeEquip,
                                                    OperationType::SyncPInfo}));
    EXPECT_FALSE(window->previewWindow->gameObject().activeSelf());
    EXPECT_EQ(window->goldNumberText->text(), "0");
    EXPECT_FALSE(Cell(kSecondFemaleFace)->itemPriceTag->gameObject().activeSelf());
  }
  // An owned item not worn is worn at once.
  Cell(kFirstFemaleFace)->OnButtonClicked();
  EXPECT_EQ(TcbData::myPlayerData.Equip[0][2], kFirstFemaleFace);
  EXPECT_EQ(operations->Queue().back().OperationType, OperationType::ChangeEquip);
  EXPECT_EQ(operations->Queue().back().intParam1, kFirstFemaleFace);
}

TEST_F(AppearanceWindowTest, APurchaseTheBackendRefusedIsUndoneByTheSyncAfterIt) {
  test::FakeCloudClient& cloud = SignedIn();
  SimpleAlertView::Build(*canvas);
  // The backend's record: 110 gold, the first face and the hair owned and worn (it refuses the purchase below).
  const std::string record = R"({"FeedBack":{},"Credit":80,"Gold":110,"Achievement":{},"Daily":{},)"
                             R"("Equip":{"0":{"1":21000013,"2":21000001}},"Items":"AgAAAEFvQAEBAAAATW9AAQEAAAA="})";
  // Scripted before the purchase, so the answer is ready when the batch leaves.
  cloud.ReplyWith("cl_operation", Reply(record));
  TcbData::myPlayerData.Gold = 110;
  window->RepaintAvatarAndCurrentList();
  Cell(kSecondFemaleFace)->OnButtonClicked();
  window->previewWindow->OnBuyButtonClicked();
  dialog->OnClickYes();
  Shot();
  EXPECT_EQ(TcbData::myPlayerData.Equip[0][2], kSecondFemaleFace) << "shown at once";
  for (int frame = 0; frame < 120 && !cloud.calls.size(); ++frame) Shot(); // the batch leaves after 1.5 s
  // One call for three operations: they travel as a single batch, and the scripted record answers
  // its last one, the sync.
  ASSERT_EQ(cloud.calls.size(), 1u);
  Shot();
  Shot();
  EXPECT_EQ(TcbData::myPlayerData.Gold, 110);
  EXPECT_FALSE(TcbData::myPlayerData.Items.contains(kSecondFemaleFace));
  EXPECT_EQ(TcbData::myPlayerData.Equip[0][2], kFirstFemaleFace);
  EXPECT_EQ(window->goldNumberText->text(), "110");
  ASSERT_NE(Cell(kSecondFemaleFace), nullptr);
  EXPECT_TRUE(Cell(kSecondFemaleFace)->itemPriceTag->gameObject().activeSelf()) << "for sale again";
  EXPECT_EQ(SimpleAlertView::instance->text->text(), appearance::kPurchaseRefused);
}

TEST_F(AppearanceWindowTest, AnAdvertForGoldToastsTheGoldTheBackendGranted) {
  // The dialog promises the configured 1, but the backend grants 50: 1234 + 50 = 1284. Record,
  // label and toast must follow the answer, not the promise.
  SignedIn().ReplyWith("cl_operation", Reply(R"({"NowGold":1284,"Add":50,"ReadAds":1})"));
  MiniAlertView::Build(*canvas);
  AdMgr& adverts = engine->ActiveScene().CreateObject("Adverts").AddComponent<AdMgr>(); // no SDK: watched at once
  window->adMgr = &adverts;
  window->DisplayGetMoreGoldMessage();
  EXPECT_NE(dialog->messageText->text().find("观看广告获得 <color=#FF3C5F>1</color> 颗钻石"), std::string::npos);
  dialog->OnClickYes();
  // The frame count is a limit against a hang; the loop ends as soon as the gold changes.
  for (int frame = 0; frame < 240 && TcbData::myPlayerData.Gold == 1234; ++frame) Shot();
  Shot();
  EXPECT_EQ(TcbData::myPlayerData.Gold, 1284);
  EXPECT_EQ(window->goldNumberText->text(), "1284");
  ASSERT_NE(MiniAlertView::instance, nullptr);
  EXPECT_EQ(MiniAlertView::instance->text->text(), "您获得了 50 颗钻石");
}

TEST_F(AppearanceWindowTest, RenameNeedsFiveAdvertsAndANonBlankName) {
  // One advert short of five, so the dialog names 5 - 4 = 1 still to watch. Credit 80 is below the
  // maximum, so its button offers credit.
  TcbData::myPlayerData.ReadAds = 4;
  window->OnChangeNameButtonClicked();
  Shot();
  EXPECT_NE(dialog->messageText->text().find("<color=#FF3C5F>1 </color>"), std::string::npos);
  EXPECT_EQ(dialog->yesText->text(), "观看广告\n ( +20 活跃评分 )");
  dialog->OnClickNo();
  EXPECT_FALSE(window->changeNameView->gameObject().activeSelf());

  TcbData::myPlayerData.ReadAds = 5;
  window->OnChangeNameButtonClicked();
  Shot();
  ASSERT_TRUE(window->changeNameView->gameObject().activeSelf());
  // Three spaces are not an empty string, so this passes only if blank text is refused as well.
  window->changeNameView->input->SetText("   ");
  window->changeNameView->OnConfirm();
  Shot();
  EXPECT_TRUE(window->changeNameView->gameObject().activeSelf()) << "a blank name stays in the dialog";
  EXPECT_TRUE(Queued().empty());
  window->changeNameView->OnCancelClick();
  EXPECT_FALSE(window->changeNameView->gameObject().activeSelf());
}

} // namespace
} // namespace qb
