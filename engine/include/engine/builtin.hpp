#pragma once
// The engine's own components that scenes use everywhere: the camera, sprites and the
// data of the user interface. The front end draws them; headless runs keep the same state.
#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/registry.hpp"

namespace engine {

// An orthographic camera looking along +z. `orthographicSize` is half the visible height
// in world units.
class Camera : public Component {
public:
    float orthographicSize = 5;
    Color background{0.9f, 0.95f, 1.0f, 1};

    // Screen pixels (origin bottom left, z ignored) to world units; z comes back as the
    // camera's depth plus the given z.
    Vec3 ScreenToWorld(Vec3 screen) const;
    Vec3 WorldToScreen(Vec3 world) const;
    struct Ray {
        Vec3 origin;
        Vec3 direction;
    };
    Ray ScreenPointToRay(Vec3 screen) const;
    float HalfWidth() const;

    static void Describe(ClassBuilder<Camera>& c) {
        c.Field("orthographicSize", &Camera::orthographicSize).Field("background", &Camera::background);
    }
};

class SpriteRenderer : public Component {
public:
    Sprite sprite;
    Color color{};
    int sortingLayer = 0; // drawn in layer order, then order, then depth
    int sortingOrder = 0;
    bool flipX = false;
    bool flipY = false;
    Vec2 size{1, 1}; // world units before the object's scale
    // Scrolls the picture inside the sprite, wrapping around: in picture widths and
    // heights, (0.5, 0) shows the right half of the picture at the left (a moving road).
    Vec2 textureOffset{0, 0};

    struct Bounds {
        Vec3 min, max;
        Vec3 Center() const { return (min + max) * 0.5f; }
    };
    Bounds WorldBounds() const;

    static void Describe(ClassBuilder<SpriteRenderer>& c) {
        c.Field("sprite", &SpriteRenderer::sprite)
            .Field("color", &SpriteRenderer::color)
            .Field("sortingLayer", &SpriteRenderer::sortingLayer)
            .Field("sortingOrder", &SpriteRenderer::sortingOrder)
            .Field("flipX", &SpriteRenderer::flipX)
            .Field("flipY", &SpriteRenderer::flipY)
            .Field("size", &SpriteRenderer::size)
            .Field("textureOffset", &SpriteRenderer::textureOffset);
    }
};

// A bound call: a component's public method by name, with its argument.
struct BoundCall {
    CompRef<Component> target;
    const MethodInfo* method = nullptr;
    MethodArg arg;
    // Runs the call; false when the target is gone.
    bool Run() const;
};
template <>
struct FieldTraits<BoundCall> {
    static constexpr const char* kName = "call";
    static void Read(const Json& j, BoundCall& v, LoadContext& ctx);
};

// Where the lines of a text sit across its rectangle.
enum class TextAlignment { Left, Center, Right };

// Interface text; `text` may hold colour markup (see text_markup.hpp). Drawn wrapped at
// the rectangle's width, lines of `fontSize` design pixels, the block centred vertically.
class Text : public Component {
public:
    std::string text;
    Color color{0.2f, 0.15f, 0.1f, 1};
    float fontSize = 36;
    TextAlignment alignment = TextAlignment::Center;
    bool hit = false; // takes pointer presses (and keeps them from what lies below)
    static void Describe(ClassBuilder<Text>& c) {
        c.Field("text", &Text::text)
            .Field("color", &Text::color)
            .Field("fontSize", &Text::fontSize)
            .Field("alignment", &Text::alignment)
            .Field("hit", &Text::hit);
    }
};

class Image : public Component {
public:
    Sprite sprite;
    Color color{};
    bool filled = false;  // drawn only up to fillAmount, left to right
    float fillAmount = 1; // 0..1
    bool hit = true;      // takes pointer presses; false for pure decoration
    static void Describe(ClassBuilder<Image>& c) {
        c.Field("sprite", &Image::sprite)
            .Field("color", &Image::color)
            .Field("filled", &Image::filled)
            .Field("fillAmount", &Image::fillAmount)
            .Field("hit", &Image::hit);
    }
};

// A button. Its look tints the image on the same object: `normalColor`, `pressedColor`
// while the pointer holds it down, `disabledColor` when not interactable; a pressed or
// disabled sprite, when set, replaces the image's sprite in that state.
class Button : public Component {
public:
    bool interactable = true;
    std::vector<BoundCall> onClick;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    Sprite pressedSprite;
    Sprite disabledSprite;

    // A click as the player makes it: nothing happens unless the button is active,
    // enabled and interactable. Returns whether the click went through.
    bool Click();

    // Held down by the pointer, still over it, and able to click.
    bool IsPressedLook() const { return pressedLook_ && interactable && ActiveAndEnabled(); }
    // The colour the front end multiplies the image's colour by.
    Color Tint() const;
    // The sprite of the current look, or null to draw the image's own.
    const Sprite* LookSprite() const;

    static void Describe(ClassBuilder<Button>& c) {
        c.Field("interactable", &Button::interactable)
            .Field("onClick", &Button::onClick)
            .Field("normalColor", &Button::normalColor)
            .Field("pressedColor", &Button::pressedColor)
            .Field("disabledColor", &Button::disabledColor)
            .Field("pressedSprite", &Button::pressedSprite)
            .Field("disabledSprite", &Button::disabledSprite);
    }

private:
    friend class InterfaceDispatcher;
    bool pressedLook_ = false; // set by the interface while the pointer holds it
};

} // namespace engine
