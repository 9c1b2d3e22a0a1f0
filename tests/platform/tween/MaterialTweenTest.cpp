// The material colour tween; built only when the render module is there.
#if __has_include("platform/render/Material.h")
#include <gtest/gtest.h>

#include <memory>

#include "TweenTestUtil.h"
#include "platform/render/Material.h"

using namespace tether;
using namespace tether::tweentest;

namespace {

using MaterialTweenTest = TweenWorld;

TEST_F(MaterialTweenTest, MainColourFadesAndEndsWithItsMaterial) {
    auto link = std::make_shared<Material>("Link", Color(1, 0.5f, 0, 1));
    link->SetColor("_Other", Color(0, 0, 1, 1));
    tweens.MaterialColor(*link, Color(1, 0.5f, 0, 0), {1.0f, Ease::Linear});
    Frame(30);
    EXPECT_NEAR(link->color().a, 0.5f, 1e-4f);
    EXPECT_EQ(link->color().r, 1.0f);
    EXPECT_EQ(link->GetColor("_BaseColor").a, link->color().a);
    Frame(30);
    EXPECT_EQ(link->color(), Color(1, 0.5f, 0, 0));
    EXPECT_EQ(link->GetColor("_Other"), Color(0, 0, 1, 1));

    // A material released mid-tween: the tween ends quietly; by-target calls see the material.
    auto gone = std::make_shared<Material>("Gone");
    int updates = 0, completes = 0;
    Tween fade = tweens.MaterialColor(*gone, Color::White(), Color::Clear(), 1.0f);
    fade.OnUpdate([&] { ++updates; }).OnComplete([&] { ++completes; });
    EXPECT_TRUE(tweens.IsTweening(gone.get()));
    Frame(5);
    gone.reset();
    Frame(60);
    EXPECT_EQ(updates, 5);
    EXPECT_EQ(completes, 0);
    EXPECT_FALSE(fade.IsActive());
}

}  // namespace
#endif
