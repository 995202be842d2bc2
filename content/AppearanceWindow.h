// The appearance window: the player's profile (name coloured by credit, title, credit, likes, gold, cups, the worn
// avatar) and wardrobe. The player picks a sex, a body part, and an item of the grid: an owned item is worn at once,
// another opens the preview with its price and the buy button. The gold, credit and rename buttons offer adverts;
// after five watched adverts the rename dialog screens a new name and sends it. Every change goes through the
// network manager's profile operations, which change the record at once and queue the operation stream, and
// everything shown is read back from the record, so the labels and cells never disagree with it.
#pragma once

#include "content/AvatarData.h"
#include "engine/core/Component.h"
#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/render/Color.h"
#include "engine/routine/Task.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

class AdMgr;
class AvatarUI;
class ConnectionCircle;
class DialogMasks;
class ErrorDialog;
class GameObject;
class UIViewTransitionManager;
namespace ui {
class Button;
class CanvasGroup;
class Image;
class InputField;
class Label;
class ScrollRect;
class Toggle;
class ToggleGroup;
} // namespace ui

// --- Rules of the profile display --------------------------------------------------------------------------------
namespace appearance {
constexpr const char* kTitle = "初级画家";
constexpr std::int32_t kMinChangeNameAdsRequired = 5;
// Shown when the sync after a purchase finds the item not owned: the backend refused it and kept the gold.
constexpr const char* kPurchaseRefused = "购买未成功，钻石已退回";
std::int32_t ClampCredit(std::int32_t credit);
// By the clamped credit: below 60 #FF3C5F, below 76 #FF7300, else #969696.
Color NameColour(std::int32_t credit);
std::int64_t Likes(std::int64_t positive, std::int64_t negative);
// The rename gate's first-button caption for the record's credit.
std::string AdvertButtonCaption(std::int32_t credit);
} // namespace appearance

class AppearanceWindow;

// One cell of the item grid.
class AppearanceNode : public Component {
public:
  AppearanceWindow* window = nullptr;
  ui::Image* itemBorder = nullptr;
  ui::Image* itemIcon = nullptr;
  ui::Image* itemPriceTag = nullptr;
  ui::Label* itemPrice = nullptr;
  ui::Button* button = nullptr;
  Color woreColour;
  Color unWoreColour;

  std::int32_t DataID() const { return dataID_; }
  // Shows `data` (id 0 hides the cell): its icon, its price while not owned, the worn border.
  void SetData(const AvatarData& data);
  // An owned item is worn; another is previewed.
  void OnButtonClicked();

  std::vector<Connection> connections;

private:
  std::int32_t dataID_ = 0;
};

// The preview of an item not owned, with its price and the buy button.
class AppearancePreviewWindow : public Component {
public:
  AppearanceWindow* window = nullptr;
  AvatarUI* avatar = nullptr;
  ui::Label* itemName = nullptr;
  ui::Label* price = nullptr;
  AvatarData previewData;

  void SetupPreviewData(const AvatarData& toPreviewItem);
  void OnBuyButtonClicked();
  void Hide();

  std::vector<Connection> connections;
};

// The rename dialog: the input, confirm and cancel; the screening routine holds the busy circle.
class ChangeNameView : public Component {
public:
  AppearanceWindow* window = nullptr;
  DialogMasks* mask = nullptr;
  ConnectionCircle* circle = nullptr;
  ui::InputField* input = nullptr;
  std::string targetUserName;

  void Open();
  void OnCancelClick();
  void OnConfirm();
  // Screens the name (forbidden words, one retry when the service fails; then the audit) and sends it.
  Routine FilterWorldAndSend(std::string newName);

  std::vector<Connection> connections;

protected:
  void OnEnable() override;
  void OnDisable() override;

private:
  bool holdsMask_ = false;
};

class AppearanceWindow : public Component {
public:
  static inline AppearanceWindow* instance = nullptr;
  static constexpr float kToastSeconds = 2;
  static constexpr int kGridColumns = 6;

  ErrorDialog* dialog = nullptr;
  AdMgr* adMgr = nullptr;
  UIViewTransitionManager* transitionManager = nullptr;
  ChangeNameView* changeNameView = nullptr;
  AppearancePreviewWindow* previewWindow = nullptr;
  ui::Label* userNameText = nullptr;
  ui::Label* creditNumberText = nullptr;
  ui::Label* titleText = nullptr;
  ui::Label* likesNumberText = nullptr;
  ui::Label* goldNumberText = nullptr;
  ui::Label* goldenNumberText = nullptr;
  ui::Label* silverNumberText = nullptr;
  ui::Label* brownNumberText = nullptr;
  AvatarUI* avatar = nullptr;
  ui::ToggleGroup* toggleGroupSex = nullptr;
  ui::Toggle* toggleSexMale = nullptr;
  ui::Toggle* toggleSexFemale = nullptr;
  ui::ToggleGroup* toggleGroupPart = nullptr;
  // One tab per body part, indexed by AvatarBodyPart.
  std::vector<ui::Toggle*> partToggles;
  ui::ScrollRect* scrollRect = nullptr;
  std::vector<AppearanceNode*> nodes; // the first is the template
  AvatarBodyPart currentRepresentingPart = AvatarBodyPart::Head;
  bool dirty = false;
  double lastRefreshTime = 0;
  double autoRefreshTime = 20;

  // Builds the window's controls into `panel` (the appearance menu of the scene).
  static AppearanceWindow& Build(ui::CanvasGroup& panel, UIViewTransitionManager* transitions, ErrorDialog& dialog,
                                 DialogMasks& mask, ConnectionCircle& circle, AdMgr* adverts);

  // The sex shown: the switched-on sex tab's.
  AvatarSex ShownSex() const;
  void MarkAsAvatarDirty() { dirty = true; }
  void RepaintAvatarAndCurrentList();
  void SyncCreditValue();
  void SyncCredit(bool mutePopup);
  void SyncGold();
  // The buttons.
  void QuitToStartMenu();
  void DisplayGetMoreGoldMessage();
  void OnWantToRecoverCreditClicked();
  void OnChangeNameButtonClicked();
  void DisplayGoldNotEnoughMessage();
  void OnSexToggleOn(AvatarSex sex);
  void OnPartToggleOn(AvatarBodyPart part);
  // Draws the items of the shown sex and `part`.
  void SetScroll(AvatarBodyPart part);

  std::vector<Connection> connections;

protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

private:
  void WriteName();
  void WriteCredit();
  void WriteGold(bool separators);
  void WriteLikesAndCups();
  void PaintAvatar();
  void ShowGoldOffer(const char* lead);
  void DrawDataCollection(const std::vector<AvatarData>& items);
  AppearanceNode& CloneNode();

  Connection syncConnection_;
};

} // namespace qb
