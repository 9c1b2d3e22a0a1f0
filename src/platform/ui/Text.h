#pragma once
// A UI text label: one or more lines (split at '\n') drawn inside its RectTransform's rectangle.
//
// The text is rasterised with the label's font (the bundled default when none is set) at `fontSize`
// pixels of the virtual screen, only when what it shows changes: setting the same text every frame
// costs a comparison. Text wider than the rectangle is shrunk to fit its width. Headless nothing is
// rasterised, and the text, its layout rectangle and its colour read the same.
//
// Needs a RectTransform on the same object (added when the label is created if missing).
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextRaster.h"

namespace tether {

enum class TextAlignment : int32_t {
    TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight
};
std::span<const char* const> EnumNames(TextAlignment);
// Column (0 left, 1 centre, 2 right) and row (0 top, 1 middle, 2 bottom) of an alignment.
inline int AlignmentColumn(TextAlignment a) {
    return int(a) % 3;
}
inline int AlignmentRow(TextAlignment a) {
    return int(a) / 3;
}

class UiSystem;

class Text : public Component {
  public:
    static constexpr const char* kTypeName = "Text";
    static void Describe(FieldBuilder<Text>& b) {
        b.Field<&Text::text_>("text");
        b.Field<&Text::fontSize>("fontSize").Range(Font::kMinPixelSize, Font::kMaxPixelSize);
        b.Field<&Text::color>("color");
        b.Field<&Text::alignment>("alignment");
        b.Field<&Text::font>("font");
        b.Field<&Text::shadow>("shadow");
    }

    int32_t fontSize = 48;  // pixels of the virtual screen
    Color color = Color::White();
    TextAlignment alignment = TextAlignment::Center;
    std::shared_ptr<Font> font;  // null: the UiSystem's default font
    bool shadow = false;         // a soft dark copy under the text, for labels over the scene

    const std::string& text() const { return text_; }
    // The label's texture state (what was last rasterised, how often).
    const TextRaster& raster() const { return raster_; }
    // Keeps the string's storage when the new text fits, so per-frame updates do not allocate.
    void SetText(std::string_view text);
    // The integer in decimal, without allocating.
    void SetNumber(int32_t value);

  protected:
    void OnCreated() override;

  private:
    friend class UiSystem;
    std::string text_;
    TextRaster raster_;
};

}  // namespace tether
