#pragma once
// The house look of the game's screens: flat colours, rounded controls, large type for a phone held
// upright (the virtual screen is 1080 x 1920 pixels). Screens built in code take their colours and
// sizes from here so that they stay consistent.
#include "platform/core/Math.h"

namespace tether::ui_style {

// Colours. Every text colour reaches 4.5:1 relative-luminance contrast against the panel or
// sky it is drawn on (tests/scenarios/HudContrastTest.cpp measures the game scene).
constexpr Color kInk{0.12f, 0.15f, 0.23f, 1};           // dark text on light panels
constexpr Color kPaper{0.98f, 0.98f, 1.0f, 1};          // panels
constexpr Color kBackdrop{0.03f, 0.05f, 0.11f, 0.72f};  // dims the board behind a screen
constexpr Color kHudBack{0.09f, 0.12f, 0.20f, 0.86f};   // pills and chips over the board, under white text
constexpr Color kGreen{0.08f, 0.47f, 0.25f, 1};         // go on
constexpr Color kOrange{0.74f, 0.28f, 0.03f, 1};        // try again
constexpr Color kGold{1.0f, 0.78f, 0.16f, 1};           // stars, coins
constexpr Color kGoldDeep{0.93f, 0.60f, 0.07f, 1};
constexpr Color kStarEmpty{0.84f, 0.86f, 0.91f, 1};
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kMuted{0.33f, 0.36f, 0.44f, 1};
constexpr Color kToggleOn{1.0f, 1.0f, 1.0f, 0.92f};
constexpr Color kToggleOff{0.20f, 0.23f, 0.30f, 0.92f};
constexpr Color kToggleOffIcon{0.92f, 0.93f, 0.94f, 1};  // opaque: an icon's overlapping parts show no seams
constexpr Color kStrike{0.93f, 0.27f, 0.27f, 1};
constexpr Color kHitMarker{1.0f, 0.20f, 0.16f, 1};

// Type sizes (pixels).
constexpr int kTitleSize = 84;
constexpr int kLevelSize = 72;
constexpr int kMovesSize = 112;
constexpr int kCaptionSize = 34;
constexpr int kButtonSize = 68;
constexpr int kCoinsSize = 54;
constexpr int kIconSize = 64;

// Geometry (pixels).
constexpr float kScreenMargin = 36;
constexpr float kButtonHeight = 160;
constexpr float kButtonWidth = 560;
constexpr float kPanelRadius = 56;
constexpr float kToggleSize = 144;

}  // namespace tether::ui_style
