// Edge cases of the tap-to-turn shape mechanic, played headless with real physics on small levels
// built for each case: struck turns, the free time after a clean turn, the move budget, release from
// the holder and counting in the trough, and taps that must do nothing.
//
// The levels are laid out as the shipped ones are (tools/levels/make_levels.py), with sizes of their
// own (0.3-high cells, a trigger 0.9 below the pivot): a 1-unit board grid whose top is y = 0, pieces of
// 0.8-wide cells resting 0.02 above it, each on a holder at its pivot whose local z axis points up, and
// the holder's trigger volume below the board.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/flow/GameController.h"
#include "game/flow/Level.h"
#include "game/flow/LevelManager.h"
#include "game/shapes/InputManager.h"
#include "game/shapes/ShapeObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiFlowKit.h"
#include "support/GameFixture.h"

using namespace tether;
using namespace tether::game;
using tether::testing::GameFixture;

namespace {

constexpr float kPieceY = 0.17f;  // a cell's centre: 0.02 above the board plus half its 0.3 height
constexpr int kTurnFrames = 21;   // 0.35 s at 60 frames per second
const RigidbodyConstraints kAuthored = RigidbodyConstraints::FreezePositionX |
                                       RigidbodyConstraints::FreezePositionZ |
                                       RigidbodyConstraints::FreezeRotation;

// ---- level templates ----

struct CellLayout {
    float dx = 0, dz = 0;  // offset from the pivot in the piece's own frame
    std::string tag;       // "Shape", "TapOBJ" or "Untagged"
};

struct PieceLayout {
    std::string name;
    float x = 0, z = 0;  // the pivot, in world units
    std::vector<CellLayout> cells;
    Vec3 trigger{0, -0.9f, 0};     // the holder trigger's centre relative to the pivot, world axes
    float rootDx = 0, rootDz = 0;  // the root's offset from the pivot (the shipped pieces have none)
};

struct LevelLayout {
    int moves = 3;
    std::vector<PieceLayout> pieces;
    std::vector<std::pair<int, int>> holes;  // board cells left out, by world x and z
    std::string extra;                       // more children of the level root, comma-separated JSON
};

std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", double(v));
    return buf;
}

std::string Vec(float x, float y, float z) {
    return "[" + Num(x) + ", " + Num(y) + ", " + Num(z) + "]";
}

std::string CellName(int x, int z) {
    return "Cell_" + std::to_string(x + 3) + "_" + std::to_string(z + 3);
}

// The level as a template text, with the object names and paths the shipped levels use.
std::string LevelText(const LevelLayout& layout) {
    std::string board;
    for (int z = -3; z <= 3; ++z)
        for (int x = -3; x <= 3; ++x) {
            bool hole = false;
            for (auto [hx, hz] : layout.holes) hole |= hx == x && hz == z;
            if (hole) continue;
            if (!board.empty()) board += ",\n";
            board += R"({"name": ")" + CellName(x, z) + R"(", "position": )" +
                     Vec(float(x), -0.15f, float(z)) +
                     R"(, "components": [{"type": "BoxCollider", "size": [1, 0.3, 1]}]})";
        }
    std::string holders, shapes;
    for (const PieceLayout& p : layout.pieces) {
        // The holder is turned -90 degrees about x, so its local (x, y, z) is world (x, z, -y).
        const Vec3 c = p.trigger;
        if (!holders.empty()) holders += ",\n";
        holders +=
            R"({"name": "Holder_)" + p.name + R"(", "tag": "Holder", "position": )" + Vec(p.x, 0, p.z) +
            R"(, "rotation": [-90, 0, 0], "components": [{"type": "SphereCollider", "isTrigger": true, )"
            R"("radius": 0.3, "center": )" +
            Vec(c.x, -c.z, c.y) + R"(}, {"type": "HolderObject"}]})";
        std::string cells;
        for (size_t i = 0; i < p.cells.size(); ++i) {
            const CellLayout& cell = p.cells[i];
            if (!cells.empty()) cells += ", ";
            const std::string name =
                cell.tag == "Untagged" ? "Rim" + std::to_string(i) : "Cell" + std::to_string(i);
            cells += R"({"name": ")" + name + R"(", "tag": ")" + cell.tag + R"(", "position": )" +
                     Vec(cell.dx, 0, cell.dz) +
                     R"(, "components": [{"type": "BoxCollider", "size": [0.8, 0.3, 0.8]}]})";
        }
        if (!shapes.empty()) shapes += ",\n";
        shapes += R"({"name": "Shape_)" + p.name + R"(", "tag": "ShapeObject", "position": )" +
                  Vec(p.x + p.rootDx, kPieceY, p.z + p.rootDz) +
                  R"(, "components": [{"type": "Rigidbody", "mass": 1, "isKinematic": true, )"
                  R"("constraints": "FreezePositionX|FreezePositionZ|FreezeRotation"}, )"
                  R"({"type": "ShapeObject", "connectedHolder": "Level/Holders/Holder_)" +
                  p.name + R"("}], "children": [)" + cells + "]}";
    }
    std::string text = R"({"name": "Level", "components": [{"type": "Level", "Moves": )" +
                       std::to_string(layout.moves) + R"(, "isTutorial": false, "tutorialIndex": 0}],)";
    text += "\n \"children\": [\n";
    text += R"({"name": "Board", "children": [)" + board + "]},\n";
    text += R"({"name": "Holders", "children": [)" + holders + "]},\n";
    text += R"({"name": "Shapes", "children": [)" + shapes + "]},\n";
    // The trough that counts released cells, and a floor under everything.
    text += R"({"name": "Counter", "position": [0, -4, 2], "components": [{"type": "BoxCollider", )"
            R"("isTrigger": true, "size": [20, 1, 20]}, {"type": "ScoreCounter"}]},)"
            "\n";
    text += R"({"name": "Floor", "position": [0, -7, 0], )"
            R"("components": [{"type": "BoxCollider", "size": [60, 1, 60]}]})";
    if (!layout.extra.empty()) text += ",\n" + layout.extra;
    return text + "]}\n";
}

// The game scene with the test level as its only template.
std::string SceneText() {
    std::ifstream in(std::string(TETHER_ASSETS_DIR) + "/scenes/Main.json");
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    const size_t key = text.find("\"levelTemplates\"");
    const size_t open = text.find('[', key);
    const size_t close = text.find(']', open);
    if (key == std::string::npos || open == std::string::npos || close == std::string::npos) return {};
    return text.substr(0, open) + "[\"levels/shape_test.json\"]" + text.substr(close + 1);
}

// One cell "Shape" piece at (x, z).
PieceLayout Single(std::string name, float x, float z) {
    return {std::move(name), x, z, {{0, 0, "Shape"}}};
}

// A piece that reports the contacts of its body with other shapes, in the order its components hear
// of them: the shape component first, then this.
class ShapeContactLog : public Component {
  public:
    static constexpr const char* kTypeName = "ShapeContactLog";
    struct Entry {
        std::string other;
        Vec3 point{0.0f};
        uint64_t frame = 0;
    };
    std::vector<Entry> entries;

  protected:
    void OnContactBegan(const Contact& c) override {
        if (!c.otherObject || !c.otherObject->CompareTag("ShapeObject")) return;
        entries.push_back(
            {c.otherObject->name(), c.pointCount > 0 ? c.points[0] : Vec3(NAN), world().time().frameCount});
    }
};

::testing::AssertionResult Near(const Vec3& a, const Vec3& b, float tolerance) {
    if (glm::length(a - b) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not within "
                                         << tolerance << " of (" << b.x << ", " << b.y << ", " << b.z << ")";
}

::testing::AssertionResult SameRotation(const Quat& a, const Quat& b) {
    if (std::abs(glm::dot(a, b)) >= 1.0f - 1e-6f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotations differ (|dot| " << std::abs(glm::dot(a, b)) << ")";
}

class ShapeRotation : public ::testing::Test {
  protected:
    // Builds the level and runs until it has started. With `boot`, the game scene is reached through
    // the boot object, so that completion and failure are reported to analytics.
    void Start(const LevelLayout& layout, bool boot = false) {
        const std::string scene = SceneText();
        ASSERT_FALSE(scene.empty()) << "assets/scenes/Main.json has no levelTemplates list";
        game.AddFile("levels/shape_test.json", LevelText(layout));
        game.AddFile("scenes/ShapeTest.json", scene);
        if (boot) {
            game.AddFile(
                "scenes/ShapeBoot.json",
                R"({"objects": [{"name": "Boot", "components": [{"type": "loader", "levelToLoad": "ShapeTest"}]}]})");
            game.Load("ShapeBoot");
        } else {
            game.Load("ShapeTest");
        }
        for (int i = 0; i < 60 && !game.world().Find("LevelManager/Level"); ++i) game.Step();
        game.Step();  // the level is built at the end of a frame and starts in the next
        ASSERT_NE(game.world().Find("LevelManager/Level"), nullptr) << "the test level was not built";
        ASSERT_NE(GameController::Instance.Get(), nullptr);
        ASSERT_EQ(GameController::Instance->movesCount, layout.moves);
        // Looked up once: a turning piece hangs under its holder, out of its usual path.
        for (const PieceLayout& p : layout.pieces) {
            GameObject* shape = game.world().Find("LevelManager/Level/Shapes/Shape_" + p.name);
            ASSERT_NE(shape, nullptr) << p.name;
            shapes_.emplace_back(p.name, Ref<GameObject>(shape));
        }
    }

    GameController& gc() { return *GameController::Instance.Get(); }
    GameObject* Shape(const std::string& name) {
        for (const auto& [n, ref] : shapes_)
            if (n == name) return ref.Get();
        return nullptr;
    }
    ShapeObject& ShapeOf(const std::string& name) { return *Shape(name)->GetComponent<ShapeObject>(); }
    Rigidbody& Body(const std::string& name) { return *Shape(name)->GetComponent<Rigidbody>(); }
    GameObject& Holder(const std::string& name) {
        return *game.world().Find("LevelManager/Level/Holders/Holder_" + name);
    }
    Transform* ShapesParent() { return &game.world().Find("LevelManager/Level/Shapes")->transform(); }
    GameObject& Marker() { return gc().collisionImage->gameObject(); }
    UiFlowKit::Screen Screen() { return UiFlowKit::Instance()->screen(); }

    // Taps the ground point (x, z) and runs the frame in which the tap acts; returns that frame.
    int Tap(float x, float z) {
        game.TapGround(x, z);
        game.Step();
        return game.frame() - 1;
    }
    void StepTo(int frame) { game.Step(std::max(0, frame - game.frame())); }

    // The marker's anchored position for a hit at `point`: the point through the main camera, then
    // into the gameplay canvas's rectangle.
    Vec2 MarkerPositionFor(const Vec3& point) {
        Camera* cam = Camera::Main(game.world());
        const Vec3 screen = cam->WorldToScreenPoint(point);
        Canvas* canvas = gc().gameplayCanvas.Get();
        Vec2 local{0, 0};
        RectTransform::ScreenPointToLocalPointInRectangle(*canvas->GetComponent<RectTransform>(),
                                                          Vec2(screen.x, screen.y), canvas->worldCamera.Get(),
                                                          &local);
        return local;
    }
    Vec2 MarkerPosition() { return Marker().GetComponent<RectTransform>()->anchoredPosition; }

    // What the tap input's sphere cast meets under the ground point (x, z).
    std::string TapTarget(float x, float z) {
        Camera* cam = Camera::Main(game.world());
        auto* physics = game.world().GetSystem<PhysicsSystem>();
        const Ray ray = cam->ScreenPointToRay(game.GroundToScreen(x, z));
        RaycastHit hit;
        const LayerMask mask(~(1u << PhysicsSettings::kIgnoreRaycastLayer));
        if (!physics->SphereCast(ray.origin, 0.5f, ray.direction, PhysicsSystem::kInfinity, mask, &hit) ||
            !hit.collider)
            return "(nothing)";
        return hit.collider->gameObject().name();
    }

    int Failures() { return game.Pulses(HapticPulse::Failure); }
    int Turns() { return game.Pulses(HapticPulse::MediumImpact); }

    GameFixture game;

  private:
    std::vector<std::pair<std::string, Ref<GameObject>>> shapes_;
};

template <class Row>
class ShapeRotationTable : public ShapeRotation, public ::testing::WithParamInterface<Row> {};

// ---- struck turns ----

// A two-cell piece whose outer cell, turning toward -z, meets a resting single cell when the turn is
// 44 degrees in (frame 6 of 21, 0.1 s): 0.063 apart at frame 5, 0.063 into it at frame 6. Its root
// lies between its cells, off the pivot, so that the turn moves the root as well as turning it.
LevelLayout StrikeLevel() {
    LevelLayout layout;
    layout.moves = 3;
    PieceLayout a{"A", 0, 0, {{-0.5f, 0, "Shape"}, {0.5f, 0, "TapOBJ"}}};
    a.rootDx = 0.5f;
    layout.pieces = {a, Single("B", 0.2f, -1.45f)};
    return layout;
}

TEST_F(ShapeRotation, StruckTurnSnapsBackAtTheNextUpdateAndTheHolderTurnsOnAlone) {
    ASSERT_NO_FATAL_FAILURE(Start(StrikeLevel()));
    GameObject* a = Shape("A");
    GameObject* b = Shape("B");
    auto* contacts = a->AddComponent<ShapeContactLog>();
    const Vec3 aPosition = a->transform().position();
    const Quat aRotation = a->transform().rotation();
    const Vec3 bPosition = b->transform().position();
    ASSERT_TRUE(Near(Holder("A").transform().forward(), Vec3(0, 1, 0), 1e-5f))
        << "the holder turns about world up";
    ASSERT_EQ(TapTarget(0, 0), "Cell0");

    const int tap = Tap(0, 0);
    EXPECT_EQ(gc().movesCount, 2) << "the struck turn still spends its move";
    EXPECT_EQ(game.Plays("general_4_turn"), 1);
    EXPECT_EQ(Turns(), 1);
    for (int i = 0; i < kTurnFrames && game.Plays("general_2_strike") == 0; ++i) game.Step();
    ASSERT_EQ(game.Plays("general_2_strike"), 1) << "the turn never struck B";
    const int struckFrame = game.frame() - 1;
    EXPECT_EQ(struckFrame - tap, 6) << "the out-quadratic turn reaches B 0.1 s in";

    // The frame of the contact ends with the piece back where it was, under its own parent, frozen.
    ASSERT_EQ(contacts->entries.size(), 1u);
    EXPECT_EQ(contacts->entries[0].other, "Shape_B");
    EXPECT_EQ(contacts->entries[0].frame, uint64_t(struckFrame));
    EXPECT_TRUE(Near(a->transform().position(), aPosition, 1e-5f));
    EXPECT_TRUE(SameRotation(a->transform().rotation(), aRotation));
    EXPECT_EQ(a->transform().parent(), ShapesParent());
    EXPECT_TRUE(Body("A").isKinematic);
    EXPECT_EQ(Body("A").constraints, RigidbodyConstraints::All);
    EXPECT_EQ(Failures(), 1);
    EXPECT_FALSE(Holder("A").transform().right().z < -0.99f) << "the holder is still mid-turn";

    // The marker shows where the two pieces touched: between A's turned outer cell and B's near side.
    const Vec3 point = contacts->entries[0].point;
    EXPECT_TRUE(Marker().activeSelf());
    const Vec2 expected = MarkerPositionFor(point);
    EXPECT_NEAR(MarkerPosition().x, expected.x, 0.5f);
    EXPECT_NEAR(MarkerPosition().y, expected.y, 0.5f);
    EXPECT_LE(std::abs(point.x - bPosition.x), 0.5f);
    EXPECT_LE(std::abs(point.z - bPosition.z), 0.5f);
    EXPECT_NEAR(point.y, kPieceY, 0.16f);

    // The holder finishes its quarter turn alone; A stays put and gets no free time.
    StepTo(tap + kTurnFrames + 5);
    EXPECT_TRUE(Near(Holder("A").transform().right(), Vec3(0, 0, -1), 1e-4f));
    EXPECT_TRUE(Near(Holder("A").transform().forward(), Vec3(0, 1, 0), 1e-4f));
    EXPECT_TRUE(Near(a->transform().position(), aPosition, 1e-5f));
    EXPECT_TRUE(SameRotation(a->transform().rotation(), aRotation));
    EXPECT_FALSE(ShapeOf("A").isRotating);
    EXPECT_FALSE(ShapeOf("A").didHitSomething);
    game.StepSeconds(1.0);
    EXPECT_TRUE(Body("A").isKinematic) << "a struck turn hands nothing to physics";
    EXPECT_TRUE(Near(a->transform().position(), aPosition, 1e-5f));
    EXPECT_TRUE(Near(b->transform().position(), bPosition, 1e-5f));
    EXPECT_EQ(game.Plays("general_2_strike"), 1);
    EXPECT_EQ(Failures(), 1);
    EXPECT_FALSE(Marker().activeSelf()) << "the marker hides 1 s after the hit";
    EXPECT_FALSE(gc().alreadyFailed);
}

// A three-cell bar turning about its middle, with a resting cell ahead of each end, placed point-
// symmetrically so that both ends strike in the same physics step.
TEST_F(ShapeRotation, TwoStrikesInOneTurnPlaceTheMarkerForTheFirstOnly) {
    LevelLayout layout;
    layout.moves = 3;
    layout.pieces = {{"A", 0, 0, {{0, -1, "TapOBJ"}, {0, 0, "Shape"}, {0, 1, "TapOBJ"}}},
                     Single("B", 1.45f, 0.2f),
                     Single("C", -1.45f, -0.2f)};
    ASSERT_NO_FATAL_FAILURE(Start(layout));
    auto* contacts = Shape("A")->AddComponent<ShapeContactLog>();
    Tap(0, 0);
    for (int i = 0; i < kTurnFrames && game.Plays("general_2_strike") == 0; ++i) game.Step();
    ASSERT_EQ(game.Plays("general_2_strike"), 1);
    ASSERT_EQ(contacts->entries.size(), 2u) << "both ends must meet their neighbours in one step";
    EXPECT_EQ(contacts->entries[0].frame, contacts->entries[1].frame);
    EXPECT_NE(contacts->entries[0].other, contacts->entries[1].other);

    const Vec2 first = MarkerPositionFor(contacts->entries[0].point);
    const Vec2 second = MarkerPositionFor(contacts->entries[1].point);
    ASSERT_GT(glm::length(first - second), 100.0f) << "the two contacts must be told apart on screen";
    EXPECT_TRUE(Marker().activeSelf());
    EXPECT_NEAR(MarkerPosition().x, first.x, 0.5f);
    EXPECT_NEAR(MarkerPosition().y, first.y, 0.5f);
    game.StepSeconds(0.6);
    EXPECT_EQ(game.Plays("general_2_strike"), 1);
    EXPECT_EQ(Failures(), 1);
    EXPECT_EQ(gc().movesCount, 2);
    EXPECT_NEAR(MarkerPosition().x, first.x, 0.5f) << "nothing moved the marker later";
}

// ---- the free time after a clean turn ----

// A single cell over a hole, with a shelf under the hole above the holder's trigger: after a clean
// turn it drops onto the shelf and is never released.
LevelLayout ShelfLevel(int moves) {
    LevelLayout layout;
    layout.moves = moves;
    layout.pieces = {Single("F", 0, 0)};
    layout.holes = {{0, 0}};
    layout.extra =
        R"({"name": "Shelf", "position": [0, -0.45, 0], "components": [{"type": "BoxCollider", "size": [1, 0.1, 1]}]})";
    return layout;
}

TEST_F(ShapeRotation, CleanTurnFreesTheShapeFor3_5sThenFreezesItWhereItIs) {
    ASSERT_NO_FATAL_FAILURE(Start(ShelfLevel(3)));
    GameObject* f = Shape("F");
    const Vec3 start = f->transform().position();
    ASSERT_TRUE(Body("F").isKinematic);
    ASSERT_EQ(Body("F").constraints, RigidbodyConstraints::All);
    const int tap = Tap(0, 0);
    const int turned = tap + kTurnFrames - 1;  // the turn's last update
    StepTo(turned);
    EXPECT_TRUE(Body("F").isKinematic) << "still turning";
    game.Step();
    EXPECT_FALSE(Body("F").isKinematic);
    EXPECT_EQ(Body("F").constraints, kAuthored);
    EXPECT_EQ(f->transform().parent(), ShapesParent());
    EXPECT_TRUE(Near(f->transform().right(), Vec3(0, 0, -1), 1e-4f)) << "the piece turned with its holder";

    // Free: it drops onto the shelf, along y only.
    StepTo(turned + 60);
    const Vec3 dropped = f->transform().position();
    EXPECT_NEAR(dropped.y, -0.25f, 0.05f);
    EXPECT_NEAR(dropped.x, start.x, 1e-4f);
    EXPECT_NEAR(dropped.z, start.z, 1e-4f);
    EXPECT_TRUE(Near(f->transform().right(), Vec3(0, 0, -1), 1e-4f));
    EXPECT_FALSE(ShapeOf("F").finished);

    // The budget runs out elsewhere, with no scheduled failure: only the return to rest can find it.
    gc().movesCount = 0;
    const int rest = turned + 210;  // 3.5 s of real time after the turn
    StepTo(rest - 3);
    EXPECT_FALSE(Body("F").isKinematic);
    StepTo(rest + 3);
    EXPECT_TRUE(Body("F").isKinematic);
    EXPECT_EQ(Body("F").constraints, RigidbodyConstraints::All);
    EXPECT_TRUE(Near(f->transform().position(), dropped, 1e-3f)) << "frozen where it lies";
    EXPECT_FALSE(gc().alreadyFailed);
    StepTo(rest + 10);  // the failure check schedules the failure 0.1 s later
    EXPECT_TRUE(gc().alreadyFailed);
    EXPECT_EQ(Screen(), UiFlowKit::Screen::GameOver);
    game.StepSeconds(2.0);
    EXPECT_TRUE(Near(f->transform().position(), dropped, 1e-3f));
}

TEST_F(ShapeRotation, LastMoveOnACleanTurnFailsTheLevelOnce2_1sAfterTheTap) {
    ASSERT_NO_FATAL_FAILURE(Start(ShelfLevel(1), /*boot=*/true));
    auto failReports = [&] {
        int n = 0;
        for (const AnalyticsCall& c : game.analytics->Of(AnalyticsCallKind::CustomEvent))
            n += c.name == "level_fail";
        return n;
    };
    auto finishedReports = [&] { return game.analytics->Count(AnalyticsCallKind::GameFinished); };
    const int tap = Tap(0, 0);
    EXPECT_EQ(gc().movesCount, 0);
    StepTo(tap + 120);  // 2.0 s
    EXPECT_FALSE(gc().alreadyFailed);
    EXPECT_EQ(Screen(), UiFlowKit::Screen::Game);
    StepTo(tap + 132);  // 2.2 s
    EXPECT_TRUE(gc().alreadyFailed);
    EXPECT_EQ(Screen(), UiFlowKit::Screen::GameOver);
    EXPECT_FALSE(InputManager::INSTANCE->enabled());
    EXPECT_EQ(failReports(), 1);
    EXPECT_EQ(finishedReports(), 1);
    EXPECT_FALSE(Body("F").isKinematic) << "the free time runs on past the failure";

    // The return to rest, 3.5 s after the turn, runs its failure check on a failed level.
    StepTo(tap + kTurnFrames + 210 + 30);
    EXPECT_TRUE(Body("F").isKinematic);
    EXPECT_TRUE(gc().alreadyFailed);
    EXPECT_FALSE(gc().alreadyLevelComplete);
    EXPECT_EQ(failReports(), 1);
    EXPECT_EQ(finishedReports(), 1);
    EXPECT_EQ(Screen(), UiFlowKit::Screen::GameOver);
}

// ---- taps and the move budget ----

// A two-cell piece on a whole board with nothing in reach: every turn is clean and it never drops.
LevelLayout OpenLevel(int moves) {
    LevelLayout layout;
    layout.moves = moves;
    layout.pieces = {{"S", 0, 0, {{0, 0, "Shape"}, {1, 0, "TapOBJ"}, {-1, 0, "Untagged"}}}};
    return layout;
}

Vec3 OuterCell(GameObject* shape) {
    return shape->transform().Find("Cell1")->position();
}

TEST_F(ShapeRotation, HolderTurnsAccumulateToThreeQuartersAfterThreeTaps) {
    ASSERT_NO_FATAL_FAILURE(Start(OpenLevel(4)));
    GameObject* s = Shape("S");
    EXPECT_TRUE(Near(OuterCell(s), Vec3(1, kPieceY, 0), 1e-4f));
    const Vec3 expectedCell[] = {{0, 0, -1}, {-1, 0, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        const int tap = Tap(0, 0);
        StepTo(tap + kTurnFrames + 9);  // the turn has ended; the next tap lands in the free time
        EXPECT_FALSE(ShapeOf("S").isRotating);
        EXPECT_NEAR(OuterCell(s).x, expectedCell[i].x, 1e-3f) << "turn " << i + 1;
        EXPECT_NEAR(OuterCell(s).z, expectedCell[i].z, 1e-3f) << "turn " << i + 1;
    }
    const Transform& holder = Holder("S").transform();
    EXPECT_TRUE(Near(holder.right(), Vec3(0, 0, 1), 1e-4f)) << "270 degrees about the holder's own z axis";
    EXPECT_TRUE(Near(holder.forward(), Vec3(0, 1, 0), 1e-4f));
    EXPECT_TRUE(
        SameRotation(holder.localRotation(), EulerToQuat(Vec3(-90, 0, 0)) * EulerToQuat(Vec3(0, 0, 270))));
    EXPECT_EQ(s->transform().parent(), ShapesParent());
    EXPECT_EQ(gc().movesCount, 1);
    EXPECT_EQ(game.Plays("general_4_turn"), 3);
    EXPECT_EQ(game.Plays("general_2_strike"), 0);
}

TEST_F(ShapeRotation, TapInTheFreeTimeTurnsAgainAndATapWithNoMovesDoesNothing) {
    ASSERT_NO_FATAL_FAILURE(Start(OpenLevel(2)));
    GameObject* s = Shape("S");
    const int first = Tap(0, 0);
    StepTo(first + 80);
    ASSERT_FALSE(Body("S").isKinematic) << "in the free time of the first turn";
    ASSERT_TRUE(InputManager::INSTANCE->enabled());

    const int second = Tap(0, 0);
    EXPECT_TRUE(ShapeOf("S").isRotating) << "a tap in the free time starts a new turn";
    EXPECT_EQ(gc().movesCount, 0);
    EXPECT_EQ(game.Plays("general_4_turn"), 2);
    EXPECT_EQ(Turns(), 2);
    StepTo(second + kTurnFrames + 3);
    EXPECT_FALSE(ShapeOf("S").isRotating);
    EXPECT_NEAR(OuterCell(s).x, -1, 1e-3f);
    EXPECT_NEAR(OuterCell(s).z, 0, 1e-3f);
    EXPECT_FALSE(Body("S").isKinematic) << "the second turn was clean too";

    // No moves left: the tap is refused before anything happens, while the tap input is still on.
    ASSERT_TRUE(InputManager::INSTANCE->enabled());
    ASSERT_FALSE(gc().alreadyFailed);
    Tap(0, 0);
    EXPECT_FALSE(ShapeOf("S").isRotating);
    game.StepSeconds(0.5);
    EXPECT_EQ(gc().movesCount, 0);
    EXPECT_EQ(game.Plays("general_4_turn"), 2);
    EXPECT_EQ(Turns(), 2);
    EXPECT_EQ(Failures(), 0);
    EXPECT_EQ(game.Plays("general_2_strike"), 0);
    EXPECT_NEAR(OuterCell(s).x, -1, 1e-3f);
    EXPECT_NEAR(OuterCell(s).z, 0, 1e-3f);

    // The first turn's return to rest is still pending and freezes the piece inside the second
    // turn's free time.
    const int firstRest = first + kTurnFrames - 1 + 210;
    StepTo(firstRest - 3);
    EXPECT_FALSE(Body("S").isKinematic);
    StepTo(firstRest + 3);
    EXPECT_TRUE(Body("S").isKinematic);
    EXPECT_EQ(Body("S").constraints, RigidbodyConstraints::All);
}

struct IgnoredTap {
    const char* name;
    float x, z;
    const char* target;  // the collider the tap's sphere cast meets
    bool turns;
    friend void PrintTo(const IgnoredTap& row, std::ostream* os) { *os << row.name; }
};

using ShapeRotationTaps = ShapeRotationTable<IgnoredTap>;

TEST_P(ShapeRotationTaps, OnlyAShapesTaggedCellsTurnIt) {
    const IgnoredTap& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(OpenLevel(3)));
    ASSERT_EQ(TapTarget(row.x, row.z), row.target);
    const Quat holder = Holder("S").transform().localRotation();
    Tap(row.x, row.z);
    game.StepSeconds(0.5);
    EXPECT_EQ(gc().movesCount, row.turns ? 2 : 3);
    EXPECT_EQ(game.Plays("general_4_turn"), row.turns ? 1 : 0);
    EXPECT_EQ(Turns(), row.turns ? 1 : 0);
    EXPECT_EQ(SameRotation(Holder("S").transform().localRotation(), holder), !row.turns);
}

INSTANTIATE_TEST_SUITE_P(Shape, ShapeRotationTaps,
                         ::testing::Values(IgnoredTap{"BoardCell", -2, 2, "Cell_1_5", false},
                                           IgnoredTap{"UntaggedColliderOfAShape", -1, 0, "Rim2", false},
                                           IgnoredTap{"TapObjCell", 1, 0, "Cell1", true},
                                           IgnoredTap{"ShapeCell", 0, 0, "Cell0", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- release and counting ----

// A two-cell piece whose cells are both "Shape", over a slot that fits it after one turn, with its
// own holder's trigger 2 below the pivot; a second piece's holder trigger sits 0.9 below that same
// pivot, so the falling piece passes through the other trigger first.
LevelLayout DropLevel(int moves) {
    LevelLayout layout;
    layout.moves = moves;
    PieceLayout d{"D", 0, 0, {{0, 0, "Shape"}, {1, 0, "Shape"}}, Vec3(0, -2, 0)};
    PieceLayout e = Single("E", 2, 2);
    e.trigger = Vec3(-2, -0.9f, -2);
    layout.pieces = {d, e};
    layout.holes = {{0, 0}, {0, -1}};
    return layout;
}

TEST_F(ShapeRotation, OwnHolderTriggerReleasesTheShapeAndBothCellsAreCounted) {
    ASSERT_NO_FATAL_FAILURE(Start(DropLevel(3)));
    GameObject* d = Shape("D");
    Level* level = gc().levelManager->curLevel.Get();
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->colorBasesAmount, 2);
    Collider* ownTrigger = Holder("D").GetComponent<Collider>();
    Collider* otherTrigger = Holder("E").GetComponent<Collider>();
    Tap(0, 0);

    // Through the other piece's holder trigger: heard of, and nothing more.
    for (int i = 0; i < 120 && !game.log.Contains("Holder_E"); ++i) game.Step();
    ASSERT_TRUE(game.log.Contains("Holder_E")) << "the piece never reached the other holder's trigger";
    EXPECT_FALSE(ShapeOf("D").finished);
    EXPECT_TRUE(ShapeOf("D").enabled());
    EXPECT_EQ(d->transform().parent(), ShapesParent());
    EXPECT_TRUE(otherTrigger->enabled());
    EXPECT_TRUE(ownTrigger->enabled());
    EXPECT_EQ(Body("D").constraints, kAuthored);
    EXPECT_EQ(game.Plays("general_5_release"), 0);

    // Into its own.
    for (int i = 0; i < 120 && !ShapeOf("D").finished; ++i) game.Step();
    ASSERT_TRUE(ShapeOf("D").finished) << "the piece never reached its holder's trigger";
    EXPECT_EQ(d->transform().parent(), nullptr) << "released to the scene root";
    EXPECT_FALSE(ownTrigger->enabled());
    EXPECT_TRUE(otherTrigger->enabled());
    EXPECT_TRUE(ShapeOf("D").isRotating);
    EXPECT_FALSE(ShapeOf("D").enabled());
    EXPECT_FALSE(Body("D").isKinematic);
    EXPECT_EQ(Body("D").constraints, RigidbodyConstraints::None);
    EXPECT_EQ(game.Plays("general_5_release"), 1);
    const float releasedZ = d->transform().position().z;
    game.Step();
    EXPECT_NEAR(Body("D").velocity.z, 3.0f, 0.1f) << "an impulse of 3 toward +z on a body of mass 1";
    game.StepSeconds(0.25);
    EXPECT_GT(Holder("D").transform().localScale().x, 0.05f);
    EXPECT_LT(Holder("D").transform().localScale().x, 0.95f);
    EXPECT_GT(d->transform().position().z, releasedZ + 0.5f);
    game.StepSeconds(0.3);
    EXPECT_TRUE(Near(Holder("D").transform().localScale(), Vec3(0), 1e-6f)) << "shrunk away in 0.5 s";
    EXPECT_TRUE(Near(Holder("E").transform().localScale(), Vec3(1), 1e-6f));

    // Both "Shape" cells land in the trough: two counts, each once.
    for (int i = 0; i < 180 && level->validColorBases < 2; ++i) game.Step();
    EXPECT_EQ(level->validColorBases, 2);
    EXPECT_FALSE(d->transform().Find("Cell0")->gameObject().activeSelf());
    EXPECT_FALSE(d->transform().Find("Cell1")->gameObject().activeSelf());
    EXPECT_TRUE(gc().alreadyLevelComplete) << "two counts complete a level of two pieces";
    game.StepSeconds(1.0);
    EXPECT_EQ(level->validColorBases, 2);
    EXPECT_EQ(game.Plays("general_5_release"), 1);
}

// ---- after the level has ended ----

struct LevelEnd {
    const char* name;
    int moves;
    bool complete;  // complete the level by dropping D; else fail it by turning E with the last move
    friend void PrintTo(const LevelEnd& row, std::ostream* os) { *os << row.name; }
};

using ShapeRotationAfterEnd = ShapeRotationTable<LevelEnd>;

TEST_P(ShapeRotationAfterEnd, TapsDoNothing) {
    const LevelEnd& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(DropLevel(row.moves)));
    if (row.complete) {
        Tap(0, 0);
        for (int i = 0; i < 300 && !gc().alreadyLevelComplete; ++i) game.Step();
        ASSERT_TRUE(gc().alreadyLevelComplete);
    } else {
        Tap(2, 2);
        game.StepSeconds(2.2);
        ASSERT_TRUE(gc().alreadyFailed);
    }
    EXPECT_FALSE(InputManager::INSTANCE->enabled());
    ASSERT_FALSE(ShapeOf("E").isRotating);
    // Moves to spare, so that only the switched-off tap input can refuse the tap.
    gc().movesCount = 5;
    const int plays = game.Plays("general_4_turn");
    const int turns = Turns();
    const Quat holder = Holder("E").transform().localRotation();
    Tap(2, 2);
    EXPECT_FALSE(ShapeOf("E").isRotating);
    game.StepSeconds(0.5);
    EXPECT_EQ(gc().movesCount, 5);
    EXPECT_EQ(game.Plays("general_4_turn"), plays);
    EXPECT_EQ(Turns(), turns);
    EXPECT_TRUE(SameRotation(Holder("E").transform().localRotation(), holder));
}

INSTANTIATE_TEST_SUITE_P(Shape, ShapeRotationAfterEnd,
                         ::testing::Values(LevelEnd{"Complete", 3, true}, LevelEnd{"Fail", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
