/*
 * Draws meshes, ribbons and textured quads through OpenGL, either into an off-screen image of the
 * virtual screen's size or into a letterboxed part of the window. Create builds two shader
 * programs, two streamed vertex buffers and a white texture, and needs a current GL context, as do
 * nearly all later calls. A frame runs from BeginFrame, which sets the target and the per-frame
 * uniforms, through uploads and draws, to EndFrame. Ribbon and quad vertices are uploaded in bulk
 * and then drawn by range, while a mesh uploads itself on its first draw or after a change. The
 * draw calls share GL's global state, so the order of passes matters.
 */
#include "platform/render/GlDevice.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Log.h"
#include "platform/render/GlApi.h"
#include "platform/render/Texture.h"
#include "platform/render/VirtualScreen.h"

namespace tether {

namespace {

// Shader bodies are written once in the common subset of GLSL 3.30 core and GLSL ES 3.00; only the
// first lines differ.
constexpr const char* kDesktopHeader = "#version 330 core\n";
// GLSL ES gives fragment shaders no default float precision, so without the precision line they
// would not compile. The #version line has to come before everything else, which is why the header
// is a string of its own, placed ahead of the body.
constexpr const char* kGlesHeader = "#version 300 es\nprecision highp float;\nprecision mediump sampler2D;\n";

// The attribute locations must match the glVertexAttribPointer calls in Init and UploadMesh.
// vNormal leaves here without unit length; the fragment shader normalises it after interpolation.
constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
void main() {
    vNormal = uNormalMatrix * aNormal;
    gl_Position = uViewProj * (uModel * vec4(aPosition, 1.0));
}
)";

// Soft shading: the diffuse term wraps around the dark side (half-Lambert, squared) so that shapes seen
// from above keep their colour on the faces turned away from the light.
constexpr const char* kMeshFragment = R"(
in vec3 vNormal;
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uLighting;
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    float wrap = clamp(dot(n, -uLightDir) * 0.5 + 0.5, 0.0, 1.0);
    vec3 lit = uColor.rgb * (uAmbient + uLightColor * (wrap * wrap));
    fragColor = vec4(mix(uColor.rgb, lit, uLighting), uColor.a);
}
)";

// There is no model matrix: positions arrive already in the space uViewProj expects, which is
// world space for DrawQuadsWorld and virtual screen pixels for DrawQuadsScreen.
constexpr const char* kQuadVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// The texel is multiplied by the vertex colour, so a white texture leaves the plain vertex colour
// and a vertex alpha of 0.5 halves the texture's alpha.
constexpr const char* kQuadFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUv) * vColor;
}
)";

// The log gets every message, but `error` may be null and keeps only the latest one.
void SetError(std::string* error, const std::string& text) {
    Log::Write("GlDevice: " + text);
    if (error) *error = text;
}

// Returns 0 on failure, with the shader object already deleted, so the caller has nothing to free.
GLuint Compile(GLenum type, const char* header, const char* body, std::string* error) {
    GLuint shader = glCreateShader(type);
    // GL joins the two strings in order; the null length array tells it that both end in a zero
    // byte.
    const char* sources[2] = {header, body};
    glShaderSource(shader, 2, sources, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
        SetError(error, std::string("shader does not compile: ") + log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Returns 0 if either stage or the link fails, leaving no GL object behind.
GLuint Link(const char* header, const char* vs, const char* fs, std::string* error) {
    GLuint v = Compile(GL_VERTEX_SHADER, header, vs, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, header, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    // Deleting an attached shader only marks it: GL frees it along with the program, so neither
    // the success path nor the failure path below has to keep track of the shaders.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof(log) - 1, nullptr, log);
        SetError(error, std::string("program does not link: ") + log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Grows a streamed buffer only when a frame needs more than any frame before.
void Stream(GLuint vbo, size_t& capacity, const void* data, size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    if (bytes > capacity) {
        // Doubling leaves headroom. From a capacity of 0, a first upload of 3000 bytes reserves
        // 6000; later uploads up to 6000 reuse that storage, and one of 6001 reserves 12002. The
        // new storage has no defined contents, which is fine because the data is written from
        // offset 0 straight after.
        capacity = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
    }
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), data);
}

// With a vertex buffer bound, GL reads the pointer argument of glVertexAttribPointer as a byte
// offset into that buffer.
void* Offset(size_t bytes) { return reinterpret_cast<void*>(bytes); }

}  // namespace

// Returns null on failure. The half-built device is then destroyed here, and its destructor
// deletes whatever names Init had already made.
std::unique_ptr<GlDevice> GlDevice::Create(bool gles, std::string* error) {
    std::unique_ptr<GlDevice> device(new GlDevice());
    if (!device->Init(gles, error)) return nullptr;
    return device;
}

bool GlDevice::Init(bool gles, std::string* error) {
    int version = GlContextVersion();
    bool desktop = GlContextIsDesktop();
    // Versions are major times ten plus minor: desktop 3.2 gives 32 and is refused, while ES 3.0
    // gives 30 and passes.
    if ((desktop && version < 33) || (!desktop && version < 30)) {
        SetError(error, "OpenGL " + std::to_string(version / 10) + "." + std::to_string(version % 10) +
                            " is too old (3.3 core or ES 3.0 needed)");
        return false;
    }
    // `gles` asks for the ES shaders even on a desktop context, whose driver must then accept GLSL
    // ES 3.00. A context that is not desktop GL gets them whatever the flag says.
    const char* header = (gles || !desktop) ? kGlesHeader : kDesktopHeader;
    mesh_.id = Link(header, kMeshVertex, kMeshFragment, error);
    quad_.id = Link(header, kQuadVertex, kQuadFragment, error);
    // Both programs are tried before this test, so the log shows the errors of both. When both
    // fail, `error` holds the quad program's.
    if (!mesh_.id || !quad_.id) return false;
    mesh_.model = glGetUniformLocation(mesh_.id, "uModel");
    mesh_.viewProj = glGetUniformLocation(mesh_.id, "uViewProj");
    mesh_.normalMatrix = glGetUniformLocation(mesh_.id, "uNormalMatrix");
    mesh_.color = glGetUniformLocation(mesh_.id, "uColor");
    mesh_.lightDir = glGetUniformLocation(mesh_.id, "uLightDir");
    mesh_.lightColor = glGetUniformLocation(mesh_.id, "uLightColor");
    mesh_.ambient = glGetUniformLocation(mesh_.id, "uAmbient");
    mesh_.lighting = glGetUniformLocation(mesh_.id, "uLighting");
    quad_.viewProj = glGetUniformLocation(quad_.id, "uViewProj");
    quad_.texture = glGetUniformLocation(quad_.id, "uTexture");

    glGenVertexArrays(1, &ribbonVao_);
    glGenBuffers(1, &ribbonVbo_);
    // The vertex array records the attribute layout together with the buffer bound at each
    // glVertexAttribPointer call. Drawing therefore binds only the vertex array, and it stays
    // valid when Stream reallocates, since the buffer keeps its name.
    glBindVertexArray(ribbonVao_);
    glBindBuffer(GL_ARRAY_BUFFER, ribbonVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Offset(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Offset(offsetof(MeshVertex, normal)));

    glGenVertexArrays(1, &quadVao_);
    glGenBuffers(1, &quadVbo_);
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), Offset(offsetof(QuadVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), Offset(offsetof(QuadVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), Offset(offsetof(QuadVertex, color)));
    glBindVertexArray(0);

    // Stands in wherever a quad has no usable texture, so one shader serves both textured and
    // plain quads.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Maps virtual pixels to clip space with y up: (0, 0) goes to (-1, -1), the centre (540, 960)
    // to (0, 0) and (1080, 1920) to (1, 1).
    screenProj_ = glm::ortho(0.0f, float(kVirtualScreenWidth), 0.0f, float(kVirtualScreenHeight), -1.0f, 1.0f);
    // GL keeps an error until it is read, so one raised before Init and never fetched also makes
    // set-up fail here.
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        SetError(error, "GL error " + std::to_string(e) + " during set-up");
        return false;
    }
    return true;
}

// Skips names that are zero, so it works after a partial Init and makes no GL call after Abandon.
// Meshes and textures are released separately.
GlDevice::~GlDevice() {
    if (mesh_.id) glDeleteProgram(mesh_.id);
    if (quad_.id) glDeleteProgram(quad_.id);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (colorRb_) glDeleteRenderbuffers(1, &colorRb_);
    if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
    if (ribbonVao_) glDeleteVertexArrays(1, &ribbonVao_);
    if (ribbonVbo_) glDeleteBuffers(1, &ribbonVbo_);
    if (quadVao_) glDeleteVertexArrays(1, &quadVao_);
    if (quadVbo_) glDeleteBuffers(1, &quadVbo_);
    if (whiteTexture_) glDeleteTextures(1, &whiteTexture_);
}

// Forgets the names without any GL call, for when the context that owned them no longer exists.
// The destructor then has nothing to delete.
void GlDevice::Abandon() {
    mesh_ = MeshProgram{};
    quad_ = QuadProgram{};
    fbo_ = colorRb_ = depthRb_ = 0;
    ribbonVao_ = ribbonVbo_ = quadVao_ = quadVbo_ = whiteTexture_ = 0;
    // The capacities have to go with the buffers: a stale size would make Stream skip the
    // allocation and write into storage that is not there.
    ribbonCapacity_ = quadCapacity_ = 0;
}

// Builds the off-screen target on first use, so a device that draws only to the window never
// allocates it.
bool GlDevice::EnsureVirtualScreen() {
    if (fbo_) return true;
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &colorRb_);
    glGenRenderbuffers(1, &depthRb_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kVirtualScreenWidth, kVirtualScreenHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kVirtualScreenWidth, kVirtualScreenHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        Log::Write("GlDevice: the virtual screen framebuffer is incomplete");
        // Clearing the names after a failure makes the next call try again instead of taking an
        // incomplete framebuffer for a finished one.
        glDeleteFramebuffers(1, &fbo_);
        glDeleteRenderbuffers(1, &colorRb_);
        glDeleteRenderbuffers(1, &depthRb_);
        fbo_ = colorRb_ = depthRb_ = 0;
    }
    return complete;
}

// A false result means there is nothing to draw into. It comes before the light and camera
// uniforms are set, so the frame must not be drawn.
bool GlDevice::BeginFrame(const FrameTarget& target, const Color& clear, const Mat4& view,
                          const Mat4& projection, const LightingState& light) {
    drawCalls_ = 0;
    viewProj_ = projection * view;
    // glClear obeys both the scissor test and the depth mask. Quads and transparent passes leave
    // depth writes off, and without this reset the depth buffer would keep the last frame's
    // values.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    if (target.virtualScreen) {
        if (!EnsureVirtualScreen()) return false;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glViewport(0, 0, kVirtualScreenWidth, kVirtualScreenHeight);
        glClearColor(clear.r, clear.g, clear.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        // The window at its own size: the bars, then the virtual screen's place cleared to the camera's
        // colour. Every pass maps virtual coordinates into that place through the viewport.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, target.width, target.height);
        if (target.barsInClearColor) {
            glClearColor(clear.r, clear.g, clear.b, 1.0f);
        } else {
            glClearColor(0, 0, 0, 1);
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const Letterbox box = ComputeLetterbox(target.width, target.height);
        // A window with no area, for instance, leaves no room for the picture.
        if (box.width <= 0 || box.height <= 0) return false;
        // The viewport limits drawing but not glClear, hence the scissor rectangle below. Depth
        // was already cleared across the whole window, so the second clear needs colour only.
        glViewport(box.x, box.y, box.width, box.height);
        if (!target.barsInClearColor) {  // otherwise the whole window already has the camera's colour
            glEnable(GL_SCISSOR_TEST);
            glScissor(box.x, box.y, box.width, box.height);
            glClearColor(clear.r, clear.g, clear.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        }
    }
    // Destination alpha stays 1 under blending, so read-back and presentation see an opaque image.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // Uniforms are stored in the program that is in use, so each program is made current before
    // its values are set. They persist through the frame, and DrawMesh sets only what differs by
    // object.
    glUseProgram(mesh_.id);
    glUniformMatrix4fv(mesh_.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj_));
    // Normalising a zero vector would divide by zero, so a light without direction shines straight
    // down.
    Vec3 dir = glm::length(light.direction) > 0 ? glm::normalize(light.direction) : Vec3(0, -1, 0);
    // This is the way the light travels; the shader negates it. A face squarely towards the light
    // gets wrap 1 and full light, one edge-on gets 0.5, squared to 0.25, and one facing away gets
    // 0 and keeps only the ambient part.
    glUniform3f(mesh_.lightDir, dir.x, dir.y, dir.z);
    glUniform3f(mesh_.lightColor, light.color.r * light.intensity, light.color.g * light.intensity,
                light.color.b * light.intensity);
    glUniform3f(mesh_.ambient, light.ambient.r, light.ambient.g, light.ambient.b);
    glUseProgram(quad_.id);
    // Unit 0 is the one BindTexture binds to.
    glUniform1i(quad_.texture, 0);
    return true;
}

// Call before DrawMesh, which sets neither the program nor the blend, depth and cull state, and
// again after ribbons or quads, which change them.
void GlDevice::SetMeshPass(Pass pass) {
    glUseProgram(mesh_.id);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    if (pass == Pass::Opaque) {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    } else {
        // Transparent surfaces are tested against depth but do not write it, so they cannot hide
        // what is drawn after them. Their look therefore depends on draw order, which the caller
        // decides.
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
    }
}

void GlDevice::UploadMesh(Mesh& mesh) {
    GpuMesh& g = mesh.gpu();
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        // The index buffer binding belongs to the vertex array. On a later upload, binding the
        // vertex array brings it back, so that branch binds only the vertex buffer, which is not
        // part of that state.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Offset(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Offset(offsetof(MeshVertex, normal)));
        g.device = this;
    } else {
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices().size() * sizeof(MeshVertex)), mesh.vertices().data(),
                 GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices().size() * sizeof(uint32_t)), mesh.indices().data(),
                 GL_STATIC_DRAW);
    g.indexCount = int32_t(mesh.indices().size());
    mesh.MarkUploaded();
}

void GlDevice::DrawMesh(Mesh& mesh, const Mat4& model, const Color& color, bool lit) {
    GpuMesh& g = mesh.gpu();
    // The old names are dropped, not deleted: in this context the same numbers could belong to
    // other objects.
    if (g.vao && g.device.Get() != this) g = GpuMesh{};  // made by a device that is gone
    if (mesh.gpuDirty() || !g.vao) UploadMesh(mesh);
    // An empty mesh is still uploaded but adds nothing to the draw count.
    if (g.indexCount == 0) return;
    // Keeps rotation, scale and shear and drops the translation, which must not affect normals.
    glm::mat3 linear(model);
    // The view mirrors (see CameraProjection), so outward faces are clockwise on screen; a mirroring
    // model matrix mirrors once more.
    glFrontFace(glm::determinant(linear) < 0 ? GL_CCW : GL_CW);
    // The inverse transpose keeps normals perpendicular under uneven scale. With scale (2, 1, 1),
    // the normal (1, 1, 0) becomes (0.5, 1, 0) and the tangent (1, -1, 0) becomes (2, -1, 0);
    // their dot product is still 0.
    glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
    glUniformMatrix4fv(mesh_.model, 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix3fv(mesh_.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    glUniform4f(mesh_.color, color.r, color.g, color.b, color.a);
    glUniform1f(mesh_.lighting, lit ? 1.0f : 0.0f);
    glBindVertexArray(g.vao);
    glDrawElements(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr);
    ++drawCalls_;
}

// Replaces the previous ribbon vertices, so `first` in DrawRibbon counts from the start of the
// latest upload.
void GlDevice::UploadRibbons(std::span<const MeshVertex> vertices) {
    Stream(ribbonVbo_, ribbonCapacity_, vertices.data(), vertices.size_bytes());
}

// Draws one strip, where `count` vertices give count - 2 triangles: 4 make 2, and fewer than 3
// make none.
void GlDevice::DrawRibbon(int first, int count, const Color& color, bool lit, bool transparent) {
    if (count < 3) return;
    glUseProgram(mesh_.id);
    // Shows the strip from both sides. Culling stays off afterwards, so SetMeshPass has to run
    // before the next DrawMesh.
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    if (transparent) {
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    // Ribbon vertices are already in world space. The identity matrices are needed because the
    // program still holds those of the last mesh drawn.
    Mat4 identity(1.0f);
    glm::mat3 normalMatrix(1.0f);
    glUniformMatrix4fv(mesh_.model, 1, GL_FALSE, glm::value_ptr(identity));
    glUniformMatrix3fv(mesh_.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    glUniform4f(mesh_.color, color.r, color.g, color.b, color.a);
    glUniform1f(mesh_.lighting, lit ? 1.0f : 0.0f);
    glBindVertexArray(ribbonVao_);
    glDrawArrays(GL_TRIANGLE_STRIP, first, count);
    ++drawCalls_;
}

void GlDevice::UploadQuads(std::span<const QuadVertex> vertices) {
    Stream(quadVbo_, quadCapacity_, vertices.data(), vertices.size_bytes());
}

// Falls back to white for a null texture, one not uploaded yet, or one whose GL name was made by
// another device.
void GlDevice::BindTexture(const Texture* texture) {
    glActiveTexture(GL_TEXTURE0);
    bool own = texture && texture->glName_ && texture->device_.Get() == this;
    glBindTexture(GL_TEXTURE_2D, own ? texture->glName_ : whiteTexture_);
}

// `first` and `count` are in vertices, not quads. Vertices are read as separate triangles, so a
// quad made of two takes six, and the second quad of an upload starts at 6.
void GlDevice::DrawQuads(int first, int count, const Texture* texture, const Mat4& viewProj, bool depthTest) {
    if (count <= 0) return;
    glUseProgram(quad_.id);
    glUniformMatrix4fv(quad_.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glDisable(GL_CULL_FACE);
    if (depthTest) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // Quads never write depth, so where they overlap the later one blends over the earlier, even
    // in the depth-tested world pass.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    BindTexture(texture);
    glBindVertexArray(quadVao_);
    glDrawArrays(GL_TRIANGLES, first, count);
    ++drawCalls_;
}

// Uses the camera matrix stored by BeginFrame; nearer opaque meshes already drawn hide these
// quads.
void GlDevice::DrawQuadsWorld(int first, int count, const Texture* texture) {
    DrawQuads(first, count, texture, viewProj_, true);
}

// Positions are virtual screen pixels, and with no depth test these quads cover whatever was drawn
// before them.
void GlDevice::DrawQuadsScreen(int first, int count, const Texture* texture) {
    DrawQuads(first, count, texture, screenProj_, false);
}

// Unbinding the vertex array keeps later buffer binds from altering it. The off-screen image stays
// intact for ReadVirtualScreen.
void GlDevice::EndFrame() {
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Reads the off-screen target only; a frame drawn straight to the window does not appear in it.
// The result is tightly packed RGBA, 1080 * 4 = 4320 bytes a row.
void GlDevice::ReadVirtualScreen(std::vector<uint8_t>& rgba) {
    const size_t row = size_t(kVirtualScreenWidth) * 4;
    rgba.resize(row * kVirtualScreenHeight);
    // Until a virtual-screen frame has been begun there is no image, and the result is all zeros,
    // alpha included.
    if (!fbo_) {
        std::fill(rgba.begin(), rgba.end(), uint8_t(0));
        return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Seen with Mesa's software rasteriser: after two presented frames in a row, a read-back could
    // return the frame before unless the pipeline is drained first. Read-back is rare (captures, tests).
    glFinish();
    glReadPixels(0, 0, kVirtualScreenWidth, kVirtualScreenHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL gives the bottom row first; images start at the top.
    rowScratch_.resize(row);
    // Swaps each row with its mirror: 0 with 1919, and so on up to 959 with 960. Stopping at half
    // the height matters, as going on would swap the rows back.
    for (int y = 0; y < kVirtualScreenHeight / 2; ++y) {
        uint8_t* a = rgba.data() + size_t(y) * row;
        uint8_t* b = rgba.data() + size_t(kVirtualScreenHeight - 1 - y) * row;
        std::memcpy(rowScratch_.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, rowScratch_.data(), row);
    }
    // Alpha is every fourth byte, from index 3; it is forced to opaque whatever the framebuffer
    // held.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
}

// Bad sizes or null pixels are refused before anything changes, so the texture keeps its earlier
// image.
bool GlDevice::UploadTexture(Texture& texture, int width, int height, const uint8_t* rgba) {
    if (width <= 0 || height <= 0 || !rgba) return false;
    if (!texture.glName_ || texture.device_.Get() != this) {  // none yet, or one of a device that is gone
        glGenTextures(1, &texture.glName_);
        texture.device_ = this;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture.glName_);
    // Rows are read without padding, whatever alignment was set before.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Texture rows are given top first and stored so; quads map v = 0 to the top edge.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // GL's default minifying filter reads mipmaps, and none are made here; a larger texture would
    // count as incomplete and not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Stops linear filtering at an edge from blending in texels of the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    texture.width_ = width;
    texture.height_ = height;
    // A second upload can keep the same GL name, so this count is what shows that the content
    // changed.
    ++texture.revision_;
    return true;
}

// The size and revision stay as they were. Quads using the texture turn white until UploadTexture
// gives it a new name.
void GlDevice::ReleaseTexture(Texture& texture) {
    if (texture.glName_) glDeleteTextures(1, &texture.glName_);
    texture.glName_ = 0;
    texture.device_.Reset();
}

void GlDevice::ReleaseMesh(GpuMesh& g) {
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    if (g.vbo) glDeleteBuffers(1, &g.vbo);
    if (g.ibo) glDeleteBuffers(1, &g.ibo);
    // With the names zeroed, DrawMesh uploads the mesh again from its own vertices if it is drawn
    // later.
    g = GpuMesh{};
}

}  // namespace tether
