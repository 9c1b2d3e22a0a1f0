// Materials and the shared/own material rule of renderers, headless.
#include <gtest/gtest.h>

#include "platform/core/World.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MaterialLibrary.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"

namespace tether {
namespace {

// Checks the named colours of a material, the lookup of materials by name, and the rule by which
// renderers share a material or own a copy. The fixture adds a render system to its world,
// registers one blue material in that system's library and hands it to every renderer that
// MakeRenderer creates. From there material() switches a renderer to its own copy, while
// sharedMaterial() just reports the one in use. The colours are stored values, not results of
// arithmetic, so they are compared exactly.
const Color kBlue{0, 0, 1, 1};
const Color kRed{1, 0, 0, 1};

TEST(MaterialTest, MainColourIsTheBaseColourProperty) {
    Material m("Pillar", kBlue);
    EXPECT_EQ(m.GetColor("_BaseColor"), kBlue);
    m.SetColor("_BaseColor", kRed);
    EXPECT_EQ(m.color(), kRed);
    // The one-argument setter, kMainColor and "_BaseColor" all reach the same stored value; its
    // alpha of 0.5 is what makes the material transparent.
    m.SetColor(Color(0, 1, 0, 0.5f));
    EXPECT_EQ(m.GetColor(Material::kMainColor), Color(0, 1, 0, 0.5f));
    EXPECT_TRUE(m.IsTransparent());
    // Other properties are separate and appear when first set.
    EXPECT_FALSE(m.HasColor("_EmissionColor"));
    // Black is the answer for a property that was never set, so HasColor is needed to tell that
    // apart from a stored black.
    EXPECT_EQ(m.GetColor("_EmissionColor"), Color::Black());
    m.SetColor("_EmissionColor", kBlue);
    EXPECT_EQ(m.GetColor("_EmissionColor"), kBlue);
    EXPECT_EQ(m.color(), Color(0, 1, 0, 0.5f));
}

TEST(MaterialTest, ACopyIsIndependentAndANewIdentity) {
    Material a("Chain", kBlue);
    a.SetColor("_Rim", kRed);
    Material b(a);
    EXPECT_EQ(b.name(), "Chain");
    EXPECT_EQ(b.GetColor("_Rim"), kRed);
    b.SetColor(kRed);
    EXPECT_EQ(a.color(), kBlue);
    Ref<Material> ra(&a), rb(&b);
    // The handle belongs to the object and must not be copied along with the name and colours, or
    // references to a and b could not be told apart.
    EXPECT_NE(ra.handle(), rb.handle());
}

TEST(MaterialLibraryTest, FindsByNameAndReplacesWithoutPullingFromHolders) {
    MaterialLibrary lib;
    auto red = lib.Add(Material("Red", kRed));
    lib.Add(Material("Blue", kBlue));
    EXPECT_EQ(lib.Find("Red"), red);
    EXPECT_EQ(lib.Find("Green"), nullptr);
    // Adding under a taken name swaps the entry, so the size stays at 2, while the shared_ptr in
    // red keeps the old material alive.
    auto red2 = lib.Add(Material("Red", Color(0.5f, 0, 0, 1)));
    EXPECT_EQ(lib.size(), 2u);
    EXPECT_EQ(lib.Find("Red"), red2);
    EXPECT_EQ(red->color(), kRed);  // an earlier holder keeps what it had
    EXPECT_TRUE(lib.Remove("Blue"));
    EXPECT_FALSE(lib.Remove("Blue"));
    EXPECT_EQ(lib.Find("Blue"), nullptr);
}

class RendererMaterialTest : public ::testing::Test {
protected:
    RendererMaterialTest() {
        // The world takes ownership of the system; rs is a plain pointer that is good for as long
        // as the world lives.
        rs = world.AddSystem(std::make_unique<RenderSystem>());
        shared = rs->materials().Add(Material("Base", kBlue));
    }
    MeshRenderer* MakeRenderer(const char* name) {
        auto* r = world.CreateObject(name)->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(shared);
        return r;
    }
    World world;
    RenderSystem* rs = nullptr;
    std::shared_ptr<Material> shared;
};

TEST_F(RendererMaterialTest, TintingOwnMaterialLeavesTheSharedOneAndOtherRenderersAlone) {
    MeshRenderer* a = MakeRenderer("A");
    MeshRenderer* b = MakeRenderer("B");
    EXPECT_EQ(a->sharedMaterial(), shared.get());
    EXPECT_FALSE(a->hasOwnMaterial());
    // The first call makes the copy. The reference is kept so that the later address checks can
    // show that no further copy follows.
    Material& own = a->material();
    own.SetColor("_BaseColor", kRed);
    EXPECT_NE(&own, shared.get());
    EXPECT_EQ(&a->material(), &own) << "the copy is made once";
    EXPECT_EQ(a->sharedMaterial(), &own) << "the own copy is what is drawn";
    EXPECT_EQ(a->DrawColor(), kRed);
    EXPECT_EQ(shared->color(), kBlue);
    EXPECT_EQ(b->DrawColor(), kBlue);
    EXPECT_EQ(b->sharedMaterial(), shared.get());
}

TEST_F(RendererMaterialTest, AssignmentsCopyOrShareAsNamed) {
    MeshRenderer* r = MakeRenderer("R");
    // SetMaterial: an own copy, so tinting it spares the source.
    r->SetMaterial(*shared);
    EXPECT_TRUE(r->hasOwnMaterial());
    r->material().SetColor(kRed);
    EXPECT_EQ(shared->color(), kBlue);
    // Putting the own copy back as the shared material keeps it (no second copy).
    Material* own = r->sharedMaterial();
    // The pointer handed back is the renderer's own copy. If it were then treated as a foreign
    // shared material, the next material() call would copy it again and the address would change.
    r->SetSharedMaterial(r->sharedMaterialPtr());
    EXPECT_EQ(&r->material(), own);
    // A different shared material is drawn as it is; the next material() call copies it.
    auto other = rs->materials().Add(Material("Other", Color(0, 1, 0, 1)));
    r->SetSharedMaterial(other);
    EXPECT_EQ(r->sharedMaterial(), other.get());
    EXPECT_FALSE(r->hasOwnMaterial());
    // This call itself makes the copy, so the checks on the still shared material have to come
    // before it.
    EXPECT_NE(&r->material(), other.get());
    EXPECT_EQ(r->material().color(), Color(0, 1, 0, 1));
}

TEST_F(RendererMaterialTest, ARendererWithoutMaterialGetsAWhiteOwnMaterial) {
    auto* line = world.CreateObject("Line")->AddComponent<LineRenderer>();
    EXPECT_EQ(line->sharedMaterial(), nullptr);
    // Drawing falls back to white while there is no material at all; the material() call below
    // then creates one to tint.
    EXPECT_EQ(line->DrawColor(), Color::White());
    line->material().SetColor("_BaseColor", kRed);
    EXPECT_EQ(line->DrawColor(), kRed);
}

TEST_F(RendererMaterialTest, ACopiedObjectSharesUntilItTintsItsOwn) {
    MeshRenderer* original = MakeRenderer("Link");
    original->material().SetColor(kRed);
    GameObject* copy = world.Instantiate(original->gameObject());
    auto* r = copy->GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->DrawColor(), kRed);
    // The copy starts out with the original's red, which was already an own material there.
    // Tinting must still split the two, or the original would turn blue as well.
    r->material().SetColor(kBlue);
    EXPECT_EQ(original->DrawColor(), kRed);
    EXPECT_EQ(r->DrawColor(), kBlue);
}

}  // namespace
}  // namespace tether
