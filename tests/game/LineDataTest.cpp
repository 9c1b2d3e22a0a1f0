// Broken level data of the line puzzle: `--validate` names file, object path and field of every
// fault, and an object that reaches the game anyway logs one line and stays inert.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "LineLevel.h"
#include "app/Engine.h"
#include "game/objects/DoorMechanic.h"
#include "game/objects/EndPoint.h"
#include "game/shapes/ShapeObject.h"
#include "support/TempFolder.h"

using namespace tether;
using namespace tether::game;
using namespace tether::testing::line;
using tether::testing::GameFixture;

namespace {

namespace fs = std::filesystem;

// The shipped assets with both line test levels added under levels/, in `temp`.
fs::path AssetsWithLineLevels(const test::TempFolder& temp) {
    const fs::path dir = fs::path(temp.path) / "assets";
    // The recursive option brings the subfolders over too; `copy_file` below needs `levels` to
    // exist in the copy, since it creates no folders itself.
    fs::copy(TETHER_ASSETS_DIR, dir, fs::copy_options::recursive);
    for (const char* name : {"line_level.json", "line_level_broken.json"})
        fs::copy_file(fs::path(TETHER_SOURCE_DIR) / "tests/game/levels" / name, dir / "levels" / name);
    return dir;
}

// The engine checks a private copy of the assets, and the test holds its report against `expected`
// in both directions: each expected fault must be reported, and the equal count leaves no room for
// extra ones.
TEST(LineData, ValidateNamesFileObjectAndFieldOfEveryFault) {
    test::TempFolder temp{"tether_line_assets"};
    // This must stop the test before the copy is made: with an empty path, `dir` would be the
    // relative folder "assets", and `remove_all` below would delete that from the working
    // directory.
    ASSERT_FALSE(temp.path.empty());
    const fs::path dir = AssetsWithLineLevels(temp);
    std::vector<std::string> errors;
    {
        EngineOptions o;
        o.headless = true;
        o.dataDir = "-";
        o.assetsDir = dir.string();
        o.logToFile = false;
        Engine engine(o);
        engine.ValidateAssets(errors);
    }
    // Runs after the inner block has destroyed the engine, so the folder is not pulled away from
    // under it. `errors` is declared outside that block and survives.
    fs::remove_all(dir);
    const std::string file = "levels/line_level_broken.json: ";
    // The two `detectionSteps` faults sit just outside either end of the range 2 to 100, at 1 and
    // 101. The two `maxChainLength` faults cover zero and a negative number.
    const std::vector<std::string> expected = {
        file + "Level/Red/Base: handle: missing (required by ColorBase)",
        file + "Level/Blue/Base: detectionSteps: must be 2 to 100, not 1",
        file + "Level/Yellow/Base: detectionSteps: must be 2 to 100, not 101",
        file + "Level/Green/Base: maxChainLength: must be a positive number, not 0",
        file + "Level/Purple/Base: maxChainLength: must be a positive number, not -2.5",
        file +
            "Level/Obstacles/RedPost: polygonCollider: the object carries no PolygonCollider2D (the "
            "obstacle's outline)",
        file + "Level/Yellow/Pillars/P0: renderer: must not be empty (required by Pillar)",
        file + "Level/Red/EndPoint: targetAdditionalMechanic: missing (isDoorMechanic names a door to open)",
    };
    // Matches the end of a reported line, so anything printed before "levels/" is accepted, while
    // the object path, field and wording must agree exactly.
    auto reported = [&](const std::string& tail) {
        return std::any_of(errors.begin(), errors.end(), [&](const std::string& e) {
            return e.size() >= tail.size() && e.ends_with(tail);
        });
    };
    for (const std::string& e : expected)
        EXPECT_TRUE(reported(e)) << e << "\nreported:\n" << ::testing::PrintToString(errors);
    // Nothing else: the good level and the shipped assets are clean.
    EXPECT_EQ(errors.size(), expected.size()) << ::testing::PrintToString(errors);
}

// Runs in the line level and reads the game's log to see which objects declared themselves inert.
class BrokenAtRunTime : public LineLevelTest {
  protected:
    // Counts lines that start with `prefix` and end in "stays inert". A short prefix such as
    // "ColorBase on LooseBase" also catches a second line with different wording, which a full one
    // would miss.
    int Inert(const std::string& prefix) {
        return int(std::count_if(game.log.lines.begin(), game.log.lines.end(), [&](const std::string& l) {
            return l.rfind(prefix, 0) == 0 && l.ends_with("stays inert");
        }));
    }
};

// The object is active when the component is added, so the data check has already logged by the
// time `AddComponent` returns. The calls after that must neither crash, change the move count nor
// log again.
TEST_F(BrokenAtRunTime, BaseWithoutItsReferencesLogsOnceAndDoesNothing) {
    GameObject* o = game.world().CreateObject("LooseBase");
    auto* base = o->AddComponent<ColorBase>();
    ASSERT_EQ(Inert("ColorBase on LooseBase: handle: missing; lineCollider: missing;"), 1)
        << game.log.lines.back();
    // The same log line carries the further problems: a fresh base has a `maxChainLength` of 0,
    // reported along with the missing references.
    EXPECT_TRUE(game.log.lines.back().find("maxChainLength: must be a positive number, not 0") !=
                std::string::npos);
    // Taken before the calls below because breaking a chain can cost a move; the count must come
    // out the same.
    const int moves = level.Moves();
    game.Step(3);  // its scene start
    base->UpdateLine(Vec3(1, 0, 1));
    EXPECT_FALSE(base->WillReachMaxLength(Vec3(100, 0, 100)));
    EXPECT_FALSE(base->CheckForEndPoint());
    base->pickedUpAfterValid();
    base->BreakChain(Vec2(1, 1));
    base->BreakChain();
    EXPECT_TRUE(base->GetLinePoints().empty());
    EXPECT_FALSE(base->CheckForLinePillarCollision({Vec3(0)}));
    EXPECT_EQ(level.Moves(), moves);
    // Still one line after three frames and the whole series of calls: the fault is reported when
    // found, not on each use.
    EXPECT_EQ(Inert("ColorBase on LooseBase"), 1);
}

TEST_F(BrokenAtRunTime, ObstacleWithoutOutlinePillarWithoutRendererAndDoorlessEndPointStayInert) {
    GameObject* rock = game.world().CreateObject("Rock");
    // The colour is set before the obstacle is added, so the check further down shows that the
    // inert obstacle did not repaint its renderer.
    rock->AddComponent<MeshRenderer>()->SetMaterial(Material("Rock", Color(0.1f, 0.2f, 0.3f, 1)));
    auto* obstacle = rock->AddComponent<Obstacle>();
    EXPECT_EQ(Inert("Obstacle on Rock: polygonCollider: "), 1);
    game.Step();
    EXPECT_FALSE(obstacle->IsCrossed({Vec3(-5, 0, 0), Vec3(5, 0, 0)}));
    EXPECT_EQ(DrawnColour(*rock->GetComponent<MeshRenderer>()), Color(0.1f, 0.2f, 0.3f, 1));

    auto* pillar = game.world().CreateObject("Stump")->AddComponent<Pillar>();
    EXPECT_EQ(Inert("Pillar on Stump: renderer: missing"), 1);
    pillar->LightUp(Color(1, 1, 0, 1));
    EXPECT_FALSE(pillar->isLit);
    EXPECT_EQ(level.events->pillarsLit, 0);

    // An end point of Yellow's colour, by Yellow's line, that names no door: Yellow passes over it.
    GameObject* gate = game.world().CreateObject("Gate");
    // Inactive while the fields are filled in. On an active object the check would run inside
    // `AddComponent`, before `isDoorMechanic` is set, and the missing door would not be noticed.
    gate->SetActive(false);
    gate->SetTag("Finish");
    gate->transform().SetPosition(Vec3(-10, 0, 14));
    auto* end = gate->AddComponent<EndPoint>();
    // Same colour as Yellow, and the handle is placed at z 14.5 against the gate's 14, a gap of
    // 0.5. Neither colour nor distance can then explain why the base passes over it.
    end->thisColor = level.Base("Yellow").GetColor();
    end->isDoorMechanic = true;
    gate->SetActive(true);
    EXPECT_EQ(Inert("EndPoint on Gate: targetAdditionalMechanic: missing"), 1);
    game::Handle& h = level.HandleOf("Yellow");
    level.Place(h, -10, 14.5f);
    EXPECT_FALSE(level.Base("Yellow").CheckForEndPoint());
    EXPECT_FALSE(end->isOccupied);
    // Not snapped: a handle accepted by this end point would have been moved to z 14.
    EXPECT_EQ(h.transform().position(), Vec3(-10, kLineY, 14.5f));
}

// Objects built in code with data that a file could not give (no loader refuses them): each logs the
// line the data check gives, stays inert, and what it would have done does not happen.
struct InertCase {
    // Also becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores, as GoogleTest demands.
    const char* name;
    // Builds the object in the running line level; returns what must not happen as a check that it did not.
    std::function<std::function<bool()>(GameFixture&, LineLevel&)> build;
    const char* who;   // the start of the one log line: type and object path
    const char* what;  // the problem it gives
};

// GoogleTest finds this overload by argument type and prints the case's name in its messages;
// without it the struct would appear as raw bytes.
void PrintTo(const InertCase& c, std::ostream* os) {
    *os << c.name;
}

// A handle object like the level's own, not yet active, with `speed` as its gain.
game::Handle* LooseHandle(GameFixture& game, float speed) {
    GameObject* o = game.world().CreateObject("LooseHandle");
    o->SetActive(false);
    o->transform().SetPosition(Vec3(8, kLineY, -8));
    o->AddComponent<Rigidbody>()->useGravity = false;
    o->AddComponent<SphereCollider>()->isTrigger = true;
    auto* h = o->AddComponent<game::Handle>();
    h->renderer = o->AddComponent<MeshRenderer>();
    h->moveSpeed = speed;
    // Activation comes last so that the check sees the finished handle, with `speed` in place and
    // not the default.
    o->SetActive(true);
    return h;
}

// The returned check runs after this function has ended, so it holds the fixture by reference and
// the handle by pointer; both must still exist when it is called.
std::function<bool()> StaysPut(GameFixture& game, game::Handle* h) {
    return [&game, h] {
        const Vec3 from = h->transform().position();
        h->MoveTo(from + Vec3(2, 0, 0));
        game.Step(30);
        // Compared exactly, not within a tolerance: after 30 frames even a slight drift toward the
        // target 2 units away fails the case.
        return h->inert() && h->transform().position() == from;
    };
}

// The first three cases try `moveSpeed` below, far below and far above the allowed 0.5 to 10. The
// large value is expected as "1e+06", the way the message prints it.
const InertCase kInertCases[] = {
    {"HandleThatCannotMove", [](GameFixture& g, LineLevel&) { return StaysPut(g, LooseHandle(g, 0)); },
     "Handle on LooseHandle: ", "moveSpeed: must be between 0.5 and 10, not 0; stays inert"},
    {"HandleThatRunsAway", [](GameFixture& g, LineLevel&) { return StaysPut(g, LooseHandle(g, -2.5f)); },
     "Handle on LooseHandle: ", "moveSpeed: must be between 0.5 and 10, not -2.5; stays inert"},
    {"HandleThatOvershoots", [](GameFixture& g, LineLevel&) { return StaysPut(g, LooseHandle(g, 1e6f)); },
     "Handle on LooseHandle: ", "moveSpeed: must be between 0.5 and 10, not 1e+06; stays inert"},
    {"SecondHandle",
     [](GameFixture& g, LineLevel& level) {
         game::Handle& first = level.HandleOf("Yellow");
         auto* second = first.gameObject().AddComponent<game::Handle>();
         // `&first` refers to the component itself and not to the local name, so it stays valid
         // after `build` has returned.
         return std::function<bool()>([&g, &first, second] {
             // The object's own handle still follows the finger; the second adds nothing to it.
             const Vec3 to = first.transform().position() + Vec3(1, 0, 0);
             first.MoveTo(to);
             // The handle travels over several frames, so it gets 60 of them to cover 1 unit and
             // may end up to 0.05 off.
             g.Step(60);
             return second->inert() && !first.inert() &&
                    glm::length(first.transform().position() - to) < 0.05f;
         });
     },
     "Handle on LevelManager/Level/Yellow/Handle: ",
     "components[5]: a second Handle on one object (the first is components[4])"},
    {"SecondColorBase",
     [](GameFixture&, LineLevel& level) {
         // Added to a base that is already running: the newcomer is refused, and the first must
         // stay active.
         auto* second = level.Base("Yellow").gameObject().AddComponent<ColorBase>();
         return std::function<bool()>(
             [second, &level] { return second->inert() && !level.Base("Yellow").inert(); });
     },
     "ColorBase on LevelManager/Level/Yellow/Base: ",
     "components[4]: a second ColorBase on one object (the first is components[0])"},
    {"ShapeWithoutHolder",
     [](GameFixture& g, LineLevel& level) {
         GameObject* o = g.world().CreateObject("LooseShape");
         o->AddComponent<Rigidbody>();
         auto* shape = o->AddComponent<ShapeObject>();
         return std::function<bool()>([shape, &level] {
             const int moves = level.Moves();
             shape->RotateShape();
             return !shape->isRotating && level.Moves() == moves;
         });
     },
     "ShapeObject on LooseShape: ", "connectedHolder: missing; stays inert"},
    {"DoorThatOpensWhereItStands",
     [](GameFixture& g, LineLevel&) {
         GameObject* o = g.world().CreateObject("LooseDoor");
         o->SetActive(false);
         GameObject* panel = g.world().CreateObject("Panel", &o->transform());
         // Equal to `openDirection` below. That field is compared with the panel's local position,
         // so it is a place to reach and not an offset, and here the door has nowhere to go.
         panel->transform().SetLocalPosition(Vec3(1, 0, 0));
         auto* door = o->AddComponent<DoorMechanic>();
         door->doorToOpen = panel;
         door->switchMesh = o->AddComponent<MeshRenderer>();
         door->openDirection = Vec3(1, 0, 0);
         o->SetActive(true);
         return std::function<bool()>([&g, door, panel] {
             door->OpenDoor();
             g.Step(30);
             return panel->transform().localPosition() == Vec3(1, 0, 0);
         });
     },
     "DoorMechanic on LooseDoor: ",
     "openDirection: is where doorToOpen already stands: the door would never open; stays inert"},
};

// Joins the level fixture and `Inert` with GoogleTest's parameter access, so each case gets a
// freshly built level.
class InertAtRunTime : public BrokenAtRunTime, public ::testing::WithParamInterface<InertCase> {};

// The order matters: the object is built, one frame runs, the log is counted, and after that the
// check tries to make the object act.
TEST_P(InertAtRunTime, LogsTheCheckLineOnceAndDoesNothing) {
    const std::function<bool()> didNothing = GetParam().build(game, level);
    game.Step();
    const int found =
        int(std::count_if(game.log.lines.begin(), game.log.lines.end(), [&](const std::string& l) {
            // The line must begin with the object, contain the problem and end in "stays inert".
            // The duplicate-component cases leave that ending out of `what`, so it is tested
            // separately.
            return l.rfind(GetParam().who, 0) == 0 && l.find(GetParam().what) != std::string::npos &&
                   l.ends_with("stays inert");
        }));
    EXPECT_EQ(found, 1) << ::testing::PrintToString(game.log.lines);
    EXPECT_TRUE(didNothing());
}

INSTANTIATE_TEST_SUITE_P(Cases, InertAtRunTime, ::testing::ValuesIn(kInertCases),
                         [](const ::testing::TestParamInfo<InertCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(BrokenAtRunTime, BaseWhoseHandleIsDestroyedDuringTheLevelLogsOnceAndStopsActing) {
    ColorBase& red = level.Base("Red");
    game.world().Destroy(&level.HandleOf("Red").gameObject());
    game.Step();
    // A copy, so the comparison below sets the old points against the base's current ones.
    const std::vector<Vec3> line = red.GetLinePoints();
    red.UpdateLine(At(-2, 1));
    red.UpdateLine(At(-7, 1));
    EXPECT_FALSE(red.CheckForEndPoint());
    red.BreakChain(Vec2(0, 0));
    // One line for the two updates, the end point check and the break together.
    EXPECT_EQ(Inert("ColorBase on LevelManager/Level/Red/Base: handle: missing; stays inert"), 1);
    EXPECT_EQ(red.GetLinePoints(), line);
    EXPECT_EQ(level.Moves(), 10);
    // The other bases read its line as it was and go on.
    level.Place(level.HandleOf("Blue"), 4.5f, 0);
    EXPECT_EQ(level.Base("Blue").GetLinePoints().back(), At(4.5f, 0));
}

TEST_F(BrokenAtRunTime, OutsidePlayABaseSharesItsMaterialInsteadOfCopyingIt) {
    // Level tools call the colour set-up outside play: nothing may be copied there.
    ColorBase& red = level.Base("Red");
    game.world().SetPlaying(false);
    red.ConfigureColors();
    // Play is switched back on before the checks, which therefore look at what the call outside
    // play left behind.
    game.world().SetPlaying(true);
    // The casts give the three entries one common type, which a braced list in a range-for needs.
    for (Renderer* r :
         {static_cast<Renderer*>(red.torusRenderer.Get()), static_cast<Renderer*>(red.line.Get()),
          static_cast<Renderer*>(level.HandleOf("Red").renderer.Get())}) {
        EXPECT_FALSE(r->hasOwnMaterial());
        EXPECT_EQ(r->sharedMaterialPtr(), red.baseMaterial);
    }
    // The same call during play does make a copy, which shows that the sharing above came from the
    // play state.
    red.ConfigureColors();
    EXPECT_TRUE(red.torusRenderer->hasOwnMaterial());
    EXPECT_NE(red.torusRenderer->sharedMaterialPtr(), red.baseMaterial);
}

}  // namespace
