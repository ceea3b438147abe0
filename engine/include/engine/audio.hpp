#pragma once
// Audio sources. A source's state (playing or not, one-shots still sounding) follows the
// clips' lengths on the world's audio clock (unscaled frame time, held while sound is
// paused for focus loss), so a headless run at any speed, a test and a window agree; the
// back end (SDL_mixer in the window, none headless) only makes the sound heard. The time
// scale does not pause sound.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "engine/component.hpp"
#include "engine/registry.hpp"

namespace engine {

// What the front end provides to make sound heard. Voices are numbered by the back end;
// 0 means none (no device, an unreadable file). A voice that has ended may be named
// again (Stop, SetVolume, SetPitch); the back end ignores it.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Starts `clip` at `volume` (0..1) and `pitch` (playback speed); a looping voice
    // sounds until stopped.
    virtual int Play(const AudioClip& clip, float volume, float pitch, bool loop) = 0;
    virtual void Stop(int voice) = 0;
    virtual void SetVolume(int voice, float volume) = 0;
    virtual void SetPitch(int voice, float pitch) = 0;
    // Holds every voice (and voices started while held) or lets them go on.
    virtual void SetPaused(bool paused) = 0;
};

// The range of pitches a source plays at; values outside are clamped, a value that is
// not a number counts as 1.
inline constexpr float kMinPitch = 0.25f;
inline constexpr float kMaxPitch = 4.0f;

class AudioSource : public Component {
public:
    AudioClip clip;           // the source's own clip (Play, Stop)
    float volume = 1;         // 0..1; SetVolume also changes what is sounding
    float pitch = 1;          // playback speed; a clip lasts its length / pitch
    bool loop = false;        // the own clip repeats until Stop
    bool playOnStart = false; // Play before the first frame, and again when re-enabled

    // Plays the source's clip from the beginning (cutting off what the own clip played;
    // one-shots go on).
    void Play();
    // Stops the clip and every one-shot.
    void Stop();
    // Plays `c` once at the current volume and pitch, overlapping whatever the source
    // plays; the source's own clip setting is left alone.
    void PlayOneShot(const AudioClip& c);
    // True while the clip or any one-shot is still sounding.
    bool IsPlaying() const;
    void SetVolume(float v);
    // Changes the speed of what is sounding too: the rest of each clip lasts rest / p.
    void SetPitch(float p);
    // How many one-shots are still sounding (tests read it).
    size_t SoundingOneShots() const;

    void OnEnabled() override;
    void OnFirstFrame() override;
    void OnDisabled() override;

    static void Describe(ClassBuilder<AudioSource>& c) {
        c.Field("clip", &AudioSource::clip)
            .Field("volume", &AudioSource::volume)
            .Field("pitch", &AudioSource::pitch)
            .Field("loop", &AudioSource::loop)
            .Field("playOnStart", &AudioSource::playOnStart);
    }

private:
    struct Voice {
        double end;  // audio-clock time it stops sounding (infinite when looping)
        int backend; // back-end voice, 0 for none
        float pitch; // the pitch it runs at
    };
    double Now() const;
    void Forget() const; // drops voices that have ended
    bool MayPlay(const char* what);
    Voice Start(const AudioClip& c, bool looping);
    void Warn(const std::string& what);

    mutable std::vector<Voice> oneShots_;
    mutable std::optional<Voice> main_;
    bool started_ = false; // the first-frame step has run
    bool warned_ = false;  // one warning per source is enough to point at the fault
};

// Registers AudioSource.
void RegisterAudioComponents(ComponentRegistry& registry);

// A back end that makes no sound and keeps every request, for tests (and for any run that
// wants to see what the sources asked for).
class AudioRecorder : public AudioBackend {
public:
    enum class Op { Play, Stop, Volume, Pitch, Pause, Resume };
    struct Request {
        Op op;
        int voice = 0;
        std::string clip;  // Play only
        float volume = 0;  // Play, Volume
        float pitch = 0;   // Play, Pitch
        bool loop = false; // Play
    };

    int Play(const AudioClip& clip, float volume, float pitch, bool loop) override;
    void Stop(int voice) override { requests_.push_back({Op::Stop, voice, {}, 0, 0, false}); }
    void SetVolume(int voice, float v) override { requests_.push_back({Op::Volume, voice, {}, v, 0, false}); }
    void SetPitch(int voice, float p) override { requests_.push_back({Op::Pitch, voice, {}, 0, p, false}); }
    void SetPaused(bool paused) override { requests_.push_back({paused ? Op::Pause : Op::Resume, 0, {}, 0, 0, false}); }

    const std::vector<Request>& Requests() const { return requests_; }
    void Clear() { requests_.clear(); }

private:
    std::vector<Request> requests_;
    int lastVoice_ = 0;
};

} // namespace engine
