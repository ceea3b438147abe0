#pragma once
// The six tappable objects of the tapping level. Every handler watches every press of the
// pointer, wherever it lands, and reports it to the level's manager; so one press gives as
// many reports as there are handlers (six), and the manager counts in reports.
#include <cstdint>
#include <string>

#include "engine/animation.hpp"
#include "engine/assets.hpp"
#include "engine/builtin.hpp"
#include "engine/component.hpp"
#include "engine/event_hook.hpp"
#include "engine/handles.hpp"
#include "engine/particles.hpp"
#include "engine/registry.hpp"

// What a tapped object does.
enum class ClickType : std::int32_t {
    UPPER_BTN = 0, // its first child's animation flag goes on; effect 6
    LOWER_BTN = 1, // a sprite swap, a puff of smoke and a slow red tint; effect 10
};

namespace Brimlow {

class IClickable {
public:
    virtual ~IClickable() = default;
    virtual void CheckClick() = 0;
};

class ClickHandler : public engine::Component, public IClickable {
public:
    engine::ObjRef Hand; // hidden on every press when this object is tagged "Player"
    engine::EventHook<> onCompleteCurrentAction;
    ClickType clickType = ClickType::UPPER_BTN;
    engine::CompRef<engine::SpriteRenderer> currentSprite;  // gets `sprite` when this object is pressed
    engine::Sprite sprite;                                  // what this handler puts into a pressed object
    std::string animationName;                              // the flag this handler sets on a pressed object
    engine::CompRef<engine::SpriteRenderer> spriteRenderer; // tinted red when this object is pressed
    engine::CompRef<engine::ParticleSystem> smokeParticles; // played when this object is pressed
    engine::CompRef<engine::AnimationController> animator;  // last first-child controller acted on
    ClickType currentType = ClickType::UPPER_BTN;           // kind of the object the last pick hit

    static constexpr int kUpperEffect = 6;
    static constexpr int kLowerEffect = 10;
    static constexpr float kTintTime = 2;

    // The point pick under the pointer and the pressed object's reaction.
    void CheckClick() override;
    void OnFrame() override;

    static void Describe(engine::ClassBuilder<ClickHandler>& c);

private:
    // The handler of the object under the pointer, or null for a press on nothing, on the
    // interface, or on a collider that is no tappable object.
    ClickHandler* PickedHandler() const;
    void ReactAsLower(const ClickHandler& pressed);
    void ReactAsUpper(const ClickHandler& pressed);
    // The red tint: green and blue fall from 1 to 0.5 over ten seconds and stay there.
    engine::Routine Timer(float time, engine::CompRef<engine::SpriteRenderer> spriteRend);
};

} // namespace Brimlow
