/*
 * Changes scene behind a loading panel and fills that panel's progress bar. StartLoading runs a
 * routine on the calling component that shows the panel, waits and then loads the named scene; the
 * shared instance, when there is one, only hands out that same routine. The bar keeps its own
 * clock, which restarts on enabling and is not tied to the routine's wait.
 */
#include "shell/loading_scene.hpp"

#include "engine/world.hpp"
#include "shell/instance_ref.hpp"
#include "shell/sound_manager.hpp"

namespace Brimlow {

engine::CompRef<LoadingScene> LoadingScene::instance;

LoadingScene::~LoadingScene() { ForgetInstance(instance, this); }

void LoadingScene::OnCreate() {
    if (!instance) {
        instance = RefAs<LoadingScene>();
    } else if (instance.Get() != this) {
        GetWorld().Destroy(Object());
    }
    GetWorld().KeepAcrossScenes(instance->Object());
}

void LoadingScene::OnDestroyed() { ForgetInstance(instance, this); }

engine::Routine LoadingScene::LoadAsyncScene(std::string name, engine::ObjRef loadingPanel) {
    return LoadingRoutine(GetWorld(), std::move(name), loadingPanel);
}

void LoadingScene::StartLoading(engine::Component& caller, const std::string& name, engine::ObjRef loadingPanel) {
    if (LoadingScene* loader = instance.Get())
        caller.StartRoutine(loader->LoadAsyncScene(name, loadingPanel));
    else
        caller.StartRoutine(LoadingRoutine(caller.GetWorld(), name, loadingPanel));
}

// The name is taken by value because the coroutine reads it again after the wait, when the
// caller's string may be gone. The world is a reference and must outlive the routine.
engine::Routine LoadingScene::LoadingRoutine(engine::World& world, std::string name, engine::ObjRef loadingPanel) {
    // A scene without a loading panel still changes scene, only without the panel.
    if (engine::SceneObject* panel = loadingPanel.Get()) panel->SetActive(true);
    PlayEffectIfAny(1);
    co_await engine::WaitSeconds(kLoadingSeconds);
    world.LoadScene(name);
}

void LoadingHandler::OnEnabled() {
    time = 0;
    progressFillImage = {};
    engine::SceneObject& own = Object();
    if (own.ChildCount() == 0 || own.Child(0).ChildCount() == 0) return;
    engine::SceneObject& bar = own.Child(0).Child(0);
    if (auto* image = bar.GetComponent<engine::Image>()) progressFillImage = image->RefAs<engine::Image>();
}

void LoadingHandler::OnFrame() { CallLater("Loading", 0.5); }

void LoadingHandler::Loading() {
    // Also keeps a timeAmt of 0 from reaching the division below. With timeAmt 2 and 0.5 seconds
    // counted, the bar stands at 0.25.
    if (time >= timeAmt) return;
    time += GetWorld().Time().Delta();
    if (engine::Image* image = progressFillImage.Get()) image->fillAmount = time / timeAmt;
}

} // namespace Brimlow
