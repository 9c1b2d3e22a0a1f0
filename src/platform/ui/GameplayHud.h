#pragma once
// The gameplay canvas in the house style, for scenes built in code: the level label at the top, the
// moves counter under it (large, on a dark chip), and the hit marker (a ring, inactive until a hit is
// shown; anchored at the canvas centre, so a point local to the canvas rectangle is its anchored
// position). Scenes described in data files lay out the same objects with the same names:
//   GameplayCanvas (Canvas, sortingOrder 0)
//     LevelText     Text 72 px, top centre, 480 x 110 at (0, -60) from the top edge, shadowed
//     MovesPanel    Image rounded, top centre, 300 x 180 at (0, -190)
//       MovesText   Text 112 px, upper part of the panel
//       MovesCaption Text 34 px "MOVES", lower part
//     CollisionImage Image circle outline 12 px, 140 x 140, anchored at the centre, inactive
#include "platform/core/Math.h"

namespace tether {

class Canvas;
class Image;
class Text;
class Transform;
class World;

struct GameplayHud {
    Canvas* canvas = nullptr;
    Text* levelText = nullptr;
    Text* movesText = nullptr;
    Image* collisionImage = nullptr;
};

GameplayHud BuildGameplayHud(World& world, Transform* parent = nullptr);

}  // namespace tether
