#pragma once
// Scene changes behind a loading panel. A menu or level asks `LoadingScene` for the loading
// routine and runs it on itself: panel on, button sound, 3 seconds, then the named scene.
// `LoadingHandler` fills a loading panel's progress bar while the panel is shown.
#include <string>

#include "engine/builtin.hpp"
#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/registry.hpp"
#include "engine/routine.hpp"

namespace engine {
class World;
}

namespace Brimlow {

class LoadingScene : public engine::Component {
public:
    static engine::CompRef<LoadingScene> instance;

    // Seconds the loading panel is shown before the scene changes.
    static constexpr double kLoadingSeconds = 3.0;

    ~LoadingScene() override;

    // The loading routine for `name`, not started: the caller starts it on its own
    // component, so it ends if the caller's scene object goes first.
    engine::Routine LoadAsyncScene(std::string name, engine::ObjRef loadingPanel);

    // What every controller's LoadScene does: starts the loading routine on `caller`. The
    // routine needs nothing of the kept instance, so a scene started on its own (without
    // the first scene's LoadingScene) still changes scene.
    static void StartLoading(engine::Component& caller, const std::string& name, engine::ObjRef loadingPanel);

    void OnCreate() override;
    void OnDestroyed() override;

private:
    static engine::Routine LoadingRoutine(engine::World& world, std::string name, engine::ObjRef loadingPanel);
};

class LoadingHandler : public engine::Component {
public:
    engine::CompRef<engine::Image> progressFillImage; // child 0 of child 0, found when enabled
    float timeAmt = 2;                                // seconds a full bar stands for
    float time = 0;                                   // seconds counted so far

    void OnEnabled() override;
    void OnFrame() override;
    void Loading();

    static void Describe(engine::ClassBuilder<LoadingHandler>& c) {
        c.Field("timeAmt", &LoadingHandler::timeAmt).Method("Loading", &LoadingHandler::Loading);
    }
};

} // namespace Brimlow
