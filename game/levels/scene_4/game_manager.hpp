#pragma once
// The tapping level's controller: counts the handlers' reports of every press, moves the
// hint hand one object on after each press that hits something, and finishes the level at
// the sixth press (36 reports from six handlers).
#include <vector>

#include "engine/handles.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"
#include "levels/scene_4/click_handler.hpp"
#include "shell/level_completion.hpp"

namespace Brimlow::Scene_4 {

class GameManager : public LevelCompletion {
public:
    engine::CompRef<ClickHandler> clickHandlers; // a single handler, despite the name
    std::vector<engine::ObjRef> handsList;       // hint hand k points at clickObjs[k]
    std::vector<engine::ObjRef> clickObjs;       // the tappable objects in the order of play
    static engine::CompRef<GameManager> instance;
    int count = 0;     // reports received
    int countHand = 0; // hints moved so far (goes on rising past the last one)

    static constexpr int kReportsPerPress = 6;
    static constexpr int kReportsToFinish = 36;
    static constexpr int kLastHand = 5;
    static constexpr int kUnlockValue = 5;
    static constexpr double kHandDelay = 1;

    GameManager() : LevelCompletion(1.5) {}
    ~GameManager() override;

    // The one way a press reaches the manager: the handler's pick and reaction, then its report.
    void OnClick_Buttons(IClickable& clickable);
    // A handler's pick hit a tappable object: the first report of a press moves the hint.
    void OnCheckClick();

    void OnCreate() override;
    void OnDestroyed() override;

    static void Describe(engine::ClassBuilder<GameManager>& c);

private:
    // Delayed call "WaitForHand": the next object becomes tappable and its hand shows.
    void WaitForHand();
    void OnCompleteAction();
    engine::Routine OnCompleteCurrentLevel(int currentLevel);

    int shownHand_ = 0;            // index of the hint hand on screen
    bool completeStarted_ = false; // the level's end runs once, however many presses follow
};

} // namespace Brimlow::Scene_4
