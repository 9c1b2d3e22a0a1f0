#pragma once
// The UI module's place in the frame: taps on buttons, and the canvases drawn over the 3D scene.
//
//   Phase 1 (BeginFrame, after the InputSystem's): the touches that the touch filter claimed are routed
//            to buttons; a completed tap calls the button's listeners here.
//   Phase 6 (LateUpdate): windowed, every world-space label and every canvas is submitted to the
//            RenderSystem's overlay, which draws it after the scene in phase 7. Text and shape masks
//            are rasterised here, only when they changed. Headless nothing is rasterised or submitted.
//   Phase 8 (EndFrame): shape masks no longer used are released.
//
// Touch filter: ConnectInput (Install does it) gives the world's InputSystem a hit test that claims a
// touch beginning over a button that takes taps, so that touch never reaches the game's queries. The
// filter holds no reference into a destroyed UiSystem: once the system is gone it claims nothing.
//
// Add the system after the InputSystem (so phase 1 sees this frame's touches) and after the tween
// system, if any (so labels are submitted where this frame's tweens left them).
//
// Also owns what lasts across scene loads: the fonts, the player's settings and the save store link.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/System.h"
#include "platform/input/InputState.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ShapeTextures.h"
#include "platform/ui/UiSettings.h"

namespace tether {

class Button;
class Canvas;
class GameObject;
class Image;
class RectTransform;
class RenderSystem;
class SaveStore;
class Text;
class Texture;
class TypeRegistry;
class WorldText;
class World;
struct Touch;

// Registers the UI module's component types for data files.
void RegisterUiTypes(TypeRegistry& registry);

// The pixel size (per em) a label of `fontSize` virtual pixels is rasterised at, for `scale` window
// pixels per virtual pixel (RenderSystem::RasterScale): labels are rasterised at the window's resolution.
int RasterPixels(int fontSize, float scale);

// Where `text` is drawn on the screen (virtual pixels) when its raster is `texels` texture pixels at
// `pixels` per em and its rectangle is laid out as `layout`: the raster at the label's size, shrunk to
// the rectangle's width when wider, placed by the label's alignment; snapped to whole window pixels at
// `scale` when not shrunk. The one placement of a UI text, for drawing and for measuring.
UiRect TextScreenRect(const Text& text, const UiLayout& layout, Vec2 texels, int pixels, float scale);

class UiSystem : public System {
  public:
    // `fontsFolder` holds the fonts by name (the game's assets/fonts).
    explicit UiSystem(std::string fontsFolder);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // Adds a UiSystem to `world` and connects it to the world's InputSystem when there is one.
    static UiSystem* Install(World& world, std::string fontsFolder);
    // Gives the world's InputSystem this system's touch filter; false when the world has none.
    bool ConnectInput(World& world);

    // The store for the coin purse and the settings; it must outlive this system or be detached
    // (SetSaveStore(nullptr)). Without one, both last only for the run.
    void SetSaveStore(SaveStore* store);
    SaveStore* saveStore() const { return store_; }
    UiSettings& settings() { return settings_; }
    FontLibrary& fonts() { return fonts_; }

    // The top-most button that takes taps at a screen point (the last one drawn), or null.
    Button* ButtonAt(World& world, Vec2 screenPoint);
    // Routes one claimed touch (BeginFrame does this for the InputSystem's UI touches).
    void HandleTouch(World& world, const Touch& touch);

    // Elements submitted to the overlay in the last LateUpdate (0 headless).
    int submittedCount() const { return submitted_; }

    void BeginFrame(World& world) override;
    void LateUpdate(World& world) override;
    void EndFrame(World& world) override;
    void SceneUnloading(World& world) override;

  private:
    struct Press {
        int fingerId;
        Ref<Button> button;
    };
    // The first component of a type on an object (switched off or not), and whether it has others.
    template <class T>
    struct FirstOf {
        T* first = nullptr;
        bool more = false;
        void See(T* c) {
            if (first)
                more = true;
            else
                first = c;
        }
        // GameObject::GetComponent<T>(false): the first one switched on.
        T* On(const GameObject& object) const;
    };
    // An object in draw order with the components that drawing and taps look at.
    struct Element {
        GameObject* object;
        FirstOf<Image> image;
        FirstOf<Text> text;
        FirstOf<Button> button;
        RectTransform* rect;  // the object's first, switched off or not
    };
    // Objects of every active canvas, in draw order (canvases by sorting order, each tree depth first).
    // The order and each element's components are kept while the scene's structure and the canvases
    // drawn stay the same.
    void CollectDrawOrder(World& world);
    void Visit(GameObject* object);
    void SubmitWorldTexts(World& world, RenderSystem& render);
    // A label keeping its object's rotation: a quad in the scene, already rasterised into `tex`.
    // `perTexel`: font pixels per texture pixel (the label is rasterised at the window's scale). Its
    // plate, if it has one, goes first, in the same plane: quads in the scene are drawn in order.
    void SubmitPlacedWorldText(const WorldText& label, const Texture& tex, float perTexel,
                               RenderSystem& render, uint64_t frame);
    void SubmitElement(const Element& element, RenderSystem& render, uint64_t frame);
    bool SubmitText(Text& text, const RectTransform* rect, RenderSystem& render);
    // The font library's default, asked for once per LateUpdate, when a label first needs it.
    Font* FrameDefaultFont();
    void ReleasePress(int index);

    FontLibrary fonts_;
    UiSettings settings_;
    SaveStore* store_ = nullptr;
    ShapeTextures shapes_;
    std::shared_ptr<UiSystem*> alive_;  // the touch filter holds a weak copy
    int lastRoutedFrame_ = -1;
    bool inputConnected_ = false;
    int submitted_ = 0;
    std::shared_ptr<Font> defaultFont_;
    bool defaultFontLooked_ = false;
    std::array<Press, InputState::kMaxTouches> presses_{};
    int pressCount_ = 0;
    // Per-frame lists, cleared and refilled.
    std::vector<Canvas*> canvases_;
    std::vector<Canvas*> outerCanvases_;  // not inside another, switched on or off; of outerVersion_
    uint64_t outerVersion_ = ~uint64_t(0);
    std::vector<WorldText*> worldTexts_;
    // RenderSystem::RasterScale for this frame's submissions.
    float rasterScale_ = 1.0f;
    // The draw order as last collected, and what it was collected from.
    std::vector<Element> drawOrder_;
    std::vector<Canvas*> orderCanvases_;
    uint64_t orderVersion_ = ~uint64_t(0);
};

}  // namespace tether
