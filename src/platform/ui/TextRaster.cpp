#include "platform/ui/TextRaster.h"

#include <SDL2/SDL_ttf.h>

#include "platform/render/RenderSystem.h"
#include "platform/ui/Font.h"

namespace tether {

const Texture* TextRaster::Update(RenderSystem& render, Font& font, const std::string& text, int pixelSize,
                                  LineAlignment align) {
    if (valid_ && content_ == text && font_ == &font && size_ == pixelSize && align_ == align)
        return drawable_ ? texture_.get() : nullptr;
    content_ = text;  // reuses the string's storage once it is large enough
    font_ = &font;
    size_ = pixelSize;
    align_ = align;
    valid_ = true;
    drawable_ = false;
    if (text.empty()) return nullptr;
    TTF_Font* face = font.Face(pixelSize);
    if (!face) return nullptr;
    ++rasterCount_;
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surface = nullptr;
    if (text.find('\n') == std::string::npos) {
        surface = TTF_RenderUTF8_Blended(face, text.c_str(), white);
    } else {
        TTF_SetFontWrappedAlign(face, align == LineAlignment::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                      : align == LineAlignment::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                      : TTF_WRAPPED_ALIGN_CENTER);
        surface = TTF_RenderUTF8_Blended_Wrapped(face, text.c_str(), white, 0);
    }
    if (!surface) return nullptr;
    if (!texture_) texture_ = std::make_unique<Texture>();
    drawable_ = render.UploadTexture(*texture_, surface);
    SDL_FreeSurface(surface);
    return drawable_ ? texture_.get() : nullptr;
}

}  // namespace tether
