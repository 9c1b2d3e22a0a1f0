/*
 * Routes touches to buttons and draws the UI, both from one flattened list, drawOrder_.
 * CollectDrawOrder walks the enabled outermost canvases into that list; SubmitElement paints it
 * first to last, while ButtonAt searches it last to first, so the button drawn on top gets the
 * tap. In a frame, BeginFrame turns touches into presses and clicks, LateUpdate submits world
 * labels and then the canvases, and EndFrame lets the shape cache evict masks. A press lives in
 * presses_ from the finger's start to its end, and the button carries matching state that must be
 * cleared together with it.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/TypeInfo.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFlowKit.h"
#include "platform/ui/WorldText.h"

namespace tether {

void RegisterUiTypes(TypeRegistry& registry) {
    registry.Add<RectTransform>();
    registry.Add<Canvas>();
    registry.Add<Image>();
    registry.Add<Text>();
    registry.Add<Button>();
    registry.Add<WorldText>();
    registry.Add<HorizontalLayout>();
    registry.Add<UiFlowKit>();
}

namespace {

// Its alpha is multiplied by the text's own, so a fading text takes its shadow with it: at text
// alpha 0.5 the shadow has 0.19.
constexpr Color kShadowColor{0, 0, 0, 0.38f};

Color Multiply(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Aligns the lines of a text against each other inside its texture; where the texture sits in the
// element's box is decided apart from this, in TextScreenRect.
LineAlignment LineAlignmentOf(TextAlignment a) {
    switch (AlignmentColumn(a)) {
        case 0:
            return LineAlignment::Left;
        case 2:
            return LineAlignment::Right;
        default:
            return LineAlignment::Center;
    }
}

// A quad of `size` pixels around `pivot`, turned by `degrees` (counter-clockwise on screen).
OverlayQuad TurnedQuad(Vec2 min, Vec2 max, Vec2 pivot, float degrees) {
    OverlayQuad q;
    const float a = degrees * kDegToRad;
    const float c = std::cos(a), s = std::sin(a);
    const Vec2 corners[4] = {{min.x, min.y}, {max.x, min.y}, {max.x, max.y}, {min.x, max.y}};
    for (int i = 0; i < 4; ++i) {
        // The turn is about the pivot, not the centre: with the pivot at (0, 0) and 90 degrees,
        // the corner (10, 0) goes to (0, 10).
        const Vec2 d = corners[i] - pivot;
        q.corners[i] = pivot + Vec2(d.x * c - d.y * s, d.x * s + d.y * c);
    }
    return q;
}

}  // namespace

// alive_ holds the only strong reference to the shared pointer, so weak copies of it expire when
// this object is destroyed.
UiSystem::UiSystem(std::string fontsFolder)
    : fonts_(std::move(fontsFolder)), alive_(std::make_shared<UiSystem*>(this)) {}

UiSystem::~UiSystem() = default;

// The world takes ownership. A failed connection is no error here: without an InputSystem yet,
// BeginFrame tries again.
UiSystem* UiSystem::Install(World& world, std::string fontsFolder) {
    UiSystem* ui = world.AddSystem(std::make_unique<UiSystem>(std::move(fontsFolder)));
    ui->ConnectInput(world);
    return ui;
}

bool UiSystem::ConnectInput(World& world) {
    InputSystem* input = world.GetSystem<InputSystem>();
    if (!input) return false;
    // The filter is kept by the InputSystem and may be called after this UiSystem is gone; the
    // weak pointer then fails to lock and the answer is false. The world is held as a plain
    // pointer, so it must outlive the filter.
    std::weak_ptr<UiSystem*> weak = alive_;
    World* w = &world;
    input->SetTouchFilter([weak, w](Vec2 p) {
        const std::shared_ptr<UiSystem*> self = weak.lock();
        return self && (*self)->ButtonAt(*w, p) != nullptr;
    });
    inputConnected_ = true;
    return true;
}

void UiSystem::SetSaveStore(SaveStore* store) {
    store_ = store;
    settings_.AttachStore(store);
}

// ---- draw order and hit tests ----

template <class T>
T* UiSystem::FirstOf<T>::On(const GameObject& object) const {
    // Enabled state is read at each call, not stored by Visit. The object is searched again only
    // when Visit saw more than one component of the type; a single disabled one gives null.
    if (first && first->enabled()) return first;
    return more ? object.GetComponent<T>(false) : nullptr;
}

// Lists a parent before its children and siblings in order, so children are drawn over their
// parent: a canvas with A (child a1) and B gives canvas, A, a1, B. An inactive object leaves out
// its whole subtree.
void UiSystem::Visit(GameObject* object) {
    if (!object->activeSelf()) return;
    Element e{object, {}, {}, {}, nullptr};
    for (const auto& c : object->components()) {
        if (c->destroyPending()) continue;
        Component* raw = c.get();
        if (auto* image = dynamic_cast<Image*>(raw)) e.image.See(image);
        if (auto* text = dynamic_cast<Text*>(raw)) e.text.See(text);
        if (auto* button = dynamic_cast<Button*>(raw)) e.button.See(button);
        if (auto* rect = dynamic_cast<RectTransform*>(raw); rect && !e.rect) e.rect = rect;
    }
    drawOrder_.push_back(e);
    const Transform& t = object->transform();
    for (size_t i = 0; i < t.childCount(); ++i) Visit(&t.GetChild(i)->gameObject());
}

void UiSystem::CollectDrawOrder(World& world) {
    // The outermost canvases follow from the structure alone: found again only when it changed.
    if (world.sceneVersion() != outerVersion_) {
        outerCanvases_.clear();
        world.FindObjectsOfType(outerCanvases_);
        // A canvas inside another canvas is drawn as part of the outer one.
        std::erase_if(outerCanvases_, [](Canvas* c) {
            // Starts at the parent, so that a canvas does not find itself. A nested canvas is
            // reached by Visit from the outer one, and its own sorting order is not consulted.
            for (Transform* t = c->transform().parent(); t; t = t->parent())
                if (t->gameObject().GetComponent<Canvas>()) return true;
            return false;
        });
        outerVersion_ = world.sceneVersion();
    }
    canvases_.clear();
    for (Canvas* c : outerCanvases_)
        if (c->enabled()) canvases_.push_back(c);
    // Stable insertion sort by sorting order: creation order breaks ties, and nothing is allocated.
    for (size_t i = 1; i < canvases_.size(); ++i) {
        Canvas* c = canvases_[i];
        size_t j = i;
        // The strict comparison keeps equal orders in place: 100, 0, 0 becomes 0, 0, 100 with the
        // two zeros in their former sequence.
        for (; j > 0 && canvases_[j - 1]->sortingOrder > c->sortingOrder; --j)
            canvases_[j] = canvases_[j - 1];
        canvases_[j] = c;
    }
    // Sorting orders and switched-off canvases show in the list; everything else in the version.
    if (world.sceneVersion() == orderVersion_ && canvases_ == orderCanvases_) return;
    // A new sorting order forces this rebuild only when it changes the sequence of canvases;
    // otherwise the two lists compare equal and the old order still holds.
    drawOrder_.clear();
    for (Canvas* c : canvases_) Visit(&c->gameObject());
    orderVersion_ = world.sceneVersion();
    orderCanvases_ = canvases_;
}

Button* UiSystem::ButtonAt(World& world, Vec2 screenPoint) {
    CollectDrawOrder(world);
    // Counts down without passing below zero, which an unsigned index needs, and handles an empty
    // list. Elements without a button are passed over, so an image drawn above a button does not
    // stop the tap.
    for (size_t i = drawOrder_.size(); i-- > 0;) {
        Button* b = drawOrder_[i].button.first;
        if (b && b->TakesTaps() && b->ContainsScreenPoint(screenPoint)) return b;
    }
    return nullptr;
}

// ---- touches ----

void UiSystem::ReleasePress(int index) {
    // The button may have been destroyed meanwhile, or a second finger may have taken it over; its
    // state is cleared only while it still belongs to this finger.
    if (Button* b = presses_[size_t(index)].button.Get()) {
        if (b->pressedFinger_ == presses_[size_t(index)].fingerId) {
            b->pressedFinger_ = -1;
            b->pressedInside_ = false;
        }
    }
    // Fills the gap with the last press, so the order changes: releasing 0 of three moves press 2
    // to index 0. The index must be below pressCount_.
    presses_[size_t(index)] = presses_[size_t(pressCount_ - 1)];
    presses_[size_t(pressCount_ - 1)] = {};
    --pressCount_;
}

void UiSystem::HandleTouch(World& world, const Touch& touch) {
    int index = -1;
    for (int i = 0; i < pressCount_; ++i)
        if (presses_[size_t(i)].fingerId == touch.fingerId) index = i;
    switch (touch.phase) {
        case TouchPhase::Began: {
            if (index >= 0) ReleasePress(index);  // a finger id reused without its end being seen
            Button* b = ButtonAt(world, touch.position);
            // With the table full the touch gets no press, so its later phases find no index and
            // do nothing.
            if (!b || pressCount_ >= int(presses_.size())) return;
            // A second finger on the same button replaces the first, whose end then no longer
            // clicks.
            b->pressedFinger_ = touch.fingerId;
            b->pressedInside_ = true;
            presses_[size_t(pressCount_++)] = {touch.fingerId, Ref<Button>(b)};
            return;
        }
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            if (index < 0) return;
            // Sliding off the button only clears the inside flag; the press stays, and sliding
            // back sets it again.
            if (Button* b = presses_[size_t(index)].button.Get())
                b->pressedInside_ = b->TakesTaps() && b->ContainsScreenPoint(touch.position);
            return;
        case TouchPhase::Ended: {
            if (index < 0) return;
            Button* b = presses_[size_t(index)].button.Get();
            // Decided before ReleasePress, which clears the finger compared here.
            const bool click = b && b->pressedFinger_ == touch.fingerId && b->TakesTaps() &&
                               b->ContainsScreenPoint(touch.position);
            ReleasePress(index);
            // Comes last, after the press is gone: the handler sees a released button, and b is
            // not used again should the handler destroy it.
            if (click) b->Click();
            return;
        }
        case TouchPhase::Canceled:
            if (index >= 0) ReleasePress(index);
            return;
    }
}

void UiSystem::BeginFrame(World& world) {
    InputSystem* input = world.GetSystem<InputSystem>();
    if (!input) return;
    if (!inputConnected_) ConnectInput(world);
    // Added before the InputSystem, this runs before the frame's sampling: take each frame once.
    if (input->frame() == lastRoutedFrame_) return;
    lastRoutedFrame_ = input->frame();
    for (const Touch& t : input->UiTouches()) HandleTouch(world, t);
}

// Drops the presses without clicking. A finger still down has no press afterwards, so lifting it
// in the next scene clicks nothing.
void UiSystem::SceneUnloading(World&) {
    while (pressCount_ > 0) ReleasePress(pressCount_ - 1);
}

// At least 1, because callers divide by the result: size 34 at scale 0.5 gives 17, size 0 gives 1.
int RasterPixels(int fontSize, float scale) {
    return std::max(1, int(std::lround(float(fontSize) * scale)));
}

UiRect TextScreenRect(const Text& text, const UiLayout& layout, Vec2 texels, int pixels, float scale) {
    const UiRect box = layout.screen;
    // Divides by the rounded raster size, not by the scale, so rounding does not change the text's
    // size: size 35 at scale 0.5 is rasterised at 18 and enlarged by 35/18, not by 2.
    const Vec2 unscaled = texels * (float(text.fontSize) / float(pixels));
    Vec2 size = unscaled * glm::abs(layout.toScreen.scale);
    // Both axes shrink by one factor, keeping the proportions: 400 x 60 in a box 300 wide becomes
    // 300 x 45. Height alone never causes shrinking.
    if (box.width() > 0 && size.x > box.width()) size *= box.width() / size.x;  // shrink to fit
    Vec2 min;
    switch (AlignmentColumn(text.alignment)) {
        case 0:
            min.x = box.min.x;
            break;
        case 2:
            min.x = box.max.x - size.x;
            break;
        default:
            min.x = box.center().x - size.x * 0.5f;
    }
    // With y pointing up, row 0 is the top and hangs from the box's upper edge.
    switch (AlignmentRow(text.alignment)) {
        case 0:
            min.y = box.max.y - size.y;
            break;
        case 2:
            min.y = box.min.y;
            break;
        default:
            min.y = box.center().y - size.y * 0.5f;
    }
    // Whole window pixels keep unscaled glyphs sharp (the texture has the window's scale).
    if (size.x == unscaled.x) min = glm::floor(min * scale + Vec2(0.5f)) / scale;
    return {min, min + size};
}

// ---- drawing ----

void UiSystem::SubmitWorldTexts(World& world, RenderSystem& render) {
    worldTexts_.clear();
    world.FindObjectsOfType(worldTexts_);
    if (worldTexts_.empty()) return;
    // Without a main camera no label is drawn, not even a placed one that does not use the
    // projection.
    const Camera* camera = Camera::Main(world);
    if (!camera) return;
    const CameraProjection view = camera->Projection();
    for (WorldText* label : worldTexts_) {
        if (!label->enabled() || label->text().empty() || label->color.a <= 0) continue;
        Vec3 screen{0.0f};
        if (label->faceCamera) {
            screen = view.WorldToScreenPoint(label->transform().position());
            // Leaves out labels at or behind the near plane, whose projected point would be
            // meaningless.
            if (screen.z <= view.nearClip) continue;
        } else if (label->fontSize <= 0) {
            continue;  // its world size is per font pixel
        }
        Font* font = label->font ? label->font.get() : FrameDefaultFont();
        if (!font) continue;
        const int pixels = RasterPixels(label->fontSize, rasterScale_);
        const Texture* tex =
            label->raster_.Update(render, *font, label->text_, pixels, LineAlignment::Center);
        if (!tex) continue;
        ++submitted_;
        // Texture pixels to virtual pixels, or to font pixels for a placed label.
        const float perTexel = float(label->fontSize) / float(pixels);
        if (!label->faceCamera) {
            SubmitPlacedWorldText(*label, *tex, perTexel, render, world.time().frameCount);
            continue;
        }
        const Vec2 size = Vec2(float(tex->width()), float(tex->height())) * perTexel;
        const Vec2 min = glm::floor(Vec2(screen.x, screen.y) - size * 0.5f);
        if (label->shadow) {
            // Straight down by 6% of the font size but at least 2 pixels: size 50 gives 3, size 33
            // or less gives 2.
            const Vec2 offset{0, -std::max(2.0f, float(label->fontSize) * 0.06f)};
            Color shadow = kShadowColor;
            shadow.a *= label->color.a;
            render.SubmitOverlayRect(min + offset, min + offset + size, shadow, tex);
        }
        render.SubmitOverlayRect(min, min + size, label->color, tex);
    }
}

void UiSystem::SubmitPlacedWorldText(const WorldText& label, const Texture& tex, float perTexel,
                                     RenderSystem& render, uint64_t frame) {
    // Works out as worldHeight divided by the raster size: height 0.5, font size 40 and 2 font
    // pixels per texel give 0.025 units, so 20 texels span 0.5. The caller has ruled out a font
    // size of 0.
    const float unitsPerPixel = label.worldHeight / float(label.fontSize) * perTexel;
    const Transform& t = label.transform();
    const Vec3 right = t.right(), up = t.up(), centre = t.position();
    auto quadOf = [&](Vec2 texels) {
        const Vec3 halfRight = right * (texels.x * unitsPerPixel * 0.5f);
        const Vec3 halfUp = up * (texels.y * unitsPerPixel * 0.5f);
        WorldQuad quad;
        quad.corners[0] = centre - halfRight - halfUp;
        quad.corners[1] = centre + halfRight - halfUp;
        quad.corners[2] = centre + halfRight + halfUp;
        quad.corners[3] = centre - halfRight + halfUp;
        return quad;
    };
    const Vec2 textTexels(float(tex.width()), float(tex.height()));
    if (label.plate.a > 0) {
        // Padding is in font pixels and is converted to texels: 8 at 2 per texel becomes 4. A
        // negative value counts as 0.
        const float pad = std::max(0.0f, label.platePadding) / perTexel;
        Vec2 plate = textTexels + Vec2(2 * pad);
        // Never narrower than tall, so short text gets a round plate: 10 x 20 texels with padding
        // 4 gives 18 x 28, widened to 28 x 28 with radius 14.
        plate.x = std::max(plate.x, plate.y);
        // The mask at the label's texel size: as sharp as its text.
        if (const Texture* mask =
                shapes_.Get(render, ImageShape::RoundedRectangle, plate, plate.y * 0.5f, 0, frame)) {
            WorldQuad quad = quadOf(plate);
            quad.color = label.plate;
            quad.texture = const_cast<Texture*>(mask);
            render.SubmitWorldQuad(quad);
        }
    }
    WorldQuad quad = quadOf(textTexels);
    quad.color = label.color;
    quad.texture = const_cast<Texture*>(&tex);
    render.SubmitWorldQuad(quad);
}

// True only when the text was submitted, which is what the caller counts. The texture update is
// skipped for empty or fully transparent text.
bool UiSystem::SubmitText(Text& text, const RectTransform* rt, RenderSystem& render) {
    if (text.text().empty() || text.color.a <= 0) return false;
    Font* font = text.font ? text.font.get() : FrameDefaultFont();
    if (!font) return false;
    const float scale = rasterScale_;
    const int pixels = RasterPixels(text.fontSize, scale);
    const Texture* tex =
        text.raster_.Update(render, *font, text.text_, pixels, LineAlignmentOf(text.alignment));
    if (!tex) return false;
    if (!rt) return false;
    const UiRect at =
        TextScreenRect(text, rt->Layout(), Vec2(float(tex->width()), float(tex->height())), pixels, scale);
    if (text.shadow) {
        const Vec2 offset{0, -std::max(2.0f, at.height() * 0.05f)};
        Color shadow = kShadowColor;
        shadow.a *= text.color.a;
        render.SubmitOverlayRect(at.min + offset, at.max + offset, shadow, tex);
    }
    render.SubmitOverlayRect(at.min, at.max, text.color, tex);
    return true;
}

// Draws the image before the text of the same object, so that a caption lies over its background.
// Without a RectTransform neither is drawn.
void UiSystem::SubmitElement(const Element& element, RenderSystem& render, uint64_t frame) {
    const GameObject& object = *element.object;
    if (Image* image = element.image.On(object)) {
        const RectTransform* rt = element.rect;
        Color color = image->color;
        // The tint reaches only the image on the button's own object; images on its children keep
        // their colour.
        if (const Button* b = element.button.On(object); b && b->pressed())
            color = Multiply(color, b->pressedTint);
        if (rt && color.a > 0) {
            const UiLayout layout = rt->Layout();
            const UiRect box = layout.screen;
            // An element never turned has no angle to work out.
            const Quat rotation = object.transform().localRotation();
            const float turn = rotation == Quat(1, 0, 0, 0) ? 0.0f : QuatToEuler(rotation).z;
            // A filled rectangle needs no mask; other shapes and outlines do, and are skipped when
            // none can be had.
            const bool plain = image->shape == ImageShape::Rectangle && image->outlineWidth <= 0;
            const Texture* mask = nullptr;
            if (!plain) {
                // Masks are made in window pixels for sharp edges: 560 virtual pixels at scale 0.5
                // ask for a mask 280 wide, with radius and outline scaled alike.
                const float s = rasterScale_;
                mask = shapes_.Get(render, image->shape, layout.local.size() * s, image->cornerRadius * s,
                                   image->outlineWidth * s, frame);
            }
            if (plain || mask) {
                if (turn == 0) {
                    render.SubmitOverlayRect(box.min, box.max, color, mask);
                } else {
                    OverlayQuad q = TurnedQuad(box.min, box.max, layout.toScreen.offset, turn);
                    q.color = color;
                    q.texture = const_cast<Texture*>(mask);
                    render.SubmitOverlayQuad(q);
                }
                ++submitted_;
            }
        }
    }
    if (Text* text = element.text.On(object))
        if (SubmitText(*text, element.rect, render)) ++submitted_;
}

// Looks the font up at most once per LateUpdate, which resets the flag. A null result is
// remembered too, so a missing font is not searched for again by each text.
Font* UiSystem::FrameDefaultFont() {
    if (!defaultFontLooked_) {
        defaultFont_ = fonts_.Default();
        defaultFontLooked_ = true;
    }
    return defaultFont_.get();
}

void UiSystem::LateUpdate(World& world) {
    // Reset before the early return, so a headless run reports 0 and not an old count.
    submitted_ = 0;
    defaultFontLooked_ = false;
    RenderSystem* render = world.GetSystem<RenderSystem>();
    if (!render || render->headless()) return;
    // Must be set before anything is submitted: text sizes and shape masks are both derived from
    // it.
    rasterScale_ = render->RasterScale();
    SubmitWorldTexts(world, *render);
    // Collected again although touches may have done so this frame, since clicks and updates can
    // have changed the scene since.
    CollectDrawOrder(world);
    const uint64_t frame = world.time().frameCount;
    for (const Element& e : drawOrder_) SubmitElement(e, *render, frame);
}

void UiSystem::EndFrame(World& world) {
    shapes_.Evict(world.time().frameCount);
}

}  // namespace tether
