/*
 * Supplies the shape names and gives each new image a rectangle if its object has none.
 */
#include "platform/ui/Image.h"

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace tether {

std::span<const char* const> EnumNames(ImageShape) {
    // Must stay in the enumerators' order: "Star" is at index 3, the value of ImageShape::Star.
    static constexpr const char* kNames[] = {"Rectangle", "RoundedRectangle", "Circle", "Star",
                                             "Triangle",  "Diamond",          "Cross"};
    return kNames;
}

void Image::OnCreated() {
    if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

}  // namespace tether
