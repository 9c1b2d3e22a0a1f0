/*
 * Turns registered renderers, particle effects, cameras and lights, plus the quads submitted for a
 * frame, into one picture, and draws it only when something in it changed. Render steps the
 * particles, Prepare fills the draw lists and quad batches, SameAsLastDrawn compares them with the
 * copies kept from the last drawn frame, and DrawTo sends them to the device. Captures and
 * ReadFrame use a second target, the virtual screen, drawn on demand from the same lists. Without
 * a device the particles still advance and mesh queries still work, but nothing is collected or
 * drawn.
 */
#include "platform/render/RenderSystem.h"

#include <SDL2/SDL.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/DirectionalLight.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/Renderer.h"

namespace tether {

namespace {

// Writes RGBA pixels (rows top first, no padding) as a PNG at `path`. The bytes go through a file of
// our own so that a short write or a failed close (a full disk) is a failure, not a capture claimed;
// a partly written regular file is removed.
bool WritePng(const std::string& path, const uint8_t* rgba, int width, int height, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    // stb passes its callback a single context pointer, so the file and the success flag travel
    // together.
    struct Sink {
        std::FILE* file;
        bool ok;
    } sink{file, true};
    const auto write = [](void* context, void* data, int size) {
        Sink& s = *static_cast<Sink*>(context);
        if (s.ok && std::fwrite(data, 1, size_t(size), s.file) != size_t(size)) s.ok = false;
    };
    const bool encoded = stbi_write_png_to_func(write, &sink, width, height, 4, rgba, width * 4) != 0;
    // errno is copied before fclose runs, since a later library call may overwrite it.
    const int writeError = sink.ok ? 0 : errno;
    const bool closed = std::fclose(file) == 0;
    const int closeError = closed ? 0 : errno;
    if (encoded && sink.ok && closed) return true;
    // The first step that failed gives the reason: encoding, then writing, then closing. EIO
    // covers a failure that left errno at zero.
    error = !encoded ? "the image could not be encoded"
                     : std::strerror(writeError   ? writeError
                                     : closeError ? closeError
                                                  : EIO);
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);  // never a device
    return false;
}

}  // namespace

void RegisterRenderTypes(TypeRegistry& registry) {
    registry.Add<Renderer>();
    registry.Add<MeshRenderer>();
    registry.Add<LineRenderer>();
    registry.Add<ParticleEffect>();
    registry.Add<Camera>();
    registry.Add<DirectionalLight>();
}

RenderSystem::RenderSystem() = default;

// Takes ownership of the window and creates the device on its context. A null window or a failed
// device leaves device_ empty, which the other methods treat as headless. After a failed device
// the window is kept, so RebuildDevice can still try again.
RenderSystem::RenderSystem(std::unique_ptr<Window> window) : window_(std::move(window)) {
    if (!window_) return;
    window_->MakeCurrent();
    std::string error;
    device_ = GlDevice::Create(window_->isGles(), &error);
    if (!device_) {
        Log::Write("RenderSystem: drawing is off, running headless: " + error);
        return;
    }
    // The watch holds `this`, so the destructor has to remove it; watching_ records that there is
    // one to remove.
    SDL_AddEventWatch(&RenderSystem::WatchWindowEvents, this);
    watching_ = true;
}

// SDL calls this as an event enters its queue, possibly outside the frame loop, so it only asks
// for a redraw and leaves the drawing to the next Render. SDL ignores the return value of an event
// watch.
int RenderSystem::WatchWindowEvents(void* self, SDL_Event* event) {
    auto* rs = static_cast<RenderSystem*>(self);
    if (event->type != SDL_WINDOWEVENT || !rs->window_ || event->window.windowID != rs->window_->id())
        return 0;
    switch (event->window.event) {
        // After these events the window may have lost its pixels although no draw input changed,
        // so the next frame must not be skipped as unchanged.
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            rs->RequestRedraw();
            break;
        default:
            break;
    }
    return 0;
}

RenderSystem::~RenderSystem() {
    // Removed first, so that no window event reaches an object being torn down.
    if (watching_) SDL_DelEventWatch(&RenderSystem::WatchWindowEvents, this);
    // Meshes and textures still held elsewhere must not call into a device that is going away.
    meshes_.Clear();
    // GL calls act on the current context, so the window's must be current while the device goes.
    // The explicit reset ends the device while window_ is still alive.
    if (window_) window_->MakeCurrent();
    device_.reset();
}

// The lists hold plain pointers that Render follows without a check, so a component must be
// unregistered before it is destroyed.
void RenderSystem::Register(Renderer* r) { Add(renderers_, r); }
void RenderSystem::Unregister(Renderer* r) { Remove(renderers_, r); }
void RenderSystem::Register(ParticleEffect* p) { Add(particles_, p); }
void RenderSystem::Unregister(ParticleEffect* p) { Remove(particles_, p); }
void RenderSystem::Register(Camera* c) { Add(cameras_, c); }
void RenderSystem::Unregister(Camera* c) { Remove(cameras_, c); }
void RenderSystem::Register(DirectionalLight* l) { Add(lights_, l); }
void RenderSystem::Unregister(DirectionalLight* l) { Remove(lights_, l); }

// Among cameras whose object carries the main camera tag, the lowest object serial wins, whatever
// the order of registration: with tagged objects 7 and 3, the camera on 3 is chosen. Null when no
// registered camera is tagged.
Camera* RenderSystem::MainCamera() const {
    Camera* best = nullptr;
    for (Camera* c : cameras_) {
        if (!c->gameObject().CompareTag(Camera::kMainCameraTag)) continue;
        if (!best || c->gameObject().serial() < best->gameObject().serial()) best = c;
    }
    return best;
}

void RenderSystem::SubmitOverlayQuad(const OverlayQuad& quad) { overlay_.push_back(quad); }

// Corners follow the order AddQuad expects. A rectangle from (10, 20) to (110, 70) gives (10, 20),
// (110, 20), (110, 70), (10, 70), and uvMax.y lands on the min.y edge, uvMin.y on the max.y edge.
void RenderSystem::SubmitOverlayRect(Vec2 min, Vec2 max, const Color& color, const Texture* texture, Vec2 uvMin,
                                     Vec2 uvMax) {
    OverlayQuad q;
    q.corners[0] = {min.x, min.y};
    q.corners[1] = {max.x, min.y};
    q.corners[2] = {max.x, max.y};
    q.corners[3] = {min.x, max.y};
    q.uvMin = uvMin;
    q.uvMax = uvMax;
    q.color = color;
    q.texture = const_cast<Texture*>(texture);
    overlay_.push_back(q);
}

void RenderSystem::SubmitWorldQuad(const WorldQuad& quad) { worldQuads_.push_back(quad); }

// Without a device only the size is recorded and the pixels are dropped; HasPixels then takes a
// positive width as loaded. On bad arguments the texture is left as it was.
bool RenderSystem::UploadTexture(Texture& texture, int width, int height, const uint8_t* rgba) {
    if (width <= 0 || height <= 0 || !rgba) return false;
    if (device_) {
        if (window_) window_->MakeCurrent();
        return device_->UploadTexture(texture, width, height, rgba);
    }
    texture.width_ = width;
    texture.height_ = height;
    return true;
}

bool RenderSystem::LoadTexture(Texture& texture, const std::string& path) {
    int width = 0, height = 0, channels = 0;
    // The final 4 makes stb convert to RGBA whatever the file holds; `channels` receives the
    // file's own count and is not used.
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        Log::Write("RenderSystem: " + path + ": image does not load: " + (reason ? reason : "unknown error"));
        return false;
    }
    const bool ok = UploadTexture(texture, width, height, pixels);
    stbi_image_free(pixels);
    return ok;
}

// How large the virtual screen appears in the window, by the tighter axis, rounded up to an eighth
// and kept within 0.125 to 1. A fit of 0.7 gives 5.6, rounds up to 6 and returns 0.75. The small
// subtraction keeps a fit of 0.5 that float error made slightly larger from jumping to 0.625.
// Pending captures force full scale, because they are saved at the full virtual size.
float RenderSystem::RasterScale() const {
    if (!window_ || !captures_.empty()) return 1.0f;
    int w = 0, h = 0;
    window_->GetDrawableSize(w, h);
    if (w <= 0 || h <= 0) return 1.0f;
    const float fit = std::min(float(w) / float(kVirtualScreenWidth), float(h) / float(kVirtualScreenHeight));
    return std::clamp(std::ceil(fit * 8.0f - 1e-4f) / 8.0f, 0.125f, 1.0f);
}

// The path waits for the next Render, which saves the picture or, when headless, logs that it was
// skipped.
void RenderSystem::RequestCapture(std::string path) { captures_.push_back(std::move(path)); }

// Gives the picture of the latest Render, drawing it to the virtual screen first if that has not
// been done. Returns false, with rgba untouched, when headless or before the first drawn frame.
bool RenderSystem::ReadFrame(std::vector<uint8_t>& rgba) {
    if (!device_ || !drewFrame_) return false;
    EnsureVirtualCurrent();
    device_->ReadVirtualScreen(rgba);
    return true;
}

void RenderSystem::PickUpExisting(World& world) {
    // Components enabled before this system was added to the world did not find it then.
    std::vector<Component*> found;
    world.FindObjectsOfType(found);
    for (Component* c : found) {
        if (!c->IsActiveAndEnabled()) continue;
        // The dynamic type picks the list; mesh and line renderers both land in renderers_ through
        // their Renderer base.
        if (auto* r = dynamic_cast<Renderer*>(c)) Register(r);
        else if (auto* p = dynamic_cast<ParticleEffect*>(c)) Register(p);
        else if (auto* cam = dynamic_cast<Camera*>(c)) Register(cam);
        else if (auto* l = dynamic_cast<DirectionalLight*>(c)) Register(l);
    }
}

void RenderSystem::SceneUnloading(World&) {
    // Meshes of the scene before last are no longer held by anything.
    meshes_.Prune();
}

// Only one light counts: the one with the lowest object serial, by the same rule as MainCamera.
// Its values are copied, so the result does not depend on the light staying alive.
LightingState RenderSystem::CurrentLighting() const {
    const DirectionalLight* light = nullptr;
    for (const DirectionalLight* l : lights_) {
        if (!light || l->gameObject().serial() < light->gameObject().serial()) light = l;
    }
    if (!light) return defaultLighting_;
    LightingState s;
    s.direction = light->Direction();
    s.color = light->color;
    s.intensity = light->intensity;
    s.ambient = light->ambientColor;
    return s;
}

// Quads and captures must be submitted before this call and are used up by it, so a quad that
// should stay visible has to be submitted again every frame.
void RenderSystem::Render(World& world) {
    if (!pickedUp_) {
        PickUpExisting(world);
        pickedUp_ = true;
    }
    const float dt = world.time().deltaTime;
    // Stepped before the device check, so particles age the same with and without drawing.
    for (ParticleEffect* p : particles_) p->Simulate(dt);

    stats_ = RenderStats{};
    if (device_) {
        Prepare();
        // A frame whose every input matches the last one drawn shows the same picture: it is not drawn
        // again, unless the window asked for it (exposed, resized).
        const bool changed = !hasLastDrawn_ || redrawRequested_ || !SameAsLastDrawn();
        if (changed) {
            KeepAsLastDrawn();
            hasLastDrawn_ = true;
            redrawRequested_ = false;
            // The virtual screen now holds an older picture; it is redrawn only if a capture or
            // ReadFrame needs it.
            virtualCurrent_ = false;
            if (window_)
                DrawTo(GlDevice::FrameTarget{false, drawableWidth_, drawableHeight_, barsInClearColor});
            drewFrame_ = true;
        }
        if (!captures_.empty()) {
            EnsureVirtualCurrent();
            SaveCaptures();
        }
        // drawCalls_ keeps the count of the latest DrawTo, so a skipped frame repeats an earlier
        // count; `drawn` tells the two cases apart.
        stats_.drawCalls = drawCalls_;
        stats_.drawn = changed;
    } else {
        for (const std::string& path : captures_) Log::Write("Screen capture skipped (headless, nothing drawn): " + path);
    }
    // Cleared on both paths: otherwise a headless run would grow these lists every frame and log
    // the same captures again.
    captures_.clear();
    overlay_.clear();
    worldQuads_.clear();
}

Mesh* RenderSystem::ResolveMesh(MeshRenderer& m) {
    if (!m.customMesh_ && (!m.shapeMesh_ || !(m.builtShape_ == m.shape))) {
        m.shapeMesh_ = meshes_.Get(m.shape);
        m.builtShape_ = m.shape;
    }
    return m.mesh();
}

// Resolves the mesh on demand, so queries see the current shape without waiting for a Render. Null
// covers no MeshRenderer, no mesh and a mesh without vertices alike.
const Mesh* RenderSystem::DrawnMesh(const GameObject& object) {
    auto* renderer = object.GetComponent<MeshRenderer>();
    const Mesh* mesh = renderer ? ResolveMesh(*renderer) : nullptr;
    return mesh && !mesh->vertices().empty() ? mesh : nullptr;
}

// The points are in the mesh's own space, without the object's transform. On false, `out` keeps
// its old contents.
bool RenderSystem::MeshPoints(const GameObject& object, std::vector<Vec3>& out) {
    const Mesh* mesh = DrawnMesh(object);
    if (!mesh) return false;
    out.clear();
    out.reserve(mesh->vertices().size());
    for (const MeshVertex& v : mesh->vertices()) out.push_back(v.position);
    return true;
}

// The box is in the mesh's own space too; min and max are untouched on false.
bool RenderSystem::MeshBounds(const GameObject& object, Vec3& min, Vec3& max) {
    const Mesh* mesh = DrawnMesh(object);
    if (!mesh) return false;
    min = mesh->boundsMin();
    max = mesh->boundsMax();
    return true;
}

// Sorts the visible renderers into the opaque and transparent lists, with everything drawing needs
// already resolved, so that comparing and drawing a frame twice work from the same data.
void RenderSystem::Collect(const Vec3& cameraPos, const Vec3& cameraForward) {
    opaque_.clear();
    transparent_.clear();
    ribbon_.clear();
    for (Renderer* r : renderers_) {
        Color color = r->DrawColor();
        if (color.a <= 0.0f) continue;  // fully faded: nothing to blend
        DrawItem item{nullptr, {}, 0, Mat4(1.0f), color, r->DrawLit(), 0.0f, 0, 0};
        // Only blended items are sorted by depth: opaque ones need no centre.
        const bool blended = color.a < 1.0f;
        Vec3 centre{0.0f};
        if (r->kind_ == Renderer::Kind::Mesh) {
            auto* m = static_cast<MeshRenderer*>(r);
            Mesh* mesh = ResolveMesh(*m);
            if (!mesh || mesh->indices().empty()) continue;
            // The plain pointer only serves grouping and comparing; drawing goes through meshRef.
            // The revision reveals a mesh whose contents changed under the same pointer.
            item.mesh = mesh;
            item.meshRef = mesh;
            item.meshRevision = mesh->revision();
            item.model = m->transform().localToWorldMatrix();
            if (blended)
                centre = Vec3(item.model * Vec4((mesh->boundsMin() + mesh->boundsMax()) * 0.5f, 1.0f));
            ++stats_.meshes;
        } else {
            auto* line = static_cast<LineRenderer*>(r);
            const std::vector<Vec3>* points = &line->positions();
            if (points->size() < 2) continue;
            // Ribbons are drawn without a model matrix, so local points are moved to world space
            // here, in a scratch list reused from line to line.
            if (!line->useWorldSpace) {
                linePoints_.clear();
                const Transform& t = line->transform();
                for (const Vec3& p : *points) linePoints_.push_back(t.TransformPoint(p));
                points = &linePoints_;
            }
            // All lines share one vertex list and each item keeps its range: if ribbon_ holds 120
            // vertices and this line adds 12, first is 120 and count is 12.
            item.first = int(ribbon_.size());
            LineRenderer::AppendRibbon(*points, line->width, ribbon_);
            item.count = int(ribbon_.size()) - item.first;
            // A line is sorted by the midpoint of its two end points; the points between them do
            // not count.
            centre = ((*points)[0] + (*points)[points->size() - 1]) * 0.5f;
            ++stats_.lines;
        }
        // Depth runs along the view direction and is not the straight distance: from the origin
        // looking along +z, a centre at (3, 0, 4) has depth 4, not 5.
        if (blended) item.depth = glm::dot(centre - cameraPos, cameraForward);
        (blended ? transparent_ : opaque_).push_back(item);
    }
    // Blended objects back to front; opaque ones grouped by mesh to spare state changes.
    std::sort(transparent_.begin(), transparent_.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
    // Meshes come before ribbons, so DrawItems sets the opaque mesh pass just once. std::less
    // orders unrelated pointers, which plain < does not guarantee.
    std::sort(opaque_.begin(), opaque_.end(), [](const DrawItem& a, const DrawItem& b) {
        if ((a.mesh == nullptr) != (b.mesh == nullptr)) return a.mesh != nullptr;
        return std::less<const Mesh*>()(a.mesh, b.mesh);
    });
}

// Keeps the list's order and sets the mesh pass only where needed: before the first mesh, and
// before a mesh that follows a ribbon.
void RenderSystem::DrawItems(const std::vector<DrawItem>& items, bool transparent) {
    bool meshPass = false;
    for (const DrawItem& item : items) {
        if (item.mesh) {
            // Through the reference: a frame drawn again for read-back may outlive a renderer's own mesh.
            Mesh* mesh = item.meshRef.Get();
            if (!mesh) continue;
            if (!meshPass) {
                device_->SetMeshPass(transparent ? GlDevice::Pass::Transparent : GlDevice::Pass::Opaque);
                meshPass = true;
            }
            device_->DrawMesh(*mesh, item.model, item.color, item.lit);
        } else {
            device_->DrawRibbon(item.first, item.count, item.color, item.lit, transparent);
            meshPass = false;  // a ribbon changes culling and blending
        }
    }
}

void RenderSystem::AddQuad(const Vec3* c, Vec2 uvMin, Vec2 uvMax, const Color& color) {
    // Corners bottom-left, bottom-right, top-right, top-left; v = 0 is the image's top row.
    const QuadVertex bl{c[0], {uvMin.x, uvMax.y}, color};
    const QuadVertex br{c[1], {uvMax.x, uvMax.y}, color};
    const QuadVertex tr{c[2], {uvMax.x, uvMin.y}, color};
    const QuadVertex tl{c[3], {uvMin.x, uvMin.y}, color};
    const size_t at = quadVertices_.size();
    quadVertices_.resize(at + 6);
    // Taken after the resize, which may move the storage. The two triangles share the diagonal
    // from bottom-left to top-right and wind the same way.
    QuadVertex* v = quadVertices_.data() + at;
    v[0] = bl;
    v[1] = br;
    v[2] = tr;
    v[3] = bl;
    v[4] = tr;
    v[5] = tl;
}

// Turns the vertices added since `first` into a batch, or extends the last batch if texture and
// space match and the ranges touch. Only the last batch is considered, which keeps the drawing
// order: quads with textures A, A, B, A become batches of 12, 6 and 6 vertices. An empty range
// adds nothing.
void RenderSystem::AddBatch(int first, const Ref<Texture>& texture, bool screen) {
    int count = int(quadVertices_.size()) - first;
    if (count <= 0) return;
    const Texture* t = texture.Get();
    const uint32_t revision = t ? t->revision() : 0;
    if (!quadBatches_.empty()) {
        QuadBatch& last = quadBatches_.back();
        if (last.texture.Get() == t && last.screen == screen && last.first + last.count == first) {
            last.count += count;
            return;
        }
    }
    quadBatches_.push_back({first, count, texture, revision, screen});
}

// The order here is the drawing order: particles, then world quads, then the overlay on top. Quads
// are built even without a camera; DrawTo then leaves out the world ones.
void RenderSystem::BuildQuads(const CameraProjection& view) {
    quadVertices_.clear();
    quadBatches_.clear();
    // Particles: squares facing the camera, fading out over the last third of their life.
    const Vec3 right = view.Right(), up = view.Up();
    int first = 0;
    for (ParticleEffect* p : particles_) {
        const ParticleBurstSettings& s = p->burst().settings();
        const float h = s.size * 0.5f;
        for (const Particle& part : p->burst().particles()) {
            float t = s.lifetime > 0 ? part.age / s.lifetime : 1.0f;
            Color c = s.startColor;
            // At half its life a particle gets 1.5, clamped to 1; at nine tenths it gets 0.3 of
            // the start colour's alpha.
            c.a *= std::clamp((1.0f - t) * 3.0f, 0.0f, 1.0f);
            Vec3 corners[4] = {part.position - right * h - up * h, part.position + right * h - up * h,
                               part.position + right * h + up * h, part.position - right * h + up * h};
            AddQuad(corners, {0, 0}, {1, 1}, c);
            ++stats_.particles;
        }
    }
    AddBatch(first, Ref<Texture>(), false);
    for (const WorldQuad& q : worldQuads_) {
        first = int(quadVertices_.size());
        AddQuad(q.corners, q.uvMin, q.uvMax, q.color);
        AddBatch(first, q.texture, false);
        ++stats_.worldQuads;
    }
    for (const OverlayQuad& q : overlay_) {
        first = int(quadVertices_.size());
        Vec3 corners[4];
        for (int i = 0; i < 4; ++i) corners[i] = Vec3(q.corners[i], 0.0f);
        AddQuad(corners, q.uvMin, q.uvMax, q.color);
        AddBatch(first, q.texture, true);
        ++stats_.overlayQuads;
    }
}

// Gathers every input of the picture without drawing, so Render can compare before it spends a
// draw. view_ must be set before Collect and BuildQuads, which sort and orient by it.
void RenderSystem::Prepare() {
    if (window_) {
        window_->MakeCurrent();
        window_->GetDrawableSize(drawableWidth_, drawableHeight_);
    }
    Camera* camera = MainCamera();
    hasCamera_ = camera != nullptr;
    view_ = camera ? camera->Projection() : CameraProjection{};
    clearColor_ = camera ? camera->clearColor : noCameraColor;
    lighting_ = CurrentLighting();
    if (camera) {
        Collect(view_.position, view_.Forward());
    } else {
        // Without a camera only the overlay has a place to go.
        opaque_.clear();
        transparent_.clear();
        ribbon_.clear();
    }
    BuildQuads(view_);
}

namespace {
// Bit for bit, for values without padding (floats, vectors and matrices of them, vertices): a float
// that changed only in its sign bit, or a NaN, counts as changed.
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
    // The empty test keeps memcmp from being handed a null data pointer.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}
}  // namespace

// Anything that affects the picture must be compared here and copied in KeepAsLastDrawn; an input
// left out could change while the window keeps showing the old picture. The cheap tests come
// first, so a resize or a camera move ends the comparison before the lists are walked.
bool RenderSystem::SameAsLastDrawn() const {
    const DrawnInputs& d = lastDrawn_;
    if (drawableWidth_ != d.drawableWidth || drawableHeight_ != d.drawableHeight || hasCamera_ != d.hasCamera)
        return false;
    if (!SameBits(view_.ViewMatrix(), d.view) || !SameBits(view_.ProjectionMatrix(), d.projection) ||
        !SameBits(clearColor_, d.clearColor))
        return false;
    if (!SameBits(lighting_.direction, d.lighting.direction) ||
        !SameBits(lighting_.color, d.lighting.color) ||
        !SameBits(lighting_.intensity, d.lighting.intensity) ||
        !SameBits(lighting_.ambient, d.lighting.ambient))
        return false;
    // Depth is left out on purpose: it only decides the order, and comparing position by position
    // already notices a changed order.
    const auto sameItems = [](const std::vector<DrawItem>& a, const std::vector<DrawItem>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            const DrawItem &x = a[i], &y = b[i];
            if (x.mesh != y.mesh || x.meshRevision != y.meshRevision || x.lit != y.lit ||
                x.first != y.first || x.count != y.count || !SameBits(x.model, y.model) ||
                !SameBits(x.color, y.color))
                return false;
        }
        return true;
    };
    if (!sameItems(opaque_, d.opaque) || !sameItems(transparent_, d.transparent)) return false;
    if (!SameBits(ribbon_, d.ribbon) || !SameBits(quadVertices_, d.quadVertices)) return false;
    if (quadBatches_.size() != d.quadBatches.size()) return false;
    for (size_t i = 0; i < quadBatches_.size(); ++i) {
        const QuadBatch &x = quadBatches_[i], &y = d.quadBatches[i];
        if (x.first != y.first || x.count != y.count || x.texture.handle() != y.texture.handle() ||
            x.textureRevision != y.textureRevision || x.screen != y.screen)
            return false;
    }
    return true;
}

// A value compared in SameAsLastDrawn but not copied here would be measured against a stale one,
// and frames would be redrawn without need.
void RenderSystem::KeepAsLastDrawn() {
    DrawnInputs& d = lastDrawn_;
    d.drawableWidth = drawableWidth_;
    d.drawableHeight = drawableHeight_;
    d.hasCamera = hasCamera_;
    d.view = view_.ViewMatrix();
    d.projection = view_.ProjectionMatrix();
    d.clearColor = clearColor_;
    d.lighting = lighting_;
    // Assignment keeps each list's capacity: steady frames copy without allocating.
    d.opaque = opaque_;
    d.transparent = transparent_;
    d.ribbon = ribbon_;
    d.quadVertices = quadVertices_;
    d.quadBatches = quadBatches_;
}

// Draws the prepared lists to the window or the virtual screen without changing them, so one frame
// can be drawn to both. Vertices are uploaded before the items and batches that refer to them by
// range. If BeginFrame returns false the drawing is skipped, but the frame is still ended and a
// window target still swapped.
void RenderSystem::DrawTo(const GlDevice::FrameTarget& target) {
    if (window_) window_->MakeCurrent();
    if (device_->BeginFrame(target, clearColor_, view_.ViewMatrix(), view_.ProjectionMatrix(), lighting_)) {
        if (hasCamera_) {
            device_->UploadRibbons(ribbon_);
            DrawItems(opaque_, false);
            DrawItems(transparent_, true);
        }
        device_->UploadQuads(quadVertices_);
        for (const QuadBatch& b : quadBatches_) {
            const Texture* texture = b.texture.Get();
            if (b.screen) {
                device_->DrawQuadsScreen(b.first, b.count, texture);
            } else if (hasCamera_) {
                device_->DrawQuadsWorld(b.first, b.count, texture);
            }
        }
    }
    device_->EndFrame();
    drawCalls_ = device_->drawCallCount();
    if (!target.virtualScreen && window_) window_->Swap();
}

// Draws the prepared frame a second time, off the window, at most once per picture. The caller
// must have checked that there is a device.
void RenderSystem::EnsureVirtualCurrent() {
    if (virtualCurrent_) return;
    DrawTo(GlDevice::FrameTarget{true, 0, 0});
    virtualCurrent_ = true;
}

void RenderSystem::RequestRedraw() {
    redrawRequested_ = true;
}

// Replaces the device after its context was lost; the window's new context must be current before
// a device is created on it. On failure device_ stays null and the system carries on headless.
bool RenderSystem::RebuildDevice() {
    if (!window_) return false;
    window_->MakeCurrent();
    // The old device's GL names mean nothing to the new context: meshes and textures holding them see
    // their device gone and upload again.
    if (device_) device_->Abandon();
    device_.reset();
    std::string error;
    device_ = GlDevice::Create(window_->isGles(), &error);
    if (!device_) {
        Log::Write("RenderSystem: the graphics context came back but drawing cannot restart: " + error);
        return false;
    }
    // The new device has drawn nothing yet. Since the inputs may equal those last drawn, only an
    // explicit request brings the picture back.
    virtualCurrent_ = false;
    RequestRedraw();
    Log::Info("RenderSystem: graphics rebuilt after the context was lost");
    return true;
}

// With a device, the GL name must also belong to the current one, so a texture uploaded before
// RebuildDevice answers false until it is uploaded again.
bool RenderSystem::HasPixels(const Texture& texture) const {
    if (!device_) return texture.width_ > 0;
    return texture.glName_ != 0 && texture.device_.Get() == device_.get();
}

// One read serves every queued path, and a path that fails is logged without stopping the others.
// EnsureVirtualCurrent must have run first, or an older picture would be saved.
void RenderSystem::SaveCaptures() {
    if (captures_.empty()) return;
    device_->ReadVirtualScreen(captureBuffer_);
    for (const std::string& path : captures_) {
        std::error_code ec;
        std::filesystem::path parent = std::filesystem::path(path).parent_path();
        // A bare file name has no parent to create. An error here is not reported by itself: if
        // the directory is missing, opening the file fails and gives the reason.
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        std::string error;
        if (!WritePng(path, captureBuffer_.data(), kVirtualScreenWidth, kVirtualScreenHeight, error)) {
            Log::Write("Screen capture failed: " + path + ": " + error);
        } else {
            Log::Info("Screen captured: " + path);
        }
    }
}

}  // namespace tether
