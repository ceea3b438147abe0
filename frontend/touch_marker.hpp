#pragma once
// The demo's finger: a soft disc with a dark rim drawn over the picture where the scripted
// pointer is, so whoever watches sees what is tapped and dragged. It shows while the
// pointer is held and fades out shortly after it lets go.
#include <SDL.h>

#include "engine/input.hpp"
#include "letterbox.hpp"

namespace frontend {

class TouchMarker {
public:
    static constexpr double kFade = 0.35; // seconds from a release to gone
    static constexpr float kSize = 56;    // design pixels across

    explicit TouchMarker(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~TouchMarker();
    TouchMarker(const TouchMarker&) = delete;
    TouchMarker& operator=(const TouchMarker&) = delete;

    // Takes the input of a frame of `seconds` (as the world is given it, before the frame).
    void Follow(const engine::InputState& input, double seconds);
    // Draws the marker, if it shows, over what is drawn.
    void Draw(const Letterbox& box);
    // How strongly it shows, 0 (not at all) to 1.
    float Strength() const;

private:
    SDL_Texture* Disc();

    SDL_Renderer* renderer_;
    SDL_Texture* disc_ = nullptr;
    engine::Vec2 at_{};
    bool held_ = false;
    double sinceRelease_ = kFade;
};

} // namespace frontend
