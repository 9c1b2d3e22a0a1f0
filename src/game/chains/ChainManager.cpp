/*
 * Each update compares the number of children under linksParent with the count the line asks for
 * and adds or removes at most one link to close the gap; the developer key can add one more. The
 * child list is the only record of the chain: its last child is the newest link, the one baseHinge
 * holds. Adding moves baseHinge at once, while removing leaves that to a delayed Reattach.
 */
#include "game/chains/ChainManager.h"

#include "platform/core/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/tween/TweenSystem.h"

namespace tether::game {

namespace {
constexpr float kQuarterTurn = 90.0f;
}  // namespace

float ChainManager::LineLength() const {
    return line ? line->Length() : 0.0f;
}

int32_t ChainManager::TargetCount() const {
    return FloatToInt(LineLength() * 1.5f / linkLength);
}

void ChainManager::OnUpdate() {
    if (!linksParent) return;
    const int32_t target = TargetCount();
    const auto count = int32_t(linksParent->transform().childCount());
    if (count < target)
        AddLink();
    else if (target < count)
        RemoveLink();
    const InputSystem* input = world().GetSystem<InputSystem>();
    if (input && input->KeyWentDown(Key::A)) AddLink();
}

void ChainManager::AddLink() {
    Transform& links = linksParent->transform();
    const size_t count = links.childCount();
    if (count == 0 || !linkTemplate.root) {
        if (!reportedNoLink_)
            Log::Write("ChainManager '" + gameObject().name() + "': " +
                       (count == 0 ? "linksParent holds no link to grow from" : "linkTemplate is missing") +
                       "; the chain does not grow");
        reportedNoLink_ = true;
        return;
    }
    // Taken before Instantiate, which puts the copy under the same parent.
    const Transform& last = *links.GetChild(count - 1);
    const Vec3 up = last.up();
    // Every new link stands at right angles to the one before: a quarter turn one way after an odd
    // count, back the other way after an even one, so the links alternate between two orientations
    // instead of winding up.
    const float angle = count % 2 == 1 ? kQuarterTurn : -kQuarterTurn;

    GameObject* link = world().Instantiate(*linkTemplate.root, &links);
    Transform& t = link->transform();
    t.SetPositionAndRotation(last.position() + up * kLinkSpacing, last.rotation());
    // The turn is about the link's own up axis, so that axis keeps its direction and the next link
    // continues along the same line.
    t.SetRotation(glm::angleAxis(angle * kDegToRad, t.up()) * t.rotation());

    auto* previousBody = last.gameObject().GetComponent<Rigidbody>();
    auto* body = link->GetComponent<Rigidbody>();
    if (auto* hinge = link->GetComponent<HingeJoint>()) hinge->connectedBody = previousBody;
    if (baseHinge) baseHinge->connectedBody = body;
}

void ChainManager::RemoveLink() {
    Transform& links = linksParent->transform();
    // The last remaining link stays even at a target of 0, because AddLink takes its pose from an
    // existing one.
    if (links.childCount() <= 1) return;
    GameObject& last = links.GetChild(links.childCount() - 1)->gameObject();
    // Detaching lowers childCount at once, so later counts and Reattach pass over the link being
    // destroyed.
    last.transform().SetParent(nullptr, true);
    world().Destroy(&last);
    const Ref<ChainManager> self(this);
    TweenSystem::Of(world()).DelayedCall(
        world().time().deltaTime,
        [self] {
            if (ChainManager* m = self.Get()) m->Reattach();
        },
        false, this);
}

void ChainManager::Reattach() {
    if (!baseHinge || !linksParent) return;
    const Transform& links = linksParent->transform();
    if (links.childCount() == 0) return;
    auto* hinge = baseHinge->gameObject().GetComponent<HingeJoint>();
    // The last child is looked up now, not at removal, so a link added during the delay is the one
    // held.
    if (hinge)
        hinge->connectedBody = links.GetChild(links.childCount() - 1)->gameObject().GetComponent<Rigidbody>();
}

}  // namespace tether::game
