// The one look every view shares: palette, font sizes, corner radii and spacing, in canvas units (1080 x 1920).
#pragma once

#include "engine/render/Color.h"

namespace qb::ui::theme {

// Palette: warm paper, a coral primary, a sky-blue secondary and a sunny accent; ink for text.
inline constexpr Color kPaper = Color::FromHex(0xFFF7ECFF);
inline constexpr Color kSurface = Color::FromHex(0xFFFFFFFF);
inline constexpr Color kSurfaceSunken = Color::FromHex(0xF4ECE0FF);
inline constexpr Color kBorder = Color::FromHex(0xE6DCCDFF);
inline constexpr Color kPrimary = Color::FromHex(0xFF7A59FF);
inline constexpr Color kPrimaryPressed = Color::FromHex(0xE8603FFF);
inline constexpr Color kSecondary = Color::FromHex(0x4C9AFFFF);
inline constexpr Color kAccent = Color::FromHex(0xFFC94AFF);
inline constexpr Color kSuccess = Color::FromHex(0x3CC37AFF);
inline constexpr Color kDanger = Color::FromHex(0xF2545BFF);
inline constexpr Color kInk = Color::FromHex(0x2E2A3AFF);
inline constexpr Color kInkMuted = Color::FromHex(0x8A8598FF);
inline constexpr Color kInkOnPrimary = Color::FromHex(0xFFFFFFFF);
inline constexpr Color kShadow = Color::FromHex(0x5A3E2033);
inline constexpr Color kScrim = Color::FromHex(0x2E2A3A99);

// Font sizes.
inline constexpr float kFontTitle = 72;
inline constexpr float kFontHeading = 52;
inline constexpr float kFontBody = 42;
inline constexpr float kFontCaption = 34;
inline constexpr float kFontSmall = 28;

// Corner radii.
inline constexpr float kRadiusSmall = 16;
inline constexpr float kRadius = 28;
inline constexpr float kRadiusLarge = 44;

// Spacing and control sizes.
inline constexpr float kSpaceSmall = 12;
inline constexpr float kSpace = 24;
inline constexpr float kSpaceLarge = 48;
inline constexpr float kControlHeight = 120;
inline constexpr float kShadowOffset = 8;

} // namespace qb::ui::theme
