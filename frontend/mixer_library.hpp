#pragma once
// The sound library (SDL_mixer), opened at run time by its versioned file name rather than
// linked: it brings some thirty decoder and sound-server libraries with it, and loading
// them at start-up held up the first frame. The sound back end opens it on its loader
// thread. Only the functions the back end calls are looked up, into one table; the types
// and constants come from the library's own header.
#include <SDL_mixer.h>

#include <string>

namespace frontend {

struct MixerFunctions {
    decltype(&::Mix_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&::Mix_QuerySpec) QuerySpec = nullptr;
    decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&::Mix_Quit) Quit = nullptr;
    decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&::Mix_SetPostMix) SetPostMix = nullptr;
    // Clips read whole.
    decltype(&::Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&::Mix_QuickLoad_RAW) QuickLoad_RAW = nullptr;
    decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&::Mix_PlayChannel) PlayChannel = nullptr;
    decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&::Mix_Playing) Playing = nullptr;
    decltype(&::Mix_Volume) Volume = nullptr;
    decltype(&::Mix_Pause) Pause = nullptr;
    decltype(&::Mix_Resume) Resume = nullptr;
    // The music stream.
    decltype(&::Mix_LoadMUS) LoadMUS = nullptr;
    decltype(&::Mix_FreeMusic) FreeMusic = nullptr;
    decltype(&::Mix_MusicDuration) MusicDuration = nullptr;
    decltype(&::Mix_PlayMusic) PlayMusic = nullptr;
    decltype(&::Mix_FadeOutMusic) FadeOutMusic = nullptr;
    decltype(&::Mix_HaltMusic) HaltMusic = nullptr;
    decltype(&::Mix_PlayingMusic) PlayingMusic = nullptr;
    decltype(&::Mix_VolumeMusic) VolumeMusic = nullptr;
    decltype(&::Mix_PauseMusic) PauseMusic = nullptr;
    decltype(&::Mix_ResumeMusic) ResumeMusic = nullptr;
};

// Deleters that free through the table (the library must still be open).
struct ChunkFree {
    decltype(&::Mix_FreeChunk) free = nullptr;
    void operator()(Mix_Chunk* c) const { free(c); }
};
struct MusicFree {
    decltype(&::Mix_FreeMusic) free = nullptr;
    void operator()(Mix_Music* m) const { free(m); }
};

class MixerLibrary {
public:
    // Debian's runtime package holds the library under this name (the unversioned one
    // comes only with the development package).
    static constexpr const char* kFileName = "libSDL2_mixer-2.0.so.0";

    // Opens the library and looks up every function; on failure Fault() says why and
    // nothing of it is kept.
    explicit MixerLibrary(const std::string& fileName = kFileName);
    ~MixerLibrary();
    MixerLibrary(const MixerLibrary&) = delete;
    MixerLibrary& operator=(const MixerLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    const std::string& Fault() const { return fault_; }
    const MixerFunctions& Functions() const { return functions_; }

private:
    template <class F>
    void Find(F& slot, const char* name);

    void* handle_ = nullptr;
    std::string fault_;
    MixerFunctions functions_;
};

} // namespace frontend
