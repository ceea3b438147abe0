#pragma once
// Texts of the interface through SDL_ttf in the game's round font: colour markup, lines
// wrapped at the rectangle's width, left, centred or right, the block centred vertically
// (from the top when it is taller than the rectangle). Laid-out texts are kept while they
// are drawn, so an unchanged text is not measured or rendered again each frame.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "draw_list.hpp"
#include "engine/builtin.hpp"
#include "engine/log.hpp"
#include "letterbox.hpp"

namespace frontend {

class TextPainter {
public:
    // `fontFile` empty: nothing is drawn (the caller has already said why).
    TextPainter(SDL_Renderer* renderer, std::filesystem::path fontFile, engine::Log& log);
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    // Draws `markup` in `rect` (output pixels) with lines of `pixelSize` output pixels;
    // `color` is the colour of the parts the markup does not colour.
    void Draw(const std::string& markup, const PixelRect& rect, float pixelSize, engine::TextAlignment alignment,
              engine::Color color);
    // The same, added to `out` to be drawn with the rest of the frame.
    void Draw(const std::string& markup, const PixelRect& rect, float pixelSize, engine::TextAlignment alignment,
              engine::Color color, DrawList& out);
    // Frees what was not drawn for a while, and at once a text that another text replaced
    // in the same rectangle this frame (a counting score would otherwise keep a texture
    // for every number it showed); call once a frame.
    void EndFrame();
    // How many laid-out texts are kept.
    size_t Kept() const { return blocks_.size(); }

    // The game's font (ComicNeue-Bold): in the assets' fonts/ folder, else below the system's
    // font folders. Empty, with `why` set, when there is none.
    static std::filesystem::path FindFont(const std::filesystem::path& assets, std::string& why,
                                          const std::vector<std::filesystem::path>& systemFolders = {
                                              "/usr/share/fonts", "/usr/local/share/fonts"});

    // One laid-out piece: a run of one colour on one line.
    struct Piece {
        std::string text;
        std::optional<engine::Color> color; // none: the text's own colour
        float x = 0, y = 0, w = 0, h = 0;   // output pixels from the rectangle's top left
    };
    // Lays out without drawing (tests look at the lines).
    std::vector<Piece> Layout(const std::string& markup, float width, float height, float pixelSize,
                              engine::TextAlignment alignment);

private:
    struct Block {
        std::vector<Piece> pieces;
        std::vector<SDL_Texture*> textures;
        uint64_t lastUsed = 0;
        PixelRect at; // where it was drawn last
    };
    // Starts the font library on first use; false (told once) when it cannot be used.
    bool Start();
    TTF_Font* Font(int pixels);

    SDL_Renderer* renderer_;
    std::filesystem::path fontFile_;
    engine::Log& log_;
    bool ttf_ = false;
    bool failed_ = false;
    std::vector<char> fontBytes_; // the font file, read once; the fonts read from it while they live
    std::map<int, TTF_Font*> fonts_;
    std::map<std::tuple<std::string, int, int, int, int>, Block> blocks_;
    std::vector<PixelRect> drawnAt_; // the rectangles texts were drawn in this frame
    uint64_t frame_ = 0;
};

} // namespace frontend
