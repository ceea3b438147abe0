/*
 * Fills one table of function pointers from a library opened at run time, all or nothing. The
 * constructor opens the file, then looks the names up in order; the first failure becomes the
 * fault and turns the remaining lookups into no-ops.
 */
#include "mixer_library.hpp"

#include <dlfcn.h>

#include "shared_library.hpp"

namespace frontend {

template <class F>
void MixerLibrary::Find(F& slot, const char* name) {
    // Keeps the first fault: with Mix_Quit and Mix_Volume both absent, the message names Mix_Quit.
    if (!fault_.empty()) return;
    slot = SharedFunction<F>(handle_, name);
    if (!slot) fault_ = std::string("it has no function ") + name;
}

MixerLibrary::MixerLibrary(const std::string& fileName) {
    const char* why = nullptr;
    handle_ = OpenSharedLibrary(fileName.c_str(), why);
    if (!handle_) {
        fault_ = why ? why : fileName + " cannot be opened";
        return;
    }
    MixerFunctions& f = functions_;
    Find(f.OpenAudioDevice, "Mix_OpenAudioDevice");
    Find(f.QuerySpec, "Mix_QuerySpec");
    Find(f.CloseAudio, "Mix_CloseAudio");
    Find(f.Quit, "Mix_Quit");
    Find(f.AllocateChannels, "Mix_AllocateChannels");
    Find(f.SetPostMix, "Mix_SetPostMix");
    Find(f.LoadWAV_RW, "Mix_LoadWAV_RW");
    Find(f.QuickLoad_RAW, "Mix_QuickLoad_RAW");
    Find(f.FreeChunk, "Mix_FreeChunk");
    Find(f.PlayChannel, "Mix_PlayChannel");
    Find(f.HaltChannel, "Mix_HaltChannel");
    Find(f.Playing, "Mix_Playing");
    Find(f.Volume, "Mix_Volume");
    Find(f.Pause, "Mix_Pause");
    Find(f.Resume, "Mix_Resume");
    Find(f.LoadMUS, "Mix_LoadMUS");
    Find(f.FreeMusic, "Mix_FreeMusic");
    Find(f.MusicDuration, "Mix_MusicDuration");
    Find(f.PlayMusic, "Mix_PlayMusic");
    Find(f.FadeOutMusic, "Mix_FadeOutMusic");
    Find(f.HaltMusic, "Mix_HaltMusic");
    Find(f.PlayingMusic, "Mix_PlayingMusic");
    Find(f.VolumeMusic, "Mix_VolumeMusic");
    Find(f.PauseMusic, "Mix_PauseMusic");
    Find(f.ResumeMusic, "Mix_ResumeMusic");
    if (!fault_.empty()) {
        // Pointers already found may dangle once the library is closed, so the table is emptied
        // too. The null handle makes Loaded() false and keeps the destructor from closing it
        // again.
        dlclose(handle_);
        handle_ = nullptr;
        functions_ = {};
    }
}

MixerLibrary::~MixerLibrary() {
    if (handle_) dlclose(handle_);
}

} // namespace frontend
