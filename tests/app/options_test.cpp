// The command line: flags that would be accepted and then ignored are refused instead.
#include <gtest/gtest.h>

#include <sstream>

#include "options.hpp"

namespace {

// Cuts at white space with no quoting, so an argument holding a space cannot be written in these
// tests. The program's name is not part of the line.
std::vector<std::string> Split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

TEST(Options, CombinationsThatDoNothingAreRefused) {
    struct Case {
        const char* args;
        // Need only occur somewhere in the message, so a case stays valid when more text stands
        // around it.
        const char* says;
    };
    const Case cases[] = {
        {"--once", "--once goes with --autoplay"},
        {"--autoplay --headless --scene Level1", "--autoplay plays the levels in the window"},
        {"--autoplay --scene Level1", "--autoplay plays the levels in the window"},
        {"--autoplay --headless --script s.json", "--autoplay plays the levels in the window"},
        {"--screenshot x.png", "--screenshot goes with --headless --scene or --headless --script"},
        {"--scene Level1 --screenshot x.png", "--screenshot goes with --headless --scene"},
        {"--frames 5", "--frames goes with --headless --scene"},
        {"--headless --script s.json --scene Level1", "--scene goes with --frames or the window"},
        {"--headless --scene Level1 --exit-after-first-frame", "--exit-after-first-frame goes with the window"},
    };
    for (const Case& c : cases) {
        // Fresh options for each case, so that no flag from an earlier line can make a later one
        // valid.
        app::Options o;
        auto err = app::ParseOptions(Split(c.args), o);
        ASSERT_TRUE(err) << c.args;
        EXPECT_NE(err->find(c.says), std::string::npos) << c.args << " -> " << *err;
    }
}

TEST(Options, TheDemoAndTheClosingScreenshotAreUnderstood) {
    app::Options demo;
    // An empty result means that the line was accepted.
    ASSERT_FALSE(app::ParseOptions(Split("--autoplay --once --data-dir /tmp/d --seed 3 --assets A"), demo));
    EXPECT_TRUE(demo.autoplay);
    EXPECT_TRUE(demo.once);
    EXPECT_EQ(demo.dataDir, "/tmp/d");
    EXPECT_EQ(demo.seed, 3u);

    app::Options shot;
    // The same flag without --headless and a script or scene is refused in the table above.
    ASSERT_FALSE(app::ParseOptions(Split("--headless --script s.json --screenshot out.png"), shot));
    EXPECT_EQ(shot.script, "s.json");
    EXPECT_EQ(shot.screenshot, "out.png");

    app::Options help;
    // Without --help this line would be refused, as the first case above shows for --once alone.
    EXPECT_FALSE(app::ParseOptions(Split("--once --help"), help)) << "help is answered whatever else is given";
    EXPECT_NE(std::string(app::UsageText()).find("--autoplay [--once]"), std::string::npos);
}

} // namespace
