#pragma once
// The demo: every level played from its playthrough script, one after another in number
// order, in one world. It drives the window's frames; each script starts as the headless
// runner starts it (its seed, its store values, its scene), and its steps are played by a
// ScriptPlayer frame for frame as the runner plays them. After the last level the demo
// starts again from the first, or ends after one pass when asked to.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame_driver.hpp"
#include "script.hpp"
#include "script_player.hpp"

namespace app {

// Reads and checks every <dir>/Level<N>.json, in the order of N. A missing folder, no
// level script at all, a gap in the numbers or a damaged script gives a message naming
// the folder or the file.
std::optional<std::string> LoadLevelScripts(const std::filesystem::path& dir, std::vector<Script>& out);

class Autoplay : public frontend::FrameDriver {
public:
    struct Options {
        bool once = false;                          // end after one pass over the levels
        std::optional<uint32_t> seed;               // in place of every script's own seed
        ScriptPlayer::Screenshot screenshot;        // for the scripts' screenshot steps
        std::function<void(const Script&)> onStart; // told as each script starts
    };

    Autoplay(std::vector<Script> scripts, Options options);

    bool BeforeFrame(engine::World& world) override;
    void AfterFrame(engine::World& world) override;
    double FrameTime() const override;
    int ExitStatus() const override { return exit_; }
    const std::string& Error() const override { return error_; }

    // Passes over all the levels finished so far.
    int Passes() const { return passes_; }
    // The script being played, if one is.
    const Script* Playing() const { return player_ ? &scripts_[next_ - 1] : nullptr; }

private:
    bool StartNext(engine::World& world);
    bool Stop(int status, std::string error);

    std::vector<Script> scripts_;
    Options options_;
    size_t next_ = 0; // the next script to start
    std::optional<ScriptPlayer> player_;
    long framesThisPass_ = 0;
    int passes_ = 0;
    int exit_ = 0;
    std::string error_;
};

} // namespace app
