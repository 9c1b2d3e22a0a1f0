// The dark frame under every shipped board holds the whole board as the player sees it: at the
// camera's tilt the far row of tiles must not stick out past the frame's far edge. The win's confetti
// bursts over the board, in one row across it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "ShippedLevels.h"
#include "game/flow/GameController.h"
#include "game/shapes/ShapeObject.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiFlowKit.h"
#include "support/GameFixture.h"

using namespace tether;
using tether::testing::GameFixture;

namespace {

using Quad = std::array<Vec2, 4>;

// The top face of a box renderer on `obj`, on screen, corners in order round the face.
Quad TopFaceOnScreen(const Camera& cam, const GameObject& obj) {
    const Vec3 size = obj.GetComponent<MeshRenderer>()->shape.size;
    const Vec3 c = obj.transform().position();
    const float hx = size.x / 2, hz = size.z / 2, y = c.y + size.y / 2;
    const Vec3 corners[4] = {
        {c.x - hx, y, c.z - hz}, {c.x + hx, y, c.z - hz}, {c.x + hx, y, c.z + hz}, {c.x - hx, y, c.z + hz}};
    Quad out;
    for (int i = 0; i < 4; ++i) {
        const Vec3 s = cam.WorldToScreenPoint(corners[i]);
        out[size_t(i)] = {s.x, s.y};
    }
    return out;
}

// Whether `p` lies inside the convex quad `q` (either winding), with `margin` pixels to spare.
bool Inside(const Quad& q, Vec2 p, float margin) {
    int sign = 0;
    for (size_t i = 0; i < 4; ++i) {
        const Vec2 a = q[i], b = q[(i + 1) % 4];
        const Vec2 edge = glm::normalize(b - a);
        const float cross = edge.x * (p.y - a.y) - edge.y * (p.x - a.x);
        const int s = cross > margin ? 1 : (cross < -margin ? -1 : 0);
        if (s == 0) return false;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return true;
}

TEST(BoardFrame, EveryShippedBoardLiesInsideItsFrameOnScreen) {
    for (int index = 0; index < int(tether::testing::GameSceneLevels().size()); ++index) {
        GameFixture game;
        ASSERT_TRUE(game.store().SetInt("LEVEL", index).ok());
        game.Load("Main");
        game.Step();
        const Camera* cam = Camera::Main(game.world());
        ASSERT_NE(cam, nullptr);
        const GameObject* pit = game.world().Find("LevelManager/Level/Pit");
        const GameObject* board = game.world().Find("LevelManager/Level/Board");
        ASSERT_TRUE(pit && board) << "level " << index + 1;
        const Quad frame = TopFaceOnScreen(*cam, *pit);
        for (size_t i = 0; i < board->transform().childCount(); ++i) {
            const GameObject& tile = board->transform().GetChild(i)->gameObject();
            for (const Vec2& corner : TopFaceOnScreen(*cam, tile))
                EXPECT_TRUE(Inside(frame, corner, 8))
                    << "level " << index + 1 << ": " << tile.name() << " corner at (" << corner.x << ", "
                    << corner.y << ")";
        }
    }
}

// Loads each level of the game scene as the game plays it and hands `check` the game, the level's
// object and its number (from 1).
template <typename Check>
void ForEachShippedLevel(Check&& check) {
    for (int index = 0; index < int(tether::testing::GameSceneLevels().size()); ++index) {
        GameFixture game;
        ASSERT_TRUE(game.store().SetInt("LEVEL", index).ok());
        game.Load("Main");
        game.Step();
        const GameObject* level = game.world().Find("LevelManager/Level");
        ASSERT_NE(level, nullptr) << "level " << index + 1;
        check(game, *level, index + 1);
    }
}

// The standing boxes of a board (blocks, walls, posts, gates: 0.9 tall, their middle at 0.45), as
// their extents on the board: x0, x1, z0, z1.
std::vector<std::array<float, 4>> StandingBoxes(const GameObject& level) {
    std::vector<MeshRenderer*> meshes;
    level.GetComponentsInChildren(meshes);
    std::vector<std::array<float, 4>> out;
    for (const MeshRenderer* mesh : meshes) {
        const Vec3 c = mesh->gameObject().transform().position(), half = mesh->shape.size * 0.5f;
        if (mesh->shape.kind != MeshKind::Box || std::abs(c.y - 0.45f) > 1e-3f ||
            std::abs(half.y - 0.45f) > 1e-3f)
            continue;
        out.push_back({c.x - half.x, c.x + half.x, c.z - half.z, c.z + half.z});
    }
    return out;
}

std::string Describe(const std::array<float, 4>& b) {
    return "x " + std::to_string(b[0]) + ".." + std::to_string(b[1]) + ", z " + std::to_string(b[2]) + ".." +
           std::to_string(b[3]);
}

// No block or wall of a shipped board runs past the frame's outer edge toward the screen's: a wall
// laid across the board ends on the frame (where the unseen rim holds the handles back).
TEST(BoardFrame, EveryBlockAndWallEndsAtTheFramesOuterEdge) {
    size_t walls = 0;
    ForEachShippedLevel([&](GameFixture& game, const GameObject& level, int number) {
        const GameObject* pit = game.world().Find("LevelManager/Level/Pit");
        ASSERT_NE(pit, nullptr) << "level " << number;
        const Vec3 frame = pit->GetComponent<MeshRenderer>()->shape.size * 0.5f;
        const auto boxes = StandingBoxes(level);
        for (const auto& b : boxes)
            EXPECT_TRUE(b[0] >= -frame.x - 1e-3f && b[1] <= frame.x + 1e-3f && b[2] >= -frame.z - 1e-3f &&
                        b[3] <= frame.z + 1e-3f)
                << "level " << number << ": the box at " << Describe(b) << " runs past the frame";
        walls += boxes.size();
    });
    EXPECT_GE(walls, 30u) << "the boards' blocks and walls were found";
}

// Between two standing boxes side by side there is either no gap or one that a handle goes through: a
// narrow gap (beside a gate, say) would look like a way through and only hold the handle there.
TEST(BoardFrame, NoGapBetweenWallsIsTooNarrowForAHandle) {
    constexpr float kHandleWidth = 2 * 0.34f;  // the handle's diameter in play
    int pairs = 0;
    ForEachShippedLevel([&](GameFixture&, const GameObject& level, int number) {
        const auto boxes = StandingBoxes(level);
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const auto &a = boxes[i], &b = boxes[j];
                // Side by side along x (sharing rows), then along z (sharing columns).
                for (const int axis : {0, 2}) {
                    const int other = 2 - axis;
                    const float shared = std::min(a[other + 1], b[other + 1]) - std::max(a[other], b[other]);
                    if (shared <= 0.1f) continue;
                    const float gap = std::max(b[axis] - a[axis + 1], a[axis] - b[axis + 1]);
                    ++pairs;
                    EXPECT_TRUE(gap <= 1e-3f || gap >= kHandleWidth)
                        << "level " << number << ": a gap of " << gap << " between the boxes at "
                        << Describe(a) << " and " << Describe(b);
                }
            }
    });
    EXPECT_GE(pairs, 20) << "walls side by side were found";
}

// Every tile of a shape piece starts in the open, clear of the walls and blocks: none of its symbols
// is hidden under one.
TEST(BoardFrame, EveryPieceStartsClearOfTheWalls) {
    int tiles = 0;
    ForEachShippedLevel([&](GameFixture& game, const GameObject& level, int number) {
        const auto boxes = StandingBoxes(level);
        std::vector<game::ShapeObject*> pieces;
        game.world().FindObjectsOfType(pieces);
        for (const game::ShapeObject* piece : pieces) {
            std::vector<MeshRenderer*> meshes;
            piece->gameObject().GetComponentsInChildren(meshes);
            for (const MeshRenderer* mesh : meshes) {
                if (mesh->shape.kind != MeshKind::Box) continue;
                const Vec3 c = mesh->gameObject().transform().position();
                const float half = std::max(mesh->shape.size.x, mesh->shape.size.z) * 0.5f;
                ++tiles;
                for (const auto& b : boxes)
                    EXPECT_FALSE(c.x + half > b[0] + 1e-3f && c.x - half < b[1] - 1e-3f &&
                                 c.z + half > b[2] + 1e-3f && c.z - half < b[3] - 1e-3f)
                        << "level " << number << ": " << piece->gameObject().name() << "/"
                        << mesh->gameObject().name() << " at (" << c.x << ", " << c.z
                        << ") lies under the box at " << Describe(b);
            }
        }
    });
    EXPECT_GE(tiles, 50) << "the pieces' tiles were found";
}

// Each burst of the win's confetti starts over the board's tiles, half a tile in from its edges, and
// all at one depth: a row across the board, not a clump alone at a corner. Checked over every board.
TEST(BoardFrame, TheWinsConfettiBurstsInOneRowOverEveryBoard) {
    for (int index = 0; index < int(tether::testing::GameSceneLevels().size()); ++index) {
        GameFixture game;
        ASSERT_TRUE(game.store().SetInt("LEVEL", index).ok());
        game.Load("Main");
        game.Step();
        std::vector<game::GameController*> controllers;
        game.world().FindObjectsOfType(controllers);
        ASSERT_EQ(controllers.size(), 1u);
        const GameObject* confetti = controllers[0]->confettisParent.Get();
        const GameObject* board = game.world().Find("LevelManager/Level/Board");
        ASSERT_TRUE(confetti && board) << "level " << index + 1;
        Vec2 min(1e9f), max(-1e9f);  // the tiles' extent on the ground (x, z)
        for (size_t i = 0; i < board->transform().childCount(); ++i) {
            const GameObject& tile = board->transform().GetChild(i)->gameObject();
            const Vec3 c = tile.transform().position();
            const Vec3 half = tile.GetComponent<MeshRenderer>()->shape.size * 0.5f;
            min = glm::min(min, Vec2(c.x - half.x, c.z - half.z));
            max = glm::max(max, Vec2(c.x + half.x, c.z + half.z));
        }
        const size_t bursts = confetti->transform().childCount();
        ASSERT_GE(bursts, 3u);
        const float depth = confetti->transform().GetChild(0)->position().z;
        for (size_t i = 0; i < bursts; ++i) {
            const GameObject& burst = confetti->transform().GetChild(i)->gameObject();
            ASSERT_NE(burst.GetComponent<ParticleEffect>(), nullptr) << burst.name();
            const Vec3 at = burst.transform().position();
            const std::string where = "level " + std::to_string(index + 1) + ": " + burst.name();
            EXPECT_GE(at.x, min.x + 0.5f) << where;
            EXPECT_LE(at.x, max.x - 0.5f) << where;
            EXPECT_GE(at.z, min.y + 0.5f) << where;
            EXPECT_LE(at.z, max.y - 0.5f) << where;
            EXPECT_NEAR(at.z, depth, 1e-3f) << where << " is out of the row";
        }
    }
}

// The first view of every level shows its whole board, frame and all, between the moves panel above it
// and the toggles below it: nothing of the play area starts under the HUD.
TEST(BoardFrame, EveryShippedBoardStartsClearOfTheHud) {
    const auto levels = tether::testing::GameSceneLevels();
    for (int index = 0; index < int(levels.size()); ++index) {
        GameFixture game;
        tether::testing::StartAtStoredIndex(game, index);
        const Camera* cam = Camera::Main(game.world());
        const GameObject* pit = game.world().Find("LevelManager/Level/Pit");
        const GameObject* moves = game.world().Find("GameplayCanvas/MovesPanel");
        const Button* toggle = UiFlowKit::Instance()->soundToggle();
        ASSERT_TRUE(cam && pit && moves && toggle) << levels[size_t(index)];
        const float below = moves->GetComponent<RectTransform>()->ScreenRect().min.y;
        const float above = toggle->gameObject().GetComponent<RectTransform>()->ScreenRect().max.y;
        for (const Vec2& corner : TopFaceOnScreen(*cam, *pit)) {
            EXPECT_LT(corner.y, below)
                << levels[size_t(index)] << ": the board's far edge is under the moves panel";
            EXPECT_GT(corner.y, above)
                << levels[size_t(index)] << ": the board's near edge is under the toggles";
        }
    }
}

}  // namespace
