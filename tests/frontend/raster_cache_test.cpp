// SVG rasters kept on disk: written once, read back by the next start with the same
// pixels, never served for changed bytes, damaged files replaced, and no folder no harm.
#include "raster_cache.hpp"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend_support.hpp"
#include "texture_cache.hpp"

namespace {

namespace fs = std::filesystem;

// The two rectangles cover the whole viewBox, so the drawn picture is opaque although the circle
// on top is part see-through. WriteSvg puts exactly these bytes on disk, which is why the tests
// can hash this string to find a raster's file name.
const std::string kRedBlue = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40" viewBox="0 0 40 40">
<rect width="20" height="40" fill="#e02020"/><rect x="20" width="20" height="40" fill="#2040e0"/>
<circle cx="20" cy="20" r="11" fill="#20c040" fill-opacity="0.6"/></svg>
)";
// Opaque as well, since its rectangle fills the viewBox; the software window test at the end
// depends on that. The size matches kRedBlue, so swapping one for the other changes the bytes but
// not the drawn size.
const std::string kGreen = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40" viewBox="0 0 40 40">
<rect width="40" height="40" fill="#10a010"/><circle cx="20" cy="20" r="9" fill="#f0f0f0"/></svg>
)";

// Read in binary so that header and pixel bytes come back unchanged. A file that cannot be opened
// gives an empty string.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One start of the program: a renderer drawing into a 64 by 64 picture and its texture
// cache, with the raster cache in `folder` (none when empty).
struct Start {
    // Members are set up in the order they stand here: the renderer needs the target, and the
    // cache is handed both the renderer and the log.
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    engine::Log log;
    frontend::TextureCache cache;
    // The echo is turned off and the folder set before any picture is asked for, so each warning a
    // test counts comes from this one start.
    Start(const fs::path& assets, const fs::path& folder) : cache(renderer, assets, log) {
        log.SetEcho(false);
        if (!folder.empty()) cache.UseRasterCache(folder);
    }
    ~Start() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(target);
    }
    // A copy would destroy the same renderer and surface a second time.
    Start(const Start&) = delete;
    Start& operator=(const Start&) = delete;
    // The picture at `path` drawn over the whole target, as its pixels; empty when not drawn.
    std::string Draw(const std::string& path) { return Show(cache.Get(path, {64, 64})); }
    // Clears first so that nothing of an earlier picture stays in the target, then presents, which
    // makes the software renderer carry out its queued drawing before the pixels are read. The
    // result has 256 * 64 = 16384 bytes. A null texture gives an empty string, so a failed load
    // shows up as a difference.
    std::string Show(SDL_Texture* t) {
        if (!t) return {};
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, t, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        return std::string(static_cast<const char*>(target->pixels),
                           static_cast<size_t>(target->pitch) * static_cast<size_t>(target->h));
    }
    // Dereferences without a check, so it is meant for a Start that was given a folder.
    const frontend::RasterCache& Disk() const { return *cache.Disk(); }
};

// Each test gets its own fixture and so its own root. The constructor makes the assets but not the
// raster folder, which is left to the cache under test.
struct RasterDisk : ::testing::Test {
    // The process id keeps test programs running at the same time apart, and the counter keeps
    // fixtures within one process apart: ids like 4711-0, then 4711-1. The paths below are built
    // from root, so it has to be declared first.
    fs::path root = fs::temp_directory_path() /
                    ("brimlow-rasters-" + std::to_string(::getpid()) + "-" + std::to_string(Counter()++));
    fs::path assets = root / "assets";
    fs::path folder = root / "rasters";
    RasterDisk() {
        fs::create_directories(assets / "art");
        WriteSvg("art/pic.svg", kRedBlue);
    }
    ~RasterDisk() override { fs::remove_all(root); }
    static std::atomic<int>& Counter() {
        static std::atomic<int> n{0};
        return n;
    }
    void WriteSvg(const std::string& name, const std::string& text) {
        // Truncating lets a test replace a picture under the same path. The temporary stream
        // closes at the end of the statement, so the file is complete before the next start reads
        // it.
        std::ofstream(assets / name, std::ios::binary | std::ios::trunc) << text;
    }
    // The files in the cache folder, by name.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        // A directory is listed in no particular order; sorting lets the tests compare whole
        // lists.
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path OnlyFile() const {
        std::vector<std::string> names = Files();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used
        // here. With no file the result is an empty path, with several it is the first by name.
        EXPECT_EQ(names.size(), 1u);
        return names.empty() ? fs::path() : folder / names.front();
    }
    // The picture as drawn without any raster cache.
    std::string Fresh(const std::string& path) {
        Start s(assets, {});
        return s.Draw(path);
    }
};

TEST_F(RasterDisk, ARasterIsWrittenOnceAndTheNextStartDrawsItsPixelsWithoutRasterising) {
    std::string first;
    {
        // The block ends this start before the next one begins, so what the second one knows can
        // have come through the folder alone.
        Start s(assets, folder);
        first = s.Draw("art/pic.svg");
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(s.cache.Rasterised(), 1u);
        EXPECT_EQ(s.Disk().Writes(), 1u);
        EXPECT_TRUE(s.log.Warnings().empty());
    }
    // Drawn still at 64 x 64: rasterised at exactly that size, which names the file.
    const int width = 64;
    // The name is worked out again from the SVG's bytes and the size, by a separate RasterCache on
    // the same folder.
    EXPECT_EQ(OnlyFile(), frontend::RasterCache(folder).FileOf(frontend::RasterCache::Hash(kRedBlue), width, 64));
    // Header and pixels, and nothing left under a temporary name.
    EXPECT_EQ(fs::file_size(OnlyFile()), 40u + static_cast<uint64_t>(width) * static_cast<uint64_t>(width) * 4);
    Start again(assets, folder);
    EXPECT_EQ(again.Draw("art/pic.svg"), first);
    EXPECT_EQ(again.cache.Rasterised(), 0u);
    // A raster read from disk still counts as a load, though not as a rasterising.
    EXPECT_EQ(again.cache.Loads(), 1u);
    EXPECT_EQ(again.Disk().Hits(), 1u);
    EXPECT_EQ(again.Disk().Writes(), 0u);
    // Compares with a start that has no disk cache, in case both cached starts were wrong in the
    // same way.
    EXPECT_EQ(first, Fresh("art/pic.svg"));
    EXPECT_TRUE(again.log.Warnings().empty());
}

TEST_F(RasterDisk, RastersAtDrawnSizesAreKeptByWidthAndHeightAndReadBackAtTheirOwnShape) {
    const uint64_t hash = frontend::RasterCache::Hash(kRedBlue);
    auto sizes = [](frontend::TextureCache& cache) {
        std::vector<std::pair<int, int>> out;
        // The picture is square, yet a 64 by 32 request must give a 64 by 32 raster: the size
        // drawn decides the shape, not the SVG's own proportions.
        for (engine::Vec2 drawn : {engine::Vec2{64, 32}, engine::Vec2{64, 64}}) {
            SDL_Texture* t = cache.Get("art/pic.svg", drawn);
            // Zeros stay in place when no texture comes back, so a failed Get shows as a wrong
            // size in the comparison.
            int w = 0, h = 0;
            if (t) SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
            out.emplace_back(w, h);
        }
        return out;
    };
    const std::vector<std::pair<int, int>> want = {{64, 32}, {64, 64}};
    {
        Start s(assets, folder);
        EXPECT_EQ(sizes(s.cache), want);
        EXPECT_EQ(s.Disk().Writes(), 2u);
    }
    frontend::RasterCache disk(folder);
    // Files() is sorted, so the expected names have to stand in sorted order too, the lower raster
    // first.
    EXPECT_EQ(Files(), (std::vector<std::string>{disk.FileOf(hash, 64, 32).filename().string(),
                                                 disk.FileOf(hash, 64, 64).filename().string()}));
    Start again(assets, folder);
    EXPECT_EQ(sizes(again.cache), want);
    EXPECT_EQ(again.cache.Rasterised(), 0u);
    EXPECT_EQ(again.Disk().Hits(), 2u);
    EXPECT_TRUE(again.log.Warnings().empty());
}

TEST_F(RasterDisk, GatheredPicturesAreReadBackTogether) {
    WriteSvg("art/other.svg", kGreen);
    // While gathering, Get notes the request and returns null, even on the second start when the
    // raster is already on disk. After RasteriseGathered the same paths and sizes give textures.
    // Show copies the pixels out, so the two pictures can share one target.
    auto gather = [&](Start& s) {
        s.cache.Gather();
        EXPECT_EQ(s.cache.Get("art/pic.svg", {64, 64}), nullptr);
        EXPECT_EQ(s.cache.Get("art/other.svg", {30, 30}), nullptr);
        EXPECT_TRUE(s.cache.RasteriseGathered());
        return s.Draw("art/pic.svg") + s.Show(s.cache.Get("art/other.svg", {30, 30}));
    };
    std::string first;
    {
        Start s(assets, folder);
        first = gather(s);
        EXPECT_EQ(s.cache.Rasterised(), 2u);
    }
    EXPECT_EQ(Files().size(), 2u);
    Start again(assets, folder);
    EXPECT_EQ(gather(again), first);
    EXPECT_EQ(again.cache.Rasterised(), 0u);
    EXPECT_EQ(again.Disk().Hits(), 2u);
}

TEST_F(RasterDisk, AChangedPictureIsNotServedTheOldRaster) {
    std::string old;
    {
        Start s(assets, folder);
        old = s.Draw("art/pic.svg");
    }
    // Path and drawn size stay the same and just the bytes change. The new hash leads to another
    // file name, so the old raster is not even looked at: no hit and no warning.
    WriteSvg("art/pic.svg", kGreen);
    Start again(assets, folder);
    std::string now = again.Draw("art/pic.svg");
    EXPECT_NE(now, old);
    EXPECT_EQ(now, Fresh("art/pic.svg"));
    EXPECT_EQ(again.cache.Rasterised(), 1u);
    EXPECT_EQ(again.Disk().Hits(), 0u);
    EXPECT_EQ(Files().size(), 2u); // the old picture's raster is another file
    EXPECT_TRUE(again.log.Warnings().empty());
}

TEST_F(RasterDisk, DamagedTruncatedOrMismatchedFilesAreIgnoredToldOnceAndReplaced) {
    std::string pixels;
    {
        Start s(assets, folder);
        pixels = s.Draw("art/pic.svg");
    }
    const fs::path file = OnlyFile();
    const std::string good = Bytes(file);
    struct Case {
        const char* what;
        std::string bytes;
        const char* told = nullptr; // the word the note has, where it matters
    };
    // Copies the good file and changes a single byte, so each case fails for one reason. The cases
    // below use these header offsets: magic 0, version 4, width 8, height 12, rasteriser 16,
    // length 24, hash 32, with pixels from 40.
    auto patched = [&](size_t at, char c) {
        std::string b = good;
        b[at] = c;
        return b;
    };
    // The good file has 16424 bytes. Cutting at 12 ends the header just before the height; cutting
    // at half, 8212, leaves a whole header and 8172 bytes of pixels. Adding 1 or flipping a bit
    // guarantees that the byte differs from the good one, whatever it was.
    const Case cases[] = {
        {"empty", ""},
        {"cut in the header", good.substr(0, 12)},
        {"cut in the pixels", good.substr(0, good.size() / 2)},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"bytes after the pixels", good + "xx"},
        {"another magic", patched(0, 'X')},
        {"another version", patched(4, 9)},
        {"another width", patched(8, static_cast<char>(good[8] + 1))},
        {"another height", patched(12, static_cast<char>(good[12] + 1))},
        // The rasteriser is checked after the pixels are read: still caught, and told as such.
        {"another rasteriser", patched(16, static_cast<char>(good[16] + 1)), "mismatched"},
        {"another rasteriser, cut short", patched(16, static_cast<char>(good[16] + 1)).substr(0, good.size() - 1),
         "mismatched"},
        {"another length", patched(24, static_cast<char>(good[24] + 1))},
        {"another hash", patched(32, static_cast<char>(good[32] ^ 0x40))},
        {"not a raster", "<svg/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The damaged bytes go under the name the next start will look for, so it must open them
        // and turn them down rather than simply miss.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        {
            Start s(assets, folder);
            EXPECT_EQ(s.Draw("art/pic.svg"), pixels);
            EXPECT_EQ(s.cache.Rasterised(), 1u);
            // ASSERT, since the lines after it index the first warning.
            ASSERT_EQ(s.log.Warnings().size(), 1u);
            EXPECT_NE(s.log.Warnings()[0].find(file.string()), std::string::npos) << s.log.Warnings()[0];
            if (c.told) {
                EXPECT_NE(s.log.Warnings()[0].find(c.told), std::string::npos) << s.log.Warnings()[0];
            }
        }
        // The new file must equal the first one byte for byte, which also means that a raster's
        // file holds nothing that varies from one start to the next.
        EXPECT_EQ(Bytes(file), good);
        EXPECT_EQ(Files().size(), 1u);
    }
    // The file replaced in the last case is read back like any other, with nothing rasterised or
    // told.
    Start s(assets, folder);
    EXPECT_EQ(s.Draw("art/pic.svg"), pixels);
    EXPECT_EQ(s.cache.Rasterised(), 0u);
    EXPECT_TRUE(s.log.Warnings().empty());
}

TEST_F(RasterDisk, AFolderThatCannotBeMadeOrWrittenOnlyMeansNoCache) {
    WriteSvg("art/other.svg", kGreen);
    // Drawn without a disk cache, as the pixels each broken folder must still give.
    const std::string want = Fresh("art/pic.svg"), wantOther = Fresh("art/other.svg");
    fs::create_directories(root / "plain");
    std::ofstream(root / "plain" / "file") << "not a folder";
    struct Case {
        const char* what;
        fs::path folder;
        bool goesAfterStart; // the folder is made, then becomes a file
    };
    const Case cases[] = {
        {"below a file", root / "plain" / "file" / "rasters", false},
        {"a file", root / "plain" / "file", false},
        {"gone after the start", root / "gone", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start s(assets, c.folder);
        // Here the folder could be made at the start, so the trouble first shows when a raster is
        // to be read or written.
        if (c.goesAfterStart) {
            fs::remove_all(c.folder);
            std::ofstream(c.folder) << "not a folder";
        }
        EXPECT_EQ(s.Draw("art/pic.svg"), want);
        EXPECT_EQ(s.Draw("art/other.svg"), wantOther);
        EXPECT_EQ(s.cache.Rasterised(), 2u);
        // Two pictures are drawn but one warning is expected: the folder is told about once, not
        // once per raster.
        ASSERT_EQ(s.log.Warnings().size(), 1u);
        EXPECT_NE(s.log.Warnings()[0].find(c.folder.string()), std::string::npos) << s.log.Warnings()[0];
        // The file standing in the way must not be removed or turned into a folder.
        EXPECT_TRUE(fs::is_regular_file(root / "plain" / "file"));
    }
}

TEST_F(RasterDisk, PastItsLimitTheFolderLosesTheRastersUsedLongestAgo) {
    SDL_Surface* raster = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(raster, nullptr, 0xff00ff00);
    // One file is 40 + 1024 = 1064 bytes. The limit below is 2128 + 532 = 2660, so two files fit
    // and a third, at 3192, does not.
    const uint64_t fileBytes = 40 + 16 * 16 * 4;
    // Room for two files.
    frontend::RasterCache disk(folder, fileBytes * 2 + fileBytes / 2);
    const uint64_t hash = frontend::RasterCache::Hash(kRedBlue);
    // Files written moments apart could have nearly equal times, so the ages are set by hand to
    // make the order certain.
    auto age = [&](int width, int minutes) {
        fs::last_write_time(disk.FileOf(hash, width), fs::file_time_type::clock::now() - std::chrono::minutes(minutes));
    };
    disk.Write(kRedBlue, hash, 16, raster);
    disk.Write(kRedBlue, hash, 17, raster);
    age(16, 30);
    age(17, 20);
    // Reading the oldest makes it the one used last.
    SDL_Surface* back = disk.Read(kRedBlue, hash, 16);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(back->pixels), 16 * 16 * 4),
              std::string(static_cast<const char*>(raster->pixels), 16 * 16 * 4));
    SDL_FreeSurface(back);
    disk.Write(kRedBlue, hash, 18, raster);
    EXPECT_TRUE(fs::exists(disk.FileOf(hash, 16)));
    EXPECT_FALSE(fs::exists(disk.FileOf(hash, 17)));
    EXPECT_TRUE(fs::exists(disk.FileOf(hash, 18)));
    EXPECT_EQ(Files().size(), 2u);
    EXPECT_EQ(disk.Writes(), 3u);
    // Making room is ordinary work and leaves no note.
    EXPECT_TRUE(disk.TakeNotes().empty());
    SDL_FreeSurface(raster);
}

TEST_F(RasterDisk, WhetherARasterIsOpaqueIsKeptInItsFileAndWorkedOutForFilesWithoutIt) {
    frontend::RasterCache disk(folder);
    const uint64_t hash = frontend::RasterCache::Hash(kRedBlue);
    SDL_Surface* raster = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    struct Case {
        const char* what;
        Uint8 alpha; // of the pixel at (3, 5); every other pixel is opaque
        char flags;  // the file's flags byte: as written (-1), none (an older file), an unknown bit
        bool read;
        bool opaque;
    };
    // An alpha of 254 in one pixel is enough to make a raster not opaque. A flags byte of 0 makes
    // the reader work the answer out from the pixels, while an unknown bit makes it refuse the
    // file.
    const Case cases[] = {
        {"opaque", 255, -1, true, true},
        {"one pixel see-through", 254, -1, true, false},
        {"opaque, file without flags", 255, 0, true, true},
        {"one pixel see-through, file without flags", 0, 0, true, false},
        {"unknown flags", 255, 0x10, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_FillRect(raster, nullptr, SDL_MapRGBA(raster->format, 10, 200, 30, 255));
        // Row 5, column 3, fourth byte: 5 * 64 + 3 * 4 + 3 = 335. In RGBA32 the alpha is the
        // fourth byte on any machine.
        static_cast<Uint8*>(raster->pixels)[5 * raster->pitch + 3 * 4 + 3] = c.alpha;
        EXPECT_EQ(frontend::RasterCache::Opaque(raster), c.alpha == 255);
        disk.Write(kRedBlue, hash, 16, raster);
        if (c.flags >= 0) {
            // Opened for reading and writing so that the file is not truncated; just the flags
            // byte at offset 20 changes.
            std::fstream f(disk.FileOf(hash, 16), std::ios::binary | std::ios::in | std::ios::out);
            f.seekp(20);
            f.put(c.flags);
        }
        // Starts as the wrong answer, so a Read that leaves it alone is caught.
        bool opaque = !c.opaque;
        SDL_Surface* back = disk.Read(kRedBlue, hash, 16, 0, &opaque);
        EXPECT_EQ(back != nullptr, c.read);
        if (back) {
            EXPECT_EQ(opaque, c.opaque);
        }
        SDL_FreeSurface(back);
        EXPECT_EQ(disk.TakeNotes().size(), c.read ? 0u : 1u);
    }
    SDL_FreeSurface(raster);
}

TEST_F(RasterDisk, OpaqueRastersKeptInTheWindowsOrderReadBackAsTheSamePixels) {
    const uint64_t hash = frontend::RasterCache::Hash(kRedBlue);
    SDL_Surface* raster = SDL_CreateRGBSurfaceWithFormat(0, 16, 8, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(raster, nullptr);
    auto* bytes = static_cast<Uint8*>(raster->pixels);
    // Neighbouring bytes differ, beginning 3, 10, 17, so red and blue changing places would show
    // in the colours.
    for (int i = 0; i < raster->pitch * raster->h; ++i) bytes[i] = static_cast<Uint8>(i * 7 + 3);
    // The colour of every pixel, whatever order the surface keeps it in.
    auto colours = [](SDL_Surface* s) {
        std::vector<Uint32> out;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) {
                Uint8 r = 0, g = 0, b = 0, a = 0;
                // Each pixel is decoded through the surface's own format, which makes an ARGB8888
                // surface comparable with the RGBA32 original.
                SDL_GetRGBA(
                    *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4),
                    s->format, &r, &g, &b, &a);
                out.push_back(Uint32{r} << 24 | Uint32{g} << 16 | Uint32{b} << 8 | a);
            }
        return out;
    };
    struct Case {
        const char* what;
        Uint32 keepAs;  // the order the writing cache keeps opaque rasters in
        bool opaque;    // every pixel of the raster opaque
        Uint32 readsAs; // the format read back
    };
    // An opaque raster kept for an RGB888 window reads back as ARGB8888. See-through rasters, and
    // orders other than these two, stay RGBA32.
    const Case cases[] = {
        {"opaque, window of RGB888", SDL_PIXELFORMAT_RGB888, true, SDL_PIXELFORMAT_ARGB8888},
        {"opaque, window of ARGB8888", SDL_PIXELFORMAT_ARGB8888, true, SDL_PIXELFORMAT_ARGB8888},
        {"see-through, window of RGB888", SDL_PIXELFORMAT_RGB888, false, SDL_PIXELFORMAT_RGBA32},
        {"opaque, window of another order", SDL_PIXELFORMAT_BGR888, true, SDL_PIXELFORMAT_RGBA32},
        {"opaque, no window order", SDL_PIXELFORMAT_UNKNOWN, true, SDL_PIXELFORMAT_RGBA32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Touches the alpha bytes alone, every fourth from offset 3. In the see-through case they
        // run 3, 7, 11 and so on, so nearly all are below 255.
        for (int i = 3; i < raster->pitch * raster->h; i += 4) bytes[i] = c.opaque ? 255 : static_cast<Uint8>(i);
        frontend::RasterCache writer(folder);
        writer.KeepOpaqueAs(c.keepAs);
        writer.Write(kRedBlue, hash, 16, raster);
        // Read by a cache keeping either order: the file tells its own.
        for (Uint32 readerOrder : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_UNKNOWN}) {
            frontend::RasterCache reader(folder);
            reader.KeepOpaqueAs(readerOrder);
            bool opaque = !c.opaque;
            SDL_Surface* back = reader.Read(kRedBlue, hash, 16, 0, &opaque);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->format->format, c.readsAs);
            EXPECT_EQ(opaque, c.opaque);
            EXPECT_EQ(colours(back), colours(raster));
            SDL_FreeSurface(back);
            EXPECT_TRUE(reader.TakeNotes().empty());
        }
    }
    // Kept in that order but not opaque: damaged.
    frontend::RasterCache disk(folder);
    disk.KeepOpaqueAs(SDL_PIXELFORMAT_RGB888);
    for (int i = 3; i < raster->pitch * raster->h; i += 4) bytes[i] = 255;
    disk.Write(kRedBlue, hash, 16, raster);
    {
        std::fstream f(disk.FileOf(hash, 16), std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(20);
        // Bit 4 marks the window's order and bit 2 marks opaque. The value 5 sets the first
        // without the second, a pair that Write does not make, because it keeps just opaque
        // rasters in that order.
        f.put(char{4 | 1});
    }
    EXPECT_EQ(disk.Read(kRedBlue, hash, 16), nullptr);
    const std::vector<std::string> notes = disk.TakeNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("damaged"), std::string::npos) << notes[0];
    SDL_FreeSurface(raster);
}

// In a window drawn in software, an opaque picture's raster is kept in the window's order
// and draws the same pixels as when it was kept RGBA (a file from before), which is kept
// again in the window's order once read.
TEST_F(RasterDisk, InASoftwareWindowAnOpaquePictureDrawsTheSameFromEitherOrder) {
    // Set before the video subsystem starts, as that is when SDL picks its driver; with this one
    // the test needs no display.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("raster order", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    const Uint32 order = SDL_GetWindowPixelFormat(window);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    WriteSvg("art/green.svg", kGreen);
    // Each call stands for a new start: a new texture cache with nothing in memory, on the same
    // window and folder. The counts are copied out before the cache goes, and the cache goes
    // before the log it reports to.
    auto draw = [&](uint64_t& rasterised, uint64_t& writes) {
        engine::Log log;
        log.SetEcho(false);
        std::string pixels;
        {
            frontend::TextureCache cache(renderer, assets, log);
            cache.UseRasterCache(folder);
            SDL_Texture* t = cache.Get("art/green.svg", {64, 64});
            EXPECT_NE(t, nullptr);
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, t, nullptr, nullptr);
            pixels.resize(64 * 64 * 4);
            // SDL converts to RGBA32 here whatever the window's format, so the results can be
            // compared whichever order the raster was kept in.
            EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), 64 * 4), 0);
            rasterised = cache.Rasterised();
            writes = cache.Disk()->Writes();
        }
        EXPECT_TRUE(log.Warnings().empty());
        return pixels;
    };
    // Byte 20 holds the flags. Should the file be missing or too short, at() throws instead of
    // reading past the end.
    auto flags = [&] { return static_cast<unsigned char>(Bytes(OnlyFile()).at(20)); };
    // With any other window format the raster stays RGBA, so bit 4 is expected clear and the part
    // about the older file does not apply.
    const bool windowOrder = order == SDL_PIXELFORMAT_RGB888 || order == SDL_PIXELFORMAT_ARGB8888;
    uint64_t rasterised = 0, writes = 0;
    const std::string first = draw(rasterised, writes);
    EXPECT_EQ(rasterised, 1u);
    EXPECT_EQ(flags() & 4, windowOrder ? 4 : 0);
    EXPECT_EQ(draw(rasterised, writes), first);
    EXPECT_EQ(rasterised, 0u);
    EXPECT_EQ(writes, 0u);
    if (windowOrder) {
        // The file as an older start kept it: RGBA, opaque.
        std::string file = Bytes(OnlyFile());
        // Swapping the first and third byte of each pixel after the 40 byte header turns blue,
        // green, red, alpha into red, green, blue, alpha.
        for (size_t at = 40; at + 3 < file.size(); at += 4) std::swap(file[at], file[at + 2]);
        // 3 is bits 1 and 2: flags present and opaque, without bit 4 for the window's order.
        file[20] = 3;
        std::ofstream(OnlyFile(), std::ios::binary | std::ios::trunc) << file;
        EXPECT_EQ(draw(rasterised, writes), first);
        EXPECT_EQ(rasterised, 0u);
        // The old file is good enough to draw from, so nothing is rasterised, but it is written
        // once more in the window's order. The next start finds bit 4 set and writes nothing.
        EXPECT_EQ(writes, 1u);
        EXPECT_EQ(flags() & 4, 4);
        EXPECT_EQ(draw(rasterised, writes), first);
        EXPECT_EQ(writes, 0u);
    }
    // The renderer goes before its window, and both before the video subsystem. The textures went
    // earlier, with the cache inside draw.
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
