#pragma once
// Lays the active children of its rect out in a row, left to right in child order, `spacing` virtual
// pixels apart, each anchored and pivoted at its left middle. Children keep their own sizes. Runs every
// frame (the every-frame phase), so entries added or removed at run time take their places at once.
#include "platform/core/Component.h"

namespace tether {

class HorizontalLayout : public Component {
  public:
    static constexpr const char* kTypeName = "HorizontalLayout";
    static void Describe(FieldBuilder<HorizontalLayout>& b) {
        b.Field<&HorizontalLayout::spacing>("spacing");
    }

    float spacing = 16;

    void Arrange();

  protected:
    void OnUpdate() override { Arrange(); }
};

}  // namespace tether
