#pragma once
// The GL side of drawing: programs, the virtual screen framebuffer, GPU copies of meshes and textures,
// streamed vertex buffers for ribbons and quads, presentation and read-back.
//
// Contract: made and used with the Window's GL context current, on the main thread, by the
// RenderSystem during the Render phase (tests may drive it directly). A frame is drawn either straight
// into the window at its own drawable size (the virtual screen letterboxed in it, through the viewport:
// virtual coordinates stay the coordinates of every pass) or into an offscreen image of exactly the
// virtual screen's size, made the first time it is asked for (captures and read-back), so that
// read-back always gives the 1080 x 1920 virtual image, whatever the window size.
//
// Steady state allocates nothing: streamed buffers grow to the largest frame seen and are reused.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/render/Mesh.h"

namespace tether {

class Texture;

// A vertex of the quad pass: screen or world position, texture coordinate, colour.
struct QuadVertex {
    Vec3 position;
    Vec2 uv;
    Color color;
};

struct LightingState {
    Vec3 direction{0.3f, -1.0f, 0.4f};  // the way the light travels; need not be unit length
    Color color{1, 1, 1, 1};
    float intensity = 1.0f;
    Color ambient{0.4f, 0.4f, 0.45f, 1};
};

class GlDevice : public Referenceable {
public:
    // Needs a current GL 3.3 core or GLES 3.0 context. Returns null, with a reason in `error`, when
    // the context is too old or a shader does not compile.
    static std::unique_ptr<GlDevice> Create(bool gles, std::string* error = nullptr);
    ~GlDevice() override;

    // Where a frame goes: the window's default framebuffer of width x height pixels, or the virtual screen.
    struct FrameTarget {
        bool virtualScreen = false;
        int width = 0, height = 0;      // the window's drawable size
        bool barsInClearColor = false;  // the window's letterbox bars: black, or the clear colour
    };
    // Binds the target, clears it (a window's bars black unless asked otherwise), and sets the camera for the
    // passes that follow. False when there is nothing to draw into (a zero-sized window, no framebuffer).
    bool BeginFrame(const FrameTarget& target, const Color& clear, const Mat4& view, const Mat4& projection,
                    const LightingState& light);

    enum class Pass { Opaque, Transparent };
    void SetMeshPass(Pass pass);
    // Uploads the mesh first if it changed. `lit` false draws the colour as it is.
    void DrawMesh(Mesh& mesh, const Mat4& model, const Color& color, bool lit);

    // Ribbons: the frame's line vertices, uploaded once, drawn as triangle strips by range.
    void UploadRibbons(std::span<const MeshVertex> vertices);
    void DrawRibbon(int first, int count, const Color& color, bool lit, bool transparent);

    // Quads (particles, world quads, the screen overlay): triangles, six vertices per quad, uploaded
    // once per frame; each range is drawn with one texture (null: plain white).
    void UploadQuads(std::span<const QuadVertex> vertices);
    void DrawQuadsWorld(int first, int count, const Texture* texture);   // depth-tested, blended
    void DrawQuadsScreen(int first, int count, const Texture* texture);  // virtual pixels, on top

    // Unbinds the frame's state; a window frame is then ready to swap (the caller swaps).
    void EndFrame();

    // The virtual screen as RGBA bytes, rows from the top (image order), alpha forced opaque; black
    // before anything was drawn into it. Resizes `rgba` on first use only.
    void ReadVirtualScreen(std::vector<uint8_t>& rgba);

    // Texture upload from RGBA rows, top row first; replaces earlier pixels.
    bool UploadTexture(Texture& texture, int width, int height, const uint8_t* rgba);
    void ReleaseTexture(Texture& texture);
    void ReleaseMesh(GpuMesh& gpu);

    int drawCallCount() const { return drawCalls_; }

    // The context lost every object: forgets the device's own GL names, so that destroying it deletes
    // nothing (deleting names of a lost context is an error on a context made anew).
    void Abandon();

private:
    // The shared quad pass: blended, no depth writes; depth-tested in the world, on top on the screen.
    void DrawQuads(int first, int count, const Texture* texture, const Mat4& viewProj, bool depthTest);
    GlDevice() = default;
    bool Init(bool gles, std::string* error);
    void UploadMesh(Mesh& mesh);
    bool EnsureVirtualScreen();
    void BindTexture(const Texture* texture);

    struct MeshProgram {
        uint32_t id = 0;
        int model = -1, viewProj = -1, normalMatrix = -1, color = -1, lightDir = -1, lightColor = -1,
            ambient = -1, lighting = -1;
    } mesh_;
    struct QuadProgram {
        uint32_t id = 0;
        int viewProj = -1, texture = -1;
    } quad_;
    uint32_t fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
    uint32_t ribbonVao_ = 0, ribbonVbo_ = 0;
    size_t ribbonCapacity_ = 0;
    uint32_t quadVao_ = 0, quadVbo_ = 0;
    size_t quadCapacity_ = 0;
    uint32_t whiteTexture_ = 0;
    Mat4 viewProj_{1.0f};
    Mat4 screenProj_{1.0f};
    int drawCalls_ = 0;
    std::vector<uint8_t> rowScratch_;
};

}  // namespace tether
