#pragma once
// The chain visual of one colour base: lays a row of links along the base's line renderer every
// frame, and holds the base's chain colour and maximum chain length. Owns its link objects (children
// of linksParent) and the temporary "Broken Links Parent" of a break, destroyed 1 s after it.
//
// The colour base calls Configure when it is created, and Break / OldBreak when its chain breaks;
// the base, its handle, the goals and the length labels read GetColor and GetMaxChainLength.
//
// Every frame (OnUpdate): the link positions are recomputed from the line, then at most one link is
// added (and all placed) or one removed (and none placed). A link's material instance is made once,
// when the link is copied from fakeChainLink; positions and directions keep their capacity.
#include <vector>

#include "platform/core/World.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/LineRenderer.h"

namespace tether::game {

class FakeChainManager : public Component {
  public:
    static constexpr const char* kTypeName = "FakeChainManager";
    // The project layer loose links are put on when the chain breaks (bodies there touch only colliders
    // without a body); without such a layer they keep their own.
    static constexpr const char* kLooseLinksLayer = "Debris";
    static void Describe(FieldBuilder<FakeChainManager>& b) {
        b.Field<&FakeChainManager::line>("line").Required();
        b.Field<&FakeChainManager::fakeChainLink>("fakeChainLink").Required();
        b.Field<&FakeChainManager::linksParent>("linksParent").Required();
        b.Field<&FakeChainManager::linkLength>("linkLength");
    }

    // Name of the temporary object that holds the loose links of a break.
    static constexpr const char* kBrokenLinksName = "Broken Links Parent";
    // Seconds until the loose links of a break are gone.
    static constexpr float kBrokenLinksLifetime = 1.0f;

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
    // World position of the first colour base on this object's parent or below it (the parent first,
    // then depth-first in child order, active objects only); this object's own position when there is
    // none.
    Vec3 GetBasePosition() const;
    // Breaks the chain at the ground point (a, 0, b): the links become two loose jointed strands under
    // a "Broken Links Parent", the link nearest the point vanishes at once, the rest fade out and are
    // destroyed after kBrokenLinksLifetime; the line is emptied.
    void Break(Vec2 intersectionPoint);
    // Every link falls loose and shrinks away over 2 s; the line is left as it is.
    void OldBreak();

    // Where links belong along a polyline: every segment starts its own run at its first point, one
    // link every `spacing`; each position with the unit direction of its segment (zero for a segment
    // of no length). The lists are emptied first and keep their capacity.
    static void LinkPositions(const std::vector<Vec3>& linePoints, float spacing,
                              std::vector<Vec3>& outPositions, std::vector<Vec3>& outDirections);

  protected:
    void OnCreated() override;
    void OnUpdate() override;
    // The links go with the chain visual, also when linksParent lies outside its own object.
    void OnDestroyed() override;

  private:
    void AddLink();
    void PlaceLinks();
    // Gives a loose link its collider and body, pinned to the previous link of its strand (or fixed in
    // place when it is the first link of the base-side strand).
    void Loosen(GameObject& link, Rigidbody* previous, bool pinned, bool flung);
    GameObject* NewBrokenLinksParent();
    // A chain visual missing its line, link template or links parent stays inert and says so once.
    bool Usable();
    bool reportedUnusable_ = false;
    // What each link was last placed from, and its pose version right after: a link the same on
    // every count is left where it is. Kept across frames, grown only.
    struct PlacedLink {
        tether::Handle link;
        uint64_t version = 0;
        Vec3 position{0.0f}, direction{0.0f};
    };
    std::vector<PlacedLink> placed_;
    // linksParent's world stamp as the links were last placed under it (0: never placed).
    uint64_t parentStamp_ = 0;
};

}  // namespace tether::game
