#pragma once
// A flat-coloured UI element: its RectTransform's rectangle filled with one colour, optionally cut to a
// simple shape. Shapes are anti-aliased and made at the element's pixel size, so buttons, stars and
// rings stay crisp at any size.
//
// Needs a RectTransform on the same object (added when the image is created if missing). Drawn by the
// UiSystem when under an active Canvas.
#include <cstdint>
#include <span>

#include "platform/core/Component.h"

namespace tether {

enum class ImageShape : int32_t {
    Rectangle,         // the whole rectangle
    RoundedRectangle,  // corners rounded by cornerRadius (clamped to half the shorter side)
    Circle,            // the largest circle centred in the rectangle
    Star,              // a five-pointed star, point up, in the largest centred circle
    Triangle,          // an equilateral triangle, point up, as wide as the shorter side, box-centred
    Diamond,           // a square on its point, its corners touching the rectangle's sides
    Cross,             // a plus sign of two bars, each a third of the shorter side thick
};
std::span<const char* const> EnumNames(ImageShape);

class Image : public Component {
  public:
    static constexpr const char* kTypeName = "Image";
    static void Describe(FieldBuilder<Image>& b) {
        b.Field<&Image::color>("color");
        b.Field<&Image::shape>("shape");
        b.Field<&Image::cornerRadius>("cornerRadius");
        b.Field<&Image::outlineWidth>("outlineWidth");
    }

    Color color = Color::White();
    ImageShape shape = ImageShape::Rectangle;
    float cornerRadius = 24;  // pixels, RoundedRectangle only
    float outlineWidth = 0;   // pixels; 0 fills the shape, more draws only a band of that width inside
                              // its edge (a ring, an empty star)

  protected:
    void OnCreated() override;
};

}  // namespace tether
