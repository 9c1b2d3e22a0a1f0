/*
 * Decides when a symbol's child objects are visible and, for the UI, builds those children. Two
 * inputs are cached: the player's setting in shown_ and the state of the parent's renderer in
 * carrierDrawn_. The setting arrives by event and the renderer is polled; either path updates its
 * own flag and then calls Apply, which pushes the combined result to the children.
 */
#include "game/feedback/ColorSymbol.h"

#include <array>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBuilder.h"
#include "platform/ui/UiFlowKit.h"
#include "platform/ui/UiSystem.h"

namespace tether::game {

// Names are indexed by enumerator value, so their order must match SymbolKind. The array is
// static, which keeps the returned span valid after the call.
std::span<const char* const> EnumNames(SymbolKind) {
    static constexpr std::array<const char*, 7> kNames{"none",    "circle", "square", "triangle",
                                                       "diamond", "star",   "cross"};
    return kNames;
}

namespace {

// The same look as the level symbols: white on a dark outline.
constexpr Color kFill{1, 1, 1, 1};
constexpr Color kEdge{0x1b / 255.0f, 0x21 / 255.0f, 0x30 / 255.0f, 1};
constexpr float kEdgeShare = 0.12f;  // of the size, each side, as tools/levels/symbols.py draws it

ImageShape ImageShapeOf(SymbolKind kind) {
    switch (kind) {
        case SymbolKind::Circle:
            return ImageShape::Circle;
        case SymbolKind::Square:
            return ImageShape::Rectangle;
        case SymbolKind::Triangle:
            return ImageShape::Triangle;
        case SymbolKind::Diamond:
            return ImageShape::Diamond;
        case SymbolKind::Star:
            return ImageShape::Star;
        case SymbolKind::Cross:
            return ImageShape::Cross;
        case SymbolKind::None:
            break;
    }
    // Reached for None, which has no shape of its own; ShowAsImage returns before asking for one.
    return ImageShape::Rectangle;
}

}  // namespace

void ColorSymbol::OnCreated() {
    if (UiSystem* ui = world().GetSystem<UiSystem>()) {
        token_ = ui->settings().onSymbolsChanged.Subscribe(this, &ColorSymbol::OnSymbolsChanged);
        // Kept apart from the token so that OnDestroyed can tell whether there is a subscription
        // to end.
        subscribed_ = true;
        shown_ = ui->settings().symbolsOn();
    }
    if (Transform* parent = transform().parent())
        carrier_ = parent->gameObject().GetComponent<MeshRenderer>();
    // Taken before Apply, which reads it through shown(), and the baseline that OnUpdate compares
    // against.
    carrierDrawn_ = CarrierDrawn();
    Apply();
}

// With no renderer to follow the element counts as drawn, which leaves the setting alone to
// decide.
bool ColorSymbol::CarrierDrawn() const {
    const MeshRenderer* r = carrier_.Get();
    return !r || r->enabled();
}

void ColorSymbol::OnUpdate() {
    const bool drawn = CarrierDrawn();
    // Children are touched only on a change of state, not every frame.
    if (drawn == carrierDrawn_) return;
    carrierDrawn_ = drawn;
    Apply();
}

void ColorSymbol::OnDestroyed() {
    // The systems outlive every component of their world, so the settings are still there.
    if (!subscribed_) return;
    if (UiSystem* ui = world().GetSystem<UiSystem>()) ui->settings().onSymbolsChanged.Unsubscribe(token_);
}

void ColorSymbol::OnSymbolsChanged(bool on) {
    shown_ = on;
    Apply();
}

void ColorSymbol::Apply() {
    Transform& t = transform();
    const bool on = shown();
    for (size_t i = 0; i < t.childCount(); ++i) t.GetChild(i)->gameObject().SetActive(on);
}

void ColorSymbol::ShowAsImage(SymbolKind kind, const Color& standsFor, float size) {
    symbol = kind;
    color = standsFor;
    Transform& t = transform();
    UiFlowKit::DestroyAllChildren(t);
    if (kind == SymbolKind::None) return;
    const ImageShape shape = ImageShapeOf(kind);
    // A square fills its whole box and would look larger than the round and pointed shapes.
    if (kind == SymbolKind::Square) size *= 0.84f;
    // Solves fill + 2 * kEdgeShare * fill = size. A size of 124 gives a fill of 100 and a rim of
    // 12 on each side.
    const float fill = size / (1 + 2 * kEdgeShare);
    Image* edge = CreateImage(world(), "Edge", &t, kEdge, shape);
    RectOf(*edge).Place({0.5f, 0.5f}, {0, 0}, {size, size});
    Image* face = CreateImage(world(), "Fill", &t, kFill, shape);
    RectOf(*face).Place({0.5f, 0.5f}, {0, 0}, {fill, fill});
    // The new children have not yet been given the current visibility; without this they would
    // keep the state they were created with until the next change.
    Apply();
}

ColorSymbol* ColorSymbol::FindFor(World& world, const Color& c) {
    std::vector<ColorSymbol*> all;
    world.FindObjectsOfType(all);
    // The first match in the order the world lists them wins; symbols of kind None are passed over
    // even if their colour matches.
    for (ColorSymbol* s : all)
        if (s->symbol != SymbolKind::None && ColorsEqual(s->color, c)) return s;
    return nullptr;
}

}  // namespace tether::game
