// The material colour tween: the one part of the tween library that needs the render module.
#include "platform/render/Material.h"
#include "platform/tween/TweenNode.h"
#include "platform/tween/TweenSystem.h"

namespace tether {

namespace {
// The cast is unchecked: it relies on MakeMaterialColor storing this function, and WriteMainColor,
// on a node whose target is a Material.
Color ReadMainColor(Referenceable* target) {
    return static_cast<Material*>(target)->color();
}
void WriteMainColor(Referenceable* target, const Color& c) {
    static_cast<Material*>(target)->SetColor(c);
}
}  // namespace

// With no start colour hasStart stays false, and the material's colour is read through readColor
// when the start delay is over, not at this call. TweenSystem.cpp reaches the colour through the
// two pointers set here; without them the tween would run but write nothing.
Tween TweenSystem::MakeMaterialColor(Material& material, const Color* start, const Color& end,
                                     const TweenSettings& s) {
    Tween tween = MakeValue(TweenProperty::TargetColor, &material, s);
    TweenNode& n = At(tween.index_);
    n.readColor = &ReadMainColor;
    n.writeColor = &WriteMainColor;
    n.to = ColorToVec4(end);
    if (start) {
        n.from = ColorToVec4(*start);
        n.hasStart = true;
    }
    return tween;
}

Tween TweenSystem::MaterialColor(Material& material, const Color& end, const TweenSettings& s) {
    return MakeMaterialColor(material, nullptr, end, s);
}

Tween TweenSystem::MaterialColor(Material& material, const Color& start, const Color& end,
                                 const TweenSettings& s) {
    return MakeMaterialColor(material, &start, end, s);
}

}  // namespace tether
