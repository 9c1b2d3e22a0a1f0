#pragma once
// Draws a mesh with the transform of its object: a procedural shape (`shape`, shared by every
// renderer with an equal shape) or a mesh given in code (SetMesh).
//
// The mesh is resolved when the renderer is first drawn, or asked for (RenderSystem::ResolveMesh, also
// headless: geometry is built on the CPU and uploaded only when drawn), and again whenever `shape`
// changes.
#include <memory>

#include "platform/render/Mesh.h"
#include "platform/render/MeshShape.h"
#include "platform/render/Renderer.h"

namespace tether {

class MeshRenderer : public Renderer {
public:
    static constexpr const char* kTypeName = "MeshRenderer";
    using Base = Renderer;
    static void Describe(FieldBuilder<MeshRenderer>& b) { b.Field<&MeshRenderer::shape>("shape"); }

    MeshRenderer() : Renderer(Kind::Mesh) {}

    MeshShape shape;

    // A mesh of the caller's; null goes back to `shape`.
    void SetMesh(std::shared_ptr<Mesh> mesh) { customMesh_ = std::move(mesh); }
    // The mesh last resolved (null before the first draw or ResolveMesh).
    Mesh* mesh() const { return customMesh_ ? customMesh_.get() : shapeMesh_.get(); }

private:
    friend class RenderSystem;
    std::shared_ptr<Mesh> customMesh_;
    std::shared_ptr<Mesh> shapeMesh_;
    MeshShape builtShape_;
};

}  // namespace tether
