/*
 * Converts between screen pixels and world units for an orthographic camera, finds the world box
 * of a sprite, and lets scene data bind method calls to buttons. A call is checked in full while
 * the scene loads: its target, method and argument kind are settled then, so running it needs no
 * lookup. A click runs the button's calls in list order.
 */
#include "engine/builtin.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics.hpp"
#include "engine/world.hpp"

namespace engine {

// orthographicSize is half the visible height: at 5, an 800 by 400 screen gives 10. Without a
// height the view counts as square.
float Camera::HalfWidth() const {
    Vec2 screen = GetWorld().ScreenSize();
    return screen.y > 0 ? orthographicSize * screen.x / screen.y : orthographicSize;
}

// On an 800 by 600 screen with size 3 a pixel is 6 / 600 = 0.01 units, so pixel x 500 lies 1 unit
// right of the camera. The camera's rotation plays no part.
Vec3 Camera::ScreenToWorld(Vec3 s) const {
    Vec2 screen = GetWorld().ScreenSize();
    Vec3 c = Object().Position();
    float unitsPerPixel = screen.y > 0 ? 2 * orthographicSize / screen.y : 0;
    return {c.x + (s.x - screen.x / 2) * unitsPerPixel, c.y + (s.y - screen.y / 2) * unitsPerPixel, c.z + s.z};
}

// Undoes ScreenToWorld; with a size of 0 or less, points land at the screen's centre.
Vec3 Camera::WorldToScreen(Vec3 w) const {
    Vec2 screen = GetWorld().ScreenSize();
    Vec3 c = Object().Position();
    float pixelsPerUnit = orthographicSize > 0 ? screen.y / (2 * orthographicSize) : 0;
    return {screen.x / 2 + (w.x - c.x) * pixelsPerUnit, screen.y / 2 + (w.y - c.y) * pixelsPerUnit, w.z - c.z};
}

Camera::Ray Camera::ScreenPointToRay(Vec3 screen) const {
    Vec3 p = ScreenToWorld({screen.x, screen.y, 0});
    return {p, {0, 0, 1}};
}

SpriteRenderer::Bounds SpriteRenderer::WorldBounds() const {
    const SceneObject& o = Object();
    Vec3 corners[4] = {{-size.x / 2, -size.y / 2, 0},
                       {size.x / 2, -size.y / 2, 0},
                       {size.x / 2, size.y / 2, 0},
                       {-size.x / 2, size.y / 2, 0}};
    // Starting from a real corner matters: starting from zero would stretch the box to the origin.
    // A 2 by 2 sprite turned by 45 degrees gets a box about 2.83 wide.
    Bounds b{o.TransformPoint(corners[0]), o.TransformPoint(corners[0])};
    for (auto& k : corners) {
        Vec3 w = o.TransformPoint(k);
        b.min = {std::min(b.min.x, w.x), std::min(b.min.y, w.y), std::min(b.min.z, w.z)};
        b.max = {std::max(b.max.x, w.x), std::max(b.max.y, w.y), std::max(b.max.z, w.z)};
    }
    return b;
}

// True means the method was called; a target that is gone is skipped quietly. arg must hold the
// kind the method expects, which Read sees to.
bool BoundCall::Run() const {
    Component* t = target.Get();
    if (!t || !method) return false;
    method->call(*t, arg);
    return true;
}

void FieldTraits<BoundCall>::Read(const Json& j, BoundCall& v, LoadContext& ctx) {
    if (!j.is_object()) throw FieldError("expected a call {\"target\", \"call\", \"arg\"}, got " + JsonKind(j));
    // Otherwise a misspelt "arg" would go unnoticed on a method that takes none.
    for (auto& [key, value] : j.items())
        if (key != "target" && key != "call" && key != "arg") throw FieldError("unknown key \"" + key + "\" in a call");
    if (!j.contains("target") || !j.contains("call") || !j["call"].is_string())
        throw FieldError("a call needs \"target\" and \"call\"");
    const Json& target = j["target"];
    if (!target.is_object() || !target.contains("component") || !target["component"].is_string())
        throw FieldError("a call's target needs \"ref\" and \"component\"");
    const ClassInfo* cls = ctx.Registry().Find(target["component"].get<std::string>());
    if (!cls) throw FieldError("unknown component class \"" + target["component"].get<std::string>() + "\"");
    // Compares the ClassInfo itself, so a component with a different entry, even a derived class,
    // does not match.
    Component* comp = ctx.ResolveComponent(
        target, [cls](const Component& c) { return &c.Class() == cls; }, cls->name);
    std::string name = j["call"].get<std::string>();
    const MethodInfo* m = cls->FindMethod(name);
    if (!m) throw FieldError(cls->name + " has no method \"" + name + "\" to call");
    v.target = CompRef<Component>(ctx.ResolveObject(target), comp);
    v.method = m;
    const Json none;
    // A missing arg and an explicit null are the same from here on.
    const Json& a = j.contains("arg") ? j["arg"] : none;
    switch (m->arg) {
        case ArgKind::None:
            if (!a.is_null()) throw FieldError(name + " takes no argument");
            v.arg = std::monostate{};
            break;
        case ArgKind::String:
            if (!a.is_string()) throw FieldError(name + " takes a string argument");
            v.arg = a.get<std::string>();
            break;
        case ArgKind::Int:
            // 2.0 is refused here, while the Float case also takes a plain 2.
            if (!a.is_number_integer()) throw FieldError(name + " takes an integer argument");
            v.arg = a.get<int>();
            break;
        case ArgKind::Float:
            if (!a.is_number()) throw FieldError(name + " takes a number argument");
            v.arg = a.get<float>();
            break;
        case ArgKind::Bool:
            if (!a.is_boolean()) throw FieldError(name + " takes a boolean argument");
            v.arg = a.get<bool>();
            break;
        case ArgKind::Object: v.arg = ctx.ResolveObject(a); break;
        case ArgKind::Component: {
            if (!a.is_object() || !a.contains("component") || !a["component"].is_string())
                throw FieldError(name + " takes a component argument {\"ref\", \"component\"}");
            const ClassInfo* argCls = ctx.Registry().Find(a["component"].get<std::string>());
            if (!argCls) throw FieldError("unknown component class \"" + a["component"].get<std::string>() + "\"");
            v.arg = ctx.ResolveComponent(
                a, [argCls](const Component& c) { return &c.Class() == argCls; }, argCls->name);
            break;
        }
    }
}

// Returns true once the click is accepted, even if no call found its target. A call that throws
// ends the list early.
bool Button::Click() {
    if (!interactable || !ActiveAndEnabled()) return false;
    auto calls = onClick; // a call may change the list (a scene load never does mid-frame)
    for (auto& c : calls) c.Run();
    return true;
}

Color Button::Tint() const {
    if (!interactable) return disabledColor;
    return IsPressedLook() ? pressedColor : normalColor;
}

// Null means no sprite is set for this look; a disabled button does not fall back to the pressed
// one. The pointer is to a member, so it must not outlive the button.
const Sprite* Button::LookSprite() const {
    if (!interactable) return disabledSprite.Empty() ? nullptr : &disabledSprite;
    if (IsPressedLook()) return pressedSprite.Empty() ? nullptr : &pressedSprite;
    return nullptr;
}

} // namespace engine
