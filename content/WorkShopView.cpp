// The word workshop window.
#include "content/WorkShopView.h"

#include "content/CreateDictView.h"
#include "content/LocalDictView.h"
#include "content/QueryDictView.h"
#include "content/UploadDictView.h"
#include "content/WorkshopPage.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "shell/ErrorDialog.h"

namespace qb {

using namespace qb::ui;

namespace {

// Builds the workshop window as one hidden object tree, then moves between its base page and four
// child pages by activating one and closing the rest. Build wires each button to a handler of the
// view and hands the view to every page it creates. The entry handlers hide the base page before
// they open a page, and BackToBase undoes this by showing the base page and closing the pages.
// Only the local page can lead elsewhere, back to the editor. The handlers test each page pointer
// before they use it.
constexpr char kCreateInfo[] =
    "每个词库有一个分类和一个名称，名称最多14个汉字；词语最多6个汉字，只能使用常用汉字。\n"
    "一个词库最多保存90个词语；上传需要64到90个词语。\n"
    "上传的词库经过审核后，其他玩家就能在房间设置里选用它。";

} // namespace

// Children are created in stacking order: the background first, then the base page and the four
// pages, and the info layer last so that it covers them.
WorkShopView& WorkShopView::Build(GameObject& canvas) {
  GameObject& object = UiFactory::CreateStretched(canvas, "WorkShopView");
  WorkShopView& view = object.AddComponent<WorkShopView>();
  Button& background = workshop::PanelButton(object, "Background", Color{0.1f, 0.1f, 0.15f, 0.35f}, 0, {0.5f, 0.5f},
                                             {}, {});
  UiFactory::Rect(background.gameObject()).Stretch();
  // The handler refers to the view, so the connection is kept in the view's own links_, as are the
  // other connections made here.
  view.links_.push_back(background.onClick.Connect([&view] { view.OnBgClicked(); }));

  // The base page: four entries and the help.
  Button& base = workshop::PanelButton(object, "BaseView", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f}, {0, 0},
                                       {900, 1100});
  view.BaseView = &base.gameObject();
  GameObject& title = UiFactory::CreateObject(base.gameObject(), "Title", {0.5f, 1}, {0, -100}, {700, 100});
  UiFactory::CreateLabel(title, "Text", "词库工坊", theme::kFontTitle, theme::kInk).SetFontWeight(FontWeight::Bold);
  // A null action stands for the local page: OnLocalButtonClick takes a bool, so it does not fit
  // this member pointer type.
  struct Entry {
    const char* id;
    const char* caption;
    Color color;
    void (WorkShopView::*action)();
  };
  const Entry entries[] = {
      {"Query", "浏览玩家词库", theme::kPrimary, &WorkShopView::OnQueryButtonClick},
      {"Create", "编辑词库", theme::kSecondary, &WorkShopView::OnCreateButtonClick},
      {"Local", "本地词库", theme::kSecondary, nullptr},
      {"Upload", "我的上传", theme::kSecondary, &WorkShopView::OnUploadButtonClick},
  };
  // The entries sit at -260, -450, -640 and -830 from the top of the base page; a step of 190 for
  // buttons 140 high leaves a gap of 50.
  float y = -260;
  for (const Entry& e : entries) {
    Button& b = UiFactory::CreateButton(base.gameObject(), e.id, e.caption, {0.5f, 1}, {0, y}, {640, 140}, e.color);
    // The member pointer is copied because entries is a local array that is gone by the time a
    // button is pressed.
    const auto action = e.action;
    view.links_.push_back(b.onClick.Connect([&view, action] {
      if (action) (view.*action)();
      else view.OnLocalButtonClick(false);
    }));
    y -= 190;
  }

  view.queryDictView = &QueryDictView::Build(object, view);
  view.createDictView = &CreateDictView::Build(object, view);
  view.localDictView = &LocalDictView::Build(object, view);
  view.uploadDictView = &UploadDictView::Build(object, view);

  // The editor's help, over the pages.
  Button& info = workshop::PanelButton(object, "InfoLayer", theme::kScrim, 0, {0.5f, 0.5f}, {}, {});
  UiFactory::Rect(info.gameObject()).Stretch();
  view.links_.push_back(info.onClick.Connect([&view] { view.CloseCreateInfo(); }));
  ui::Image& card = UiFactory::CreatePanel(info.gameObject(), "Card", theme::kSurface, theme::kRadiusLarge, {0.5f, 0.5f},
                                           {}, {900, 700});
  GameObject& text = UiFactory::CreateObject(card.gameObject(), "Text", {0.5f, 0.5f}, {0, 40}, {800, 520});
  UiFactory::CreateLabel(text, "Label", kCreateInfo, theme::kFontCaption, theme::kInk, HorizontalAlignment::Left);
  Button& close = UiFactory::CreateButton(card.gameObject(), "Close", "知道了", {0.5f, 0}, {0, 90}, {360, 110},
                                          theme::kPrimary);
  view.links_.push_back(close.onClick.Connect([&view] { view.CloseCreateInfo(); }));
  view.InfoLayer = &info.gameObject();
  // The layer is hidden by its own flag, apart from the window's, so activating the window later
  // does not bring the help up.
  view.InfoLayer->SetActive(false);
  object.SetActive(false);
  return view;
}

bool WorkShopView::IsOpen() const { return gameObject().activeSelf(); }

// The window is activated before BackToBase picks the page to show.
void WorkShopView::Open() {
  gameObject().SetActive(true);
  BackToBase();
  const WordShopContainer* store = WordShopContainer::Instance;
  // toldUnreadable_ is set only when the dialog is really shown; while dialog is still null the
  // notice stays due for a later Open.
  if (store && !store->UnreadableKey().empty() && !toldUnreadable_ && dialog) {
    toldUnreadable_ = true;
    dialog->Show("本地保存的词库无法读取，已另存为[" + store->UnreadableKey() + "]，没有被删除。可以重新创建词库。",
                 "确定", "", nullptr);
  }
}

void WorkShopView::BackToBase() {
  // With OpenViaFixDict set, leaving the local page returns to the editor and not to the base
  // page. The editor comes back through Show, not Open, and the early return keeps the code below
  // from closing it again.
  if (localDictView && localDictView->gameObject().activeSelf() && localDictView->OpenViaFixDict) {
    if (createDictView) createDictView->Show();
    localDictView->Close();
    return;
  }
  if (BaseView) BaseView->SetActive(true);
  if (queryDictView) queryDictView->Close();
  if (createDictView) createDictView->Close();
  if (localDictView) localDictView->Close();
  if (uploadDictView) uploadDictView->Close();
}

// Whether the base page is active decides between closing the window and going back, so each
// handler that opens a page has to hide the base page first.
void WorkShopView::OnBgClicked() {
  if (BaseView && BaseView->activeSelf()) {
    gameObject().SetActive(false);
    return;
  }
  BackToBase();
}

void WorkShopView::OnQueryButtonClick() {
  if (BaseView) BaseView->SetActive(false);
  if (queryDictView) queryDictView->Open();
}

void WorkShopView::OnCreateButtonClick() {
  if (BaseView) BaseView->SetActive(false);
  if (createDictView) createDictView->Open();
}

void WorkShopView::OnUploadButtonClick() {
  if (BaseView) BaseView->SetActive(false);
  if (uploadDictView) uploadDictView->Open();
}

// fromFix is passed on to the local page; the base page's own entry passes false.
void WorkShopView::OnLocalButtonClick(bool fromFix) {
  if (BaseView) BaseView->SetActive(false);
  if (localDictView) localDictView->Open(fromFix);
}

// BackToBase runs first to close the page the call came from, and the base page it may have shown
// is hidden again. The editor is opened before it receives wdi, so SetFixInfo works on an editor
// that is already set up.
void WorkShopView::OnEditDictButtonClick(const WordShopContainer::DictPtr& wdi) {
  BackToBase();
  if (BaseView) BaseView->SetActive(false);
  if (!createDictView) return;
  createDictView->Open();
  createDictView->SetFixInfo(wdi);
}

void WorkShopView::OpenCreateInfo() {
  if (InfoLayer) InfoLayer->SetActive(true);
}

// Reached both from the card's button and from a touch on the layer around it; the page below is
// left as it was.
void WorkShopView::CloseCreateInfo() {
  if (InfoLayer) InfoLayer->SetActive(false);
}

} // namespace qb
