/*
 * Runs the wardrobe screen: a profile header, sex and part tabs, a grid of items, a try-on preview
 * with purchase, and a rename dialog. Build makes the whole tree and wires it while the panel is
 * inactive. A sex tab filters the part tabs and opens the first one left, which fills the grid; a
 * click on a cell wears an owned item or opens the preview for one not yet bought. Changes go
 * through NetworkManager first, and the window then redraws from TcbData and NetworkManager rather
 * than from copies of its own. A sex change sets the dirty flag, which moves the avatar's repaint
 * to LateUpdate.
 */
#include "content/AppearanceWindow.h"

#include "content/AvatarStorage.h"
#include "content/AvatarUI.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/routine/Waits.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiSystem.h"
#include "game/UIViewTransitionManager.h"
#include "online/AdMgr.h"
#include "online/TcbData.h"
#include "online/TcbMsg.h"
#include "online/WordFilter.h"
#include "room/FeedbackValueTrackingManager.h"
#include "room/NetworkManager.h"
#include "room/UserInfo.h"
#include "shell/ConnectionCircle.h"
#include "shell/DialogMasks.h"
#include "shell/ErrorDialog.h"
#include "shell/GlobalStringBuilder.h"
#include "shell/MiniAlertView.h"
#include "shell/SimpleAlertView.h"
#include "shell/UtilExtensions.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace qb {

using namespace qb::ui;

namespace appearance {

// Keeps a record outside the range from reaching the display: 130 shows as 100 and -5 as 0.
std::int32_t ClampCredit(std::int32_t credit) { return std::clamp(credit, 0, 100); }

// The limits are exclusive: a credit of 59 gets the first colour, 60 to 75 the second, and 76 or
// more the third.
Color NameColour(std::int32_t credit) {
  const std::int32_t c = ClampCredit(credit);
  if (c < 60) return Color::FromHex(0xFF3C5FFF);
  if (c < 76) return Color::FromHex(0xFF7300FF);
  return Color::FromHex(0x969696FF);
}

// Never negative: 3 positive against 5 negative votes gives 0, not -2.
std::int64_t Likes(std::int64_t positive, std::int64_t negative) { return std::max<std::int64_t>(0, positive - negative); }

// Offers credit while the player is below the configured maximum. At exactly the maximum the
// diamond caption is used.
std::string AdvertButtonCaption(std::int32_t credit) {
  if (credit < TcbData::CustomDataConfig.maxCredit)
    return fmt::format("观看广告\n ( +{} 活跃评分 )", TcbData::CustomDataConfig.AddCreditViaAd);
  // The label's rich text has no inline pictures: the diamond icon of the caption is written as its name.
  return "观看广告\n( +1000 钻石 )";
}

} // namespace appearance

namespace {

// Cell centres lie 152 apart across (140 + 12) and 182 apart down (170 + 12). CloneNode and the
// content height in DrawDataCollection both rely on these sizes.
constexpr float kCellWidth = 140;
constexpr float kCellHeight = 170;
constexpr float kCellGap = 12;

// The parts the tabs offer, in tab order, with their captions.
struct PartTab {
  // Also the index into partToggles, which is ordered by this enum and not by tab position.
  AvatarBodyPart part;
  const char* caption;
};
// The order matters beyond the layout: after a sex change the first entry that has items is the
// tab that opens. Build centres the row for exactly ten entries.
constexpr PartTab kPartTabs[] = {{AvatarBodyPart::Head, "脸型"},   {AvatarBodyPart::Hair, "发型"},
                                 {AvatarBodyPart::Eye, "眼睛"},    {AvatarBodyPart::Mouth, "嘴巴"},
                                 {AvatarBodyPart::Accessory, "饰品"}, {AvatarBodyPart::Body, "上衣"},
                                 {AvatarBodyPart::Cloth, "套装"},  {AvatarBodyPart::Pants, "裤子"},
                                 {AvatarBodyPart::Socks, "袜子"},  {AvatarBodyPart::Shoes, "鞋子"}};

// The position and size go to a holder object and the label sits in its child "Text", so moving
// the returned label's own object does not move the holder.
Label& LabelAt(GameObject& parent, const char* name, std::string_view text, Vector2 position, Vector2 size,
               float fontSize, Color colour, HorizontalAlignment alignment = HorizontalAlignment::Left) {
  GameObject& holder = UiFactory::CreateObject(parent, name, {0.5f, 0.5f}, position, size);
  return UiFactory::CreateLabel(holder, "Text", text, fontSize, colour, alignment);
}

// Null while the UI system has no painter. SetData then goes on without an icon.
RenderDevice* CurrentDevice() {
  UiPainter* painter = Engine::Current().System<UiSystem>().painter();
  return painter ? &painter->Device() : nullptr;
}

void SmallToast(const std::string& text) { MiniAlertView::Show(AppearanceWindow::kToastSeconds, text, false); }
void ErrorToast(const std::string& text) { SimpleAlertView::Show(AppearanceWindow::kToastSeconds, text, false, true); }

} // namespace

// --- Cells -------------------------------------------------------------------------------------------------------

void AppearanceNode::SetData(const AvatarData& data) {
  dataID_ = data.id;
  gameObject().SetActive(data.id != 0);
  if (data.id == 0) return;
  RenderDevice* device = CurrentDevice();
  // Making a sprite needs both an icon and a device. If either is missing the sprite stays empty
  // and the image is disabled below, since the icon panel is created plain white.
  const Sprite sprite = data.icon && device ? data.icon->GetSprite(*device) : Sprite{};
  itemIcon->sprite = sprite;
  itemIcon->SetEnabled(sprite.texture != nullptr);
  const bool owned = NetworkManager::IsItemUnlocked(data.id);
  // Owned and worn are asked separately: owning decides whether the price tag shows, wearing
  // decides the border colour.
  const bool worn = NetworkManager::IsItemWearing(data);
  itemPriceTag->gameObject().SetActive(!owned);
  if (!owned) itemPrice->SetText(std::to_string(NetworkManager::ItemCost(data)));
  itemBorder->color = worn ? woreColour : unWoreColour;
}

void AppearanceNode::OnButtonClicked() {
  // The cell keeps only the id, so the item is looked up afresh on each click and an unknown id
  // ends here.
  const AvatarData* data = AvatarStorage::TryGetData(dataID_);
  if (!data || !window) return;
  if (NetworkManager::IsItemUnlocked(dataID_)) {
    // An owned item is put on at once without a preview. The change must come before the repaint,
    // which reads back what is worn.
    NetworkManager::ChangeEquipment(*data);
    window->RepaintAvatarAndCurrentList();
  } else if (window->previewWindow) {
    window->previewWindow->SetupPreviewData(*data);
  }
}

// --- Preview -----------------------------------------------------------------------------------------------------

void AppearancePreviewWindow::SetupPreviewData(const AvatarData& toPreviewItem) {
  // Stored by value, because the buy button needs the item later, when the list the cell was drawn
  // from may be gone.
  previewData = toPreviewItem;
  gameObject().SetActive(true);
  const AvatarSex sex = NetworkManager::GetCurrentSex();
  // The item is tried on only if it belongs to the player's current sex. Otherwise the avatar
  // shows the present outfit without it.
  avatar->Setup(toPreviewItem.sex == sex ? NetworkManager::GetCurrentRepresent(toPreviewItem, sex)
                                         : NetworkManager::GetCurrentRepresent());
  itemName->SetText(toPreviewItem.name);
  // The string builder is shared by its callers, so it is cleared first, and the text is built and
  // written to the label without a break in between.
  GlobalStringBuilder::Clear(true);
  GlobalStringBuilder::Append("价格：");
  // The cost is 64 bits wide but is appended as an int, so a larger value is capped at INT32_MAX
  // instead of wrapping to a negative price.
  GlobalStringBuilder::Append(static_cast<int>(std::min<std::int64_t>(NetworkManager::ItemCost(toPreviewItem), INT32_MAX)),
                              true);
  GlobalStringBuilder::Append(" 钻石");
  GlobalStringBuilder::ToString(*price, true);
}

void AppearancePreviewWindow::Hide() { gameObject().SetActive(false); }

// Checks the gold, asks for confirmation, then applies the purchase locally and lets the following
// sync confirm or undo it.
void AppearancePreviewWindow::OnBuyButtonClicked() {
  const std::int64_t cost = NetworkManager::ItemCost(previewData);
  // Having exactly the price is enough: 500 gold buys an item costing 500, while 499 leads to the
  // offer of more diamonds.
  if (TcbData::myPlayerData.Gold < cost) {
    window->DisplayGoldNotEnoughMessage();
    return;
  }
  // The answer comes later, when the preview may hold another item, so the callback captures the
  // id the question was about and looks the item up again.
  const std::int32_t id = previewData.id;
  window->dialog->Show(fmt::format("确认要花费 {} 颗钻石购买这件装扮吗？", cost), "确认", "取消",
                       [this, id](bool yes) {
                         // The window may have closed while the question was open. Nothing is
                         // bought then.
                         if (!yes || !window->isActiveAndEnabled()) return;
                         const AvatarData* item = AvatarStorage::TryGetData(id);
                         if (!item) return;
                         NetworkManager::BuyAndWearEquipment(*item);
                         // The profile sync that follows the purchase in its batch brings the record's gold and
                         // wardrobe, which undo a purchase the backend refused; the player is told.
                         TcbMsg::SendSyncFeedBack([id](bool applied) {
                           // Only an applied sync can tell that the item was refused. If it was
                           // not applied, the wardrobe says nothing about the purchase and no
                           // message appears.
                           if (applied && !NetworkManager::IsItemUnlocked(id)) ErrorToast(appearance::kPurchaseRefused);
                         });
                         // Shows the item as owned and worn straight away, without waiting for the
                         // sync.
                         window->RepaintAvatarAndCurrentList();
                         Hide();
                       });
  window->dialog->SetTarget(window);
}

// --- Rename ------------------------------------------------------------------------------------------------------

void ChangeNameView::Open() { gameObject().SetActive(true); }

// Takes the mask at most once per opening; holdsMask_ pairs each RequireMask with one ReleaseMask.
// The null checks matter because Build adds this component before it sets the mask and the input.
// The field is reset on each opening, so an abandoned edit does not come back.
void ChangeNameView::OnEnable() {
  if (mask && !holdsMask_) {
    mask->RequireMask(&gameObject());
    holdsMask_ = true;
  }
  if (input) input->SetTextWithoutNotify(targetUserName);
}

// Runs however the dialog closes, by cancel or after a rename, so the mask is released in this one
// place. Without holdsMask_, the SetActive(false) in Build could release a mask that was never
// taken.
void ChangeNameView::OnDisable() {
  if (mask && holdsMask_) mask->ReleaseMask(&gameObject());
  holdsMask_ = false;
}

void ChangeNameView::OnCancelClick() {
  if (gameObject().activeInHierarchy()) gameObject().SetActive(false);
}

void ChangeNameView::OnConfirm() {
  const std::string& name = input->text();
  // An empty name is refused too, since all_of is true for an empty range. Only ASCII blanks
  // count, and a single other byte makes the name pass this check.
  if (std::all_of(name.begin(), name.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); })) {
    ErrorToast("请输入有效用户名");
    return;
  }
  // Started on the window and not on this view, because the routine deactivates the view before
  // its last step. The name is passed by value, so later typing in the field does not change the
  // name being checked.
  window->StartRoutine(FilterWorldAndSend(name));
}

// Sends a name through three steps in order: the word filter, the name audit, and the change
// request. A refusal or filter failure shows a toast and leaves the dialog open for another try.
Routine ChangeNameView::FilterWorldAndSend(std::string newName) {
  ConnectionCircle* busy = circle;
  if (busy) busy->RequireCircle(*window);
  // The busy circle is not released by itself: each way out of the routine has to call this,
  // including any early co_return added later.
  auto release = [busy, this] {
    if (busy) busy->ReleaseCircle(*window);
  };
  // One retry, so two attempts at most. After a first failure the test sees 1 and lowers it to 0;
  // after a second it sees 0 and the loop ends.
  int retries = 1;
  std::optional<std::string> filtered;
  for (;;) {
    // The outer optional says whether the callback has run, the inner one whether the filter gave
    // a text. Each attempt gets a fresh holder, shared with the callback, so the answer of an
    // earlier attempt cannot be taken for this one's.
    auto done = std::make_shared<std::optional<std::optional<std::string>>>();
    Routine filter = WordFilter::Filt(newName, [done](std::optional<std::string> masked) { *done = std::move(masked); });
    co_await std::move(filter);
    const auto* answer = done.get(); // plain pointers only in awaited lambdas (GCC 12 destroys them twice)
    // The routine may end before its callback has run, so the answer is awaited separately.
    co_await WaitUntil([answer] { return answer->has_value(); });
    filtered = **done;
    if (filtered || retries-- <= 0) break;
  }
  if (!filtered) {
    ErrorToast("无法使用屏蔽词过滤系统");
    release();
    co_return;
  }
  // Any difference means the filter masked something. The name is refused rather than sent in its
  // masked form.
  if (*filtered != newName) {
    ErrorToast("此名字含有屏蔽词");
    release();
    co_return;
  }
  // -1 means no answer yet. The wait below ends at 0 or above, where 0 accepts the name and a
  // positive code refuses it with the message to show.
  auto code = std::make_shared<std::int32_t>(-1);
  auto message = std::make_shared<std::string>();
  Routine audit = WordCheck::Filt(newName, TcbData::myPlayerData.ZeltId,
                                  [code, message](std::int32_t c, std::string m) {
                                    *code = c;
                                    *message = std::move(m);
                                  });
  co_await std::move(audit);
  const std::int32_t* verdict = code.get();
  co_await WaitUntil([verdict] { return *verdict >= 0; });
  if (*code > 0) {
    log::Warning("name audit refused the name: code {}", *code);
    ErrorToast(*message);
    release();
    co_return;
  }
  Routine send = NetworkManager::ChangeUserName(newName);
  co_await std::move(send);
  // Rooms and the presence card carry the local name: an accepted name is the player's there from now on.
  if (TcbData::myPlayerData.Name == newName) UserInfo::SetZELTInfo();
  // Reached whether or not the change was accepted. The window reads the name from the player
  // data, so after a refusal the old one stays on show.
  window->RepaintAvatarAndCurrentList();
  gameObject().SetActive(false);
  release();
}

// --- Window ------------------------------------------------------------------------------------------------------

void AppearanceWindow::Awake() { instance = this; }

// Clears the shared pointer only if it still refers to this window, so destroying an older window
// cannot wipe out a newer one.
void AppearanceWindow::OnDestroy() {
  if (instance == this) instance = nullptr;
}

// Reads the tab, not the player record, so the avatar and the grid follow what is selected on
// screen. Without a female tab the answer is Male.
AvatarSex AppearanceWindow::ShownSex() const {
  return toggleSexFemale && toggleSexFemale->isOn() ? AvatarSex::Female : AvatarSex::Male;
}

// Redraws everything from the player data on each opening, since the record may have changed while
// the window was hidden.
void AppearanceWindow::OnEnable() {
  WriteName();
  titleText->SetText(appearance::kTitle);
  WriteCredit();
  WriteLikesAndCups();
  WriteGold(true);
  // Forced because the right tab may already be on: Build leaves the male tab on without
  // notifying. The notification is what fills the part tabs and the grid.
  UtilExtensions::NotifyToggleOnForcedRefresh(
      *toggleGroupSex, NetworkManager::GetCurrentSex() == AvatarSex::Female ? *toggleSexFemale : *toggleSexMale);
  // The sex tab's handler has just set the flag. The avatar is painted right here, so LateUpdate
  // need not do it again.
  dirty = false;
  PaintAvatar();
  avatar->SetCity(TcbData::myPlayerData.City);
  // Listens only while the window is shown; OnDisable drops the connection.
  syncConnection_ = TcbData::OnDataSync.Connect([this] { SyncCreditValue(); });
  // Counts from the opening, so the first sync request comes a full interval later.
  lastRefreshTime = Engine::Current().Time().timeSinceLevelLoad;
}

void AppearanceWindow::OnDisable() {
  // Otherwise the preview would still be open over the card the next time the window is shown.
  if (previewWindow) previewWindow->Hide();
  syncConnection_ = {};
}

void AppearanceWindow::Update() {
  const double now = Engine::Current().Time().timeSinceLevelLoad;
  if (now - lastRefreshTime < autoRefreshTime) return;
  // Set to the present time, not advanced by one interval, so a long pause leads to one request
  // and not to a burst of them.
  lastRefreshTime = now;
  FeedbackValueTrackingManager::RequireSync();
}

// Does the repaint that a sex change put off. However many changes set the flag in a frame, the
// avatar is set up once here.
void AppearanceWindow::LateUpdate() {
  if (!dirty) return;
  dirty = false;
  PaintAvatar();
  WriteCredit();
  WriteGold(true);
}

void AppearanceWindow::PaintAvatar() { avatar->Setup(NetworkManager::GetCurrentRepresent(ShownSex())); }

// The common refresh after a purchase, a change of clothes, a rename or a data sync. It redraws
// the grid for the part last opened, so the player's tab stays as it was.
void AppearanceWindow::RepaintAvatarAndCurrentList() {
  // A sex change is under way: LateUpdate will paint the avatar, credit and gold, and
  // OnSexToggleOn fills the grid through the part tab it opens.
  if (dirty) return;
  PaintAvatar();
  SetScroll(currentRepresentingPart);
  WriteName();
  WriteCredit();
  WriteGold(true);
}

void AppearanceWindow::WriteName() {
  std::string name = TcbData::myPlayerData.Name;
  if (name.empty()) name = "未命名";
  userNameText->SetText(name);
  // The colour depends on the credit, so a change of credit must rewrite the name as well.
  userNameText->color = appearance::NameColour(TcbData::myPlayerData.Credit);
}

void AppearanceWindow::WriteCredit() {
  GlobalStringBuilder::LocalizeCreditNumberOnlyText(appearance::ClampCredit(TcbData::myPlayerData.Credit),
                                                    *creditNumberText);
}

void AppearanceWindow::WriteGold(bool separators) {
  GlobalStringBuilder::ToStringDirectly(*goldNumberText, TcbData::myPlayerData.Gold, separators);
}

void AppearanceWindow::WriteLikesAndCups() {
  const FeedBackInfo& feedback = TcbData::myPlayerData.FeedBack;
  const std::int64_t likes = appearance::Likes(static_cast<std::int64_t>(feedback.Positive), static_cast<std::int64_t>(feedback.Negative));
  // The difference is 64 bits wide and is shown as an int, hence the cap.
  GlobalStringBuilder::ToStringDirectly(*likesNumberText, static_cast<int>(std::min<std::int64_t>(likes, INT32_MAX)), true);
  const AchievementInfo& cups = TcbData::myPlayerData.Achievement;
  goldenNumberText->SetText(std::to_string(cups.Fst));
  silverNumberText->SetText(std::to_string(cups.Snd));
  brownNumberText->SetText(std::to_string(cups.Trd));
}

void AppearanceWindow::SyncCreditValue() {
  WriteLikesAndCups();
  // The sync may have brought the record's wardrobe: the avatar and the grid follow it (name, credit and gold too).
  RepaintAvatarAndCurrentList();
}

// The recovery button's advert shows the toast; the advert watched for a rename passes true and
// updates the figures silently.
void AppearanceWindow::SyncCredit(bool mutePopup) {
  if (!mutePopup) SmallToast(fmt::format("您恢复了 {} 点活跃积分", TcbData::LastAdvertGrant));
  WriteCredit();
  WriteName();
}

void AppearanceWindow::SyncGold() {
  SmallToast(fmt::format("您获得了 {} 颗钻石", TcbData::LastAdvertGrant));
  WriteGold(false);
}

void AppearanceWindow::QuitToStartMenu() {
  if (transitionManager) transitionManager->TransitionFromAppearanceMenuToStartMenu();
}

// Shared by the "not enough" and "get more" messages, which differ only in the lead sentence. The
// reward is shown from the advert's callback, so declining, or having no advert manager, changes
// nothing.
void AppearanceWindow::ShowGoldOffer(const char* lead) {
  dialog->Show(fmt::format("{}<br>您可以通过与他人游戏，或观看广告获得 <color=#FF3C5F>{}</color> 颗钻石。", lead,
                           TcbData::CustomDataConfig.GoldReward),
               "观看广告", "返回",
               [this](bool yes) {
                 if (yes && adMgr) adMgr->ShowGoldAddReward([this] { SyncGold(); });
               },
               {}, HorizontalAlignment::Left);
}

void AppearanceWindow::DisplayGoldNotEnoughMessage() { ShowGoldOffer("您没有足够的钻石。"); }

void AppearanceWindow::DisplayGetMoreGoldMessage() { ShowGoldOffer("钻石可以用于购买装扮。"); }

void AppearanceWindow::OnWantToRecoverCreditClicked() {
  // With full credit an advert would add nothing, so it is not offered.
  if (TcbData::myPlayerData.Credit >= 100) {
    ErrorToast("您的活跃积分已达到最大值。");
    return;
  }
  dialog->Show(fmt::format("您的活跃积分每天都会慢慢恢复。<br>您可以通过与他人游戏，每局恢复 <color=#FF3C5F>{} "
                           "</color>分，<br>或观看广告，每次恢复 <color=#FF3C5F>{}</color> 分。",
                           TcbData::CustomDataConfig.AddCreditViaBattle, TcbData::CustomDataConfig.AddCreditViaAd),
               "观看广告", "返回",
               [this](bool yes) {
                 if (yes && adMgr) adMgr->ShowCreditAdReward([this] { SyncCredit(false); });
               },
               {}, HorizontalAlignment::Left);
}

// Opens the rename dialog once enough adverts have been watched. Until then it tells how many are
// missing: with 5 required and 2 watched, it asks for 3 more.
void AppearanceWindow::OnChangeNameButtonClicked() {
  const std::int32_t watched = NetworkManager::GetAdsWatchedCount();
  if (watched >= appearance::kMinChangeNameAdsRequired) {
    changeNameView->Open();
    return;
  }
  dialog->Show(fmt::format("你需要至少观看 5 次广告才能获得一次改名机会。目前您还需要观看 <color=#FF3C5F>{} </color> "
                           "次广告。",
                           appearance::kMinChangeNameAdsRequired - watched),
               appearance::AdvertButtonCaption(TcbData::myPlayerData.Credit), "关闭", [this](bool yes) {
                 if (!yes || !adMgr) return;
                 // Either advert is offered for the rename. A player with full credit gets
                 // diamonds for it, since more credit would be of no use.
                 if (TcbData::myPlayerData.Credit >= 100) adMgr->ShowGoldAddReward([this] { SyncGold(); });
                 else adMgr->ShowCreditAdReward([this] { SyncCredit(true); });
               });
}

// Runs when a sex tab turns on, both by a tap and by the forced notification in OnEnable.
void AppearanceWindow::OnSexToggleOn(AvatarSex sex) {
  dirty = true;
  // Part tabs without items of this sex hide; the first shown one opens.
  Toggle* first = nullptr;
  // Walks the tabs and not partToggles, whose slots for parts without a tab stay null.
  for (const PartTab& tab : kPartTabs) {
    Toggle* toggle = partToggles[static_cast<std::size_t>(tab.part)];
    const bool shown = AvatarStorage::GetBodyPartCount(sex, tab.part) > 0;
    toggle->gameObject().SetActive(shown);
    if (shown && !first) first = toggle;
  }
  // Must come before the tab notification below, because that draws the cells, and they ask
  // NetworkManager what is worn.
  NetworkManager::ChangeSex(sex);
  if (first) UtilExtensions::NotifyToggleOnForcedRefresh(*toggleGroupPart, *first);
  else toggleGroupPart->SetAllTogglesOff();
}

void AppearanceWindow::OnPartToggleOn(AvatarBodyPart part) { SetScroll(part); }

void AppearanceWindow::SetScroll(AvatarBodyPart part) {
  // Remembered so that RepaintAvatarAndCurrentList can draw the same list again.
  currentRepresentingPart = part;
  std::vector<AvatarData> items;
  AvatarStorage::TryGetDataOfPart(ShownSex(), part, items);
  DrawDataCollection(items);
}

// Reuses the cells: the pool grows to the longest list seen and never shrinks. With 20 cells and 8
// items, the first 8 are filled and the other 12 hidden.
void AppearanceWindow::DrawDataCollection(const std::vector<AvatarData>& items) {
  while (nodes.size() < items.size()) CloneNode();
  for (std::size_t i = 0; i < nodes.size(); ++i) nodes[i]->SetData(i < items.size() ? items[i] : AvatarData{});
  // Rounds up, so a partly filled last row still counts. With 6 columns, 13 items give (13 + 5) /
  // 6 = 3 rows and a height of 3 * 182 = 546; no items give a height of 0.
  const auto rows = static_cast<float>((items.size() + kGridColumns - 1) / kGridColumns);
  scrollRect->content->SetSizeDelta({0, rows * (kCellHeight + kCellGap)});
}

// Appends one cell and places it by its index, left to right and then down. The first centre is at
// (70, -85) from the content's top left corner; each column adds 152 to x and each row takes 182
// from y.
AppearanceNode& AppearanceWindow::CloneNode() {
  const auto index = static_cast<int>(nodes.size());
  const float x = kCellWidth / 2 + static_cast<float>(index % kGridColumns) * (kCellWidth + kCellGap);
  const float y = -kCellHeight / 2 - static_cast<float>(index / kGridColumns) * (kCellHeight + kCellGap);
  GameObject& content = scrollRect->content->gameObject();
  Button& button = UiFactory::CreateButton(content, "Item", "", {0, 1}, {x, y}, {kCellWidth, kCellHeight},
                                           theme::kSurfaceSunken);
  GameObject& cell = button.gameObject();
  AppearanceNode& node = cell.AddComponent<AppearanceNode>();
  node.window = this;
  node.button = &button;
  // The button's own image serves as the border, so SetData marks a worn item by recolouring the
  // whole cell background.
  node.itemBorder = cell.GetComponent<ui::Image>();
  node.woreColour = theme::kPrimary;
  node.unWoreColour = theme::kSurfaceSunken;
  node.itemIcon = &UiFactory::CreatePanel(cell, "Icon", Color::White(), 0, {0.5f, 1}, {0, -64}, {120, 120});
  node.itemPriceTag = &UiFactory::CreatePanel(cell, "PriceTag", theme::kSurface, 12, {0.5f, 0}, {0, 22}, {124, 36});
  node.itemPrice = &UiFactory::CreateLabel(node.itemPriceTag->gameObject(), "Price", "", theme::kFontSmall,
                                           theme::kSecondary);
  node.connections.push_back(button.onClick.Connect([&node] { node.OnButtonClicked(); }));
  nodes.push_back(&node);
  return node;
}

// Creates the window on the panel's root and its controls on the root's first child, which must
// already exist. The dialog, mask and circle are kept as plain pointers, so they have to outlive
// the window. The transition and advert managers may be null.
AppearanceWindow& AppearanceWindow::Build(CanvasGroup& panel, UIViewTransitionManager* transitions, ErrorDialog& dialog,
                                          DialogMasks& mask, ConnectionCircle& circle, AdMgr* adverts) {
  GameObject& root = panel.gameObject();
  const bool wasActive = root.activeSelf();
  // OnEnable uses the labels, tabs and avatar without null checks, so it must not run before they
  // are set.
  root.SetActive(false); // wired up before it wakes
  GameObject& card = root.GetChild(0);
  AppearanceWindow& w = root.AddComponent<AppearanceWindow>();
  w.transitionManager = transitions;
  w.dialog = &dialog;
  w.adMgr = adverts;

  // Profile: the avatar on the left, the figures on the right.
  w.avatar = &AvatarUI::Create(card, "Avatar", {0.5f, 0.5f}, {-270, 320}, {300, 440});
  w.userNameText = &LabelAt(card, "Name", "", {90, 470}, {420, 70}, theme::kFontHeading, theme::kInk);
  w.userNameText->SetFontWeight(FontWeight::Bold);
  w.titleText = &LabelAt(card, "Title", appearance::kTitle, {90, 405}, {420, 50}, theme::kFontCaption, theme::kInkMuted);
  Button& rename = UiFactory::CreateButton(card, "Rename", "改名", {0.5f, 0.5f}, {390, 470}, {150, 80}, theme::kSecondary);
  // The target is a pointer to the window's label field, which lets one loop create the labels and
  // store each in its own field.
  struct Figure {
    const char* name;
    const char* caption;
    float y;
    Label** target;
  } figures[] = {{"Credit", "活跃积分", 335, &w.creditNumberText},
                 {"Likes", "获赞", 275, &w.likesNumberText},
                 {"Gold", "钻石", 215, &w.goldNumberText}};
  for (const Figure& f : figures) {
    LabelAt(card, f.name, f.caption, {-30, f.y}, {180, 50}, theme::kFontCaption, theme::kInkMuted);
    *f.target = &LabelAt(card, (std::string(f.name) + "Value").c_str(), "", {190, f.y}, {260, 50}, theme::kFontCaption,
                         theme::kInk);
  }
  Button& credit = UiFactory::CreateButton(card, "CreditButton", "恢复", {0.5f, 0.5f}, {390, 335}, {150, 60},
                                           theme::kPrimary);
  Button& gold = UiFactory::CreateButton(card, "GoldButton", "获取", {0.5f, 0.5f}, {390, 215}, {150, 60},
                                         theme::kPrimary);
  struct Cup {
    const char* name;
    const char* caption;
    float x;
    Label** target;
  } cups[] = {{"Golden", "金杯", -30, &w.goldenNumberText},
              {"Silver", "银杯", 150, &w.silverNumberText},
              {"Brown", "铜杯", 330, &w.brownNumberText}};
  for (const Cup& c : cups) {
    LabelAt(card, c.name, c.caption, {c.x, 150}, {90, 50}, theme::kFontCaption, theme::kInkMuted);
    *c.target = &LabelAt(card, (std::string(c.name) + "Count").c_str(), "", {c.x + 90, 150}, {90, 50},
                         theme::kFontCaption, theme::kInk);
  }

  // Sex and part tabs.
  GameObject& sexRow = UiFactory::CreateObject(card, "Sex", {0.5f, 0.5f}, {0, 40}, {900, 90});
  w.toggleGroupSex = &sexRow.AddComponent<ToggleGroup>();
  w.toggleSexMale = &UiFactory::CreateTab(sexRow, "Male", "男生", {0.5f, 0.5f}, {-150, 0}, {280, 84}, *w.toggleGroupSex);
  w.toggleSexFemale =
      &UiFactory::CreateTab(sexRow, "Female", "女生", {0.5f, 0.5f}, {150, 0}, {280, 84}, *w.toggleGroupSex);
  w.toggleSexMale->SetIsOnWithoutNotify(true);
  // A plain pair, not a structured binding: clang 14 cannot capture a structured binding in a lambda.
  for (const auto& entry : {std::pair{w.toggleSexMale, AvatarSex::Male}, std::pair{w.toggleSexFemale, AvatarSex::Female}}) {
    const AvatarSex sex = entry.second;
    // Only turning on is handled. Changing tabs also turns the other one off, and that event needs
    // no work.
    w.connections.push_back(entry.first->onValueChanged.Connect([&w, sex](bool on) {
      if (on) w.OnSexToggleOn(sex);
    }));
  }
  GameObject& partRow = UiFactory::CreateObject(card, "Parts", {0.5f, 0.5f}, {0, -60}, {940, 80});
  w.toggleGroupPart = &partRow.AddComponent<ToggleGroup>();
  // One slot for each body part, null until its tab is created below.
  w.partToggles.assign(kAvatarBodyPartCount, nullptr);
  for (std::size_t i = 0; i < std::size(kPartTabs); ++i) {
    // Centres ten tabs spaced 94 apart: the first is at -4.5 * 94 = -423 and the last at +423.
    const float x = (static_cast<float>(i) - 4.5f) * 94;
    Toggle& tab = UiFactory::CreateTab(partRow, kPartTabs[i].caption, kPartTabs[i].caption, {0.5f, 0.5f}, {x, 0},
                                       {88, 72}, *w.toggleGroupPart);
    tab.gameObject().GetComponentInChildren<Label>(true)->SetFontSize(theme::kFontSmall);
    const AvatarBodyPart part = kPartTabs[i].part;
    w.connections.push_back(tab.onValueChanged.Connect([&w, part](bool on) {
      if (on) w.OnPartToggleOn(part);
    }));
    w.partToggles[static_cast<std::size_t>(part)] = &tab;
  }

  // The item grid.
  w.scrollRect = &UiFactory::CreateScrollView(card, "Items", {0.5f, 0.5f}, {0, -345}, {900, 460});
  w.CloneNode();

  Button& back = UiFactory::CreateButton(card, "Back", "返回", {0.5f, 0.5f}, {0, -635}, {640, 100}, theme::kSecondary);

  // The preview, over the window's card.
  ui::Image& previewPanel = UiFactory::CreatePanel(card, "Preview", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f},
                                                   {0, 0}, {760, 900});
  GameObject& pv = previewPanel.gameObject();
  AppearancePreviewWindow& preview = pv.AddComponent<AppearancePreviewWindow>();
  preview.window = &w;
  preview.avatar = &AvatarUI::Create(pv, "Avatar", {0.5f, 0.5f}, {0, 130}, {320, 470});
  preview.itemName = &LabelAt(pv, "ItemName", "", {0, -150}, {600, 70}, theme::kFontHeading, theme::kInk,
                              HorizontalAlignment::Center);
  preview.price = &LabelAt(pv, "Price", "", {0, -225}, {600, 60}, theme::kFontBody, theme::kSecondary,
                           HorizontalAlignment::Center);
  Button& buy = UiFactory::CreateButton(pv, "Buy", "购买", {0.5f, 0.5f}, {-150, -345}, {260, 100}, theme::kPrimary);
  Button& close = UiFactory::CreateButton(pv, "Close", "关闭", {0.5f, 0.5f}, {150, -345}, {260, 100}, theme::kSecondary);
  preview.connections.push_back(buy.onClick.Connect([&preview] { preview.OnBuyButtonClicked(); }));
  preview.connections.push_back(close.onClick.Connect([&preview] { preview.Hide(); }));
  // Stays hidden until SetupPreviewData shows it for an item.
  pv.SetActive(false);
  w.previewWindow = &preview;

  // The rename dialog, over everything of the window.
  GameObject& canvas = root.parent() ? *root.parent() : root;
  ui::Image& namePanel = UiFactory::CreatePanel(canvas, "ChangeNameView", theme::kSurface, theme::kRadiusLarge,
                                                {0.5f, 0.5f}, {0, 100}, {860, 520});
  GameObject& nv = namePanel.gameObject();
  ChangeNameView& names = nv.AddComponent<ChangeNameView>();
  names.window = &w;
  names.mask = &mask;
  names.circle = &circle;
  LabelAt(nv, "Heading", "修改名字", {0, 170}, {700, 80}, theme::kFontHeading, theme::kInk, HorizontalAlignment::Center);
  names.input = &UiFactory::CreateInputField(nv, "Input", "请输入新名字", {0.5f, 0.5f}, {0, 30}, {700, 110});
  Button& confirm = UiFactory::CreateButton(nv, "Confirm", "确认", {0.5f, 0.5f}, {-170, -150}, {300, 100}, theme::kPrimary);
  Button& cancel = UiFactory::CreateButton(nv, "Cancel", "取消", {0.5f, 0.5f}, {170, -150}, {300, 100}, theme::kSecondary);
  names.connections.push_back(confirm.onClick.Connect([&names] { names.OnConfirm(); }));
  names.connections.push_back(cancel.onClick.Connect([&names] { names.OnCancelClick(); }));
  nv.SetSiblingIndex(root.GetSiblingIndex() + 1); // over the window, under the dialogs and toasts
  // Hidden only after the mask and input are set. Open shows it when a rename is allowed.
  nv.SetActive(false);
  w.changeNameView = &names;

  w.connections.push_back(rename.onClick.Connect([&w] { w.OnChangeNameButtonClicked(); }));
  w.connections.push_back(credit.onClick.Connect([&w] { w.OnWantToRecoverCreditClicked(); }));
  w.connections.push_back(gold.onClick.Connect([&w] { w.DisplayGetMoreGoldMessage(); }));
  w.connections.push_back(back.onClick.Connect([&w] { w.QuitToStartMenu(); }));
  // Puts back the state the panel came with. If it was active, the window wakes here with
  // everything connected.
  root.SetActive(wasActive);
  return w;
}

} // namespace qb
