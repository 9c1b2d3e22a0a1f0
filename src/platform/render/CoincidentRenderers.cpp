/*
 * Flattens an object tree into a list of world poses, one for each object with a mesh renderer,
 * then compares each entry with those before it. The list order decides which path is reported
 * first, and the comparisons grow with the square of the renderer count.
 */
#include "platform/render/CoincidentRenderers.h"

#include <cmath>

#include "platform/render/MeshRenderer.h"

namespace tether {

namespace {

constexpr float kSamePlace = 1e-3f;

struct Placed {
    std::string path;
    Vec3 position;
    Quat rotation;
    Vec3 scale;
};

bool Near(const Vec3& a, const Vec3& b) {
    return glm::all(glm::lessThanEqual(glm::abs(a - b), Vec3(kSamePlace)));
}

// q and -q are one rotation.
bool SameRotation(const Quat& a, const Quat& b) {
    // For unit quaternions the dot product is the cosine of half the angle between them, so
    // rotations about 5 degrees apart still match.
    return std::fabs(std::fabs(glm::dot(a, b)) - 1.0f) <= kSamePlace;
}

// Adds the object before its children, which gives the depth-first order the pairs rely on.
void Collect(const GameObject& obj, const std::string& path, std::vector<Placed>& out) {
    if (obj.GetComponent<MeshRenderer>())
        out.push_back(
            {path, obj.transform().position(), obj.transform().rotation(), obj.transform().lossyScale()});
    const Transform& t = obj.transform();
    for (size_t i = 0; i < t.childCount(); ++i) {
        const GameObject& child = t.GetChild(i)->gameObject();
        Collect(child, path + "/" + child.name(), out);
    }
}

}  // namespace

std::vector<CoincidentPair> FindCoincidentRenderers(const GameObject& root) {
    std::vector<Placed> placed;
    Collect(root, root.name(), placed);
    std::vector<CoincidentPair> out;
    for (size_t j = 1; j < placed.size(); ++j)
        for (size_t i = 0; i < j; ++i)
            if (Near(placed[i].position, placed[j].position) &&
                SameRotation(placed[i].rotation, placed[j].rotation) &&
                Near(placed[i].scale, placed[j].scale)) {
                out.push_back({placed[i].path, placed[j].path, placed[j].position});
                // Stops at the earliest match, so three renderers A, B and C in one place give A-B
                // and A-C, but not B-C.
                break;
            }
    return out;
}

}  // namespace tether
