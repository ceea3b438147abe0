// The report lists the components that scenes name, not the engine's own machinery.
#include <gtest/gtest.h>

#include "engine/builtin.hpp"
#include "engine/tween.hpp"
#include "runner.hpp"

using namespace engine;

TEST(ReportComponents, LeaveOutTheHiddenTweenComponent) {
    ComponentRegistry registry;
    RegisterEngineComponents(registry);
    World world{registry, WorldConfig{}};
    SceneObject& dialog = world.CreateObject("Dialog");
    dialog.AddComponent<SpriteRenderer>();
    Tween::ScaleTo(dialog, Vec3{1.7f, 1.7f, 1.7f}, 0.5f);
    // The tween has added its own component to the object. Checking for two here matters: with
    // only the renderer present, the expectation of one reported class would hold without anything
    // being left out.
    ASSERT_EQ(dialog.Components().size(), 2u);

    app::Json j = app::DescribeObject(dialog);
    ASSERT_EQ(j["components"].size(), 1u);
    EXPECT_EQ(j["components"][0]["class"], "SpriteRenderer");
}
