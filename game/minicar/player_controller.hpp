#pragma once
// The player's car in the mini-game: steering by the two buttons (or the arrow keys), the
// score that counts frames, the best score, the pause and game-over overlay, the crash,
// restart and home.
#include <cstdint>

#include "engine/audio.hpp"
#include "engine/builtin.hpp"
#include "engine/component.hpp"
#include "engine/handles.hpp"
#include "engine/physics.hpp"
#include "engine/registry.hpp"
#include "minicar/steering_buttons.hpp"

class PlayerController : public engine::Component {
public:
    engine::CompRef<ClickLeft> leftClick;
    engine::CompRef<ClickRight> rightClick;
    engine::ObjRef overlayPanel; // pause and game-over overlay; its child 1 carries the message text
    engine::CompRef<engine::Text> scoreText;
    engine::CompRef<engine::Text> highScoreText;
    engine::CompRef<engine::RigidBody> rb;             // the car's own, fetched before the first frame
    float moveSpeed = 1;                               // steering gain
    float directionX = 0;                              // 1 steering left, -1 right, 0 straight
    float directionY = 0;                              // not used by the steering
    engine::CompRef<engine::SpriteRenderer> carSprite; // the car's own, fetched before the first frame
    float screenRatio = 0;                             // screen width / height
    float targetRatio = 0;                             // car sprite bounds width / height
    int32_t score = 0;
    bool isGameOver = false;
    engine::CompRef<engine::AudioSource> audioSource; // the engine sound, fetched at creation

    static constexpr float kMaxSideSpeed = 1.5f; // units per second
    static constexpr float kPlayingPitch = 2.5f; // engine sound while driving
    static constexpr float kIdlePitch = 1;       // engine sound after the crash
    static constexpr int kCrashEffect = 9;
    static constexpr int kButtonEffect = 1;

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnPhysicsStep() override;
    void OnCollisionEnter(const engine::Collision& contact) override;
    void OnDestroyed() override;

    // The overlay's play button: starts the run, or after a crash starts a fresh one.
    void PlayGame();
    // The overlay's home button: back to the main menu.
    void GoToHome();

    static void Describe(engine::ClassBuilder<PlayerController>& c) {
        c.Field("leftClick", &PlayerController::leftClick)
            .Field("rightClick", &PlayerController::rightClick)
            .Field("overlayPanel", &PlayerController::overlayPanel)
            .Field("scoreText", &PlayerController::scoreText)
            .Field("highScoreText", &PlayerController::highScoreText)
            .Field("moveSpeed", &PlayerController::moveSpeed)
            .Method("PlayGame", &PlayerController::PlayGame)
            .Method("GoToHome", &PlayerController::GoToHome);
    }

private:
    void ShowHighScore();
    void SetPitch(float pitch);
    void SteerByKeys();

    uint32_t keysHeldBefore_ = 0; // arrow keys held in the previous frame
};
