// Every text of the game scene (HUD, tutorial, the kit's screens and purse) stands out from what is
// behind it: at least 4.5:1 in relative-luminance contrast, the usual bar for body text. The backdrop
// of a text is the filled images it sits on, each over the next one out, over the camera's clear
// colour (the sky around the board); a text on a translucent panel is also checked as if the panel
// were over the board's white tiles and over the dark frame. The length labels over the colour bases
// stand out the same way, over every line colour of the shipped levels, in every state.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "ShippedLevels.h"
#include "game/chains/ChainLengthDisplayManager.h"
#include "game/chains/FakeChainManager.h"
#include "game/puzzle/ColorBase.h"
#include "platform/core/DataCheck.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFlowKit.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/WorldText.h"
#include "support/GameFixture.h"

using namespace tether;
using tether::testing::GameFixture;

namespace {

constexpr double kMinContrast = 4.5;

double Linear(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const Color& c) {
    return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b);
}

double Contrast(const Color& a, const Color& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` drawn with its alpha over the opaque `under`.
Color Over(const Color& top, const Color& under) {
    const float a = top.a;
    return Color(top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a), top.b * a + under.b * (1 - a),
                 1);
}

// The filled images under `obj`, innermost first (outlined shapes leave their middle clear).
std::vector<Color> Backdrops(const GameObject& obj) {
    std::vector<Color> out;
    for (const Transform* t = &obj.transform(); t; t = t->parent())
        if (const Image* img = t->gameObject().GetComponent<Image>();
            img && img->outlineWidth <= 0 && &t->gameObject() != &obj)
            out.push_back(img->color);
    return out;
}

TEST(HudContrast, RelativeLuminanceContrastOfTheKnownPairs) {
    // The formula itself, on pairs with published values.
    EXPECT_NEAR(Contrast(Color(1, 1, 1, 1), Color(0, 0, 0, 1)), 21.0, 1e-9);
    EXPECT_NEAR(Contrast(Color(1, 1, 1, 1), Color(1, 1, 1, 1)), 1.0, 1e-9);
    EXPECT_NEAR(Contrast(Color(1, 1, 1, 1), Color(0x76 / 255.0f, 0x76 / 255.0f, 0x76 / 255.0f, 1)), 4.54,
                0.01);
}

TEST(HudContrast, EveryTextOfTheGameSceneReachesFourAndAHalfToOne) {
    GameFixture game;
    game.Load("Main");
    game.StepSeconds(0.5);
    const Camera* camera = Camera::Main(game.world());
    ASSERT_NE(camera, nullptr);
    const Color sky = camera->clearColor;
    // What a translucent panel may also lie over: the light tiles and the dark frame of the board.
    const Color grounds[] = {sky, Color(0xe9 / 255.0f, 0xed / 255.0f, 0xf3 / 255.0f, 1),
                             Color(0x2a / 255.0f, 0x2f / 255.0f, 0x3a / 255.0f, 1)};
    // The settings toggles are checked on and off.
    for (const bool on : {true, false}) {
        game.world().GetSystem<UiSystem>()->settings().SetSoundOn(on);
        game.world().GetSystem<UiSystem>()->settings().SetHapticsOn(on);
        game.world().GetSystem<UiSystem>()->settings().SetSymbolsOn(on);
        UiFlowKit::Instance()->ShowGameScreen();
        std::vector<Text*> texts;
        for (GameObject* root : game.world().roots())
            root->GetComponentsInChildren(texts, /*includeInactive=*/true);
        ASSERT_GE(texts.size(), 8u) << "the HUD, the tutorial, the screens and the purse";
        for (const Text* text : texts) {
            const std::vector<Color> layers = Backdrops(text->gameObject());
            for (size_t g = 0; g < (layers.empty() ? 1 : std::size(grounds)); ++g) {
                Color back = grounds[g];
                for (auto it = layers.rbegin(); it != layers.rend(); ++it) back = Over(*it, back);
                const double ratio = Contrast(Over(text->color, back), back);
                EXPECT_GE(ratio, kMinContrast) << ObjectPath(text->gameObject()) << " \"" << text->text()
                                               << "\" on ground " << g << (on ? "" : ", settings off");
            }
        }
    }
}

std::string Hex(const Color& c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f),
                  int(c.b * 255 + 0.5f));
    return buf;
}

// A length label lies over its base's ring and handle, the chain leaving it, the lit ring of a valid
// base and the board's tiles seen through the ring: every one of these, of every shipped level, is a
// backdrop of every label, each with the label's plate (if any) over it. Checked with plenty of line
// left and in the warning state of the last unit.
TEST(HudContrast, EveryLengthLabelStandsOutOverEveryLineColourOfTheLevels) {
    const Color tiles[] = {Color(0xe9 / 255.0f, 0xed / 255.0f, 0xf3 / 255.0f, 1),
                           Color(0xdd / 255.0f, 0xe3 / 255.0f, 0xec / 255.0f, 1)};
    std::map<std::string, Color> grounds;  // hex -> colour: what may lie behind a label
    for (const Color& c : tiles) grounds[Hex(c)] = c;
    struct Seen {
        std::string where;
        Color text, plate;
    };
    std::vector<Seen> labels;
    int lineLevels = 0;
    for (const std::string& level : tether::testing::GameSceneLevels()) {
        GameFixture game;
        tether::testing::StartOneLevel(game, level);
        std::vector<game::ColorBase*> bases;
        game.world().FindObjectsOfType(bases);
        if (bases.empty()) continue;
        ++lineLevels;
        for (const game::ColorBase* base : bases) {
            for (const MeshRenderer* r : {base->torusRenderer.Get(), base->endPointRenderer.Get()})
                if (r && r->sharedMaterial())
                    grounds[Hex(r->sharedMaterial()->color())] = r->sharedMaterial()->color();
            if (base->litMaterial) grounds[Hex(base->litMaterial->color())] = base->litMaterial->color();
            if (base->handle)
                if (const auto* mesh = base->handle->GetComponent<MeshRenderer>();
                    mesh && mesh->sharedMaterial())
                    grounds[Hex(mesh->sharedMaterial()->color())] = mesh->sharedMaterial()->color();
            if (base->fakeChainManager)
                grounds[Hex(base->fakeChainManager->chainColor)] = base->fakeChainManager->chainColor;
        }
        auto* displays =
            game.world().Find("ChainLengthDisplays")->GetComponent<game::ChainLengthDisplayManager>();
        ASSERT_NE(displays, nullptr);
        Transform& parent = displays->displaysParent->transform();
        ASSERT_EQ(parent.childCount(), bases.size()) << level << ": one label per base";
        for (const bool warning : {false, true}) {
            for (const Ref<game::FakeChainManager>& chain : displays->fakeChainManagers) {
                const float length = warning ? chain->GetMaxChainLength() - 0.5f : 0.0f;
                chain->line->SetPositions(std::vector<Vec3>{{0, 0, 0}, {length, 0, 0}});
            }
            displays->UpdateDisplays();
            for (size_t i = 0; i < parent.childCount(); ++i) {
                const auto* text = parent.GetChild(i)->gameObject().GetComponent<WorldText>();
                ASSERT_NE(text, nullptr);
                EXPECT_EQ(text->text(), warning ? "0" : text->text());
                labels.push_back({level + " label " + std::to_string(i) + " \"" + text->text() + "\"" +
                                      (warning ? " at the limit" : ""),
                                  text->color, text->plate});
            }
        }
    }
    EXPECT_GE(lineLevels, 14) << "the line levels and the mixed ones";
    EXPECT_GE(grounds.size(), 8u) << "four line colours, lit and not, and the tiles";
    for (const Seen& label : labels)
        for (const auto& [hex, ground] : grounds) {
            const Color back = Over(label.plate, ground);
            EXPECT_GE(Contrast(Over(label.text, back), back), kMinContrast) << label.where << " over " << hex;
        }
}

}  // namespace
