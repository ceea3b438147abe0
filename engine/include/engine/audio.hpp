#pragma once
// Audio sources. A source's state (playing or not, one-shots still sounding) follows the
// clips' lengths on the world's unscaled frame clock, so a headless run at any speed, a
// test and a window agree; the back end (SDL_mixer in the window, none headless) only
// makes the sound heard. The time scale does not pause sound.
#include <vector>

#include "engine/assets.hpp"
#include "engine/component.hpp"
#include "engine/registry.hpp"

namespace engine {

// What the front end provides to make sound heard. Voices are numbered by the back end;
// 0 means none.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual int Play(const AudioClip& clip, float volume, float pitch, bool loop) = 0;
    virtual void Stop(int voice) = 0;
    virtual void SetVolume(int voice, float volume) = 0;
    virtual void SetPitch(int voice, float pitch) = 0;
};

class AudioSource : public Component {
public:
    AudioClip clip;   // the source's own clip (Play, Stop)
    float volume = 1; // 0..1
    float pitch = 1;  // playback speed; a clip lasts its length / pitch
    bool loop = false;
    bool playOnStart = false;

    // Plays the source's clip from the beginning (cutting off what it played).
    void Play();
    // Stops the clip and every one-shot.
    void Stop();
    // Plays `c` once at the current volume, overlapping whatever the source plays;
    // the source's own clip setting is left alone.
    void PlayOneShot(const AudioClip& c);
    // True while the clip or any one-shot is still sounding.
    bool IsPlaying() const;
    void SetVolume(float v);
    void SetPitch(float p);
    // How many one-shots are still sounding (tests read it).
    size_t SoundingOneShots() const;

    void OnFirstFrame() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    static void Describe(ClassBuilder<AudioSource>& c) {
        c.Field("clip", &AudioSource::clip)
            .Field("volume", &AudioSource::volume)
            .Field("pitch", &AudioSource::pitch)
            .Field("loop", &AudioSource::loop)
            .Field("playOnStart", &AudioSource::playOnStart);
    }

private:
    struct Voice {
        double end;  // unscaled time it stops sounding (infinite when looping)
        int backend; // back-end voice, 0 for none
    };
    double Now() const;
    void Forget() const; // drops voices that have ended
    mutable std::vector<Voice> oneShots_;
    Voice main_{-1, 0};
    bool mainPlaying_ = false;
};

// Registers AudioSource (RegisterEngineComponents calls it).
void RegisterAudioComponents(ComponentRegistry& registry);

} // namespace engine
