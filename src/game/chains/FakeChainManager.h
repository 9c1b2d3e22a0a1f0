#pragma once
// The chain visual of one colour base: lays a row of links along the base's line renderer every
// frame, and holds the base's chain colour and maximum chain length. Owns its link objects (children
// of linksParent) and the temporary "Broken Links Parent" of a break, destroyed 1 s after it.
//
// The colour base calls Configure when it is created, and Break / OldBreak when its chain breaks;
// the base, its handle, the goals and the length labels read GetColor and GetMaxChainLength.
#include <vector>

#include "platform/core/World.h"
#include "platform/render/LineRenderer.h"

namespace tether::game {

class FakeChainManager : public Component {
public:
    static constexpr const char* kTypeName = "FakeChainManager";
    static void Describe(FieldBuilder<FakeChainManager>& b) {
        b.Field<&FakeChainManager::line>("line");
        b.Field<&FakeChainManager::fakeChainLink>("fakeChainLink");
        b.Field<&FakeChainManager::linksParent>("linksParent");
        b.Field<&FakeChainManager::linkLength>("linkLength");
    }

    Ref<LineRenderer> line;
    TemplateRef fakeChainLink;
    Ref<GameObject> linksParent;
    float linkLength = 0.5f;
    std::vector<Vec3> positions;
    std::vector<Vec3> directions;
    Color chainColor{1, 1, 1, 1};
    float maxChainLength = 0;

    void Configure(const Color& color, float maxLength);
    Color GetColor() const { return chainColor; }
    float GetMaxChainLength() const { return maxChainLength; }
    float GetLineLength() const;
    Vec3 GetBasePosition() const;
    // Breaks the chain at the ground point (a, 0, b).
    void Break(Vec2 intersectionPoint);
    void OldBreak();
};

}  // namespace tether::game
