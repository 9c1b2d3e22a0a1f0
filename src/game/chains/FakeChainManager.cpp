#include "game/chains/FakeChainManager.h"

#include "platform/render/MeshRenderer.h"

namespace tether::game {

void FakeChainManager::Configure(const Color& color, float maxLength) {
    chainColor = color;
    maxChainLength = maxLength;
    if (!linksParent) return;
    Transform& links = linksParent->transform();
    for (size_t i = 0; i < links.childCount(); ++i)
        if (auto* r = links.GetChild(i)->gameObject().GetComponent<MeshRenderer>()) r->material().SetColor(color);
}

float FakeChainManager::GetLineLength() const {
    if (!line || line->positionCount() < 2) return 0;
    float total = 0;
    const auto& p = line->positions();
    for (size_t i = 0; i + 1 < p.size(); ++i) total += glm::length(p[i + 1] - p[i]);
    return total;
}

Vec3 FakeChainManager::GetBasePosition() const { return {0, 0, 0}; }

// Interim: the loose-link break lands with the chain visual; until then a break only empties the line.
void FakeChainManager::Break(Vec2) {
    if (line) line->SetPositionCount(0);
}

void FakeChainManager::OldBreak() {}

}  // namespace tether::game
