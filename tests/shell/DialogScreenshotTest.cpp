// A headless screenshot of the error dialog over the dimmed shell: the card is light and carries its Chinese
// caption, the shell around it is dimmed by the mask. The picture is written to shell_error_dialog.png.
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/ui/Label.h"
#include "engine/ui/Theme.h"
#include "shell/DialogMasks.h"
#include "shell/ErrorDialog.h"
#include "shell/FloatingBackground.h"
#include "tests/engine/screenshot/ScreenshotFixture.h"

namespace qb {
namespace {

class DialogScreenshot : public ui::test::ScreenshotTest {};

float Brightness(Rgba8 p) { return (p.r + p.g + p.b) / (3.0f * 255.0f); }

TEST_F(DialogScreenshot, DialogOverTheDimmedShellShowsItsChineseCaption) {
  FloatingBackground::Build(*canvas, &engine->System<ui::UiSystem>());
  ui::Image& card = ui::UiFactory::CreatePanel(*canvas, "RoomList", ui::theme::kSurface, ui::theme::kRadius,
                                               {0.5f, 1}, {0, -400}, {960, 500});
  ui::UiFactory::CreateLabel(card.gameObject(), "Title", "房间列表", ui::theme::kFontTitle, ui::theme::kInk);
  DialogMasks& masks = DialogMasks::Build(*canvas);
  ErrorDialog& dialog = ErrorDialog::Build(*canvas, masks);
  const qb::Image before = Shot();

  dialog.Show("网络连接失败，请检查网络后重试", ErrorDialog::kRetryCaption, ErrorDialog::kQuitCaption, nullptr);
  for (int i = 0; i < 80; ++i) Shot(); // past the mask's 1 s fade
  const qb::Image shot = Shot();
  SdlImageCodec codec;
  ASSERT_TRUE(codec.SavePng(shot, "shell_error_dialog.png"));

  // Output pixels are half canvas units: the canvas centre is (270, 480).
  const Rgba8 outsideBefore = before.GetPixel(40, 900);
  const Rgba8 outsideAfter = shot.GetPixel(40, 900);
  EXPECT_LT(Brightness(outsideAfter), Brightness(outsideBefore) * 0.4f) << "the shell is dimmed";
  EXPECT_GT(Brightness(shot.GetPixel(100, 360)), 0.9f) << "the card is not dimmed";

  // The message's glyphs: dark pixels across the message area of the card.
  int ink = 0;
  for (int y = 300; y < 420; ++y)
    for (int x = 60; x < 480; ++x)
      if (Brightness(shot.GetPixel(x, y)) < 0.4f) ++ink;
  EXPECT_GT(ink, 400) << "the Chinese message draws glyphs";
  // Both buttons are shown: the coral "重试" on the right, the blue "关闭游戏" on the left.
  // The card sits 20 px above the centre, 350 px tall; the buttons' centres are 55 px above its bottom, 100 px either
  // side of the middle (their captions are at the centres, so look 60 px further out).
  const Rgba8 yes = shot.GetPixel(270 + 100 + 60, 460 + 175 - 55);
  const Rgba8 no = shot.GetPixel(270 - 100 - 60, 460 + 175 - 55);
  EXPECT_GT(yes.r, yes.b);
  EXPECT_GT(no.b, no.r);
}

} // namespace
} // namespace qb
