// Every drawing under assets/art: it loads with SDL2_image, it is not blank, it keeps to the
// small SVG subset the loader understands, and it paints only with the shared palette.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kArt = BRIMLOW_ART_DIR;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// "name #RRGGBB" a line; returns the colours in lower case, and complaints about bad lines.
std::set<std::string> ReadPalette(std::vector<std::string>& problems) {
    std::set<std::string> colours;
    std::set<std::string> names;
    std::ifstream in(kArt / "palette.txt");
    std::string line;
    int n = 0;
    static const std::regex entry(R"~(^([a-z][a-z0-9-]*) (#[0-9A-Fa-f]{6})$)~");
    while (std::getline(in, line)) {
        ++n;
        if (line.empty()) continue;
        std::smatch m;
        if (!std::regex_match(line, m, entry)) {
            problems.push_back("palette.txt line " + std::to_string(n) + ": not 'name #RRGGBB': " + line);
            continue;
        }
        if (!names.insert(m[1]).second) problems.push_back("palette.txt: name used twice: " + std::string(m[1]));
        if (!colours.insert(Lower(m[2])).second)
            problems.push_back("palette.txt: colour listed twice: " + std::string(m[2]));
    }
    return colours;
}

// What is wrong with the text of one SVG (empty when nothing is).
std::vector<std::string> CheckText(const std::string& text, const std::set<std::string>& palette) {
    std::vector<std::string> bad;

    // The loader's parser knows none of these; an SVG using them would draw wrongly or not at all.
    static const char* const forbidden[] = {"<text", "<style",   "<filter",        "<mask",   "<clipPath", "<image",
                                            "<use",  "<pattern", "<foreignObject", "<symbol", "href="};
    for (const char* f : forbidden)
        if (text.find(f) != std::string::npos) bad.push_back(std::string("uses ") + f);
    static const std::regex style(R"~(\sstyle\s*=)~");
    if (std::regex_search(text, style)) bad.push_back("uses a style attribute (colours must be attributes)~");

    // Root element: width and height equal the viewBox size.
    static const std::regex root(R"~(<svg\b([^>]*)>)~");
    std::smatch rm;
    if (!std::regex_search(text, rm, root)) {
        bad.push_back("no <svg> element");
    } else {
        const std::string attrs = rm[1];
        std::smatch w, h, vb;
        static const std::regex rw(R"~(\swidth="(\d+)")~"), rh(R"~(\sheight="(\d+)")~"),
            rvb(R"~(\sviewBox="0 0 (\d+) (\d+)")~");
        if (!std::regex_search(attrs, w, rw) || !std::regex_search(attrs, h, rh) || !std::regex_search(attrs, vb, rvb))
            bad.push_back("root needs integer width, height and viewBox=\"0 0 W H\"");
        else if (w[1] != vb[1] || h[1] != vb[2])
            bad.push_back("width/height " + std::string(w[1]) + "x" + std::string(h[1]) + " differ from viewBox " +
                          std::string(vb[1]) + "x" + std::string(vb[2]));
    }

    // Gradient ids defined here; at most this file's own gradients may be referenced.
    std::set<std::string> gradients;
    static const std::regex grad(R"~(<(linearGradient|radialGradient)\b[^>]*\sid="([^"]+)")~");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), grad); it != std::sregex_iterator(); ++it)
        gradients.insert((*it)[2]);

    // The loader reads a plain number in a box-relative gradient as a length in pixels, so the
    // gradient collapses into one colour: box-relative positions must be written as percentages.
    static const std::regex gradTag(R"~(<(?:linearGradient|radialGradient)\b[^>]*>)~");
    static const std::regex gradCoord(R"~(\s(x1|y1|x2|y2|cx|cy|r|fx|fy)="([^"]*)")~");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), gradTag); it != std::sregex_iterator(); ++it) {
        const std::string tag = (*it)[0];
        if (tag.find("userSpaceOnUse") != std::string::npos) continue;
        for (auto c = std::sregex_iterator(tag.begin(), tag.end(), gradCoord); c != std::sregex_iterator(); ++c) {
            const std::string v = (*c)[2];
            if (v.empty() || v.back() != '%')
                bad.push_back("gradient " + std::string((*c)[1]) + "=\"" + v + "\" must be a percentage");
        }
    }

    static const std::regex paint(R"~(\s(fill|stroke|stop-color)\s*=\s*"([^"]*)")~");
    std::set<std::string> reported;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), paint); it != std::sregex_iterator(); ++it) {
        const std::string attr = (*it)[1];
        const std::string value = (*it)[2];
        const std::string v = Lower(value);
        bool ok = false;
        if (v == "none" && attr != "stop-color") {
            ok = true;
        } else if (v.size() == 7 && v[0] == '#') {
            ok = palette.count(v) > 0;
        } else if (v.rfind("url(#", 0) == 0 && v.back() == ')' && attr != "stop-color") {
            ok = gradients.count(value.substr(5, value.size() - 6)) > 0;
        }
        if (!ok && reported.insert(attr + "=" + value).second)
            bad.push_back(attr + "=\"" + value + "\" is not a palette colour");
    }
    return bad;
}

// What is wrong with the picture of one SVG as SDL2_image draws it.
std::vector<std::string> CheckPicture(const fs::path& file) {
    std::vector<std::string> bad;
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (loaded == nullptr) {
        bad.push_back(std::string("IMG_Load failed: ") + IMG_GetError());
        return bad;
    }
    if (loaded->w <= 0 || loaded->h <= 0) {
        bad.push_back("empty surface");
        SDL_FreeSurface(loaded);
        return bad;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) {
        bad.push_back(std::string("cannot convert the surface: ") + SDL_GetError());
        return bad;
    }
    long opaque = 0;
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        const Uint8* row = static_cast<const Uint8*>(rgba->pixels) + static_cast<long>(y) * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x)
            if (row[x * 4 + 3] == 255) ++opaque;
    }
    SDL_UnlockSurface(rgba);
    const long total = static_cast<long>(rgba->w) * rgba->h;
    SDL_FreeSurface(rgba);
    // A sprite that draws almost nothing is a broken drawing (a path the parser dropped).
    if (opaque * 100 < total)
        bad.push_back("nearly blank: " + std::to_string(opaque) + " opaque pixels of " + std::to_string(total));
    return bad;
}

TEST(Art, EverySvgLoadsIsDrawnAndUsesThePalette) {
    std::vector<std::string> problems;
    const std::set<std::string> palette = ReadPalette(problems);
    ASSERT_GE(palette.size(), 20u) << "palette.txt is missing or too small";

    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(kArt))
        if (e.is_regular_file() && e.path().extension() == ".svg") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no SVG under " << kArt;

    for (const fs::path& f : files) {
        const std::string name = fs::relative(f, kArt).string();
        const std::string text = ReadFile(f);
        std::vector<std::string> bad = CheckText(text, palette);
        if (text.size() > 40 * 1024) bad.push_back("too big: " + std::to_string(text.size()) + " bytes");
        for (const std::string& b : CheckPicture(f)) bad.push_back(b);
        for (const std::string& b : bad) problems.push_back(name + ": " + b);
    }

    std::string report;
    for (const std::string& p : problems) report += "  " + p + "\n";
    EXPECT_TRUE(problems.empty()) << problems.size() << " problem(s):\n" << report;
}

// The checker itself: a drawing off the palette, a style block and a size mismatch are caught,
// a clean drawing passes.
TEST(Art, CheckerRejectsWhatTheRulesForbid) {
    const std::set<std::string> palette = {"#ffd447", "#c89412"};
    const std::string good =
        R"~(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)~"
        R"~(<defs><radialGradient id="g"><stop offset="0" stop-color="#FFD447"/></radialGradient></defs>)~"
        R"~(<circle cx="32" cy="32" r="20" fill="url(#g)" stroke="#C89412" stroke-width="6"/></svg>)~";
    EXPECT_TRUE(CheckText(good, palette).empty());

    const std::string offPalette =
        R"~(<svg width="64" height="64" viewBox="0 0 64 64"><rect fill="#123456" stroke="#fff"/></svg>)~";
    EXPECT_EQ(CheckText(offPalette, palette).size(), 2u);

    const std::string styled =
        R"~(<svg width="64" height="64" viewBox="0 0 64 64"><style>x{}</style><rect style="fill:#FFD447"/></svg>)~";
    EXPECT_EQ(CheckText(styled, palette).size(), 2u);

    const std::string mismatch = R"~(<svg width="32" height="64" viewBox="0 0 64 64"><rect fill="url(#nope)"/></svg>)~";
    EXPECT_EQ(CheckText(mismatch, palette).size(), 2u);

    const std::string unitGradient =
        R"~(<svg width="64" height="64" viewBox="0 0 64 64"><linearGradient id="g" x1="0" y2="1">)~"
        R"~(<stop offset="0" stop-color="#FFD447"/></linearGradient><rect fill="url(#g)"/></svg>)~";
    EXPECT_EQ(CheckText(unitGradient, palette).size(), 2u);
}

} // namespace
