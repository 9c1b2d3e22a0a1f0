#pragma once
// The crossing tester of one colour base's line: finds where that line, as its line renderer holds
// it, first crosses another base's line, and breaks the crossed base there. Acts only when asked,
// from the line update of its own base.
#include <vector>

#include "platform/core/World.h"
#include "platform/render/LineRenderer.h"

namespace tether::game {

class ColorBase;

class LineCollider : public Component {
  public:
    static constexpr const char* kTypeName = "LineCollider";
    static void Describe(FieldBuilder<LineCollider>& b) { b.Field<&LineCollider::line>("line").Required(); }

    Ref<LineRenderer> line;

    // The base whose line this is (set by the base when the scene starts).
    void AssociateColorBase(ColorBase* _colorBase) { colorBase_ = _colorBase; }

    // True when a segment of `line` crosses a segment of another base's linePoints; the first such
    // crossing (this line's segment order, then base order, then the other line's segment order)
    // breaks that base at the crossing point and ends the search.
    //
    // A crossing breaks the crossed base once: while this line still crosses that base's reset line
    // it counts as crossing (the result is true) but does not break it again, until an update of
    // either line finds the two apart; a finger held on the far side, or dragged along the other
    // line, would otherwise break it on every frame. The crossed base's own drag across this line
    // breaks this one, as any crossing does.
    //
    // A break resets the crossed base's line, and that reset runs its own line update; the crossing
    // test of an update nested in a break breaks nothing and reports nothing, so that a reset line
    // that crosses a third line does not set off a chain of breaks.
    bool IsIntersecting(const std::vector<Ref<ColorBase>>& otherBases);

  private:
    bool StillCrossing(const ColorBase* other) const;
    void Remember(ColorBase* other);
    void Forget(const ColorBase* other);

    static inline int breakDepth_ = 0;
    Ref<ColorBase> colorBase_;
    // The bases this line broke whose reset line it still crossed, and that no update of either line
    // has found apart from it since.
    std::vector<Ref<ColorBase>> stillCrossing_;
};

}  // namespace tether::game
