#pragma once
// The symbol that stands beside a colour, so that no player has to tell colours apart: one simple
// shape per hue family, the same in both mechanics (tools/levels/symbols.py holds the mapping and
// writes these objects into the level files).
//
// A ColorSymbol sits on an object of its own whose children draw the symbol: in a level, two flat
// polygon meshes (a dark outline and a white fill) lying on the coloured piece, handle or end point it
// is a child of, so it moves with it and has no collider; on the goal panel, two images made by
// ShowAsImage. It shows its children while the player's "SYMBOLS_ON" setting is on and hides them
// while it is off, reading the setting when created and following every change at once. A symbol on
// an element drawn by a mesh renderer (its parent's) also hides while that renderer is switched off
// (a handle hides its mesh once its base is valid): the one per-frame check, a flag compare.
#include <cstdint>
#include <span>

#include "platform/core/Event.h"
#include "platform/core/World.h"
#include "platform/render/MeshRenderer.h"

namespace tether::game {

enum class SymbolKind : int32_t { None, Circle, Square, Triangle, Diamond, Star, Cross };
// "none", "circle", "square", "triangle", "diamond", "star", "cross".
std::span<const char* const> EnumNames(SymbolKind);

class ColorSymbol : public Component {
  public:
    static constexpr const char* kTypeName = "ColorSymbol";
    static void Describe(FieldBuilder<ColorSymbol>& b) {
        b.Field<&ColorSymbol::symbol>("symbol");
        b.Field<&ColorSymbol::color>("color");
    }

    SymbolKind symbol = SymbolKind::None;
    // The colour it stands for, as the element's chain or piece colour; transparent black when the
    // level data gives none, which matches no element's colour.
    Color color{0, 0, 0, 0};

    // Whether its drawing is shown: the setting, as last heard, and the element drawn.
    bool shown() const { return shown_ && carrierDrawn_; }

    // Replaces the children by two images of `kind` (an outline and a fill) `size` pixels wide,
    // centred in this object's RectTransform; None leaves no child. For the goal panel.
    void ShowAsImage(SymbolKind kind, const Color& standsFor, float size);

    // The first active symbol in the world that stands for `c` (colour equality), or null.
    static ColorSymbol* FindFor(World& world, const Color& c);

  protected:
    void OnCreated() override;
    void OnUpdate() override;
    void OnDestroyed() override;

  private:
    void OnSymbolsChanged(bool on);
    bool CarrierDrawn() const;
    void Apply();

    Ref<MeshRenderer> carrier_;  // the parent's renderer, when it has one
    bool carrierDrawn_ = true;
    bool shown_ = true;
    bool subscribed_ = false;
    SubscriptionToken token_ = 0;
};

}  // namespace tether::game
