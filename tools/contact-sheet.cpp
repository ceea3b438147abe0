// Draws SVGs into one grid PNG so the art can be looked at together.
// Usage: contact-sheet OUT.png CELL COLUMNS FILE.svg...
// Each drawing is fitted into its cell on a light checkerboard (to show transparency);
// the cell order is the order of the files, printed with their numbers.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s OUT.png CELL COLUMNS FILE.svg...\n", argv[0]);
        return 2;
    }
    const int cell = std::atoi(argv[2]);
    const int cols = std::atoi(argv[3]);
    const int count = argc - 4;
    const int rows = (count + cols - 1) / cols;
    const int pad = 6;
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, cols * cell, rows * cell, 32, SDL_PIXELFORMAT_RGBA32);
    if (sheet == nullptr) return 1;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            for (int ty = 0; ty < cell; ty += 16)
                for (int tx = 0; tx < cell; tx += 16) {
                    SDL_Rect t{c * cell + tx, r * cell + ty, 16, 16};
                    const bool dark = ((tx + ty) / 16) % 2 != 0;
                    const Uint8 v = dark ? 214 : 236;
                    SDL_FillRect(sheet, &t, SDL_MapRGBA(sheet->format, v, v, static_cast<Uint8>(v + 8), 255));
                }
    for (int i = 0; i < count; ++i) {
        const char* file = argv[4 + i];
        std::printf("%3d  %s\n", i, file);
        SDL_Surface* natural = IMG_Load(file);
        if (natural == nullptr) {
            std::fprintf(stderr, "cannot load %s: %s\n", file, IMG_GetError());
            continue;
        }
        const double fit = std::min(double(cell - 2 * pad) / natural->w, double(cell - 2 * pad) / natural->h);
        const int w = std::max(1, int(natural->w * fit)), h = std::max(1, int(natural->h * fit));
        SDL_FreeSurface(natural);
        SDL_RWops* rw = SDL_RWFromFile(file, "rb");
        SDL_Surface* img = IMG_LoadSizedSVG_RW(rw, w, h);
        SDL_RWclose(rw);
        if (img == nullptr) continue;
        SDL_SetSurfaceBlendMode(img, SDL_BLENDMODE_BLEND);
        SDL_Rect dst{(i % cols) * cell + (cell - img->w) / 2, (i / cols) * cell + (cell - img->h) / 2, img->w, img->h};
        SDL_BlitSurface(img, nullptr, sheet, &dst);
        SDL_FreeSurface(img);
    }
    const int rc = IMG_SavePNG(sheet, argv[1]);
    SDL_FreeSurface(sheet);
    return rc == 0 ? 0 : 1;
}
