// The symbols beside the colours, in the shipped levels: each colour of a level has a symbol of its own
// (and keeps it from level to level), every shape piece and every hole carries its colour's symbol,
// the symbols ride on their pieces without touching the physics, the settings toggle hides and shows
// every one of them at once, and the goal panel shows the symbol of each entry's colour.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ShippedLevels.h"
#include "game/chains/FakeChainManager.h"
#include "game/chains/GoalManager.h"
#include "game/feedback/ColorSymbol.h"
#include "game/flow/LevelManager.h"
#include "game/objects/DoorMechanic.h"
#include "game/objects/Handle.h"
#include "game/puzzle/ColorBase.h"
#include "game/shapes/ShapeObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiFlowKit.h"
#include "platform/ui/UiStyle.h"
#include "platform/ui/UiSystem.h"
#include "support/GameFixture.h"
#include "support/TempFolder.h"

using namespace tether;
using namespace tether::game;
using tether::testing::GameFixture;

namespace {

namespace fs = std::filesystem;

// Gives each level as a path relative to the assets folder, such as "levels/level_09.json", which
// is the form LoadTemplate is given below. Subfolders are not searched, and files with another
// extension are passed over.
std::vector<std::string> ShippedLevelFiles() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(fs::path(TETHER_SOURCE_DIR) / "assets" / "levels"))
        if (e.is_regular_file() && e.path().extension() == ".json")
            out.push_back("levels/" + e.path().filename().string());
    // Directory order is unspecified, so sorting makes the levels run, and the failures appear, in
    // the same order on every machine.
    std::sort(out.begin(), out.end());
    return out;
}

// The text serves as a map key as well as a message. Adding 0.5 rounds each channel to the nearest
// of 256 steps, so 0.5 gives 127.5 + 0.5 = 128, written 80. Colours that round to the same steps
// therefore count as one colour, and alpha is left out.
std::string Hex(const Color& c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f),
                  int(c.b * 255 + 0.5f));
    return buf;
}

// Inactive objects are included, so a symbol that is switched off still appears in the list. The
// hiding tests depend on this: they must still find the symbols in order to show that none is
// drawn.
std::vector<ColorSymbol*> SymbolsUnder(const GameObject& root) {
    std::vector<ColorSymbol*> out;
    root.GetComponentsInChildren(out, /*includeInactive=*/true);
    return out;
}

// Drawn renderers of the symbols: the ones a player would see.
int VisibleSymbolRenderers(const std::vector<ColorSymbol*>& symbols) {
    // Counts renderers and not symbols, so a symbol made of an outline and a fill adds two.
    // Inactive renderers are collected too, and the IsActiveAndEnabled check then decides which
    // ones count.
    int n = 0;
    for (const ColorSymbol* s : symbols) {
        std::vector<MeshRenderer*> rs;
        s->gameObject().GetComponentsInChildren(rs, /*includeInactive=*/true);
        for (const MeshRenderer* r : rs) n += r->IsActiveAndEnabled() ? 1 : 0;
    }
    return n;
}

// Reads the level templates straight from the data, without loading the game scene, so it checks
// what the level files build and not what play makes of them.
TEST(ColorSymbols, EveryShippedLevelGivesEachColourItsOwnSymbolAndEveryPieceAndHoleOne) {
    GameFixture game;
    std::map<std::string, SymbolKind> acrossLevels;  // colour -> symbol, over every level
    int shapeLevels = 0;
    const std::vector<std::string> files = ShippedLevelFiles();
    // A wrong or empty folder would leave the loops below with nothing to check, and the test
    // would pass without having looked at a level.
    ASSERT_GE(files.size(), 10u);
    for (const std::string& file : files) {
        DataErrors errors;
        const TemplateRef level = game.data().LoadTemplate(file, errors);
        ASSERT_TRUE(level.root) << file;
        // These two maps start empty for each level, while acrossLevels lives through all of them.
        // The pair checks that colour and symbol match one to one within a level.
        std::map<std::string, SymbolKind> byColor;
        std::map<SymbolKind, std::string> byKind;
        for (const ColorSymbol* s : SymbolsUnder(*level.root)) {
            // The label uses the parent's name, because the parent is the cell or object that
            // carries the symbol. Every symbol must therefore have a parent.
            const std::string where = file + ": " + s->gameObject().transform().parent()->gameObject().name();
            ASSERT_NE(s->symbol, SymbolKind::None) << where;
            ASSERT_EQ(s->color.a, 1.0f) << where << ": the symbol names the colour it stands for";
            const std::string hex = Hex(s->color);
            // emplace leaves an existing entry alone and returns it. The first symbol of a colour
            // is compared with itself and passes; a later one of the same colour is compared with
            // that first one.
            const auto [c, newColor] = byColor.emplace(hex, s->symbol);
            EXPECT_EQ(c->second, s->symbol) << where << ": " << hex << " shows two symbols";
            // The reverse lookup catches what byColor cannot: two different colours using one
            // symbol. If red and blue both had a star, each would have a single entry in byColor,
            // but the star's entry here would already hold red's hex when blue came.
            const auto [k, newKind] = byKind.emplace(s->symbol, hex);
            EXPECT_EQ(k->second, hex) << where << ": " << hex << " and " << k->second << " share a symbol";
            // Across levels the check runs in one direction, from colour to symbol. Two colours
            // that never meet in one level may share a symbol without failing here.
            const auto [g, newGlobal] = acrossLevels.emplace(hex, s->symbol);
            EXPECT_EQ(g->second, s->symbol) << where << ": " << hex << " changed its symbol between levels";
            // Drawn only: nothing under a symbol collides or falls.
            std::vector<Collider*> colliders;
            std::vector<Rigidbody*> bodies;
            s->gameObject().GetComponentsInChildren(colliders, true);
            s->gameObject().GetComponentsInChildren(bodies, true);
            EXPECT_TRUE(colliders.empty() && bodies.empty()) << where;
        }
        // Shape levels: every piece carries its own colour's symbol, and so does every hole cell.
        std::vector<ShapeObject*> shapes;
        level.root->GetComponentsInChildren(shapes, true);
        // Levels without shape pieces have had their symbols checked by now; the piece and hole
        // checks do not apply to them, and they are not counted as shape levels.
        if (shapes.empty()) continue;
        ++shapeLevels;
        for (const ShapeObject* shape : shapes) {
            const std::vector<ColorSymbol*> own = SymbolsUnder(shape->gameObject());
            EXPECT_FALSE(own.empty()) << file << ": " << shape->gameObject().name() << " carries no symbol";
            for (const ColorSymbol* s : own) {
                // The symbol's parent is the drawn cell itself, so its material gives the colour
                // the player really sees, to compare with the colour the symbol claims.
                const auto* cell =
                    s->gameObject().transform().parent()->gameObject().GetComponent<MeshRenderer>();
                ASSERT_NE(cell, nullptr);
                EXPECT_TRUE(ColorsEqual(s->color, cell->sharedMaterial()->color()))
                    << file << ": " << shape->gameObject().name() << " shows the symbol of " << Hex(s->color);
            }
        }
        // Each child of Slots is one hole cell and must have exactly one symbol: none would leave
        // the hole unmarked, and two would lie over each other.
        const Transform* slots = level.root->transform().Find("Slots");
        ASSERT_NE(slots, nullptr) << file;
        for (size_t i = 0; i < slots->childCount(); ++i)
            EXPECT_EQ(SymbolsUnder(slots->GetChild(i)->gameObject()).size(), 1u)
                << file << ": " << slots->GetChild(i)->gameObject().name();
    }
    // These lower bounds keep the loop honest: if pieces or symbols were no longer found, the
    // checks above would be skipped silently.
    EXPECT_GE(shapeLevels, 10) << "the shape levels and the mixed ones";
    EXPECT_GE(acrossLevels.size(), 6u) << "the six piece colours";
}

// The component's object must have a RectTransform. The centre is worked out anew for each tap, so
// it follows the button if the layout moves.
Vec2 ScreenCentre(const Component* c) {
    return c->GetComponent<RectTransform>()->ScreenRect().center();
}

TEST(ColorSymbols, TheToggleHidesAndShowsEverySymbolOfALevelAtOnceAndIsKept) {
    GameFixture game;
    // The level index has to be in the store before the scene loads, since loading is what brings
    // up the stored level.
    ASSERT_TRUE(game.store()
                    .SetInt(LevelManager::kLevelKey, tether::testing::GameIndexOf("level_09"))
                    .ok());  // four pieces
    game.Load("Main");
    game.StepSeconds(0.5);
    GameObject* level = game.world().Find("LevelManager/Level");
    ASSERT_NE(level, nullptr);
    const std::vector<ColorSymbol*> symbols = SymbolsUnder(*level);
    ASSERT_GE(symbols.size(), 20u) << "four pieces and their holes";
    // The expected count follows from the symbols found: 20 symbols would mean 40 renderers. A
    // symbol missing its fill or its outline makes the count fall short.
    const int drawn = int(symbols.size()) * 2;  // an outline and a fill each
    EXPECT_EQ(VisibleSymbolRenderers(symbols), drawn) << "on by default";

    // The symbols ride on their cells as a piece turns: on top of the cell, at its centre.
    const GameObject* pivot = game.world().Find("LevelManager/Level/Holders/Holder_Pee");
    ASSERT_NE(pivot, nullptr);
    const Vec3 at = pivot->transform().position();
    // A tap on the pivot's place turns the piece, and the second that follows gives the turn time
    // to play. The symbol pointers collected earlier are used again afterwards.
    game.TapGround(at.x, at.z);
    game.StepSeconds(1.0);
    for (const ColorSymbol* s : symbols) {
        const Transform& cell = *s->transform().parent();
        // The offset is taken in world space, so it must stay straight up whatever way the cell
        // has turned. A symbol placed off centre would swing round and show up in x or z.
        const Vec3 d = s->transform().position() - cell.position();
        EXPECT_NEAR(d.x, 0, 1e-3f) << cell.gameObject().name();
        EXPECT_NEAR(d.z, 0, 1e-3f) << cell.gameObject().name();
        EXPECT_GT(d.y, 0) << cell.gameObject().name();
    }

    Button* toggle = UiFlowKit::Instance()->symbolsToggle();
    ASSERT_NE(toggle, nullptr);
    std::vector<MeshRenderer*> all;
    level->GetComponentsInChildren(all);
    // Everything drawn in the level apart from the symbols. With 100 renderers and 40 of them in
    // symbols this is 60, and exactly 60 must remain once the symbols are hidden.
    const size_t othersDrawn = all.size() - size_t(drawn);
    game.TapScreen(ScreenCentre(toggle));
    game.Step(4);
    EXPECT_EQ(VisibleSymbolRenderers(symbols), 0) << "every symbol hidden at once";
    for (const ColorSymbol* s : symbols) EXPECT_FALSE(s->shown());
    // Emptied before the second count, so that no renderer from the first one can be left in the
    // list.
    all.clear();
    level->GetComponentsInChildren(all);
    EXPECT_EQ(all.size(), othersDrawn) << "the pieces, holes and board stay";
    // The fallback of -1 tells a setting that was never stored from one stored as 0, which means
    // off.
    EXPECT_EQ(game.store().GetInt("SYMBOLS_ON", -1), 0);
    game.TapScreen(ScreenCentre(toggle));
    game.Step(4);
    EXPECT_EQ(VisibleSymbolRenderers(symbols), drawn) << "every symbol back at once";
    // The third tap leaves the setting off, which the reload below needs.
    game.TapScreen(ScreenCentre(toggle));
    game.Step(4);

    // A level built while the setting is off starts with its symbols hidden, also after a restart.
    game.world().LoadScene("Main");
    game.StepSeconds(0.5);
    // Loading the scene builds a new level, so the level and its symbols are looked up again; the
    // earlier pointers belong to the old one.
    level = game.world().Find("LevelManager/Level");
    ASSERT_NE(level, nullptr);
    const std::vector<ColorSymbol*> rebuilt = SymbolsUnder(*level);
    ASSERT_FALSE(rebuilt.empty());
    EXPECT_EQ(VisibleSymbolRenderers(rebuilt), 0);
}

// Two games run one after the other on the same folder. The inner blocks matter: the first game is
// destroyed before the second opens the folder, so what the second knows can only come from what
// was saved there.
TEST(ColorSymbols, SymbolsHiddenInOneRunStayHiddenInTheNext) {
    test::TempFolder temp{"tether_symbols"};
    ASSERT_FALSE(temp.path.empty());
    const fs::path dir = temp.path;
    {
        GameFixture game(dir.string());
        game.Load("Main");
        game.StepSeconds(0.3);
        // Checks the starting state, since finding the symbols hidden later would prove nothing if
        // they began hidden.
        ASSERT_TRUE(game.world().GetSystem<UiSystem>()->settings().symbolsOn()) << "a fresh player sees them";
        game.world().GetSystem<UiSystem>()->settings().SetSymbolsOn(false);
    }
    {
        GameFixture game(dir.string());
        game.Load("Main");
        game.StepSeconds(0.3);
        GameObject* level = game.world().Find("LevelManager/Level");
        ASSERT_NE(level, nullptr);
        const std::vector<ColorSymbol*> symbols = SymbolsUnder(*level);
        ASSERT_FALSE(symbols.empty());
        EXPECT_EQ(VisibleSymbolRenderers(symbols), 0);
        // The button must agree with the setting it loaded, not just the symbols in the level.
        EXPECT_EQ(UiFlowKit::Instance()->symbolsToggle()->GetComponent<Image>()->color, ui_style::kToggleOff);
    }
    std::error_code ec;
    // With an error code passed in, a failed removal is reported there instead of thrown, so
    // clean-up cannot fail the test.
    fs::remove_all(dir, ec);
}

// A door's switch is the plate its symbol lies on: with the symbols off nothing is left of it, closed or
// open, and it comes back with them. A level built while they are off starts without it.
TEST(ColorSymbols, DoorSwitchesHideWithTheSymbols) {
    GameFixture game;
    tether::testing::StartOneLevel(game, "line_04");  // two trapdoors
    UiSettings& settings = game.world().GetSystem<UiSystem>()->settings();
    // Looks the doors up on every call, so it still works after the level is started again further
    // down. A door without a switch adds a null entry, which keeps the size equal to the number of
    // doors; drawn() skips the nulls.
    auto switches = [&] {
        std::vector<DoorMechanic*> doors;
        game.world().FindObjectsOfType(doors);
        std::vector<const MeshRenderer*> out;
        for (const DoorMechanic* d : doors) out.push_back(d->switchMesh.Get());
        return out;
    };
    auto drawn = [&] {
        int n = 0;
        for (const MeshRenderer* r : switches()) n += r && r->IsActiveAndEnabled();
        return n;
    };
    ASSERT_EQ(switches().size(), 2u);
    EXPECT_EQ(drawn(), 2);
    settings.SetSymbolsOn(false);
    // No frame is stepped between the change and the check, so the setting has to act on the
    // switches immediately.
    EXPECT_EQ(drawn(), 0);
    std::vector<DoorMechanic*> doors;
    game.world().FindObjectsOfType(doors);
    // The door opens while its switch is hidden. Opening recolours the switch, and that must
    // neither bring it back now nor be lost by the time it is shown again.
    doors.front()->OpenDoor();
    game.StepSeconds(0.5);
    EXPECT_EQ(drawn(), 0) << "an open door's switch stays hidden";
    settings.SetSymbolsOn(true);
    EXPECT_EQ(drawn(), 2);
    EXPECT_TRUE(ColorsEqual(doors.front()->switchMesh->material().color(), doors.front()->curColor))
        << "and shows the open door's colour";
    settings.SetSymbolsOn(false);
    tether::testing::StartOneLevel(game, "line_04");
    // Shows that the new level does have its doors, so the zero that follows means hidden switches
    // and not missing ones.
    EXPECT_EQ(switches().size(), 2u);
    EXPECT_EQ(drawn(), 0);
    settings.SetSymbolsOn(true);
}

TEST(ColorSymbols, EachGoalEntryShowsTheSymbolOfItsColour) {
    GameFixture game;
    tether::testing::StartOneLevel(game, "line_04");
    GameObject* level = game.world().Find("LevelManager/Level");
    ASSERT_NE(level, nullptr);
    std::vector<ColorBase*> bases;
    game.world().FindObjectsOfType(bases);
    ASSERT_FALSE(bases.empty());
    // A symbol for the first base's colour, should the level not carry one yet; the panel is refilled.
    const Color first = bases.front()->fakeChainManager->chainColor;
    if (!ColorSymbol::FindFor(game.world(), first)) {
        // The probe hangs under the level because SymbolsUnder searches there for the source of
        // each goal entry.
        auto* probe = game.world().CreateObject("Probe", &level->transform())->AddComponent<ColorSymbol>();
        probe->symbol = SymbolKind::Star;
        probe->color = first;
    }
    // The panel was filled when the level started, before any probe existed. Raising the event
    // again makes it choose its symbols anew.
    LevelManager::OnLevelSpawned.Raise();
    game.Step();

    GoalManager* goals = GoalManager::INSTANCE.Get();
    ASSERT_NE(goals, nullptr);
    ASSERT_FALSE(goals->allChainInfos.empty());
    int withSymbol = 0;
    std::vector<const Image*> images;
    for (const Ref<ChainInfo>& ref : goals->allChainInfos) {
        const ChainInfo* info = ref.Get();
        ASSERT_TRUE(info && info->chainSymbol);
        const ColorSymbol* source = nullptr;
        // The last match wins. Which one it is makes no difference as long as all symbols of a
        // colour are of the same kind, which the first test checks for the shipped levels.
        for (ColorSymbol* s : SymbolsUnder(*level))
            if (ColorsEqual(s->color, info->colorInfo)) source = s;
        const Transform& t = info->chainSymbol->transform();
        if (!source) {
            EXPECT_EQ(t.childCount(), 0u) << Hex(info->colorInfo) << ": no symbol in the level, none shown";
            continue;
        }
        ++withSymbol;
        EXPECT_EQ(info->chainSymbol->symbol, source->symbol) << Hex(info->colorInfo);
        ASSERT_EQ(t.childCount(), 2u) << "an outline and a fill";
        // The order of the children is part of what is checked: the outline comes first and the
        // fill second. Both have the same shape and the white fill is narrower, so the outline
        // shows round it.
        const Image* edge = t.GetChild(0)->gameObject().GetComponent<Image>();
        const Image* fill = t.GetChild(1)->gameObject().GetComponent<Image>();
        ASSERT_TRUE(edge && fill);
        EXPECT_EQ(edge->shape, fill->shape);
        EXPECT_EQ(fill->color, Color(1, 1, 1, 1));
        EXPECT_LT(fill->GetComponent<RectTransform>()->sizeDelta.x,
                  edge->GetComponent<RectTransform>()->sizeDelta.x);
        images.push_back(edge);
        images.push_back(fill);
    }
    // Without this the loop could take the branch without a symbol for every entry, and the
    // visibility checks below would run over an empty list.
    EXPECT_GE(withSymbol, 1);
    game.world().GetSystem<UiSystem>()->settings().SetSymbolsOn(false);
    // activeInHierarchy also covers an image hidden through its parent, so the check holds
    // whichever object the setting switches off.
    for (const Image* img : images) EXPECT_FALSE(img->gameObject().activeInHierarchy());
    game.world().GetSystem<UiSystem>()->settings().SetSymbolsOn(true);
    for (const Image* img : images) EXPECT_TRUE(img->gameObject().activeInHierarchy());
}

TEST(ColorSymbols, ASymbolOnAHandleHidesWithTheHandlesMesh) {
    GameFixture game;
    tether::testing::StartOneLevel(game, "line_04");
    std::vector<game::Handle*> handles;
    game.world().FindObjectsOfType(handles);
    ASSERT_FALSE(handles.empty());
    game::Handle* handle = handles.front();
    // Builds a small symbol by hand: the handle holds the symbol, and the symbol holds a fill with
    // a renderer. The fill is in place before the ColorSymbol is added, so there is something for
    // it to hide.
    GameObject* symbol = game.world().CreateObject("Symbol", &handle->transform());
    GameObject* fill = game.world().CreateObject("Fill", &symbol->transform());
    fill->AddComponent<MeshRenderer>();
    symbol->AddComponent<ColorSymbol>();
    UiSettings& settings = game.world().GetSystem<UiSystem>()->settings();
    EXPECT_TRUE(fill->activeSelf());
    handle->Lock();  // what a base does once it is valid
    // The symbol follows the handle's mesh on the next frame, unlike the setting, which acts
    // without a step.
    game.Step();
    EXPECT_FALSE(fill->activeSelf()) << "no symbol floats where the handle was";
    // Two conditions must both hold for the fill to show: the setting is on and the handle's mesh
    // is drawn. Turning the setting off and on again meets the first while the handle is still
    // locked, so the fill stays hidden.
    settings.SetSymbolsOn(false);
    settings.SetSymbolsOn(true);
    EXPECT_FALSE(fill->activeSelf()) << "the setting alone does not bring it back";
    handle->enableRenderer();
    game.Step();
    EXPECT_TRUE(fill->activeSelf());
    // The reverse case: the mesh is drawn again, but the setting alone is enough to hide the fill.
    settings.SetSymbolsOn(false);
    EXPECT_FALSE(fill->activeSelf());
    settings.SetSymbolsOn(true);
}

}  // namespace
