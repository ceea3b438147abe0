#pragma once
// A small stage for drawing tests: a world with a camera, drawn on a canvas in memory at
// one design pixel per canvas pixel.
#include <memory>

#include "frontend_support.hpp"
#include "offscreen.hpp"

namespace frontend_support {

// 320x180 design pixels; the camera at the origin shows 10 world units of height, so one
// world unit is 18 pixels and the world's origin is at pixel (160, 90).
struct Stage : ::testing::Test {
    static constexpr int kW = 320, kH = 180;
    engine::World world{Registry(), engine::WorldConfig{Fixtures(), {kW, kH}, 5489u}};
    engine::Camera* camera = nullptr;
    std::unique_ptr<frontend::OffscreenCanvas> canvas;

    Stage() {
        world.Log().SetEcho(false);
        auto& cam = world.CreateObject("Main Camera");
        cam.SetTag("MainCamera");
        cam.SetPosition({0, 0, -10});
        camera = cam.AddComponent<engine::Camera>();
        camera->orthographicSize = 5;
        camera->background = {0, 0, 1, 1};
        canvas = std::make_unique<frontend::OffscreenCanvas>(kW, kH, Fixtures(), world.Log());
    }

    engine::SpriteRenderer& Sprite(const std::string& name, const std::string& art, engine::Vec3 at,
                                   engine::Vec2 size = {2, 2}) {
        auto& o = world.CreateObject(name);
        o.SetPosition(at);
        auto* s = o.AddComponent<engine::SpriteRenderer>();
        s->sprite = {art};
        s->size = size;
        return *s;
    }
    // Draws the world as it stands and reads one pixel (origin top left).
    Rgb At(int x, int y) {
        canvas->Draw(world);
        return Of(canvas->Pixel(x, y));
    }
};

} // namespace frontend_support
