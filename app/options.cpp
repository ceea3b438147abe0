/*
 * Turns the argument list into an Options value in two stages. A loop first reads the flags one by
 * one, with small lambdas fetching and checking their values; then a row of tests rejects flags
 * that don't go together. Because combinations are judged after the loop, the order of the flags
 * on the command line doesn't matter. An error comes back as text at the first problem, and
 * nothing means success.
 */
#include "options.hpp"

#include <charconv>

namespace app {

const char* UsageText() {
    return "Usage: brimlow [options]\n"
           "  (no options)             open the game in a window\n"
           "  --headless --script F [--screenshot F.png]\n"
           "                           play a JSON script without window or sound, print a JSON report\n"
           "                           (and save a picture of the frame the script's last step left)\n"
           "  --headless --scene NAME --frames N [--screenshot F.png]\n"
           "                           run a scene for N frames off screen (and save a screenshot)\n"
           "  --scene NAME             start in this scene\n"
           "  --autoplay [--once]      a demo in the window: every level played from its playthrough\n"
           "                           script, over and over (--once: one pass, then quit); Escape quits\n"
           "  --data-dir DIR           keep saved progress in DIR instead of the per-user folder\n"
           "  --assets DIR             read the game's assets from DIR\n"
           "  --seed N                 seed the random numbers\n"
           "  --exit-after-first-frame quit once the first frame is shown\n"
           "  --help, --version\n";
}

// Writes into o as it goes, so after an error o may hold some of the flags; use it only when
// nothing is returned.
std::optional<std::string> ParseOptions(const std::vector<std::string>& args, Options& o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument by advancing the loop's own i, so the loop doesn't read it again
        // as a flag. An empty argument counts as missing. One that looks like a flag is still
        // taken: "--scene --once" asks for a scene called "--once". The reference a stays on the
        // flag itself.
        auto value = [&](const char* flag) -> std::optional<std::string> {
            if (i + 1 >= args.size() || args[i + 1].empty()) return std::nullopt;
            (void)flag;
            return args[++i];
        };
        auto missing = [&](const std::string& flag) { return "option " + flag + " needs a value"; };
        auto number = [&](const std::string& flag, const std::string& text, long long lo, long long hi,
                          long long& out) -> std::optional<std::string> {
            auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
            // The whole text must be used up, so "12x" is refused although 12 parses. "-1" parses
            // too and is turned down by lo; a number too big for long long is reported through ec.
            if (ec != std::errc() || p != text.data() + text.size() || out < lo || out > hi)
                return "option " + flag + " needs a whole number from " + std::to_string(lo) + " to " +
                       std::to_string(hi) + ", got \"" + text + "\"";
            return std::nullopt;
        };
        if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--version")
            o.version = true;
        else if (a == "--headless")
            o.headless = true;
        else if (a == "--autoplay")
            o.autoplay = true;
        else if (a == "--once")
            o.once = true;
        else if (a == "--exit-after-first-frame")
            o.exitAfterFirstFrame = true;
        else if (a == "--script" || a == "--data-dir" || a == "--assets" || a == "--scene" || a == "--screenshot") {
            auto v = value(a.c_str());
            if (!v) return missing(a);
            // A flag given twice keeps its last value.
            if (a == "--script")
                o.script = *v;
            else if (a == "--data-dir")
                o.dataDir = *v;
            else if (a == "--assets")
                o.assets = *v;
            else if (a == "--scene")
                o.scene = *v;
            else
                o.screenshot = *v;
        } else if (a == "--seed" || a == "--frames") {
            auto v = value(a.c_str());
            if (!v) return missing(a);
            long long n = 0;
            if (a == "--seed") {
                // The upper bound is the largest uint32_t, so the cast below loses nothing.
                if (auto err = number(a, *v, 0, 4294967295LL, n)) return err;
                o.seed = static_cast<uint32_t>(n);
            } else {
                // This bound fits a long even where long has 32 bits. Zero frames is accepted.
                if (auto err = number(a, *v, 0, 100000000LL, n)) return err;
                o.frames = static_cast<long>(n);
            }
        } else {
            // There are no positional arguments, and "--seed=5" ends up here as well, since a
            // value must be an argument of its own.
            return "unknown option \"" + a + "\"";
        }
    }
    // Help and version skip the combination tests, so "--help --once" succeeds. An unknown flag
    // beside them has already failed in the loop.
    if (o.help || o.version) return std::nullopt;
    if (o.script && !o.headless) return "--script needs --headless";
    if (o.script && o.frames) return "--frames goes with --scene, not with --script";
    if (o.script && o.scene)
        return "--scene goes with --frames or the window, not with --script (a script names its scene)";
    if (o.headless && !o.script && !o.scene) return "--headless needs --script or --scene";
    // A script with --frames was refused above, and so was --headless with neither script nor
    // scene. What gets past this test with --frames therefore has both --headless and --scene.
    if (o.frames && !o.headless) return "--frames goes with --headless --scene";
    if (o.screenshot && !o.headless)
        return "--screenshot goes with --headless --scene or --headless --script (a script also takes screenshot "
               "steps)";
    if (o.exitAfterFirstFrame && o.headless)
        return "--exit-after-first-frame goes with the window, not with --headless";
    if (o.once && !o.autoplay) return "--once goes with --autoplay";
    // No need to test --script, --frames or --screenshot here: the tests above let them through
    // only with --headless, which is refused.
    if (o.autoplay && (o.headless || o.scene))
        return "--autoplay plays the levels in the window; it does not go with --headless or --scene";
    return std::nullopt;
}

} // namespace app
