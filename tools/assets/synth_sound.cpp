// synth_sound intro|music OUT.wav
// Composes and renders the installer's two sounds as 44.1 kHz stereo 16-bit WAV:
//   intro  about 4.1 s, timed to the intro film: a soft swell out of silence, a harp run as
//          the lantern drops, a warm bell chord as it lights, a music-box note for the cat's
//          blink, and a shimmer that blooms away with the picture;
//   music  176 s loop (44 bars of 4/4 at 60 beats a minute) in D major pentatonic: a pad,
//          a plucked zither melody, a soft bass and music-box bells, in a small hall.
// Everything comes from fixed tables and a fixed pseudo-random sequence, so the same
// program gives the same samples. The mix is scaled to a peak below full scale, so nothing
// clips, and any DC is filtered out.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int SR = 44100;
constexpr double TAU = 6.283185307179586;

struct Stereo {
    std::vector<float> l, r;
    explicit Stereo(size_t n) : l(n, 0.f), r(n, 0.f) {}
    size_t size() const { return l.size(); }
};

// Fixed pseudo-random sequence (humanising and noise).
struct Rng {
    uint32_t s;
    explicit Rng(uint32_t seed) : s(seed) {}
    double next() {  // 0..1
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return (s & 0xFFFFFF) / 16777216.0;
    }
};

// Sine from a table with linear interpolation; the argument is the phase in turns.
struct SineTable {
    static constexpr int N = 8192;
    float v[N + 1];
    SineTable() {
        for (int i = 0; i <= N; ++i) v[i] = (float)std::sin(TAU * i / N);
    }
};
const SineTable sineTable;
inline double fastSin(double cycles) {
    double x = (cycles - std::floor(cycles)) * SineTable::N;
    int i = (int)x;
    double f = x - i;
    return sineTable.v[i] + (sineTable.v[i + 1] - sineTable.v[i]) * f;
}

double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

struct Pan {  // equal-power gains for a position from -1 (left) to +1 (right)
    float l, r;
    explicit Pan(float p) : l((float)std::cos((p + 1) * 0.25 * M_PI)), r((float)std::sin((p + 1) * 0.25 * M_PI)) {}
};

inline void put(Stereo& out, size_t at, float v, const Pan& p) {
    if (at >= out.size()) return;
    out.l[at] += v * p.l;
    out.r[at] += v * p.r;
}

// Plucked string (Karplus-Strong with a soft pick and a gentle loss filter): zither-like.
void pluck(Stereo& out, double start, double note, double velocity, double seconds, float p, Rng& rng) {
    double f = midiHz(note);
    double period = SR / f;
    int n = (int)period;
    double frac = period - n;  // tuned by a first-order all-pass
    double apc = (1 - frac) / (1 + frac);
    std::vector<double> line(n + 2);
    // A soft pick: filtered noise mixed with a smooth hump.
    double prev = 0;
    for (int i = 0; i < n; ++i) {
        double noise = rng.next() * 2 - 1;
        prev = prev * 0.55 + noise * 0.45;
        line[i] = 0.6 * prev + 0.6 * std::sin(M_PI * i / n);
    }
    // No offset in the string: the loop filter would keep it as a slowly dying DC level.
    double mean = 0;
    for (int i = 0; i < n; ++i) mean += line[i];
    mean /= n;
    for (int i = 0; i < n; ++i) line[i] -= mean;
    double loss = 0.996 - 0.0000035 * f;  // higher strings die sooner
    double brightness = 0.5;
    size_t at = (size_t)(start * SR);
    size_t len = (size_t)(seconds * SR);
    Pan gains(p);
    int idx = 0;
    double apState = 0, apIn = 0, last = 0;
    for (size_t i = 0; i < len; ++i) {
        int nextIdx = idx + 1 == n ? 0 : idx + 1;
        double avg = (1 - brightness) * line[idx] + brightness * line[nextIdx];
        double y = apc * avg + apIn - apc * apState;  // fractional delay
        apIn = avg;
        apState = y;
        line[idx] = y * loss;
        idx = nextIdx;
        last = last * 0.2 + y * 0.8;
        double env = std::min(1.0, i / (0.002 * SR));  // no click at the onset
        double tail = i + SR * 0.08 > len ? (len - i) / (0.08 * SR) : 1.0;
        put(out, at + i, (float)(last * velocity * env * tail * 0.32), gains);
    }
}

// Music-box bell: two-operator FM with an exponential decay.
void bell(Stereo& out, double start, double note, double velocity, double decay, float p) {
    double f = midiHz(note);
    size_t at = (size_t)(start * SR);
    size_t len = (size_t)(decay * 5 * SR);
    Pan gains(p);
    double fall = std::exp(-1.0 / (decay * SR)), fallMod = std::exp(-1.0 / (decay * 0.25 * SR)),
           fall2 = std::exp(-1.0 / (decay * 0.4 * SR));
    double decayEnv = 1, modIndex = 1.8, second = 1;
    for (size_t i = 0; i < len; ++i, decayEnv *= fall, modIndex *= fallMod, second *= fall2) {
        double t = (double)i / SR;
        double env = decayEnv * std::min(1.0, t / 0.003);
        double v = fastSin(f * t + modIndex / TAU * fastSin(f * 3.5 * t));
        v += 0.25 * fastSin(f * 2.0 * t) * second;
        put(out, at + i, (float)(v * env * velocity * 0.16), gains);
    }
}

// Warm pad note: detuned soft oscillators with a few harmonics, slow swell and release.
void padNote(Stereo& out, double start, double note, double seconds, double velocity, double attack, double release) {
    double f = midiHz(note);
    const double detune[3] = {-0.09, 0.0, 0.11};  // semitone fractions
    const float pans[3] = {-0.6f, 0.0f, 0.6f};
    size_t at = (size_t)(start * SR);
    size_t len = (size_t)((seconds + release) * SR);
    for (int v = 0; v < 3; ++v) {
        double fv = f * std::pow(2.0, detune[v] / 12.0);
        double phase = v * 0.27;
        Pan gains(pans[v]);
        for (size_t i = 0; i < len; ++i) {
            double t = (double)i / SR;
            double env = std::min(1.0, t / attack);
            env = env * env * (3 - 2 * env);
            if (t > seconds) env *= std::max(0.0, 1 - (t - seconds) / release);
            double ph = fv * t + phase + 0.0015 * fv / (TAU * 0.21) * fastSin(0.21 * t + v / TAU);
            double s = fastSin(ph) + 0.22 * fastSin(2 * ph) + 0.07 * fastSin(3 * ph);
            put(out, at + i, (float)(s * env * velocity * 0.045), gains);
        }
    }
}

void bassNote(Stereo& out, double start, double note, double seconds, double velocity) {
    double f = midiHz(note);
    size_t at = (size_t)(start * SR);
    size_t len = (size_t)(seconds * SR);
    Pan centre(0);
    double fall = std::exp(-1.0 / (2.4 * SR)), decay = 1;
    for (size_t i = 0; i < len; ++i, decay *= fall) {
        double t = (double)i / SR;
        double env = std::min(1.0, t / 0.04) * decay;
        double tail = i + SR * 0.3 > len ? (len - i) / (0.3 * SR) : 1.0;
        double s = fastSin(f * t) + 0.18 * fastSin(2 * f * t);
        put(out, at + i, (float)(s * env * tail * velocity * 0.22), centre);
    }
}

// Soft air: low-passed noise with a swell, for the intro.
void air(Stereo& out, double start, double seconds, double velocity, Rng& rng) {
    size_t at = (size_t)(start * SR);
    size_t len = (size_t)(seconds * SR);
    double l1 = 0, l2 = 0, r1 = 0, r2 = 0;
    for (size_t i = 0; i < len; ++i) {
        double x = (double)i / len;
        double env = std::sin(M_PI * x);
        env *= env;
        l1 += 0.02 * ((rng.next() * 2 - 1) - l1);
        l2 += 0.02 * (l1 - l2);
        r1 += 0.02 * ((rng.next() * 2 - 1) - r1);
        r2 += 0.02 * (r1 - r2);
        if (at + i < out.size()) {
            out.l[at + i] += (float)(l2 * env * velocity * 2.2);
            out.r[at + i] += (float)(r2 * env * velocity * 2.2);
        }
    }
}

// A small hall (eight damped combs and four all-passes per side, the right side slightly
// longer for width).
void reverb(Stereo& s, float wet, float roomSize, float damp) {
    const int combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    const int allpasses[4] = {556, 441, 341, 225};
    for (int side = 0; side < 2; ++side) {
        std::vector<float>& x = side ? s.r : s.l;
        int spread = side ? 23 : 0;
        std::vector<std::vector<float>> cb(8), ap(4);
        std::vector<int> ci(8, 0), ai(4, 0);
        std::vector<float> store(8, 0.f);
        for (int i = 0; i < 8; ++i) cb[i].assign(combs[i] + spread, 0.f);
        for (int i = 0; i < 4; ++i) ap[i].assign(allpasses[i] + spread, 0.f);
        for (size_t n = 0; n < x.size(); ++n) {
            float in = x[n] * 0.015f;
            float acc = 0;
            for (int i = 0; i < 8; ++i) {
                float y = cb[i][ci[i]];
                store[i] = y * (1 - damp) + store[i] * damp;
                cb[i][ci[i]] = in + store[i] * roomSize;
                if (++ci[i] >= (int)cb[i].size()) ci[i] = 0;
                acc += y;
            }
            for (int i = 0; i < 4; ++i) {
                float b = ap[i][ai[i]];
                ap[i][ai[i]] = acc + b * 0.5f;
                acc = b - acc;
                if (++ai[i] >= (int)ap[i].size()) ai[i] = 0;
            }
            x[n] = x[n] * (1 - wet * 0.5f) + acc * wet * 3.0f;
        }
    }
}

// Removes any DC and sub-audio drift (one-pole high-pass at about 15 Hz).
void dcBlock(Stereo& s) {
    const float r = 1.f - (float)(TAU * 15 / SR);
    for (std::vector<float>* ch : {&s.l, &s.r}) {
        float x1 = 0, y1 = 0;
        for (float& x : *ch) {
            float y = x - x1 + r * y1;
            x1 = x;
            y1 = y;
            x = y;
        }
    }
}

// Scales the mix to peak at `peak` of full scale.
void normalise(Stereo& s, double peak) {
    float m = 1e-9f;
    for (size_t i = 0; i < s.size(); ++i) m = std::max(m, std::max(std::fabs(s.l[i]), std::fabs(s.r[i])));
    double k = peak / m;
    for (size_t i = 0; i < s.size(); ++i) {
        s.l[i] = (float)(s.l[i] * k);
        s.r[i] = (float)(s.r[i] * k);
    }
}

bool writeWav(const std::string& path, const Stereo& s) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    uint32_t frames = (uint32_t)s.size(), data = frames * 4;
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + data);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(2);
    u32(SR);
    u32(SR * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(data);
    std::vector<int16_t> pcm(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        pcm[2 * i] = (int16_t)std::lround(std::max(-1.f, std::min(1.f, s.l[i])) * 32767);
        pcm[2 * i + 1] = (int16_t)std::lround(std::max(-1.f, std::min(1.f, s.r[i])) * 32767);
    }
    bool ok = std::fwrite(pcm.data(), 2, pcm.size(), f) == pcm.size();
    return std::fclose(f) == 0 && ok;
}

// D major pentatonic from D3 upwards: degree -> MIDI note.
int scaleNote(int degree) {
    static const int steps[5] = {0, 2, 4, 7, 9};
    return 50 + 12 * (degree / 5) + steps[degree % 5];
}

// One chord a bar, four bars a cycle: D(add9), Bm7, Gmaj7, Asus4(add9). MIDI notes.
const int chords[4][4] = {{50, 57, 64, 66}, {47, 54, 57, 62}, {43, 50, 54, 59}, {45, 52, 59, 62}};
const int bassRoots[4] = {38, 35, 43, 33};

// Melodies, one bar per row, eight eighth notes: pentatonic degree from D3 (10 = D5), or
// -1 for a rest.
const int melodyA[4][8] = {
    {10, -1, 8, -1, 9, 8, 7, -1},
    {9, -1, -1, 10, 8, -1, 7, -1},
    {7, -1, 8, 9, 10, -1, 9, -1},
    {8, -1, -1, -1, 6, -1, 7, 8},
};
const int melodyB[4][8] = {
    {12, -1, 11, 10, 11, -1, 10, -1},
    {10, -1, 9, -1, 8, 9, 10, -1},
    {11, -1, 12, -1, 13, -1, 12, 11},
    {10, -1, -1, -1, -1, -1, 8, -1},
};

Stereo music() {
    const double bar = 4.0;  // 60 beats a minute
    const int bars = 44;     // 176 s; the last bar's chord leads back into the first
    Stereo out((size_t)(bars * bar * SR));
    Rng rng(2468013);
    for (int b = 0; b < bars; ++b) {
        double t0 = b * bar;
        int c = b % 4;
        // 0 opening, 1 melody A, 2 melody B, 3 quiet middle, 4 closing.
        int section = b < 4 ? 0 : b < 12 ? 1 : b < 20 ? 2 : b < 28 ? 3 : b < 36 ? 1 : b < 42 ? 2 : 4;
        double padLevel = section == 3 ? 0.8 : 1.0;
        for (int k = 0; k < 4; ++k) padNote(out, t0, chords[c][k] + 12, bar, padLevel, 1.4, 1.6);
        if (section == 1 || section == 2) bassNote(out, t0, bassRoots[c], 3.6, 1.0);
        if (section == 3 && b % 2 == 0) bassNote(out, t0, bassRoots[c], 3.6, 0.7);
        if (section == 1 || section == 2) {
            const int(*mel)[8] = section == 1 ? melodyA : melodyB;
            for (int e = 0; e < 8; ++e) {
                int d = mel[c][e];
                if (d < 0) continue;
                double when = t0 + e * 0.5 + (rng.next() - 0.5) * 0.02;
                double vel = 0.75 + 0.25 * rng.next() + (e == 0 ? 0.1 : 0);
                pluck(out, when, scaleNote(d), vel, 3.2, (float)(0.15 * (d - 9) / 4.0), rng);
            }
        }
        // Arpeggios in the opening, the middle and the closing, and softly under the second
        // round of the first melody.
        if (section == 3 || section == 0 || section == 4 || (section == 1 && b >= 28)) {
            double vel = section == 3 ? 0.55 : 0.35;
            for (int e = 0; e < 8; ++e) {
                int note = chords[c][e % 4] + 12 + (e >= 4 ? 12 : 0);
                double when = t0 + e * 0.5 + (rng.next() - 0.5) * 0.015;
                pluck(out, when, note, vel * (0.8 + 0.2 * rng.next()), 2.5, e % 2 ? 0.45f : -0.45f, rng);
            }
        }
        if (section == 2 || section == 3 || (section == 1 && b >= 28)) {
            int note = chords[c][(b / 4) % 4] + 24;
            bell(out, t0 + 1.0, note, 0.55, 0.9, 0.35f);
            if (b % 2) bell(out, t0 + 3.0, note + 7, 0.4, 0.8, -0.35f);
        }
    }
    reverb(out, 0.32f, 0.84f, 0.3f);
    dcBlock(out);
    normalise(out, 0.84);  // -1.5 dBFS
    return out;
}

Stereo intro() {
    const double length = 4.1;
    Stereo out((size_t)(length * SR));
    Rng rng(121);
    air(out, 0.0, 1.6, 0.6, rng);
    // The picture comes up: a soft D chord.
    for (int n : {62, 69, 74, 78}) padNote(out, 0.05, n, 2.2, 0.9, 0.6, 1.3);
    // The lantern drops: a harp run up the scale.
    for (int i = 0; i < 9; ++i) pluck(out, 0.18 + i * 0.075, scaleNote(5 + i), 0.45 + 0.04 * i, 2.0, -0.5f + i * 0.11f, rng);
    // It lights: a warm bell chord.
    bell(out, 1.48, 74, 0.9, 1.1, -0.2f);
    bell(out, 1.50, 81, 0.7, 1.0, 0.2f);
    bell(out, 1.53, 90, 0.35, 0.8, 0.0f);
    for (int n : {66, 71, 76, 81}) padNote(out, 1.45, n, 1.6, 0.7, 0.3, 1.2);
    // The cat blinks.
    bell(out, 2.36, 98, 0.35, 0.35, 0.5f);
    // The light blooms: a rising shimmer fading into the paper.
    for (int i = 0; i < 10; ++i) bell(out, 2.85 + i * 0.07, scaleNote(15 + i), 0.22 + 0.02 * i, 0.5, i % 2 ? 0.4f : -0.4f);
    air(out, 2.7, 1.4, 0.35, rng);
    reverb(out, 0.38f, 0.82f, 0.25f);
    dcBlock(out);
    // Fade over the last 0.6 s so the sound ends with the picture.
    size_t n = out.size(), fade = (size_t)(0.6 * SR);
    for (size_t i = n - fade; i < n; ++i) {
        double g = (double)(n - i) / fade;
        out.l[i] = (float)(out.l[i] * g * g);
        out.r[i] = (float)(out.r[i] * g * g);
    }
    normalise(out, 0.71);  // -3 dBFS
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "intro") != 0 && std::strcmp(argv[1], "music") != 0)) {
        std::fprintf(stderr, "usage: synth_sound intro|music OUT.wav\n");
        return 2;
    }
    Stereo s = std::strcmp(argv[1], "intro") == 0 ? intro() : music();
    if (!writeWav(argv[2], s)) {
        std::fprintf(stderr, "synth_sound: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("synth_sound: %s, %.2f s\n", argv[1], (double)s.size() / SR);
    return 0;
}
