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

    // True when a segment of `line` crosses a segment of another base's linePoints; the first such
    // crossing (this line's segment order, then base order, then the other line's segment order)
    // breaks that base at the crossing point and ends the search.
    //
    // A break resets the crossed base's line, and that reset runs its own line update; the crossing
    // test of an update nested in a break finds nothing, so that two lines that still cross after the
    // reset do not break each other back and forth without end.
    bool IsIntersecting(const std::vector<Ref<ColorBase>>& otherBases);

  private:
    static inline int breakDepth_ = 0;
};

}  // namespace tether::game
