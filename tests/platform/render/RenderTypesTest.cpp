// The render components as data files see them: registered by name, with the fields and value kinds
// that the loader binds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/TypeInfo.h"
#include "platform/render/Material.h"
#include "platform/render/RenderSystem.h"

namespace tether {
namespace {

// Compares whole name lists, so a field that is added, dropped, renamed or moved in
// RegisterRenderTypes fails here until its row is updated too. Line and mesh rows begin with
// "material" because AllFields walks the base type's fields before the derived ones.
TEST(RenderTypesTest, ComponentsDeclareTheirFieldsForDataFiles) {
    TypeRegistry registry;
    RegisterRenderTypes(registry);
    struct Case {
        const char* type;
        std::vector<std::string> fields;  // base fields first
        // False only for Renderer: it is registered and lends "material" to the two derived
        // renderers, but has a null create function, so data cannot instantiate it by name.
        bool creatable;
    };
    const Case cases[] = {
        {"Renderer", {"material"}, false},
        {"MeshRenderer", {"material", "shape"}, true},
        {"LineRenderer", {"material", "positions", "width", "useWorldSpace"}, true},
        {"ParticleEffect",
         {"count", "startColor", "lifetime", "speed", "size", "gravity", "spreadAngle", "seed", "playOnStart"},
         true},
        {"Camera", {"fieldOfView", "nearClip", "farClip", "clearColor"}, true},
        {"DirectionalLight", {"color", "intensity", "ambientColor"}, true},
    };
    for (const Case& c : cases) {
        const TypeInfo* type = registry.Find(c.type);
        ASSERT_NE(type, nullptr) << c.type;
        std::vector<std::string> names;
        for (const FieldInfo* f : type->AllFields()) names.push_back(f->name);
        EXPECT_EQ(names, c.fields) << c.type;
        EXPECT_EQ(type->create != nullptr, c.creatable) << c.type;
    }
}

TEST(RenderTypesTest, MaterialsAreAssetsAndShapesAreRecordsWithNamedKinds) {
    TypeRegistry registry;
    RegisterRenderTypes(registry);
    const TypeInfo* mesh = registry.Find("MeshRenderer");
    ASSERT_NE(mesh, nullptr);
    const FieldInfo* material = mesh->FindField("material");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->type->kind, ValueKind::Asset);
    EXPECT_STREQ(material->type->assetType, "material");
    const FieldInfo* shape = mesh->FindField("shape");
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->type->kind, ValueKind::Struct);
    const FieldInfo* kind = nullptr;
    // Iterates by reference because kind keeps the address of the element; with a copy per turn
    // the pointer would dangle after the loop.
    for (const FieldInfo& f : *shape->type->fields)
        if (f.name == "kind") kind = &f;
    ASSERT_NE(kind, nullptr);
    ASSERT_EQ(kind->type->kind, ValueKind::Enum);
    std::vector<std::string> names(kind->type->enumNames.begin(), kind->type->enumNames.end());
    // Order counts as well as spelling, since the vectors are compared element by element.
    EXPECT_EQ(names, (std::vector<std::string>{"box", "sphere", "cylinder", "torus", "capsule", "plane", "chainLink",
                                               "polygon"}));
    // The argument merely selects the overload by its enum type. Begin and end come from two
    // separate calls, so EnumNames must return a view of lasting storage, not a fresh container
    // each time.
    EXPECT_EQ(std::vector<std::string>(EnumNames(ShaderKind{}).begin(), EnumNames(ShaderKind{}).end()),
              (std::vector<std::string>{"lit", "unlit"}));
}

}  // namespace
}  // namespace tether
