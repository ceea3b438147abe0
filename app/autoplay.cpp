/*
 * Plays a list of scripts back to back in one world, driven by whoever calls BeforeFrame and
 * AfterFrame around a frame. BeforeFrame moves the state on: without a player it starts a script,
 * then asks the player for a frame, and drops the player once its steps run out. While player_ is
 * set, next_ already points one past the script being played. A nonzero exit_ ends the demo for
 * good.
 */
#include "autoplay.hpp"

#include <map>
#include <system_error>

namespace app {

namespace {
// N of a file named Level<N>.json (N from 1, no leading zero); nothing for any other name.
std::optional<int> LevelNumber(const std::string& name) {
    const std::string head = "Level", tail = ".json";
    // The length test is strict, so "Level.json" is refused here and digits[0] below has a
    // character to read.
    if (name.size() <= head.size() + tail.size() || !name.starts_with(head) || !name.ends_with(tail))
        return std::nullopt;
    std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
    // At most six digits keeps stoi within int. Refusing a leading zero means Level2.json and
    // Level02.json can't both claim number 2.
    if (digits.size() > 6 || digits[0] == '0') return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    return std::stoi(digits);
}
} // namespace

std::optional<std::string> LoadLevelScripts(const std::filesystem::path& dir, std::vector<Script>& out) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        return dir.string() + ": no playthroughs folder (the levels' scripts are Level1.json, Level2.json, ...)";
    // Sorted by number, so Level10 follows Level9 and not Level1.
    std::map<int, std::filesystem::path> byNumber;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (auto number = LevelNumber(entry.path().filename().string())) byNumber[*number] = entry.path();
    if (ec) return dir.string() + ": cannot list the folder (" + ec.message() + ")";
    if (byNumber.empty()) return dir.string() + ": no level scripts (Level1.json, Level2.json, ...)";
    std::vector<Script> scripts;
    int expect = 1;
    for (const auto& [number, file] : byNumber) {
        // With Level1 and Level3 present, expect is 2 when number is 3, and the message names
        // Level2.json.
        if (number != expect)
            return (dir / ("Level" + std::to_string(expect) + ".json")).string() + ": missing (Level" +
                   std::to_string(number) + ".json is there)";
        ++expect;
        Json json;
        if (auto err = LoadScriptFile(file, json)) return err;
        Script script;
        if (auto err = ReadScript(json, file.string(), "MainMenu", script)) return err;
        scripts.push_back(std::move(script));
    }
    // Replaced only after the last script has passed, so an error leaves the caller's list as it
    // was.
    out = std::move(scripts);
    return std::nullopt;
}

Autoplay::Autoplay(std::vector<Script> scripts, Options options)
    : scripts_(std::move(scripts)), options_(std::move(options)) {}

// Returns false so that callers can hand it straight on as BeforeFrame's answer.
bool Autoplay::Stop(int status, std::string error) {
    exit_ = status;
    error_ = std::move(error);
    player_.reset();
    return false;
}

// Starts the next script as the runner starts one: seed, store values, then its scene.
bool Autoplay::StartNext(engine::World& world) {
    const Script& script = scripts_[next_++];
    // Tests whether a seed was given, not its value, so a given 0 counts.
    world.Rng().Seed(options_.seed ? *options_.seed : script.seed);
    for (const auto& [key, value] : script.store) world.Settings().SetInt(key, value);
    try {
        world.LoadSceneNow(script.scene);
    } catch (const engine::SceneError& e) {
        return Stop(2, e.what());
    }
    if (options_.onStart) options_.onStart(script);
    player_.emplace(world, script.steps, script.name, script.frameTime, options_.screenshot);
    return true;
}

bool Autoplay::BeforeFrame(engine::World& world) {
    if (exit_ != 0 || scripts_.empty()) return false;
    for (;;) {
        if (!player_) {
            if (next_ == scripts_.size()) {
                ++passes_;
                // A pass that ran no frame would only spin: it ends the demo too.
                if (options_.once || framesThisPass_ == 0) return false;
                next_ = 0;
                framesThisPass_ = 0;
            }
            if (!StartNext(world)) return false;
        }
        if (player_->NextFrame()) return true;
        // NextFrame returns false both at the end and on failure. Ask before the reset, which
        // discards the player and its message.
        if (player_->Failed()) return Stop(1, player_->Error());
        player_.reset(); // this level is done; on to the next
    }
}

void Autoplay::AfterFrame(engine::World&) {
    if (!player_) return;
    player_->FrameDone();
    ++framesThisPass_;
}

double Autoplay::FrameTime() const { return player_ ? player_->FrameTime() : 1.0 / 60.0; }

} // namespace app
