/*
 * Reacts to presses on level 4's clickable objects. OnFrame answers a press anywhere by passing
 * its own handler to the shared GameManager, while CheckClick finds the handler under the pointer
 * and branches on that one's clickType. Two handlers can therefore take part in one press: the
 * running one supplies the sprite, the animation name and the routine, and the pressed one
 * supplies the objects to change.
 */
#include "levels/scene_4/click_handler.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "engine/physics.hpp"
#include "engine/world.hpp"
#include "levels/scene_4/game_manager.hpp"
#include "shell/sound_manager.hpp"

namespace Brimlow {

namespace {

void PlayEffectCompleteIfAny(int index) {
    if (SoundManager* sound = SoundManager::instance.Get()) sound->PlayEffectComplete(index);
}

// The shortest text that reads back as the same float ("1", "0.5", "0.99916667").
std::string FloatText(float v) {
    // The shortest form of a float fits well within 32 characters, so "?" is only a fallback.
    std::array<char, 32> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    return ec == std::errc{} ? std::string(buf.data(), end) : std::string("?");
}

} // namespace

void ClickHandler::OnFrame() {
    if (!GetWorld().Input().pressed) return;
    // The hint goes away on a press anywhere, not just on this object, but only for a handler
    // tagged "Player".
    if (Object().Tag() == "Player")
        if (engine::SceneObject* hand = Hand.Get()) hand->SetActive(false);
    if (Scene_4::GameManager* manager = Scene_4::GameManager::instance.Get()) manager->OnClick_Buttons(*this);
}

// Null covers every way of missing: an interface element in front, no main camera, no collider, or
// a collider whose object has no ClickHandler.
ClickHandler* ClickHandler::PickedHandler() const {
    engine::World& world = GetWorld();
    engine::Vec2 screen = world.Input().pointer;
    // A press on the interface (the complete panel's buttons) is no press on what lies behind it.
    if (world.InterfaceElementAt(screen)) return nullptr;
    engine::Camera* camera = world.MainCamera();
    if (!camera) return nullptr;
    engine::Vec3 point = camera->ScreenToWorld({screen.x, screen.y, 0});
    engine::Collider* hit = world.Physics().Pick(point.XY(), {0, 0});
    return hit ? hit->Object().GetComponent<ClickHandler>() : nullptr;
}

void ClickHandler::CheckClick() {
    ClickHandler* pressed = PickedHandler();
    if (!pressed) return;
    // The manager hears only of presses that hit a handler, and before the reaction runs.
    if (Scene_4::GameManager* manager = Scene_4::GameManager::instance.Get()) manager->OnCheckClick();
    currentType = pressed->clickType;
    // The values applied are this handler's own; the targets are the pressed object's.
    switch (currentType) {
        case ClickType::LOWER_BTN: ReactAsLower(*pressed); break;
        case ClickType::UPPER_BTN: ReactAsUpper(*pressed); break;
    }
}

void ClickHandler::ReactAsLower(const ClickHandler& pressed) {
    PlayEffectCompleteIfAny(kLowerEffect);
    // If handler A runs CheckClick while B is under the pointer, B's currentSprite takes on A's
    // sprite.
    if (engine::SpriteRenderer* target = pressed.currentSprite.Get()) target->sprite = sprite;
    if (engine::ParticleSystem* smoke = pressed.smokeParticles.Get()) smoke->Play();
    if (pressed.spriteRenderer) StartRoutine(Timer(kTintTime, pressed.spriteRenderer));
}

void ClickHandler::ReactAsUpper(const ClickHandler& pressed) {
    PlayEffectCompleteIfAny(kUpperEffect);
    const engine::SceneObject& object = pressed.Object();
    engine::AnimationController* controller =
        object.ChildCount() > 0 ? object.Child(0).GetComponent<engine::AnimationController>() : nullptr;
    // Cleared when the pressed object has no animated first child, so animator never keeps the
    // controller of an earlier press.
    animator =
        controller ? controller->RefAs<engine::AnimationController>() : engine::CompRef<engine::AnimationController>{};
    if (controller) controller->SetBool(animationName, true);
}

engine::Routine ClickHandler::Timer(float time, engine::CompRef<engine::SpriteRenderer> spriteRend) {
    // t only falls, so the loop never ends on its own: the tint holds until the scene goes.
    float t = 1;
    while (t < time) {
        // Progress falls by 0.05 per second: after 4 seconds t is 0.8 and the colour {1, 0.8, 0.8,
        // 1}; from 10 seconds on the clamp holds green and blue at 0.5.
        t -= GetWorld().Time().Delta() / 20;
        float v = std::clamp(t, 0.5f, 1.0f);
        GetWorld().Log().Debug(FloatText(v));
        // Red stays full; green and blue fall to a warm red.
        if (engine::SpriteRenderer* rend = spriteRend.Get()) rend->color = {1, v, v, 1};
        co_await engine::WaitOneFrame{};
    }
}

// The fields that a press fills in, animator and currentType, are not described here.
void ClickHandler::Describe(engine::ClassBuilder<ClickHandler>& c) {
    c.Field("Hand", &ClickHandler::Hand)
        .Field("clickType", &ClickHandler::clickType)
        .Field("currentSprite", &ClickHandler::currentSprite)
        .Field("sprite", &ClickHandler::sprite)
        .Field("animationName", &ClickHandler::animationName)
        .Field("spriteRenderer", &ClickHandler::spriteRenderer)
        .Field("smokeParticles", &ClickHandler::smokeParticles)
        .Method("CheckClick", &ClickHandler::CheckClick);
}

} // namespace Brimlow
