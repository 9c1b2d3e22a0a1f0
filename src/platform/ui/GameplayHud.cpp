/*
 * Builds the gameplay canvas with its level label, moves panel and hit marker, and returns
 * pointers to the parts that change during play. The canvas is made first because its transform is
 * the parent of the others; the counter and caption hang from the panel and are laid out inside
 * it.
 */
#include "platform/ui/GameplayHud.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuilder.h"
#include "platform/ui/UiStyle.h"

namespace tether {

namespace style = ui_style;

GameplayHud BuildGameplayHud(World& world, Transform* parent) {
    GameplayHud hud;
    hud.canvas = CreateCanvas(world, "GameplayCanvas", parent, 0);
    Transform* root = &hud.canvas->transform();

    // Over the pale sky: dark ink, no shadow.
    hud.levelText = CreateText(world, "LevelText", root, "Level 1", style::kLevelSize, style::kInk);
    RectOf(*hud.levelText).Place({0.5f, 1}, {0, -60}, {480, 110});

    Image* panel = CreateImage(world, "MovesPanel", root, style::kHudBack, ImageShape::RoundedRectangle);
    panel->cornerRadius = 40;
    // The level label ends 60 + 110 = 170 pixels below the top edge, so starting at 190 leaves a
    // gap of 20.
    RectOf(*panel).Place({0.5f, 1}, {0, -190}, {300, 180});
    hud.movesText =
        CreateText(world, "MovesText", &panel->transform(), "0", style::kMovesSize, style::kWhite);
    RectTransform& moves = RectOf(*hud.movesText);
    // The anchors take the upper 70% of the 180 pixel panel, 126 pixels; a zero sizeDelta makes
    // the text exactly that size.
    moves.SetAnchors({0, 0.3f}, {1, 1});
    moves.sizeDelta = {0, 0};
    Text* caption = CreateText(world, "MovesCaption", &panel->transform(), "MOVES", style::kCaptionSize,
                               Color(1, 1, 1, 0.85f));
    RectTransform& cap = RectOf(*caption);
    cap.SetAnchors({0, 0}, {1, 0.34f});
    cap.sizeDelta = {0, 0};
    // Lifts the caption 8 pixels without changing its height of 0.34 * 180 = 61.2.
    cap.anchoredPosition = {0, 8};

    hud.collisionImage = CreateImage(world, "CollisionImage", root, style::kHitMarker, ImageShape::Circle);
    // Bold enough to see on a phone; the game pulses it at each strike.
    hud.collisionImage->outlineWidth = 26;
    RectOf(*hud.collisionImage).Place({0.5f, 0.5f}, {0, 0}, {240, 240});
    hud.collisionImage->gameObject().SetActive(false);
    return hud;
}

}  // namespace tether
