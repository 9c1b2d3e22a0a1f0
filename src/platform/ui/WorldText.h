#pragma once
// A text label in the 3D scene, centred on its object's world position. Facing the camera (the
// default), it is drawn upright at `fontSize` pixels of the virtual screen whatever the distance, after
// the scene and before every canvas; labels behind the camera are not drawn. With faceCamera off it
// keeps its object's world rotation instead: a quad in the object's local x-y plane (text along +x,
// upright along +y, read from the -z side), `worldHeight` world units per font size, drawn in the scene.
// Such a label may lie on a plate of its own (`plate`, transparent for none): a pill in the same plane,
// as tall as the text's line plus `platePadding` font pixels each side and at least as wide as it is
// tall, so that the text keeps its contrast whatever the scene has behind it.
//
// Headless nothing is rasterised; the text reads the same.
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextRaster.h"

namespace tether {

class UiSystem;

class WorldText : public Component {
  public:
    static constexpr const char* kTypeName = "WorldText";
    static void Describe(FieldBuilder<WorldText>& b) {
        b.Field<&WorldText::text_>("text");
        b.Field<&WorldText::fontSize>("fontSize").Range(Font::kMinPixelSize, Font::kMaxPixelSize);
        b.Field<&WorldText::color>("color");
        b.Field<&WorldText::font>("font");
        b.Field<&WorldText::shadow>("shadow");
        b.Field<&WorldText::faceCamera>("faceCamera");
        b.Field<&WorldText::worldHeight>("worldHeight");
        b.Field<&WorldText::plate>("plate");
        b.Field<&WorldText::platePadding>("platePadding");
    }

    int32_t fontSize = 56;
    Color color = Color::White();
    std::shared_ptr<Font> font;  // null: the UiSystem's default font
    bool shadow = true;          // facing the camera only
    bool faceCamera = true;
    float worldHeight = 0.5f;  // world units for `fontSize` pixels, when not facing the camera
    Color plate{0, 0, 0, 0};   // not facing the camera only
    float platePadding = 8;    // font pixels around the text's box

    const std::string& text() const { return text_; }
    // The label's texture state (what was last rasterised, how often).
    const TextRaster& raster() const { return raster_; }
    void SetText(std::string_view text);
    // The integer in decimal, without allocating.
    void SetNumber(int32_t value);

  private:
    friend class UiSystem;
    std::string text_;
    TextRaster raster_;
};

}  // namespace tether
