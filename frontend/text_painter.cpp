/*
 * Turns marked-up text into white textures, one per run of colour on a line, and tints them as
 * they are copied. Draw looks the text up among the kept blocks; on a miss, Layout splits it into
 * words and wraps them, and Font opens the size needed, starting the font library the first time.
 * Drawing stamps a block with the frame number and notes its rectangle, and EndFrame uses both to
 * decide what to free, so it has to follow the frame's draws. A failure to start the library or
 * open the font is logged once and stops later drawing for good.
 */
#include "text_painter.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <system_error>

#include "engine/text_markup.hpp"
#include "ttf_library.hpp"

namespace frontend {

namespace {

constexpr uint64_t kKeepFrames = 300; // a text not drawn for this many frames is freed
constexpr const char* kFontName = "ComicNeue-Bold";

// Parts that no tag colours come back in this colour, which no tag can give (channels
// are 0..1), so a laid-out text keeps following its component's colour.
constexpr engine::Color kOwnColour{-1, -1, -1, -1};

// Clamping first keeps the result within 0..255; 0.5 becomes 127.5 and rounds to 128.
Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(engine::Clamp01(v) * 255.0f)); }

// Steps over one UTF-8 character: bytes of the form 10xxxxxx continue the one before, so a
// two-byte letter at 4 gives 6. `i` must be inside the string.
size_t NextChar(const std::string& s, size_t i) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

} // namespace

TextPainter::TextPainter(SDL_Renderer* renderer, std::filesystem::path fontFile, engine::Log& log)
    : renderer_(renderer), fontFile_(std::move(fontFile)), log_(log) {}

bool TextPainter::Start() {
    // Either outcome sticks, so a failed start is neither tried nor logged again. An empty font
    // path returns false without a warning.
    if (ttf_ || failed_ || fontFile_.empty()) return ttf_;
    // The font library is opened (or is opening) on another thread: the first text waits.
    const TtfLibrary& lib = TtfLibrary::Get();
    if (!lib.Ok()) {
        log_.Warn(std::string("the font library cannot be used (") + lib.Error() + "); texts are not drawn");
        failed_ = true;
        return false;
    }
    if (lib.Init() != 0) {
        log_.Warn(std::string("cannot start the font library (") + SDL_GetError() + "); texts are not drawn");
        failed_ = true;
        return false;
    }
    ttf_ = true;
    return true;
}

TextPainter::~TextPainter() {
    // The textures belong to the renderer, which must therefore still exist here.
    for (auto& [key, b] : blocks_)
        for (SDL_Texture* t : b.textures)
            if (t) SDL_DestroyTexture(t);
    if (!ttf_) return;
    // Fonts are closed before the library quits, and while fontBytes_, which they read from, is
    // still alive: members go only after this body.
    const TtfLibrary& lib = TtfLibrary::Get();
    for (auto& [px, f] : fonts_)
        if (f) lib.CloseFont(f);
    lib.Quit();
}

std::filesystem::path TextPainter::FindFont(const std::filesystem::path& assets, std::string& why,
                                            const std::vector<std::filesystem::path>& systemFolders) {
    std::error_code ec;
    const std::string name(kFontName);
    std::vector<std::filesystem::path> places = {assets / "fonts" / (name + ".otf"),
                                                 assets / "fonts" / (name + ".ttf")};
    for (const auto& root : systemFolders) {
        // Where the Debian package puts it, before looking everywhere below the folder.
        places.push_back(root / "opentype/comic-neue" / (name + ".otf"));
        places.push_back(root / "truetype/comic-neue" / (name + ".ttf"));
    }
    // The order of the list is the order of preference: the assets' own font wins over an
    // installed one.
    for (const auto& p : places)
        if (std::filesystem::is_regular_file(p, ec)) return p;
    std::string searched;
    for (const auto& root : systemFolders) {
        searched += (searched.empty() ? "" : ", ") + root.string();
        if (!std::filesystem::is_directory(root, ec)) continue;
        // The error-code forms keep an unreadable folder from throwing; an error ends the walk of
        // this root and the next one is tried.
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            std::string file = it->path().filename().string();
            if (file.rfind(name, 0) == 0 && (file.ends_with(".otf") || file.ends_with(".ttf"))) return it->path();
        }
    }
    why = "no font file " + name + ".otf in " + (assets / "fonts").string() +
          (searched.empty() ? "" : " or below " + searched) +
          " (install the Debian package fonts-comic-neue); texts are not drawn";
    return {};
}

// Returns the font of this size, opened once and then shared by the texts that use it. Null means
// that no text can be drawn.
TTF_Font* TextPainter::Font(int pixels) {
    if (!Start() || failed_) return nullptr;
    pixels = std::clamp(pixels, 1, 1000);
    auto it = fonts_.find(pixels);
    if (it != fonts_.end()) return it->second;
    // The file is read once, in one go, and every size is opened from those bytes: the
    // font library would otherwise read it in small pieces for each size.
    if (fontBytes_.empty()) {
        std::ifstream in(fontFile_, std::ios::binary);
        std::error_code ec;
        const auto size = std::filesystem::file_size(fontFile_, ec);
        // SDL takes the length of a memory block as an int, so a larger file counts as unreadable.
        if (in && !ec && size > 0 && size <= static_cast<uintmax_t>(INT_MAX)) {
            fontBytes_.resize(static_cast<size_t>(size));
            if (!in.read(fontBytes_.data(), static_cast<std::streamsize>(size))) fontBytes_.clear();
        }
    }
    TTF_Font* f = nullptr;
    // An error is set by hand for unread bytes, so that the warning below does not show an older
    // SDL message. The opened font goes on reading from fontBytes_, which must not change or move
    // while fonts are open; the 1 makes the font library close the stream.
    if (fontBytes_.empty())
        SDL_SetError("the file cannot be read");
    else if (SDL_RWops* rw = SDL_RWFromConstMem(fontBytes_.data(), static_cast<int>(fontBytes_.size())))
        f = TtfLibrary::Get().OpenFontRW(rw, 1, pixels);
    if (!f) {
        log_.Warn(fontFile_.string() + ": cannot read the font (" + SDL_GetError() + "); texts are not drawn");
        failed_ = true;
        return nullptr;
    }
    fonts_[pixels] = f;
    return f;
}

// Works in three passes: split the markup into words, fill lines up to `width`, then place each
// line's parts. The result is empty when there is no font.
std::vector<TextPainter::Piece> TextPainter::Layout(const std::string& markup, float width, float height,
                                                    float pixelSize, engine::TextAlignment alignment) {
    std::vector<Piece> out;
    TTF_Font* font = Font(static_cast<int>(std::lround(pixelSize)));
    if (!font) return out;
    auto measure = [&](const std::string& s) {
        int w = 0, h = 0;
        if (!s.empty()) TtfLibrary::Get().SizeUTF8(font, s.c_str(), &w, &h);
        return static_cast<float>(w);
    };

    // Words and the spaces before them, each word made of runs of one colour.
    struct Part {
        std::string text;
        std::optional<engine::Color> color;
    };
    struct Word {
        std::vector<Part> parts;
        size_t spaces = 0;        // spaces before the word
        bool breakBefore = false; // a line break before the word
    };
    // Starts with one empty word so that back() is valid from the first character.
    std::vector<Word> words(1);
    for (const engine::ColoredRun& parsed : engine::ParseColorMarkup(markup, kOwnColour)) {
        struct {
            const std::string& text;
            std::optional<engine::Color> color;
        } run{parsed.text, parsed.color == kOwnColour ? std::nullopt : std::optional(parsed.color)};
        // A change of colour does not end a word; only white space does. "ab" followed directly by
        // a red "cd" is one word of two parts and is never wrapped between them for lack of a
        // space.
        for (size_t i = 0; i < run.text.size();) {
            char ch = run.text[i];
            if (ch == '\n' || ch == ' ' || ch == '\t' || ch == '\r') {
                // Only the first white space after a word opens a new one; the rest counts towards
                // it, so "a  b" gives "b" with 2 spaces.
                if (!words.back().parts.empty()) words.emplace_back();
                if (ch == '\n') {
                    words.back().breakBefore = true;
                    // Spaces just before a line break are dropped, or they would shift a centred
                    // or right-aligned line.
                    words.back().spaces = 0;
                } else if (ch != '\r') {
                    ++words.back().spaces;
                }
                ++i;
                continue;
            }
            size_t next = NextChar(run.text, i);
            Word& w = words.back();
            if (w.parts.empty() || w.parts.back().color != run.color) w.parts.push_back({"", run.color});
            w.parts.back().text.append(run.text, i, next - i);
            i = next;
        }
    }

    // Lines of parts; spaces join the part before them.
    std::vector<std::vector<Part>> lines(1);
    float x = 0;
    float space = measure(" ");
    auto add = [&](const Part& p) {
        auto& line = lines.back();
        if (!line.empty() && line.back().color == p.color)
            line.back().text += p.text;
        else
            line.push_back(p);
    };
    for (const Word& w : words) {
        if (w.breakBefore) {
            lines.emplace_back();
            x = 0;
        }
        if (w.parts.empty()) continue;
        float ww = 0;
        for (const Part& p : w.parts) ww += measure(p.text);
        // Spaces at the start of a line take no room, and words on the same line are at least one
        // space apart.
        float gap = lines.back().empty() ? 0 : space * static_cast<float>(std::max<size_t>(w.spaces, 1));
        // With width 100, x 60, a gap of 5 and a word of 40, the end would be 105, so the word
        // starts a new line without its gap.
        if (!lines.back().empty() && x + gap + ww > width) {
            lines.emplace_back();
            x = 0;
            gap = 0;
        }
        if (gap > 0) {
            lines.back().back().text += std::string(std::max<size_t>(w.spaces, 1), ' ');
            x += gap;
        }
        if (lines.back().empty() && ww > width) {
            // A word wider than the whole line is broken between its letters.
            for (const Part& p : w.parts) {
                for (size_t i = 0; i < p.text.size();) {
                    size_t next = NextChar(p.text, i);
                    std::string ch = p.text.substr(i, next - i);
                    float cw = measure(ch);
                    // A line takes at least one letter even when that letter is wider than the
                    // line, so no empty lines are made.
                    if (x > 0 && x + cw > width) {
                        lines.emplace_back();
                        x = 0;
                    }
                    // Letters of one colour are joined again by add, so they become one piece and
                    // one texture.
                    add({ch, p.color});
                    x += cw;
                    i = next;
                }
            }
            continue;
        }
        for (const Part& p : w.parts) add(p);
        x += ww;
    }

    float skip = static_cast<float>(TtfLibrary::Get().FontLineSkip(font));
    float block = skip * static_cast<float>(lines.size());
    // Three lines of 20 in a height of 100 start at 20.
    float top = block <= height ? (height - block) / 2 : 0;
    for (size_t li = 0; li < lines.size(); ++li) {
        // The joined parts are measured afresh, because a run's width can differ from the sum of
        // its letters and words.
        float lineWidth = 0;
        std::vector<float> widths;
        for (const Part& p : lines[li]) {
            widths.push_back(measure(p.text));
            lineWidth += widths.back();
        }
        // A line of 60 in a width of 100 starts at 0, 40 or 20 for left, right or centred.
        float lx = alignment == engine::TextAlignment::Left    ? 0
                   : alignment == engine::TextAlignment::Right ? width - lineWidth
                                                               : (width - lineWidth) / 2;
        for (size_t k = 0; k < lines[li].size(); ++k) {
            out.push_back(
                {lines[li][k].text, lines[li][k].color, lx, top + skip * static_cast<float>(li), widths[k], skip});
            lx += widths[k];
        }
    }
    return out;
}

void TextPainter::Draw(const std::string& markup, const PixelRect& rect, float pixelSize,
                       engine::TextAlignment alignment, engine::Color color) {
    DrawList list;
    Draw(markup, rect, pixelSize, alignment, color, list);
    list.Submit(renderer_);
}

void TextPainter::Draw(const std::string& markup, const PixelRect& rect, float pixelSize,
                       engine::TextAlignment alignment, engine::Color color, DrawList& out) {
    if (pixelSize < 1 || color.a <= 0 || !Start() || failed_) return;
    // The key holds what changes the layout. Colour and position are left out, so a text that
    // fades or moves keeps its textures.
    auto key = std::make_tuple(markup, static_cast<int>(std::lround(pixelSize)), static_cast<int>(std::lround(rect.w)),
                               static_cast<int>(std::lround(rect.h)), static_cast<int>(alignment));
    auto it = blocks_.find(key);
    if (it == blocks_.end()) {
        Block b;
        b.pieces = Layout(markup, rect.w, rect.h, pixelSize, alignment);
        TTF_Font* font = Font(static_cast<int>(std::lround(pixelSize)));
        for (const Piece& p : b.pieces) {
            // Stays null for blank or fully transparent pieces, but is still pushed, so that
            // textures[i] belongs to pieces[i].
            SDL_Texture* t = nullptr;
            bool visible = !p.color || p.color->a > 0;
            if (font && visible && p.text.find_first_not_of(' ') != std::string::npos) {
                // Rendered white, because the tint multiplies the texture's colour and white lets
                // any colour through.
                if (SDL_Surface* s =
                        TtfLibrary::Get().RenderUTF8Blended(font, p.text.c_str(), SDL_Color{255, 255, 255, 255})) {
                    t = SDL_CreateTextureFromSurface(renderer_, s);
                    SDL_FreeSurface(s);
                    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
                }
            }
            b.textures.push_back(t);
        }
        it = blocks_.emplace(key, std::move(b)).first;
    }
    Block& b = it->second;
    b.lastUsed = frame_;
    b.at = rect;
    drawnAt_.push_back(rect);
    for (size_t i = 0; i < b.pieces.size(); ++i) {
        SDL_Texture* t = b.textures[i];
        if (!t) continue;
        const Piece& p = b.pieces[i];
        // A tag's colour keeps its own channels but fades with the component: alpha 0.5 in a
        // component at 0.5 is drawn at 0.25.
        engine::Color c = p.color ? engine::Color{p.color->r, p.color->g, p.color->b, p.color->a * color.a} : color;
        int tw = 0, th = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
        // The texture's own size is used, not the piece's w and h, so the letters are not scaled.
        SDL_FRect dst{rect.x + p.x, rect.y + p.y, static_cast<float>(tw), static_cast<float>(th)};
        out.Copy(t, nullptr, dst, {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)});
    }
}

void TextPainter::EndFrame() {
    auto same = [](const PixelRect& a, const PixelRect& b) {
        return std::fabs(a.x - b.x) < 0.5f && std::fabs(a.y - b.y) < 0.5f && std::fabs(a.w - b.w) < 0.5f &&
               std::fabs(a.h - b.h) < 0.5f;
    };
    const uint64_t thisFrame = frame_;
    auto replaced = [&](const Block& b) {
        // A text drawn this frame is never replaced, so two texts sharing a rectangle both stay.
        // When a score goes from "10" to "11" in one place, "10" was not drawn and is freed.
        if (b.lastUsed == thisFrame) return false;
        return std::any_of(drawnAt_.begin(), drawnAt_.end(), [&](const PixelRect& r) { return same(r, b.at); });
    };
    // Counted up before the ages are compared: a text drawn in frame 0 and not since has age 301
    // at the end of frame 300 and goes then.
    ++frame_;
    for (auto it = blocks_.begin(); it != blocks_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames || replaced(it->second)) {
            for (SDL_Texture* t : it->second.textures)
                if (t) SDL_DestroyTexture(t);
            it = blocks_.erase(it);
        } else {
            ++it;
        }
    }
    drawnAt_.clear();
}

} // namespace frontend
