#include "game/chains/FakeChainManager.h"

#include <algorithm>

#include "game/flow/GameController.h"
#include "game/puzzle/ColorBase.h"
#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/MeshRenderer.h"
#include "platform/tween/TweenSystem.h"

namespace tether::game {

namespace {

// Turns the link model (long axis y, ring in its x-y plane) so that its y axis follows the segment
// and its x axis points up; even links then get a quarter turn about the segment.
const Quat kLinkOffset = EulerToQuat({0.0f, 90.0f, 90.0f});
constexpr float kEvenLinkTurn = 90.0f;

// Loose links of a strand are pinned end to end, this far from each centre along their y axes.
constexpr Vec3 kConnectedAnchor{0.0f, 0.4f, 0.0f};
constexpr Vec3 kHingeAxis{0.5f, 0.5f, 0.5f};
constexpr float kFlingSpeed = 100.0f;
constexpr float kOldBreakShrinkSeconds = 2.0f;

Renderer* RootRenderer(GameObject& link) {
    return link.GetComponent<Renderer>();
}

}  // namespace

void FakeChainManager::OnCreated() {
    MeshRenderer* r = gameObject().GetComponentInChildren<MeshRenderer>();
    if (!r) return;
    const GameController* controller = GameController::Instance.Get();
    if (controller && controller->chainMatl)
        r->SetMaterial(*controller->chainMatl);
    else
        Log::Write("FakeChainManager '" + gameObject().name() +
                   "': no chain material (GameController.chainMatl)");
    r->SetEnabled(false);
}

void FakeChainManager::OnDestroyed() {
    if (!linksParent) return;
    const Transform& links = linksParent->transform();
    for (size_t i = 0; i < links.childCount(); ++i) world().Destroy(&links.GetChild(i)->gameObject());
}

void FakeChainManager::Configure(const Color& color, float maxLength) {
    chainColor = color;
    maxChainLength = maxLength;
    if (!linksParent) return;
    Transform& links = linksParent->transform();
    for (size_t i = 0; i < links.childCount(); ++i)
        if (Renderer* r = RootRenderer(links.GetChild(i)->gameObject())) r->material().SetColor(color);
}

float FakeChainManager::GetLineLength() const {
    return line ? line->Length() : 0.0f;
}

Vec3 FakeChainManager::GetBasePosition() const {
    const Transform* parent = transform().parent();
    const GameObject& root = parent ? parent->gameObject() : gameObject();
    const ColorBase* base = root.GetComponentInChildren<ColorBase>();
    return base ? base->transform().position() : transform().position();
}

void FakeChainManager::LinkPositions(const std::vector<Vec3>& linePoints, float spacing,
                                     std::vector<Vec3>& outPositions, std::vector<Vec3>& outDirections) {
    outPositions.clear();
    outDirections.clear();
    if (linePoints.size() < 2) return;
    for (size_t i = 0; i + 1 < linePoints.size(); ++i) {
        const Vec3 p0 = linePoints[i];
        const Vec3 delta = linePoints[i + 1] - p0;
        const float d = glm::length(delta);
        const Vec3 dir = d > 0.00001f ? delta / d : Vec3(0.0f);
        // A spacing of 0 or less, or a length past the integers, gives INT32_MIN here: one link.
        int32_t n = FloatToInt((d + spacing) / spacing);
        if (n < 2) n = 1;
        for (int32_t k = 0; k < n; ++k) {
            outPositions.push_back(p0 + dir * (spacing * float(k)));
            outDirections.push_back(dir);
        }
    }
}

void FakeChainManager::OnUpdate() {
    static const std::vector<Vec3> kNoPoints;
    LinkPositions(line ? line->positions() : kNoPoints, linkLength, positions, directions);
    if (positions.empty() || !Usable()) return;
    const size_t links = linksParent->transform().childCount();
    if (links < positions.size()) {
        AddLink();
        PlaceLinks();
    } else if (positions.size() < links) {
        // The link at the handle end goes; the only link never does. The others keep their places
        // until the count matches again. The link leaves linksParent at once (it is drawn where it
        // was until its destruction at the end of the frame), so a break later in this frame does
        // not count it.
        if (links > 1) {
            GameObject& last = linksParent->transform().GetChild(links - 1)->gameObject();
            last.transform().SetParent(nullptr, true);
            world().Destroy(&last);
        }
    } else {
        PlaceLinks();
    }
}

bool FakeChainManager::Usable() {
    if (linksParent && fakeChainLink.root) return true;
    if (!reportedUnusable_)
        Log::Write("FakeChainManager '" + gameObject().name() + "': " +
                   (linksParent ? "fakeChainLink" : "linksParent") + " is missing; no links are laid");
    reportedUnusable_ = true;
    return false;
}

void FakeChainManager::AddLink() {
    GameObject* link = world().Instantiate(*fakeChainLink.root, &linksParent->transform());
    if (Renderer* r = RootRenderer(*link)) r->material().SetColor(chainColor);
}

void FakeChainManager::PlaceLinks() {
    const Transform& links = linksParent->transform();
    const size_t count = std::min(links.childCount(), positions.size());
    // A link's pose follows from its target and its parent's world pose alone: a link whose target,
    // parent chain and own pose are all as it was last placed would be placed exactly where it is.
    const bool parentMoved = parentStamp_ != links.worldStamp();
    if (parentMoved) parentStamp_ = links.worldStamp();
    if (placed_.size() < count) placed_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        Transform& link = *links.GetChild(i);
        PlacedLink& last = placed_[i];
        if (!parentMoved && last.link == link.gameObject().handle() && last.version == link.version() &&
            last.position == positions[i] && last.direction == directions[i])
            continue;
        link.SetPositionAndRotation(positions[i], LookRotation(directions[i]) * kLinkOffset);
        if (i % 2 == 0) {
            Vec3 euler = link.localEulerAngles();
            euler.x += kEvenLinkTurn;
            link.SetLocalEulerAngles(euler);
        }
        last = {link.gameObject().handle(), link.version(), positions[i], directions[i]};
    }
}

GameObject* FakeChainManager::NewBrokenLinksParent() {
    GameObject* broken = world().CreateObject(kBrokenLinksName, &transform());
    if (!linksParent) return broken;
    const Transform& links = linksParent->transform();
    while (links.childCount() > 0) links.GetChild(0)->SetParent(&broken->transform(), true);
    return broken;
}

void FakeChainManager::Loosen(GameObject& link, Rigidbody* previous, bool pinned, bool flung) {
    // Flung at 100 units per second, a loose link would knock the level's pieces about (a ball out of
    // its hole): on the debris layer it meets only the board and the walls.
    if (const auto* physics = world().GetSystem<PhysicsSystem>()) {
        const int debris = physics->settings().NameToLayer(kLooseLinksLayer);
        if (debris >= 0) link.SetLayer(debris);
    }
    link.AddComponent<BoxCollider>();
    auto* body = link.AddComponent<Rigidbody>();
    if (pinned) {
        body->isKinematic = true;
    } else if (previous) {
        auto* hinge = link.AddComponent<HingeJoint>();
        hinge->autoConfigureConnectedAnchor = false;
        hinge->connectedBody = previous;
        hinge->axis = kHingeAxis;
        hinge->connectedAnchor = kConnectedAnchor;
        hinge->anchor = -kConnectedAnchor;
    }
    if (flung) body->velocity = world().random().OnUnitSphere() * kFlingSpeed;
}

void FakeChainManager::Break(Vec2 intersectionPoint) {
    GameObject* broken = NewBrokenLinksParent();
    const Transform& loose = broken->transform();
    const size_t count = loose.childCount();

    // The break link: the nearest within 1000 units, the one nearer the base on a tie. Without one
    // (no links, or all far away) nothing comes loose; the links still fade and go.
    const Vec3 point(intersectionPoint.x, 0.0f, intersectionPoint.y);
    size_t breakLink = count;
    float nearest = 1000.0f;
    for (size_t i = 0; i < count; ++i) {
        const float d = glm::distance(loose.GetChild(i)->position(), point);
        if (d < nearest) nearest = d, breakLink = i;
    }

    if (breakLink < count) {
        // Base side: 0 .. breakLink-1, its first link held where it is. Handle side: the rest, free.
        Rigidbody* previous = nullptr;
        for (size_t i = 0; i < breakLink; ++i) {
            GameObject& link = loose.GetChild(i)->gameObject();
            Loosen(link, previous, i == 0, i + 1 == breakLink);
            previous = link.GetComponent<Rigidbody>();
        }
        previous = nullptr;
        for (size_t i = breakLink + 1; i < count; ++i) {
            GameObject& link = loose.GetChild(i)->gameObject();
            Loosen(link, previous, false, i + 1 == count);
            previous = link.GetComponent<Rigidbody>();
        }
    }

    // Every loose link takes the broken-chain material in link 0's colour and fades out; the break
    // link within the frame, so that a gap opens at once.
    if (count > 0) {
        Renderer* first = RootRenderer(loose.GetChild(0)->gameObject());
        const Color c = first ? first->material().color() : chainColor;
        const Color clear(c.r, c.g, c.b, 0.0f);
        const GameController* controller = GameController::Instance.Get();
        const Material* brokenMaterial = controller ? controller->breakChainMatl.get() : nullptr;
        if (!brokenMaterial)
            Log::Write("FakeChainManager '" + gameObject().name() +
                       "': no broken-chain material (GameController.breakChainMatl); links keep theirs");
        TweenSystem& tweens = TweenSystem::Of(world());
        const float frame = world().time().deltaTime;
        for (size_t i = 0; i < count; ++i) {
            Renderer* r = RootRenderer(loose.GetChild(i)->gameObject());
            if (!r) continue;
            if (brokenMaterial) r->SetMaterial(*brokenMaterial);
            Material& m = r->material();
            m.SetColor(c);
            tweens.MaterialColor(m, clear, TweenSettings(i == breakLink ? frame : kBrokenLinksLifetime));
        }
    }

    if (line) line->SetPositionCount(0);
    const Ref<GameObject> doomed(broken);
    TweenSystem::Of(world()).DelayedCall(
        kBrokenLinksLifetime,
        [doomed] {
            if (GameObject* o = doomed.Get()) o->world().Destroy(o);
        },
        false, broken);
}

void FakeChainManager::OldBreak() {
    GameObject* broken = NewBrokenLinksParent();
    TweenSystem& tweens = TweenSystem::Of(world());
    const Transform& loose = broken->transform();
    for (size_t i = 0; i < loose.childCount(); ++i) {
        GameObject& link = loose.GetChild(i)->gameObject();
        link.AddComponent<MeshCollider>();
        link.AddComponent<Rigidbody>();
        const Ref<GameObject> doomed(&link);
        tweens.Scale(link.transform(), Vec3(0.0f), TweenSettings(kOldBreakShrinkSeconds))
            .OnComplete([doomed] {
                if (GameObject* o = doomed.Get()) o->world().Destroy(o);
            });
    }
}

}  // namespace tether::game
