/*
 * Builds UI objects in layers: each Create function ends up in CreateUiObject, which makes the
 * object with its rectangle, and then adds its own component and fills in the fields. A button is
 * put together from the image and text builders, and RectOf leads from a component back to its
 * rectangle.
 */
#include "platform/ui/UiBuilder.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace tether {

RectTransform* CreateUiObject(World& world, std::string name, Transform* parent) {
    GameObject* o = world.CreateObject(std::move(name), parent);
    return o->AddComponent<RectTransform>();
}

Canvas* CreateCanvas(World& world, std::string name, Transform* parent, int sortingOrder) {
    RectTransform* r = CreateUiObject(world, std::move(name), parent);
    Canvas* c = r->gameObject().AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    return c;
}

Image* CreateImage(World& world, std::string name, Transform* parent, const Color& color, ImageShape shape) {
    RectTransform* r = CreateUiObject(world, std::move(name), parent);
    Image* image = r->gameObject().AddComponent<Image>();
    image->color = color;
    image->shape = shape;
    return image;
}

Text* CreateText(World& world, std::string name, Transform* parent, std::string_view text, int fontSize,
                 const Color& color, TextAlignment alignment) {
    RectTransform* r = CreateUiObject(world, std::move(name), parent);
    // The rectangle already exists at this point, so Text::OnCreated adds no second one.
    Text* label = r->gameObject().AddComponent<Text>();
    label->SetText(text);
    label->fontSize = fontSize;
    label->color = color;
    label->alignment = alignment;
    return label;
}

Button* CreateButton(World& world, std::string name, Transform* parent, std::string_view label,
                     const Color& fill, const Color& labelColor, Vec2 size, int fontSize) {
    Image* image = CreateImage(world, std::move(name), parent, fill, ImageShape::RoundedRectangle);
    // Half the height rounds the ends fully: a height of 120 gives a radius of 60.
    image->cornerRadius = size.y * 0.5f;
    RectOf(*image).sizeDelta = size;
    Button* button = image->gameObject().AddComponent<Button>();
    // An empty label makes a button without a "Label" child.
    if (!label.empty()) {
        Text* text = CreateText(world, "Label", &image->transform(), label, fontSize, labelColor);
        RectOf(*text).Stretch();
    }
    return button;
}

RectTransform& RectOf(Component& c) {
    RectTransform* r = c.GetComponent<RectTransform>();
    // A missing rectangle is added, so the reference can be used without a test.
    if (!r) r = c.gameObject().AddComponent<RectTransform>();
    return *r;
}

}  // namespace tether
