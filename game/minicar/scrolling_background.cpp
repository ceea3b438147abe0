#include "minicar/scrolling_background.hpp"

#include "engine/world.hpp"

void ScrollingBackground::OnFirstFrame() {
    if (auto* r = GetComponent<engine::SpriteRenderer>()) rend = r->RefAs<engine::SpriteRenderer>();
}

void ScrollingBackground::OnFrame() {
    engine::SpriteRenderer* r = rend.Get();
    if (!r) return;
    // Absolute, not accumulated: the offset follows the game clock exactly.
    float offset = GetWorld().Time().Time() * scrollSpeed;
    r->textureOffset = xAxis ? engine::Vec2{offset, 0} : engine::Vec2{0, offset};
}
