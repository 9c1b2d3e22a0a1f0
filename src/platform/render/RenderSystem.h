#pragma once
// The render module's System: draws the scene in the Render phase (frame phase 7), simulates particle
// effects, serves the main camera, and saves screen captures.
//
// Two modes. Windowed: owns the Window and the GlDevice; each frame is laid out on the virtual screen
// (1080 x 1920, VirtualScreen.h) and drawn straight into the window at its drawable size, letterboxed.
// Captures and read-back draw the same frame once more into an image of the virtual screen's own size,
// so they are always 1080 x 1920 whatever the window. Headless (no window, no GL): components,
// materials, camera maths and particle simulation work the same and nothing is drawn.
//
// Drawing only when something changed: every Render builds the frame's draw lists (cheap next to
// rasterising) and compares them, bit for bit, with those of the last frame drawn, kept for that
// (camera, light, every item's mesh and its revision, matrix and colour, line ribbons, quads with
// their texture revisions, the drawable size). A frame that matches the last one drawn is not drawn
// again; the window keeps showing it. The window being exposed, resized or shown again (SDL window
// events) forces the next frame to be drawn.
//
// Components (renderers, particle effects, cameras, lights) sign themselves on while active and
// enabled; those enabled before the system was added are picked up by its first Render.
//
// Each frame, in Render: particles advance by the frame's game delta; then (windowed) opaque meshes,
// opaque lines, blended meshes and lines back to front, particles, world quads, the screen overlay
// (all in submission order), presentation, and the captures asked for during the frame.
//
// Overlay and world quads are submitted for one frame: submit during phases 1 to 6 (a UI system's
// LateUpdate) or in a Render hook of a system added before this one. The queues are emptied at the end
// of every Render, drawn or not.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/System.h"
#include "platform/render/CameraProjection.h"
#include "platform/render/GlDevice.h"
#include "platform/render/MaterialLibrary.h"
#include "platform/render/MeshCache.h"
#include "platform/render/Texture.h"
#include "platform/render/Window.h"

union SDL_Event;

namespace tether {

class Camera;
class DirectionalLight;
class GameObject;
class MeshRenderer;
class ParticleEffect;
class Renderer;
class TypeRegistry;

// Registers the render module's component types for data files.
void RegisterRenderTypes(TypeRegistry& registry);

// A textured quad on the virtual screen, in virtual pixels (origin bottom-left, y up). Corners run
// bottom-left, bottom-right, top-right, top-left; texture coordinates (0, 0) are the image's top-left.
struct OverlayQuad {
    Vec2 corners[4];
    Vec2 uvMin{0, 0};
    Vec2 uvMax{1, 1};
    Color color = Color::White();
    Ref<Texture> texture;  // empty: plain colour
};

// The same in the world (world-space labels): depth-tested against the scene, blended, not lit.
struct WorldQuad {
    Vec3 corners[4];
    Vec2 uvMin{0, 0};
    Vec2 uvMax{1, 1};
    Color color = Color::White();
    Ref<Texture> texture;
};

struct RenderStats {
    int meshes = 0, lines = 0, particles = 0, worldQuads = 0, overlayQuads = 0;
    int drawCalls = 0;   // of the last frame drawn
    bool drawn = false;  // this frame was drawn (false headless, and when nothing changed)
};

class RenderSystem : public System {
public:
    // Headless.
    RenderSystem();
    // Draws into `window`, which it owns from now on. When GL cannot be set up there, logs why and
    // runs headless (headless() tells).
    explicit RenderSystem(std::unique_ptr<Window> window);
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    bool headless() const { return device_ == nullptr; }
    Window* window() const { return window_.get(); }
    GlDevice* device() const { return device_.get(); }

    MaterialLibrary& materials() { return materials_; }
    MeshCache& meshes() { return meshes_; }
    // The mesh a renderer draws: its own (SetMesh) or the shared one built from its shape, built now if
    // needed. Geometry lives on the CPU, so this works headless too; null for an empty polygon.
    Mesh* ResolveMesh(MeshRenderer& renderer);
    // Vertex positions (object space, `out` replaced) and bounds of the mesh drawn by the first
    // MeshRenderer on `object` itself, switched off or not; false when it has none or it is empty.
    // These feed mesh colliders and fitted boxes (PhysicsSystem's mesh sources).
    bool MeshPoints(const GameObject& object, std::vector<Vec3>& out);
    bool MeshBounds(const GameObject& object, Vec3& min, Vec3& max);
    // Used when the scene has no DirectionalLight.
    LightingState& defaultLighting() { return defaultLighting_; }
    // Cleared to this when there is no main camera.
    Color noCameraColor = Color::Black();
    // The window's letterbox bars: black, or (a page, whose bars meet the page around it) the camera's
    // clear colour, so that the picture runs on into them.
    bool barsInClearColor = false;

    // The first active and enabled camera, in creation order, tagged "MainCamera"; null if none.
    Camera* MainCamera() const;

    void SubmitOverlayQuad(const OverlayQuad& quad);
    void SubmitOverlayRect(Vec2 min, Vec2 max, const Color& color, const Texture* texture = nullptr,
                           Vec2 uvMin = {0, 0}, Vec2 uvMax = {1, 1});
    void SubmitWorldQuad(const WorldQuad& quad);

    // Puts RGBA pixels (width x height, rows top first, no padding) into `texture`. Headless: records
    // the size only. False, with nothing changed, for an empty image.
    bool UploadTexture(Texture& texture, int width, int height, const uint8_t* rgba);
    // Loads an image file (PNG...) into `texture`; logs and returns false naming the file on failure.
    bool LoadTexture(Texture& texture, const std::string& path);

    // Saves the frame drawn in this frame's Render phase as a PNG at `path` (folders are created):
    // the virtual screen image of 1080 x 1920 pixels, rows top first, as the player saw it (before the
    // window's scaling). Logs "Screen captured: PATH", or "Screen capture failed: PATH: REASON".
    // Headless: logs "Screen capture skipped (headless, nothing drawn): PATH" and writes nothing.
    void RequestCapture(std::string path);
    // The last frame as RGBA bytes of the virtual screen, rows top first; false headless or before the
    // first frame. Draws the frame's retained lists into the virtual screen image first if they are not
    // there yet (a frame shown only in the window).
    bool ReadFrame(std::vector<uint8_t>& rgba);
    // The scale of the virtual screen at which UI text and shapes are rasterised, so that their
    // textures meet the window's pixels one to one instead of being made at 1080 x 1920 and shrunk:
    // the window's drawable scale rounded up to an eighth, at most 1 (steps, so that resizing a window
    // does not rasterise everything again at every frame). 1 while a capture is asked for, since
    // captures have the virtual screen's size, and headless.
    float RasterScale() const;
    // Draws the next frame even if nothing in it changed (the window's contents were lost).
    void RequestRedraw();
    // The GL context lost everything it held and can be drawn into again (a browser's WebGL context
    // restored): the device is made afresh, meshes and textures go up again when next drawn (texture
    // owners see HasPixels turn false), and the next frame is drawn. False, with drawing off, when the
    // device cannot be made.
    bool RebuildDevice();
    // Whether `texture` holds pixels on the device drawn with now: false once the device it was
    // uploaded to has been replaced (its owner uploads it again). Headless: whether it was uploaded.
    bool HasPixels(const Texture& texture) const;

    const RenderStats& stats() const { return stats_; }

    // Sign-on of components while active and enabled; called by the components themselves.
    void Register(Renderer* r);
    void Unregister(Renderer* r);
    void Register(ParticleEffect* p);
    void Unregister(ParticleEffect* p);
    void Register(Camera* c);
    void Unregister(Camera* c);
    void Register(DirectionalLight* l);
    void Unregister(DirectionalLight* l);

    void Render(World& world) override;
    void SceneUnloading(World& world) override;

private:
    struct DrawItem {
        Mesh* mesh;         // null for a line; a sort key, never dereferenced
        Ref<Mesh> meshRef;  // what is drawn
        uint32_t meshRevision;
        Mat4 model;
        Color color;
        bool lit;
        float depth;
        int first, count;  // ribbon vertex range of a line
    };
    struct QuadBatch {
        int first, count;
        Ref<Texture> texture;
        uint32_t textureRevision;
        bool screen;
    };

    template <class T>
    static void Add(std::vector<T*>& list, T* item) {
        if (item->registryIndex_ >= 0) return;
        item->registryIndex_ = int(list.size());
        list.push_back(item);
    }
    template <class T>
    static void Remove(std::vector<T*>& list, T* item) {
        int i = item->registryIndex_;
        if (i < 0 || size_t(i) >= list.size() || list[size_t(i)] != item) return;
        list[size_t(i)] = list.back();
        list[size_t(i)]->registryIndex_ = i;
        list.pop_back();
        item->registryIndex_ = -1;
    }

    // The non-empty mesh drawn by the first MeshRenderer on `object`, or null.
    const Mesh* DrawnMesh(const GameObject& object);
    void PickUpExisting(World& world);
    // Draw lists of this frame (the retained frame).
    void Prepare();
    // Whether this frame's inputs are those of the last frame drawn; and keeping them as that.
    bool SameAsLastDrawn() const;
    void KeepAsLastDrawn();
    // Draws the retained frame into the window (and swaps) or into the virtual screen.
    void DrawTo(const GlDevice::FrameTarget& target);
    // The virtual screen holds the retained frame.
    void EnsureVirtualCurrent();
    static int WatchWindowEvents(void* self, SDL_Event* event);
    void Collect(const Vec3& cameraPos, const Vec3& cameraForward);
    void BuildQuads(const CameraProjection& view);
    void AddQuad(const Vec3* corners, Vec2 uvMin, Vec2 uvMax, const Color& color);
    void AddBatch(int first, const Ref<Texture>& texture, bool screen);
    void DrawItems(const std::vector<DrawItem>& items, bool transparent);
    void SaveCaptures();
    LightingState CurrentLighting() const;

    std::unique_ptr<Window> window_;
    std::unique_ptr<GlDevice> device_;  // after window_: released before the context goes
    MaterialLibrary materials_;
    MeshCache meshes_;  // after device_: its GL buffers are released while the device lives
    LightingState defaultLighting_;
    RenderStats stats_;
    bool pickedUp_ = false;
    bool drewFrame_ = false;  // a frame has been prepared and shown since the start
    bool hasLastDrawn_ = false;
    bool redrawRequested_ = false;
    bool virtualCurrent_ = false;  // the virtual screen image holds the retained frame
    bool watching_ = false;        // the window event watch is installed
    int drawCalls_ = 0;
    // The retained frame (beside the draw lists below).
    int drawableWidth_ = 0, drawableHeight_ = 0;
    bool hasCamera_ = false;
    CameraProjection view_;
    Color clearColor_ = Color::Black();
    LightingState lighting_;

    std::vector<Renderer*> renderers_;
    std::vector<ParticleEffect*> particles_;
    std::vector<Camera*> cameras_;
    std::vector<DirectionalLight*> lights_;

    // Per-frame lists, cleared and refilled.
    std::vector<OverlayQuad> overlay_;
    std::vector<WorldQuad> worldQuads_;
    std::vector<std::string> captures_;
    std::vector<DrawItem> opaque_, transparent_;
    std::vector<MeshVertex> ribbon_;
    std::vector<Vec3> linePoints_;
    std::vector<QuadVertex> quadVertices_;
    std::vector<QuadBatch> quadBatches_;
    std::vector<uint8_t> captureBuffer_;

    // The inputs of the last frame drawn (copies of the lists above), compared with each new frame's.
    struct DrawnInputs {
        int drawableWidth = 0, drawableHeight = 0;
        bool hasCamera = false;
        Mat4 view{1.0f}, projection{1.0f};
        Color clearColor = Color::Black();
        LightingState lighting;
        std::vector<DrawItem> opaque, transparent;
        std::vector<MeshVertex> ribbon;
        std::vector<QuadVertex> quadVertices;
        std::vector<QuadBatch> quadBatches;
    };
    DrawnInputs lastDrawn_;
};

}  // namespace tether
