#pragma once
// Building UI trees in code. Each function makes a new object under `parent` (the scene root when
// null) with a RectTransform and the named component; positions and sizes go through the returned
// component's RectTransform. The objects belong to the World like any other.
#include <string>
#include <string_view>

#include "platform/core/Math.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace tether {

class Button;
class Canvas;
class GameObject;
class RectTransform;
class Transform;
class World;

RectTransform* CreateUiObject(World& world, std::string name, Transform* parent);
Canvas* CreateCanvas(World& world, std::string name, Transform* parent, int sortingOrder);
Image* CreateImage(World& world, std::string name, Transform* parent, const Color& color,
                   ImageShape shape = ImageShape::Rectangle);
Text* CreateText(World& world, std::string name, Transform* parent, std::string_view text, int fontSize,
                 const Color& color, TextAlignment alignment = TextAlignment::Center);
// A rounded button: an Image and a Button on one object, with a centred child label named "Label".
Button* CreateButton(World& world, std::string name, Transform* parent, std::string_view label,
                     const Color& fill, const Color& labelColor, Vec2 size, int fontSize);

RectTransform& RectOf(Component& c);

}  // namespace tether
