#pragma once
// A text label in the 3D scene: drawn centred on its object's world position as the main camera sees
// it, always facing the camera and always upright, at `fontSize` pixels of the virtual screen whatever
// the distance. Labels behind the camera are not drawn. World labels are drawn after the scene and
// before every canvas.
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
    }

    int32_t fontSize = 56;
    Color color = Color::White();
    std::shared_ptr<Font> font;  // null: the UiSystem's default font
    bool shadow = true;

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
