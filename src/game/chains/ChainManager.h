#pragma once
// The physical chain: rigid-body links joined by hinge joints under linksParent, one link more or
// less each frame until their number follows the length of `line` (1.5 links per linkLength of line).
// baseHinge, on another object, always holds the newest link, so the chain grows and shrinks there.
//
// Owns the link objects under linksParent, those from the level data included. Developer key A adds
// one link in the frame it goes down, whatever the line's length.
#include <cstdint>

#include "platform/core/World.h"
#include "platform/physics/HingeJoint.h"
#include "platform/render/LineRenderer.h"

namespace tether::game {

class ChainManager : public Component {
  public:
    static constexpr const char* kTypeName = "ChainManager";
    static void Describe(FieldBuilder<ChainManager>& b) {
        b.Field<&ChainManager::baseHinge>("baseHinge").Required();
        b.Field<&ChainManager::line>("line").Required();
        b.Field<&ChainManager::linksParent>("linksParent").Required();
        b.Field<&ChainManager::linkTemplate>("linkTemplate").Required();
        b.Field<&ChainManager::linkLength>("linkLength");
    }

    // A new link stands this far from the newest one, along that link's up axis.
    static constexpr float kLinkSpacing = 0.8f;

    Ref<HingeJoint> baseHinge;
    Ref<LineRenderer> line;
    Ref<GameObject> linksParent;
    TemplateRef linkTemplate;
    float linkLength = 1.0f;

    // Sum of the line's segment lengths (0 with fewer than two positions).
    float LineLength() const;
    // How many links the line asks for: (length x 1.5) / linkLength, truncated toward zero.
    int32_t TargetCount() const;

  protected:
    void OnUpdate() override;

  private:
    void AddLink();
    void RemoveLink();
    // Ties baseHinge to the rigid body of the current last link (the delayed half of a removal).
    void Reattach();
    bool reportedNoLink_ = false;
};

}  // namespace tether::game
