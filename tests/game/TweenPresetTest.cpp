// Authored animations (single tweens, marker chains, the jump arc) and doors, on small scenes stepped
// in exact 1/60 s frames.
#include <gtest/gtest.h>

#include <string>

#include "game/objects/DoorMechanic.h"
#include "game/objects/TweenAnimEditor.h"
#include "platform/render/MeshRenderer.h"
#include "platform/tween/TweenSystem.h"
#include "support/GameFixture.h"

using namespace tether;
using namespace tether::game;
using tether::testing::GameFixture;

namespace {

// Tolerance for values at rest after a tween. Values sampled on the way get wider limits, about
// the distance covered in one or two frames.
constexpr float kEps = 1e-3f;

// Writes a vector as a JSON array. std::to_string keeps six decimals, so 1/3 arrives in the scene
// as 0.333333.
std::string V(Vec3 v) {
    return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "]";
}

// One scene object as JSON text, without a trailing comma. Callers that need several join them
// with commas themselves.
std::string Marker(const std::string& name, Vec3 pos, Vec3 rot = {0, 0, 0}, Vec3 scale = {1, 1, 1}) {
    return R"({"name": ")" + name + R"(", "position": )" + V(pos) + R"(, "rotation": )" + V(rot) +
           R"(, "scale": )" + V(scale) + "}";
}

// A scene with markers M0..M2 and an object "Mover" carrying the given TweenAnimEditor fields.
void LoadPreset(GameFixture& game, const std::string& editorFields, const std::string& markers) {
    // Both texts are spliced in next to fixed commas, so neither may be empty or end with a comma,
    // or the JSON breaks. Mover is given no position and therefore starts at the origin, which the
    // tests rely on.
    game.AddFile("scenes/Preset.json", R"({"objects": [)" + markers + R"(,
        {"name": "Mover", "components": [{"type": "TweenAnimEditor", )" +
                                           editorFields + R"(}]}]})");
    game.Load("Preset");
}

// The reference belongs to the loaded scene, so fetch it again after another Load. A scene without
// a Mover is not handled.
Transform& Mover(GameFixture& game) {
    return game.world().Find("Mover")->transform();
}

// M1 and M2 differ in position, rotation and scale alike, so the same pair serves each animation
// type: a move ends at (4, 0, 6), a local rotation at (0, 0, 0) and a scale at (3, 1, 1).
const std::string kMarkers = Marker("M0", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}) + "," +
                             Marker("M1", {4, 0, 0}, {0, 90, 0}, {2, 2, 2}) + "," +
                             Marker("M2", {4, 0, 6}, {0, 0, 0}, {3, 1, 1});

}  // namespace

TEST(TweenPreset, WithoutAnimateOnStartNothingMovesUntilAsked) {
    GameFixture game;
    LoadPreset(
        game,
        R"("animType": "Move", "A": "M1", "B": "M2", "tweenSettings": {"duration": 0.5, "ease": "Linear"})",
        kMarkers);
    // 40 frames are 0.67 s, longer than the 0.5 s tween, so one that started unasked would have
    // reached M2 by now.
    game.Step(40);
    EXPECT_NEAR(glm::length(Mover(game).position()), 0, kEps);
    game.world().Find("Mover")->GetComponent<TweenAnimEditor>()->AnimateThis();
    // The tween takes 30 frames; the extra one leaves room for the frame in which it settles.
    game.Step(31);
    EXPECT_NEAR(glm::length(Mover(game).position() - Vec3(4, 0, 6)), 0, kEps);
}

// Each animation type tweens its own property from A's value to B's, read when the tween is made.
TEST(TweenPreset, EachTypeTweensItsPropertyFromAToB) {
    struct Case {
        const char* type;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        Vec3 (*read)(const Transform&);
        Vec3 end;
    } cases[] = {
        {"Move", [](const Transform& t) { return t.position(); }, {4, 0, 6}},
        {"MoveLocal", [](const Transform& t) { return t.localPosition(); }, {4, 0, 6}},
        {"RotateLocal", [](const Transform& t) { return t.localEulerAngles(); }, {0, 0, 0}},
        {"Scale", [](const Transform& t) { return t.localScale(); }, {3, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        GameFixture game;
        LoadPreset(
            game,
            std::string(R"("animType": ")") + c.type +
                R"(", "animateOnStart": true, "A": "M1", "B": "M2", "tweenSettings": {"duration": 1, "ease": "Linear"})",
            kMarkers);
        game.Step(30);  // halfway
        // Halfway a move is at (4, 0, 3), a rotation at 45 degrees and a scale at (2.5, 1.5, 1.5),
        // each well over 0.1 from its end. A preset that jumped straight to B would give a
        // distance of 0.
        Vec3 mid = c.read(Mover(game));
        game.Step(31);
        EXPECT_NEAR(glm::length(c.read(Mover(game)) - c.end), 0, kEps);
        EXPECT_GT(glm::length(mid - c.end), 0.1f) << "the value was still on its way at half time";
    }
}

TEST(TweenPreset, ScaleChainGoesThroughEveryMarkerInOrder) {
    GameFixture game;
    LoadPreset(game, R"("animType": "Scale", "animateOnStart": true, "isSequence": true,
                        "SequencePoints": ["M0", "M1", "M2"], "tweenSettings": {"duration": 0.5, "ease": "Linear"})",
               kMarkers);
    game.Step(15);  // halfway through M0 -> M1
    // The duration counts for each leg, not for the whole chain, so 15 frames are half of the
    // first 30. The limit of 0.06 allows one frame of drift: 1/30 on each of three axes is a
    // distance of about 0.058.
    EXPECT_NEAR(glm::length(Mover(game).localScale() - Vec3(1.5f, 1.5f, 1.5f)), 0, 0.06f);
    game.Step(30);  // halfway through M1 -> M2
    EXPECT_NEAR(glm::length(Mover(game).localScale() - Vec3(2.5f, 1.5f, 1.5f)), 0, 0.06f);
    // 15 + 30 + 16 makes 61 frames, one more than the two legs need.
    game.Step(16);
    EXPECT_NEAR(glm::length(Mover(game).localScale() - Vec3(3, 1, 1)), 0, kEps);
}

TEST(TweenPreset, ChainWithOneMarkerMovesNothing) {
    GameFixture game;
    LoadPreset(game,
               R"("animType": "Move", "animateOnStart": true, "isSequence": true, "SequencePoints": ["M2"])",
               kMarkers);
    // The only marker stands at (4, 0, 6), so this catches a jump straight to it as well as a
    // tween towards it.
    game.Step(60);
    EXPECT_NEAR(glm::length(Mover(game).position()), 0, kEps);
}

// An endless chain belongs to its object: reloading the scene ends it with no tween left behind.
TEST(TweenPreset, EndlessChainEndsWithItsScene) {
    GameFixture game;
    LoadPreset(game, R"("animType": "Move", "animateOnStart": true, "isSequence": true, "sequenceCycles": -1,
                        "SequencePoints": ["M0", "M1", "M2"], "tweenSettings": {"duration": 0.25})",
               kMarkers);
    // Two legs of 0.25 s make a pass of 30 frames, so the chain has gone round three times and
    // must still be active.
    game.Step(100);
    // This reference is used again after the next Load, so it counts on the tween system belonging
    // to the world and outliving the scene.
    TweenSystem& tweens = TweenSystem::Of(game.world());
    EXPECT_GT(tweens.ActiveCount(), 0u);
    game.AddFile("scenes/Empty.json", R"({"objects": [{"name": "Nothing"}]})");
    game.Load("Empty");
    // The old scene and its tweens get a few frames to go away before the count is taken.
    game.Step(3);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

// Each jump starts at the origin, so the expected peak is a height in the world and not one
// relative to the start.
struct JumpCase {
    const char* name;
    Vec3 end;
    int hops;
    float height;
    float expectedPeak;  // highest y seen
};

// x and z glide linearly for the whole duration while y hops; each hop peaks `height` above the higher of
// its own two ends.
TEST(TweenPreset, JumpArc) {
    // The key rises 3 above its higher end at 1, which makes 4. Downhill, the first hop starts at
    // 0 and peaks at 1, and the later one starts lower and stays below that. Without hops the end
    // height of 5 is ignored and y stays 0.
    const JumpCase cases[] = {
        {"one hop, like a key", {6, 1, 3}, 1, 3, 4},
        {"downhill: peaks above the hop's start", {6, -2, 3}, 2, 1, 1},
        {"no hop keeps the height", {6, 5, 3}, 0, 3, 0},
    };
    for (const JumpCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameFixture game;
        // The component is there but starts nothing, as animateOnStart is not given; Jump is
        // called directly on the transform. The marker is needed only to keep the scene text
        // valid.
        LoadPreset(game, R"("animType": "Move")", Marker("M0", {0, 0, 0}));
        Transform& t = Mover(game);
        Sequence jump = TweenAnimEditor::Jump(t, c.end, 1.2f, c.height, c.hops);
        bool completed = false;
        jump.OnComplete([&] { completed = true; });
        float peak = -1e9f;
        // 72 frames are exactly the 1.2 s of the jump, so it must complete on its last frame with
        // none to spare.
        for (int f = 0; f < 72; ++f) {
            game.Step();
            peak = std::max(peak, t.position().y);
            // Frame 35 is the 36th step, half of 72, so x should be half of 6. One frame moves x
            // by 0.083, just inside the limit of 0.1.
            if (f == 35) {
                EXPECT_NEAR(t.position().x, 3, 0.1f) << "x moves at constant speed";
            }
        }
        EXPECT_TRUE(completed);
        EXPECT_NEAR(peak, c.expectedPeak, 0.05f);
        const float endY = c.hops >= 1 ? c.end.y : 0;
        EXPECT_NEAR(glm::length(t.position() - Vec3(c.end.x, endY, c.end.z)), 0, kEps);
    }
}

// Two hops over 1.2 s are four vertical tweens of 0.3 s each: up (easing out) to 1 above the higher
// end of the first hop, down (easing in) to its end, and the same for the second.
TEST(TweenPreset, TwoHopsAreFourVerticalQuarters) {
    GameFixture game;
    LoadPreset(game, R"("animType": "Move")", Marker("M0", {0, 0, 0}));
    Transform& t = Mover(game);
    TweenAnimEditor::Jump(t, {6, -2, 3}, 1.2f, 1, 2);
    struct Sample {
        int frame;
        float y;
    };
    // Hop ends at 0 -> -1 -> -2, peaks at 1 and 0; halfway up an out-quad is 3/4 of the way, halfway
    // down an in-quad 1/4.
    const Sample samples[] = {{9, 0.75f},   {18, 1}, {27, 0.5f},  {36, -1},
                              {45, -0.25f}, {54, 0}, {63, -0.5f}, {72, -2}};
    int frame = 0;
    for (const Sample& s : samples) {
        game.Step(s.frame - frame);
        frame = s.frame;
        EXPECT_NEAR(t.position().y, s.y, 0.01f) << "frame " << s.frame;
        EXPECT_NEAR(t.position().x, 6.0f * float(s.frame) / 72, 0.01f) << "frame " << s.frame;
    }
}

// ---- doors ----

namespace {

void LoadDoor(GameFixture& game) {
    // The closed position is not among the fields: it is where the panel stands in the scene,
    // local (3, 0, 0), and closing brings it back there. Opening takes 1 s and closing 0.5 s, so
    // the tests can tell which settings were used.
    game.AddFile("scenes/Door.json", R"({"objects": [
        {"name": "Door", "components": [{"type": "DoorMechanic", "doorToOpen": "Door/Panel", "openDirection": [0, 0, 0],
            "tweenSettings": {"duration": 1, "ease": "Linear"}, "tweenSettingsClose": {"duration": 0.5, "ease": "Linear"},
            "curColor": [0.2, 0.4, 1, 1], "switchMesh": "Door/Switch"}],
         "children": [
            {"name": "Panel", "position": [3, 0, 0], "components": [{"type": "MeshRenderer", "shape": {"kind": "box", "size": [1, 1, 1]}}]},
            {"name": "Switch", "position": [0, 0, 2], "components": [{"type": "MeshRenderer", "shape": {"kind": "box", "size": [1, 1, 1]}}]}]}]})");
    game.Load("Door");
}

DoorMechanic& Door(GameFixture& game) {
    return *game.world().Find("Door")->GetComponent<DoorMechanic>();
}
Transform& Panel(GameFixture& game) {
    return game.world().Find("Door/Panel")->transform();
}
Color SwitchColor(GameFixture& game) {
    return game.world().Find("Door/Switch")->GetComponent<MeshRenderer>()->DrawColor();
}

}  // namespace

// openDirection is the open position itself: (0, 0, 0) opens to the parent's origin. The switch turns
// at once; the panel follows its tween.
TEST(Door, OpensToItsOpenPositionAndShowsItsColourAtOnce) {
    GameFixture game;
    LoadDoor(game);
    // The panel wears the door's colour from the start, while the switch stays white until the
    // door opens.
    EXPECT_EQ(SwitchColor(game), Color::White());
    EXPECT_EQ(game.world().Find("Door/Panel")->GetComponent<MeshRenderer>()->DrawColor(),
              Color(0.2f, 0.4f, 1, 1));
    Door(game).OpenDoor();
    EXPECT_EQ(SwitchColor(game), Color(0.2f, 0.4f, 1, 1));
    // No frame has passed since OpenDoor, so the panel must still be at its closed place.
    EXPECT_NEAR(Panel(game).localPosition().x, 3, kEps);
    game.Step(61);
    EXPECT_NEAR(glm::length(Panel(game).localPosition()), 0, kEps);
}

// Closed while still opening: the opening stops and the door goes back from where it was.
TEST(Door, ClosedMidwayTurnsBackFromWhereItIs) {
    GameFixture game;
    LoadDoor(game);
    Door(game).OpenDoor();
    game.Step(30);
    const float midway = Panel(game).localPosition().x;
    // 30 of the 60 opening frames take x from 3 halfway to 0.
    EXPECT_NEAR(midway, 1.5f, 0.1f);
    Door(game).CloseDoor();
    EXPECT_EQ(SwitchColor(game), Color::White());
    game.Step(15);  // a quarter of the way back over 0.5 s: 1.5 -> 3
    // The closing tween spends its full 0.5 s on whatever distance is left, so 15 of its 30 frames
    // cover half of it: 1.5 + (3 - 1.5) * 0.5 = 2.25.
    EXPECT_NEAR(Panel(game).localPosition().x, midway + (3 - midway) * 0.5f, 0.1f);
    // 35 frames in all are more than the 30 of the closing tween. An opening tween still running
    // would pull the panel away from 3.
    game.Step(20);
    EXPECT_NEAR(Panel(game).localPosition().x, 3, kEps);
}
