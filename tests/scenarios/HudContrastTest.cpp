// Every text of the game scene (HUD, tutorial, the kit's screens and purse) stands out from what is
// behind it: at least 4.5:1 in relative-luminance contrast, the usual bar for body text. The backdrop
// of a text is the filled images it sits on, each over the next one out, over the camera's clear
// colour (the sky around the board); a text on a translucent panel is also checked as if the panel
// were over the board's white tiles and over the dark frame.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFlowKit.h"
#include "platform/ui/UiSystem.h"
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

std::string PathOf(const GameObject& obj) {
    std::string path = obj.name();
    for (const Transform* t = obj.transform().parent(); t; t = t->parent())
        path = t->gameObject().name() + "/" + path;
    return path;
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
                EXPECT_GE(ratio, kMinContrast) << PathOf(text->gameObject()) << " \"" << text->text()
                                               << "\" on ground " << g << (on ? "" : ", settings off");
            }
        }
    }
}

}  // namespace
