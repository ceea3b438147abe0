// The game's own sounds, synthesised at build time: one short effect per effect index of
// the sound manager, a music loop and the car's engine hum. Every sound is made from
// sines, a seeded noise source and simple filters, so the same program always writes the
// same bytes. Effects start and end in silence with soft attacks; loops are rendered on a
// circle (what rings past the end continues at the start) so they repeat without a seam.
//
//   brimlow_synth OUTDIR [NAME.wav ...]   writes the named sounds (all when none is named)
//   brimlow_synth --list                  prints the names, one a line
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kTwoPi = 2 * std::numbers::pi;

using Buffer = std::vector<double>;

size_t Samples(double seconds) { return static_cast<size_t>(std::lround(seconds * kRate)); }

// A small, seeded noise source (xorshift), uniform in [-1, 1].
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1u) {}
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483647.5 - 1.0;
    }
    double Between(double lo, double hi) { return lo + (hi - lo) * (Next() + 1) / 2; }

private:
    uint32_t state_;
};

// A state-variable filter; Low() and Band() take the cutoff for this sample.
class Filter {
public:
    double Low(double x, double cutoff, double q = 0.7) {
        Tick(x, cutoff, q);
        return low_;
    }
    double Band(double x, double cutoff, double q = 1.0) {
        Tick(x, cutoff, q);
        return band_;
    }

private:
    void Tick(double x, double cutoff, double q) {
        double f = 2 * std::sin(std::numbers::pi * std::min(cutoff, kRate / 6.0) / kRate);
        low_ += f * band_;
        double high = x - low_ - band_ / q;
        band_ += f * high;
    }
    double low_ = 0, band_ = 0;
};

// A soft rise over `attack` seconds (a quarter sine, no corner at the start), then an
// exponential fall with time constant `decay`.
double Pluck(double t, double attack, double decay) {
    if (t < 0) return 0;
    if (t < attack) return std::sin(std::numbers::pi / 2 * t / attack);
    return std::exp(-(t - attack) / decay);
}

// Rises over `attack`, holds, falls over `release` to end at `length`.
double Gate(double t, double length, double attack, double release) {
    if (t < 0 || t > length) return 0;
    double a = t < attack ? std::sin(std::numbers::pi / 2 * t / attack) : 1;
    double r = t > length - release ? std::sin(std::numbers::pi / 2 * (length - t) / release) : 1;
    return a * r;
}

// One partial of a tone: frequency ratio, gain and its own decay.
struct Partial {
    double ratio, gain, decay;
};

// Adds into `out` starting at `start` seconds; with `wrap` what runs past the end goes on
// at the beginning (for loops).
void Add(Buffer& out, double start, const Buffer& sound, bool wrap = false) {
    size_t at = Samples(start);
    for (size_t i = 0; i < sound.size(); ++i) {
        size_t k = at + i;
        if (k >= out.size()) {
            if (!wrap) break;
            k %= out.size();
        }
        out[k] += sound[i];
    }
}

// A struck tone: partials of `freq` (gliding exponentially to `freqEnd` over `glide`
// seconds), each falling with its own decay, shaped overall by `envelope`.
Buffer Tone(double seconds, double freq, double freqEnd, double glide, const std::vector<Partial>& partials,
            const std::function<double(double)>& envelope, double vibratoRate = 0, double vibratoDepth = 0) {
    Buffer b(Samples(seconds));
    std::vector<double> phase(partials.size(), 0.0);
    for (size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double g = glide > 0 ? std::min(t / glide, 1.0) : 1.0;
        double f = freq * std::pow(freqEnd / freq, g);
        if (vibratoDepth > 0) f *= 1 + vibratoDepth * std::sin(kTwoPi * vibratoRate * t);
        double s = 0;
        for (size_t p = 0; p < partials.size(); ++p) {
            phase[p] += kTwoPi * f * partials[p].ratio / kRate;
            double fade = partials[p].decay > 0 ? std::exp(-t / partials[p].decay) : 1.0;
            if (f * partials[p].ratio < kRate / 2.0) s += partials[p].gain * fade * std::sin(phase[p]);
        }
        b[i] = s * envelope(t);
    }
    return b;
}

// Noise through a band filter whose centre moves from `from` to `to` Hz.
Buffer NoiseBand(double seconds, uint32_t seed, double from, double to, double q,
                 const std::function<double(double)>& envelope) {
    Buffer b(Samples(seconds));
    Noise n(seed);
    Filter f;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double c = from * std::pow(to / from, t / seconds);
        b[i] = f.Band(n.Next(), c, q) * envelope(t);
    }
    return b;
}

// Noise through a low-pass filter whose cutoff moves from `from` to `to` Hz.
Buffer NoiseLow(double seconds, uint32_t seed, double from, double to, const std::function<double(double)>& envelope) {
    Buffer b(Samples(seconds));
    Noise n(seed);
    Filter f;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double c = from * std::pow(to / from, t / seconds);
        b[i] = f.Low(n.Next(), c) * envelope(t);
    }
    return b;
}

Buffer Scaled(Buffer b, double gain) {
    for (double& x : b) x *= gain;
    return b;
}

double Note(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Timbres.
const std::vector<Partial> kSine{{1, 1, 0}};
const std::vector<Partial> kWarm{{1, 1, 0}, {2, 0.3, 0}, {3, 0.1, 0}};
const std::vector<Partial> kBell{{1, 1, 0.5}, {2, 0.35, 0.25}, {3, 0.15, 0.12}, {4.2, 0.08, 0.08}};
const std::vector<Partial> kMarimba{{1, 1, 0.35}, {4, 0.2, 0.04}, {10, 0.04, 0.015}};
const std::vector<Partial> kWood{{1, 1, 0.015}, {1.5, 0.5, 0.008}, {2.4, 0.25, 0.005}};

// The loudness of the loudest tenth of a second (its RMS), which is what the ear compares.
double Loudness(const Buffer& b) {
    size_t window = std::min(Samples(0.1), b.size()), hop = Samples(0.01);
    double best = 0;
    for (size_t at = 0; at + window <= b.size(); at += hop) {
        double sum = 0;
        for (size_t i = at; i < at + window; ++i) sum += b[i] * b[i];
        best = std::max(best, std::sqrt(sum / static_cast<double>(window)));
    }
    return best;
}

// Starts and ends an effect in silence and scales it to `loudness`, keeping its peak at
// most `peak` (of full scale), so a pure beep is not louder than a soft pop.
Buffer Finish(Buffer b, double peak, double loudness, bool loop = false) {
    if (!loop) {
        size_t in = Samples(0.002), out = std::min(Samples(0.010), b.size() / 4);
        for (size_t i = 0; i < in && i < b.size(); ++i) b[i] *= std::sin(std::numbers::pi / 2 * double(i) / double(in));
        for (size_t i = 0; i < out; ++i)
            b[b.size() - 1 - i] *= std::sin(std::numbers::pi / 2 * double(i) / double(out));
    }
    double top = 0;
    for (double x : b) top = std::max(top, std::abs(x));
    double loud = Loudness(b);
    if (top > 0 && loud > 0) {
        double gain = std::min(peak / top, loudness / loud);
        for (double& x : b) x *= gain;
    }
    return b;
}

constexpr double kEffectPeak = 0.7;
constexpr double kEffectLoudness = 0.22;

// ---------------------------------------------------------------- the effects

// Index 0, a sound switch: two quick rising bloops.
Buffer Toggle() {
    Buffer b(Samples(0.20));
    auto env = [](double t) { return Pluck(t, 0.004, 0.04); };
    Add(b, 0.00, Tone(0.12, 520, 780, 0.04, kWarm, env));
    Add(b, 0.07, Tone(0.12, 780, 1040, 0.04, kWarm, env));
    return Finish(b, kEffectPeak, kEffectLoudness);
}

// Index 1, a button: a soft mouth pop.
Buffer Click() {
    Buffer b(Samples(0.12));
    Add(b, 0, Tone(0.12, 1300, 560, 0.03, kWarm, [](double t) { return Pluck(t, 0.002, 0.025); }));
    Add(b, 0, Scaled(NoiseLow(0.02, 11, 3000, 1500, [](double t) { return Pluck(t, 0.001, 0.004); }), 0.4));
    return Finish(b, kEffectPeak, kEffectLoudness);
}

// Index 3, a step done: a bright two-note chime, up a fourth.
Buffer SuccessChime() {
    Buffer b(Samples(0.55));
    auto env = [](double t) { return Pluck(t, 0.003, 0.25); };
    Add(b, 0.00, Tone(0.45, Note(79), Note(79), 0, kBell, env));
    Add(b, 0.08, Tone(0.47, Note(84), Note(84), 0, kBell, env));
    return Finish(b, kEffectPeak, kEffectLoudness);
}

// Index 6, a tap on an upper object: a boing that springs up.
Buffer TapHigh() {
    Buffer b(Samples(0.32));
    Add(b, 0,
        Tone(
            0.32, 480, 980, 0.14, {{1, 1, 0}, {2, 0.15, 0}}, [](double t) { return Pluck(t, 0.005, 0.09); }, 16, 0.03));
    return Finish(b, kEffectPeak, kEffectLoudness);
}

// Index 10, a tap on a lower object: a bloop that drops.
Buffer TapLow() {
    Buffer b(Samples(0.32));
    Add(b, 0,
        Tone(
            0.32, 440, 220, 0.14, {{1, 1, 0}, {2, 0.4, 0}, {3, 0.1, 0}}, [](double t) { return Pluck(t, 0.005, 0.09); },
            12, 0.02));
    return Finish(b, kEffectPeak, kEffectLoudness);
}

// Index 7, flour landing: a soft puff of air with a little thump.
Buffer FlourPuff() {
    Buffer b(Samples(0.6));
    Add(b, 0, NoiseLow(0.6, 7, 1800, 500, [](double t) { return Pluck(t, 0.03, 0.14); }));
    Add(b, 0, Scaled(Tone(0.15, 130, 75, 0.1, kSine, [](double t) { return Pluck(t, 0.006, 0.04); }), 0.25));
    return Finish(b, kEffectPeak, kEffectLoudness);
}

// Index 8, a vegetable on the board: chop, chop, chop.
Buffer CutCrunch() {
    Buffer b(Samples(0.56));
    for (int i = 0; i < 3; ++i) {
        double at = 0.17 * i;
        auto env = [](double t) { return Pluck(t, 0.003, 0.03); };
        Add(b, at, NoiseBand(0.14, 80u + uint32_t(i), 2600, 1800, 1.4, env));
        Add(b, at, Scaled(Tone(0.12, 240 - 15 * i, 200 - 15 * i, 0.05, kWood, env), 0.6));
        // The crunch: a few tiny cracks just after the blade lands.
        Noise n(300u + uint32_t(i));
        for (int k = 0; k < 5; ++k)
            Add(b, at + 0.01 + n.Between(0, 0.06),
                Scaled(NoiseBand(0.02, 500u + uint32_t(10 * i + k), 4000, 3000, 2,
                                 [](double t) { return Pluck(t, 0.001, 0.003); }),
                       0.35));
    }
    return Finish(b, kEffectPeak, kEffectLoudness);
}

// Index 9, the toy cars bump: a cartoon bonk, a short rattle, a wobbly spring.
Buffer CarCrash() {
    Buffer b(Samples(0.9));
    Add(b, 0, Tone(0.4, 190, 70, 0.15, {{1, 1, 0}, {2, 0.3, 0.05}}, [](double t) { return Pluck(t, 0.004, 0.11); }));
    Add(b, 0, Scaled(NoiseLow(0.25, 9, 2500, 600, [](double t) { return Pluck(t, 0.002, 0.06); }), 0.6));
    Noise n(99);
    for (int k = 0; k < 8; ++k) {
        double at = 0.04 + 0.07 * k + n.Between(0, 0.03);
        double f = n.Between(1500, 2800);
        Add(b, at,
            Scaled(Tone(0.12, f, f, 0, {{1, 1, 0.03}, {2.4, 0.4, 0.02}, {3.9, 0.2, 0.01}},
                        [](double t) { return Pluck(t, 0.002, 0.04); }),
                   0.18 * (1 - k / 10.0)));
    }
    Add(b, 0.12,
        Scaled(Tone(
                   0.75, 320, 260, 0.6, kWarm, [](double t) { return Pluck(t, 0.01, 0.2); }, 9, 0.06),
               0.3));
    return Finish(b, kEffectPeak, kEffectLoudness);
}

// Index 11, something poured: glug bubbles over a soft trickle.
Buffer Pour() {
    Buffer b(Samples(1.0));
    Add(b, 0, Scaled(NoiseLow(1.0, 111, 900, 700, [](double t) { return Gate(t, 1.0, 0.08, 0.2); }), 0.5));
    Noise n(112);
    double at = 0.02;
    while (at < 0.82) {
        double f = n.Between(330, 620);
        Add(b, at,
            Tone(0.12, f, f * 1.9, 0.06, {{1, 1, 0}, {2, 0.1, 0}}, [](double t) { return Pluck(t, 0.004, 0.03); }));
        at += n.Between(0.07, 0.13);
    }
    return Finish(b, kEffectPeak, kEffectLoudness);
}

// Index 12, the knife through a bun: a swish and a small bright shing.
Buffer KnifeSlice() {
    Buffer b(Samples(0.42));
    Add(b, 0, NoiseBand(0.28, 12, 1400, 5200, 1.2, [](double t) {
            return std::pow(std::sin(std::numbers::pi * t / 0.28), 2);
        }));
    Add(b, 0.16,
        Scaled(Tone(0.26, Note(100), Note(100), 0, {{1, 1, 0.07}, {1.5, 0.3, 0.04}},
                    [](double t) { return Pluck(t, 0.006, 0.08); }),
               0.35));
    return Finish(b, kEffectPeak, kEffectLoudness);
}

// Index 13, a dropped thing going home: a slide whistle down.
Buffer SlideBack() {
    Buffer b(Samples(0.5));
    Add(b, 0,
        Tone(
            0.5, 1000, 450, 0.45, {{1, 1, 0}, {2, 0.1, 0}}, [](double t) { return Gate(t, 0.5, 0.02, 0.07); }, 6,
            0.015));
    return Finish(b, kEffectPeak, kEffectLoudness);
}

// Index 14, the oven timer running (requested every frame, so it repeats back to back):
// a tick and a tock of a wooden clock in half a second.
Buffer OvenTick() {
    Buffer b(Samples(0.5));
    auto env = [](double t) { return Pluck(t, 0.001, 0.03); };
    Add(b, 0.005, Tone(0.08, 1800, 1800, 0, kWood, env));
    Add(b, 0.255, Scaled(Tone(0.08, 1300, 1300, 0, kWood, env), 0.8));
    return Finish(b, kEffectPeak, kEffectLoudness);
}

// Index 15, the oven timer done: ding, ding.
Buffer OvenDing() {
    Buffer b(Samples(1.6));
    auto env = [](double t) { return Pluck(t, 0.003, 0.45); };
    Add(b, 0.00, Tone(1.25, Note(91), Note(91), 0, kBell, env));
    Add(b, 0.35, Scaled(Tone(1.25, Note(91), Note(91), 0, kBell, env), 0.8));
    return Finish(b, kEffectPeak, kEffectLoudness);
}

// Index 16, an item at the scanner: a clean, gentle beep.
Buffer ScannerBeep() {
    Buffer b(Samples(0.22));
    Add(b, 0, Tone(0.22, 1760, 1760, 0, {{1, 1, 0}, {3, 0.06, 0}}, [](double t) { return Gate(t, 0.2, 0.006, 0.03); }));
    return Finish(b, kEffectPeak, kEffectLoudness);
}

// Index 17, a tap turning or the mixer starting: a ratchet that speeds up into a whirr.
Buffer TurnWhirr() {
    Buffer b(Samples(0.7));
    double at = 0.0;
    for (int k = 0; k < 8; ++k) {
        Add(b, at,
            Scaled(NoiseBand(0.03, 170u + uint32_t(k), 3000, 2500, 2, [](double t) { return Pluck(t, 0.002, 0.004); }),
                   0.5));
        Add(b, at, Scaled(Tone(0.04, 900, 900, 0, kWood, [](double t) { return Pluck(t, 0.003, 0.006); }), 0.4));
        at += 0.06 - 0.0035 * k;
    }
    Add(b, 0.1,
        Scaled(Tone(0.6, 110, 220, 0.5, {{1, 1, 0}, {2, 0.5, 0}, {3, 0.33, 0}, {4, 0.25, 0}, {5, 0.2, 0}},
                    [](double t) { return Gate(t, 0.6, 0.12, 0.16) * (0.75 + 0.25 * std::sin(kTwoPi * 24 * t)); }),
               0.25));
    return Finish(b, kEffectPeak, kEffectLoudness);
}

// Index 18, a level complete: a rising arpeggio, a ringing chord and sparkles.
Buffer CompleteFanfare() {
    Buffer b(Samples(2.2));
    auto env = [](double t) { return Pluck(t, 0.004, 0.3); };
    const int arpeggio[] = {72, 76, 79, 84};
    for (int k = 0; k < 4; ++k)
        Add(b, 0.13 * k, Scaled(Tone(0.5, Note(arpeggio[k]), Note(arpeggio[k]), 0, kMarimba, env), 0.8));
    for (int m : {84, 88, 91})
        Add(b, 0.55,
            Scaled(Tone(1.6, Note(m), Note(m), 0, kBell, [](double t) { return Pluck(t, 0.006, 0.6); }), 0.45));
    Noise n(18);
    const int sparkle[] = {96, 100, 103, 108};
    for (int k = 0; k < 12; ++k) {
        double f = Note(sparkle[static_cast<int>(n.Between(0, 3.999))]);
        Add(b, 0.6 + n.Between(0, 1.0),
            Scaled(Tone(0.3, f, f, 0, kSine, [](double t) { return Pluck(t, 0.003, 0.06); }), 0.12));
    }
    return Finish(b, kEffectPeak, kEffectLoudness);
}

// ---------------------------------------------------------------- the loops

// A cheerful tune: 12 bars at 126 beats a minute (22.9 s), bass, off-beat chords, a
// marimba melody and light drums. 126 bpm gives a whole number of samples per beat, so
// the loop repeats exactly.
Buffer MusicLoop() {
    constexpr double kBpm = 126;
    constexpr double kBeat = 60.0 / kBpm;
    constexpr double kEighth = kBeat / 2;
    constexpr int kBars = 12;
    Buffer b(Samples(kBars * 4 * kBeat));

    // Each bar's chord: the bass root and three notes for the off-beat strums.
    struct Chord {
        int bass;
        int notes[3];
    };
    const Chord C{48, {64, 67, 72}}, F{53, {65, 69, 72}}, G{43, {62, 67, 71}}, Am{45, {64, 69, 72}},
        Dm{50, {62, 65, 69}};
    const Chord progression[kBars] = {C, F, G, C, C, F, G, C, Am, F, Dm, G};

    // The melody, bar by bar: (MIDI note or 0 for a rest, length in eighths).
    const std::vector<std::vector<std::pair<int, int>>> melody = {
        {{72, 1}, {76, 1}, {79, 2}, {76, 1}, {79, 1}, {84, 2}},
        {{81, 2}, {79, 1}, {77, 1}, {81, 2}, {84, 2}},
        {{83, 2}, {81, 1}, {79, 1}, {74, 2}, {77, 1}, {76, 1}},
        {{76, 1}, {74, 1}, {72, 2}, {0, 4}},
        {{79, 1}, {76, 1}, {79, 1}, {84, 1}, {88, 2}, {86, 2}},
        {{84, 2}, {81, 2}, {77, 1}, {81, 1}, {84, 2}},
        {{83, 1}, {84, 1}, {86, 2}, {79, 2}, {83, 2}},
        {{84, 3}, {79, 1}, {84, 2}, {0, 2}},
        {{81, 2}, {84, 2}, {88, 2}, {84, 2}},
        {{77, 1}, {81, 1}, {84, 2}, {81, 2}, {77, 2}},
        {{86, 2}, {84, 1}, {81, 1}, {77, 2}, {81, 2}},
        {{79, 2}, {83, 2}, {86, 2}, {0, 1}, {79, 1}},
    };

    const std::vector<Partial> bass{{1, 1, 0}, {2, 0.5, 0.3}, {3, 0.15, 0.15}};
    const std::vector<Partial> strum{{1, 1, 0.2}, {2, 0.3, 0.1}, {3, 0.12, 0.05}};
    for (int bar = 0; bar < kBars; ++bar) {
        double t0 = bar * 4 * kBeat;
        const Chord& ch = progression[bar];
        // Bass: root, fifth, root, fifth.
        const int bassLine[4] = {ch.bass, ch.bass + 7, ch.bass, ch.bass + 7};
        for (int beat = 0; beat < 4; ++beat) {
            double f = Note(bassLine[beat]);
            Add(b, t0 + beat * kBeat,
                Scaled(Tone(kBeat * 0.95, f, f, 0, bass,
                            [](double t) { return Gate(t, 0.45, 0.008, 0.06) * Pluck(t, 0, 0.35); }),
                       0.42),
                true);
        }
        // Off-beat chords.
        for (int beat = 0; beat < 4; ++beat)
            for (int m : ch.notes) {
                double f = Note(m);
                Add(b, t0 + beat * kBeat + kEighth,
                    Scaled(Tone(kEighth * 1.5, f, f, 0, strum, [](double t) { return Pluck(t, 0.006, 0.09); }), 0.09),
                    true);
            }
        // Melody.
        double t = t0;
        for (auto [note, eighths] : melody[static_cast<size_t>(bar)]) {
            double len = eighths * kEighth;
            if (note) {
                double f = Note(note);
                Add(b, t,
                    Scaled(Tone(len + 0.25, f, f, 0, kMarimba,
                                [len](double u) { return Pluck(u, 0.004, 0.45) * Gate(u, len + 0.25, 0.0, 0.2); }),
                           0.34),
                    true);
            }
            t += len;
        }
        // Drums: a soft kick on 1 and 3, a brushed snare on 2 and 4, shaker eighths.
        for (int beat = 0; beat < 4; ++beat) {
            double at = t0 + beat * kBeat;
            if (beat % 2 == 0)
                Add(b, at, Scaled(Tone(0.2, 115, 50, 0.08, kSine, [](double u) { return Pluck(u, 0.003, 0.07); }), 0.4),
                    true);
            else
                Add(b, at,
                    Scaled(NoiseBand(0.15, 600u + uint32_t(bar * 4 + beat), 1800, 1400, 0.9,
                                     [](double u) { return Pluck(u, 0.002, 0.04); }),
                           0.22),
                    true);
            for (int half = 0; half < 2; ++half)
                Add(b, at + half * kEighth,
                    Scaled(NoiseBand(0.06, 900u + uint32_t(bar * 8 + beat * 2 + half), 7000, 7000, 1.5,
                                     [](double u) { return Pluck(u, 0.002, 0.015); }),
                           half ? 0.09 : 0.05),
                    true);
        }
    }
    return Finish(b, 0.55, 0.2, true);
}

// The toy car's motor: a low putter two seconds long. Every part repeats a whole number
// of times in two seconds, so the loop has no seam. Pitched up 2.5 times while driving.
Buffer CarEngine() {
    constexpr double kLength = 2.0;
    constexpr double kFiring = 27.5; // putts a second at pitch 1
    Buffer b(Samples(kLength));
    Noise n(4);
    struct Harmonic {
        double freq, gain, phase;
    };
    std::vector<Harmonic> harmonics;
    for (int k = 1; k <= 40; ++k) {
        double f = kFiring * k;
        double body = 1 / (1 + std::pow((f - 110) / 70, 2));
        double air = 0.08 / (1 + std::pow(f / 400, 2));
        harmonics.push_back({f, body + air, n.Between(0, kTwoPi)});
    }
    for (size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double wobble = 0.25 * std::sin(kTwoPi * 1.0 * t); // a little unevenness, once a second
        double s = 0;
        for (const Harmonic& h : harmonics)
            s += h.gain * std::sin(kTwoPi * h.freq * t + h.phase + wobble * h.freq / kFiring);
        double swell = 1 + 0.08 * std::sin(kTwoPi * 0.5 * t) + 0.05 * std::sin(kTwoPi * 1.5 * t + 1.0);
        b[i] = s * swell;
    }
    return Finish(b, 0.4, 0.15, true);
}

// ---------------------------------------------------------------- output

struct Sound {
    const char* file;
    Buffer (*make)();
};

// The effect index each file is for is in its comment above; the scene's sound manager
// lists them in that order (indices 2, 4 and 5 are used by nothing).
const Sound kSounds[] = {
    {"toggle.wav", Toggle},
    {"click.wav", Click},
    {"success-chime.wav", SuccessChime},
    {"tap-high.wav", TapHigh},
    {"flour-puff.wav", FlourPuff},
    {"cut-crunch.wav", CutCrunch},
    {"car-crash.wav", CarCrash},
    {"tap-low.wav", TapLow},
    {"pour.wav", Pour},
    {"knife-slice.wav", KnifeSlice},
    {"slide-back.wav", SlideBack},
    {"oven-tick.wav", OvenTick},
    {"oven-ding.wav", OvenDing},
    {"scanner-beep.wav", ScannerBeep},
    {"turn-whirr.wav", TurnWhirr},
    {"complete-fanfare.wav", CompleteFanfare},
    {"music-loop.wav", MusicLoop},
    {"car-engine.wav", CarEngine},
};

void PutLe(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A 16-bit mono PCM WAV file.
std::string Wav(const Buffer& b) {
    std::string data;
    data.reserve(b.size() * 2);
    for (double x : b) {
        long v = std::lround(std::clamp(x, -1.0, 1.0) * 32767.0);
        PutLe(data, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(v))), 2);
    }
    std::string out = "RIFF";
    PutLe(out, static_cast<uint32_t>(36 + data.size()), 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);         // PCM
    PutLe(out, 1, 2);         // mono
    PutLe(out, kRate, 4);     // frames a second
    PutLe(out, kRate * 2, 4); // bytes a second
    PutLe(out, 2, 2);         // bytes a frame
    PutLe(out, 16, 2);        // bits a sample
    out += "data";
    PutLe(out, static_cast<uint32_t>(data.size()), 4);
    return out + data;
}

bool Write(const std::filesystem::path& file, const std::string& bytes) {
    // Written beside and moved into place, so an interrupted build never leaves half a file.
    auto part = file;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
    }
    std::error_code ec;
    std::filesystem::rename(part, file, ec);
    return !ec;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const Sound& s : kSounds) std::puts(s.file);
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: brimlow_synth OUTDIR [NAME.wav ...] | --list\n");
        return 64;
    }
    std::filesystem::path dir = argv[1];
    std::vector<const Sound*> wanted;
    for (int i = 2; i < argc; ++i) {
        auto it = std::find_if(std::begin(kSounds), std::end(kSounds),
                               [&](const Sound& s) { return std::string(argv[i]) == s.file; });
        if (it == std::end(kSounds)) {
            std::fprintf(stderr, "brimlow_synth: no sound called \"%s\" (see --list)\n", argv[i]);
            return 2;
        }
        wanted.push_back(&*it);
    }
    if (wanted.empty())
        for (const Sound& s : kSounds) wanted.push_back(&s);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (const Sound* s : wanted) {
        if (!Write(dir / s->file, Wav(s->make()))) {
            std::fprintf(stderr, "brimlow_synth: cannot write \"%s\"\n", (dir / s->file).string().c_str());
            return 1;
        }
    }
    return 0;
}
