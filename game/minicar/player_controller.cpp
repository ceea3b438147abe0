#include "minicar/player_controller.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/world.hpp"
#include "shell/ad_service.hpp"
#include "shell/settings_keys.hpp"
#include "shell/sound_manager.hpp"

namespace {
constexpr const char* kBestKey = Brimlow::Keys::kHightScore;
}

void PlayerController::OnCreate() {
    if (auto* source = GetComponent<engine::AudioSource>()) audioSource = source->RefAs<engine::AudioSource>();
    ShowHighScore();
    // The game opens paused behind the overlay.
    GetWorld().SetTimeScale(0);
}

void PlayerController::OnFirstFrame() {
    if (auto* sprite = GetComponent<engine::SpriteRenderer>()) carSprite = sprite->RefAs<engine::SpriteRenderer>();
    if (auto* body = GetComponent<engine::RigidBody>()) rb = body->RefAs<engine::RigidBody>();
    engine::Vec2 screen = GetWorld().ScreenSize();
    screenRatio = screen.y > 0 ? screen.x / screen.y : 0;
    if (engine::SpriteRenderer* sprite = carSprite.Get()) {
        auto bounds = sprite->WorldBounds();
        float w = bounds.max.x - bounds.min.x;
        float h = bounds.max.y - bounds.min.y;
        targetRatio = h > 0 ? w / h : 0;
    }
    if (ClickLeft* left = leftClick.Get())
        left->OnPressedLeft.Subscribe(*this, [this](int direction) { directionX = static_cast<float>(direction); });
    if (ClickRight* right = rightClick.Get())
        right->OnPressedRight.Subscribe(*this, [this](int direction) { directionX = static_cast<float>(direction); });
}

void PlayerController::OnFrame() {
    SteerByKeys();
    // Any running frame adds exactly 1; a paused frame (time 0) adds nothing. The crash
    // frame began unpaused, so the finished run is skipped explicitly: the score stays
    // the one that was saved.
    if (!isGameOver) score += static_cast<int32_t>(std::ceil(GetWorld().Time().Delta() / 100.0f));
    if (engine::Text* text = scoreText.Get()) text->text = "Score: " + std::to_string(score);
}

void PlayerController::SteerByKeys() {
    // The arrow keys act as the buttons: a press steers, letting go of either goes straight.
    const engine::InputState& in = GetWorld().Input();
    constexpr uint32_t kArrows =
        engine::InputState::Bit(engine::Key::Left) | engine::InputState::Bit(engine::Key::Right);
    uint32_t held = in.keysHeld & kArrows;
    if (keysHeldBefore_ & ~held) directionX = 0;
    if (in.KeyDown(engine::Key::Left)) directionX = 1;
    if (in.KeyDown(engine::Key::Right)) directionX = -1;
    keysHeldBefore_ = held;
}

void PlayerController::OnPhysicsStep() {
    engine::RigidBody* body = rb.Get();
    if (!body) return;
    body->SetVelocity({0, 0});
    // The rest of a crash frame's physics steps must not move the car any more.
    if (isGameOver) return;
    // The gain grows with the physics clock until the speed reaches its cap.
    float clock = static_cast<float>(GetWorld().Time().fixedTime);
    float sideways = -(directionX * clock * moveSpeed);
    sideways = std::clamp(sideways, -kMaxSideSpeed, kMaxSideSpeed);
    body->SetVelocity({sideways, 0});
}

void PlayerController::OnCollisionEnter(const engine::Collision& contact) {
    if (!contact.other || contact.other->Object().Tag() != "mini") return;
    // One crash per run: a second car touched in the same frame changes nothing.
    if (isGameOver) return;
    engine::World& world = GetWorld();
    Brimlow::PlayEffectIfAny(kCrashEffect);
    if (score > world.Settings().GetInt(kBestKey, 0)) world.Settings().SetInt(kBestKey, score);
    ShowHighScore();
    SetPitch(kIdlePitch);
    world.SetTimeScale(0);
    if (engine::SceneObject* overlay = overlayPanel.Get()) {
        overlay->SetActive(true);
        if (overlay->ChildCount() > 1)
            if (auto* message = overlay->Child(1).GetComponent<engine::Text>()) message->text = "Game Over!";
    }
    isGameOver = true;
    Brimlow::Ads(world).ShowInterstitial();
}

void PlayerController::PlayGame() {
    engine::World& world = GetWorld();
    Brimlow::PlayEffectIfAny(kButtonEffect);
    if (isGameOver) {
        world.SetTimeScale(1);
        world.LoadScene("MiniCar");
        return;
    }
    SetPitch(kPlayingPitch);
    world.SetTimeScale(1);
    if (engine::SceneObject* overlay = overlayPanel.Get()) overlay->SetActive(false);
}

void PlayerController::GoToHome() {
    engine::World& world = GetWorld();
    Brimlow::PlayEffectIfAny(kButtonEffect);
    world.SetTimeScale(1);
    world.LoadScene("MainMenu");
}

void PlayerController::OnDestroyed() {
    // However the scene is left, the rest of the game must not stay frozen.
    GetWorld().SetTimeScale(1);
}

void PlayerController::ShowHighScore() {
    if (engine::Text* text = highScoreText.Get())
        text->text = "Hight Score: " + std::to_string(GetWorld().Settings().GetInt(kBestKey, 0));
}

void PlayerController::SetPitch(float pitch) {
    if (engine::AudioSource* source = audioSource.Get()) source->SetPitch(pitch);
}
