/*
 * Walks the children in order, with a running x as the left edge of the next one; inactive
 * children and those without a RectTransform take no space.
 */
#include "platform/ui/HorizontalLayout.h"

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace tether {

void HorizontalLayout::Arrange() {
    Transform& row = transform();
    float x = 0;
    for (size_t i = 0; i < row.childCount(); ++i) {
        GameObject& child = row.GetChild(i)->gameObject();
        if (!child.activeSelf()) continue;
        auto* rect = child.GetComponent<RectTransform>();
        if (!rect) continue;
        rect->SetAnchors({0, 0.5f}, {0, 0.5f});
        rect->pivot = {0, 0.5f};
        rect->SetAnchoredPosition({x, 0});
        // Widths 100 and 50 with spacing 16 give left edges 0 and 116.
        x += rect->sizeDelta.x + spacing;
    }
}

}  // namespace tether
