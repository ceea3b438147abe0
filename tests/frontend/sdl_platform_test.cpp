// Addresses handed to the system, and the quit request.
#include "sdl_platform.hpp"
#include "frontend_support.hpp"

namespace {

TEST(SdlPlatform, OnlyWebAndMailAddressesAreHandedToTheSystem) {
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.org/privacy", true},
        {"HTTP://example.org", true},
        {"mailto:parents@example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--flag", false},
        {"", false},
    };
    engine::Log log;
    log.SetEcho(false);
    std::vector<std::string> opened;
    // Records the address instead of opening it. Returning 0 counts as success, so a warning below
    // can come only from a refused address.
    frontend::SdlPlatform platform(log, [&](const char* url) {
        opened.emplace_back(url);
        return 0;
    });
    for (const Case& c : cases) {
        opened.clear();
        // The log keeps its warnings from case to case, so each case compares with the count
        // before its call: a refused address adds exactly one.
        size_t warnings = log.Warnings().size();
        platform.OpenUrl(c.url);
        EXPECT_EQ(opened.size(), c.opened ? 1u : 0u) << c.url;
        EXPECT_EQ(log.Warnings().size(), warnings + (c.opened ? 0 : 1)) << c.url;
    }
}

TEST(SdlPlatform, AFailedOpenIsToldAndQuitIsRemembered) {
    engine::Log log;
    log.SetEcho(false);
    // A nonzero result means the open failed; the address itself is acceptable, so the single
    // warning comes from that failure.
    frontend::SdlPlatform platform(log, [](const char*) { return -1; });
    platform.OpenUrl("https://example.org");
    ASSERT_EQ(log.Warnings().size(), 1u);
    EXPECT_NE(log.Warnings()[0].find("https://example.org"), std::string::npos);
    EXPECT_FALSE(platform.QuitRequested());
    platform.Quit();
    EXPECT_TRUE(platform.QuitRequested());
}

} // namespace
