/*
 * Sizes the main camera to a background and pans it with the pointer. A press records touchStart
 * and lets ShowSpot decide isBackground; the frames that follow, while the pointer is held, move
 * the camera and clamp it.
 */
#include "menus/panning.hpp"

#include "engine/physics.hpp"
#include "engine/world.hpp"

namespace Brimlow {

namespace {

float BackgroundHeight(const engine::SpriteRenderer& background) {
    auto bounds = background.WorldBounds();
    return bounds.max.y - bounds.min.y;
}

// Below the range gives its low end, above it the high end; a range turned upside down (a
// background narrower than the view) still gives one of its ends.
float ClampTo(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

} // namespace

void ScrollScript::OnFirstFrame() {
    engine::Camera* camera = GetWorld().MainCamera();
    engine::SpriteRenderer* background = sprite.Get();
    if (!camera || !background) return;
    // The orthographic size is half the view's height: a background 21 units high gives size 10, a
    // view of 20 units.
    camera->orthographicSize = BackgroundHeight(*background) / kBackgroundHeightPerSize;
}

void ScrollingScript::OnFirstFrame() {
    engine::Camera* camera = GetWorld().MainCamera();
    engine::SpriteRenderer* background = sprite.Get();
    if (!camera || !background) return;
    boundX = background->WorldBounds().max.x;
    engine::Vec2 screen = GetWorld().ScreenSize();
    // Reads the authored size, so it must stay ahead of the next line, which replaces it.
    cameraBoundX = screen.y > 0 ? camera->orthographicSize * screen.x / screen.y : camera->orthographicSize;
    camera->orthographicSize = BackgroundHeight(*background) / kBackgroundHeightPerSize;
}

engine::Vec3 ScrollingScript::PointerWorld() const {
    engine::Camera* camera = GetWorld().MainCamera();
    engine::Vec2 p = GetWorld().Input().pointer;
    return camera ? camera->ScreenToWorld({p.x, p.y, 0}) : engine::Vec3{p.x, p.y, 0};
}

void ScrollingScript::ShowSpot() {
    engine::Vec3 p = PointerWorld();
    if (engine::Collider* hit = GetWorld().Physics().Pick({p.x, p.y}, {0.3f, 0.3f}, -100))
        isBackground = hit->Object().Tag() != "MoveAble";
}

void ScrollingScript::OnFrame() {
    const engine::InputState& input = GetWorld().Input();
    if (input.pressed) {
        touchStart = PointerWorld();
        ShowSpot();
    }
    if (!input.held || !isBackground) return;
    engine::Camera* camera = GetWorld().MainCamera();
    if (!camera) return;
    // The camera's own movement shifts the world point under the pointer, so touchStart stays
    // fixed for the whole drag and the difference brings the grabbed point back under the pointer.
    engine::Vec3 delta = touchStart - PointerWorld();
    engine::SceneObject& cameraObject = camera->Object();
    cameraObject.SetPosition(cameraObject.Position() + delta);
    // With boundX 20 and cameraBoundX 8, x is held between -10.3 and 12.2.
    float x = ClampTo(Object().Position().x, MinX(), MaxX());
    cameraObject.SetPosition({x, 0, kCameraDepth});
}

} // namespace Brimlow
