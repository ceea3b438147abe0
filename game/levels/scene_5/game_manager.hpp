#pragma once
// The oven level's controller. Four things are presented one at a time at the spot where
// the first one stands; each placement brings the next one there, and the fourth shows the
// oven button's hint and puffs smoke. The oven button swings the door shut, then a timer
// counts from 0 to 100 percent in ten seconds while the baked pictures fade in, and the
// level ends with the unlock value 7.
#include <vector>

#include "engine/builtin.hpp"
#include "engine/handles.hpp"
#include "engine/math.hpp"
#include "engine/particles.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"
#include "levels/scene_5/click_handler.hpp"
#include "levels/scene_5/drag_handler.hpp"
#include "shell/level_completion.hpp"

namespace Brimlow::Scene_5 {

class GameManager : public LevelCompletion {
public:
    engine::CompRef<engine::Text> timerText; // the baking percentage; on while baking
    engine::ObjRef ovenDoor;                 // turned about its vertical axis
    std::vector<engine::ObjRef> dragHandler; // the four things in the order they are presented
    std::vector<engine::ObjRef> baked;       // pictures whose alpha follows the baking
    engine::CompRef<DragHandler> dragHandler1;
    engine::CompRef<DragHandler> dragHandler2;
    engine::CompRef<DragHandler> dragHandler3;
    engine::CompRef<DragHandler> dragHandler4;
    std::vector<engine::CompRef<engine::ParticleSystem>> smokeParticles; // played after the fourth placement
    engine::CompRef<engine::Image> laodingProg;                          // the baking progress bar
    engine::ObjRef hand;                                                 // hint hand for the oven button
    engine::CompRef<Scene5_::ClickHandler> clickHandler;
    int count = 0;           // things placed so far
    engine::Vec3 startPos{}; // the presentation spot: where the first thing stands at the start

    static constexpr int kUnlockValue = 7;
    static constexpr int kPresented = 4; // things presented at the spot
    static constexpr float kDoorOpenAngle = 171;
    static constexpr float kDoorSpeed = 40; // degrees per second
    static constexpr float kBakeTime = 100;
    static constexpr float kBakeRate = 10; // percent per second
    static constexpr int kTickEffect = 14;
    static constexpr int kDingEffect = 15;
    static constexpr double kCompletePanelDelay = 2;

    GameManager() : LevelCompletion(1.5) {}

    // The oven's timer has run out: the unlock rule with `currentLevel`.
    void OnCompleteCurrentLevel(int currentLevel);

    // The door swinging shut from 171 degrees to just below 0, then the baking.
    engine::Routine RotateToTarget();
    // Glides thing `index` of `dragHandler` onto `spot` in just over a second.
    engine::Routine BackToStartPos(engine::Vec3 spot, int index);
    // Counts to `time` percent at ten a second: text, bar, tick, baked pictures; then the end.
    engine::Routine Timer(float time);

    void OnFirstFrame() override;

    static void Describe(engine::ClassBuilder<GameManager>& c);

private:
    void OnClickBtn();
    void OnCompleteCurrentAction();

    bool ovenStarted_ = false; // the door and the baking run once
};

} // namespace Brimlow::Scene_5
