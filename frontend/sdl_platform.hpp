#pragma once
// The system as the game window sees it: web addresses go to the system's browser through
// SDL (no shell is involved), and a quit request ends the frame loop after the frame.
// Adverts keep the default of doing nothing.
#include <functional>
#include <string>

#include "engine/log.hpp"
#include "engine/platform.hpp"

namespace frontend {

class SdlPlatform : public engine::Platform {
public:
    // `open` hands an address to the system (SDL_OpenURL by default); 0 means done.
    using Opener = std::function<int(const char*)>;
    explicit SdlPlatform(engine::Log& log, Opener open = {});

    void OpenUrl(const std::string& url) override;
    void Quit() override { quit_ = true; }
    bool QuitRequested() const { return quit_; }

    // Only web and mail addresses leave the game; anything else could start a program.
    static bool IsWebAddress(const std::string& url);

private:
    engine::Log& log_;
    Opener open_;
    bool quit_ = false;
};

} // namespace frontend
