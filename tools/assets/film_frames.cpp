// film_frames LAYERS OUT [FIRST LAST]
// Composes the intro film from pre-drawn layers (PAM files, in LAYERS) and writes
// frame_000.jpg ... frame_120.jpg into OUT as baseline JPEG through cjpeg.
//
// The film, 121 frames at 30 fps: out of the near-white veil comes a blushing paper
// ground; the lantern drops in on its cord and swings, the white cat appears beside it and
// blinks, the lantern lights, the publisher's name shows, and the light blooms back into
// the near-white paper on which the program's veil takes over. Every value is a pure
// function of the frame index, so the output is the same on every run.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int W = 1920, H = 1080, FRAMES = 121, FPS = 30;
// Every frame's JPEG should land in this size window (bytes); the quality is searched.
constexpr long minBytes = 19000, maxBytes = 44000;

struct Image {  // premultiplied RGBA, 0..1
    int w = 0, h = 0;
    std::vector<float> px;
};

bool readPam(const std::string& path, Image& img) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char line[256];
    int depth = 0, maxval = 0;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "ENDHDR", 6) == 0) break;
        std::sscanf(line, "WIDTH %d", &img.w);
        std::sscanf(line, "HEIGHT %d", &img.h);
        std::sscanf(line, "DEPTH %d", &depth);
        std::sscanf(line, "MAXVAL %d", &maxval);
    }
    bool ok = img.w > 0 && img.h > 0 && (depth == 3 || depth == 4) && maxval == 255;
    size_t count = ok ? (size_t)img.w * img.h : 0;
    std::vector<uint8_t> raw(count * depth);
    ok = ok && std::fread(raw.data(), 1, raw.size(), f) == raw.size();
    std::fclose(f);
    if (!ok) return false;
    img.px.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &raw[i * depth];
        float a = depth == 4 ? p[3] / 255.f : 1.f;
        img.px[i * 4] = p[0] / 255.f * a;
        img.px[i * 4 + 1] = p[1] / 255.f * a;
        img.px[i * 4 + 2] = p[2] / 255.f * a;
        img.px[i * 4 + 3] = a;
    }
    return true;
}

// Bilinear sample; outside the picture is transparent.
inline void sample(const Image& s, float x, float y, float out[4]) {
    x -= 0.5f;
    y -= 0.5f;
    int x0 = (int)std::floor(x), y0 = (int)std::floor(y);
    float fx = x - x0, fy = y - y0;
    out[0] = out[1] = out[2] = out[3] = 0;
    for (int j = 0; j < 2; ++j) {
        int yy = y0 + j;
        if (yy < 0 || yy >= s.h) continue;
        float wy = j ? fy : 1 - fy;
        for (int i = 0; i < 2; ++i) {
            int xx = x0 + i;
            if (xx < 0 || xx >= s.w) continue;
            float wgt = wy * (i ? fx : 1 - fx);
            const float* p = &s.px[((size_t)yy * s.w + xx) * 4];
            out[0] += p[0] * wgt;
            out[1] += p[1] * wgt;
            out[2] += p[2] * wgt;
            out[3] += p[3] * wgt;
        }
    }
}

struct Affine {  // X = a x + c y + e, Y = b x + d y + f
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    Affine then(const Affine& o) const {  // apply this, then o
        return {o.a * a + o.c * b, o.b * a + o.d * b, o.a * c + o.c * d, o.b * c + o.d * d, o.a * e + o.c * f + o.e,
                o.b * e + o.d * f + o.f};
    }
    Affine inverse() const {
        double det = a * d - b * c;
        Affine r{d / det, -b / det, -c / det, a / det, 0, 0};
        r.e = -(r.a * e + r.c * f);
        r.f = -(r.b * e + r.d * f);
        return r;
    }
    void map(double x, double y, double& X, double& Y) const {
        X = a * x + c * y + e;
        Y = b * x + d * y + f;
    }
};
Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
Affine scale(double s) { return {s, 0, 0, s, 0, 0}; }
Affine rotate(double degrees) {
    double r = degrees * M_PI / 180, cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
}

struct Frame {
    std::vector<float> rgb = std::vector<float>((size_t)W * H * 3);
};

// Draws sprite `s` placed by `toScreen` (sprite pixels -> screen) at opacity `alpha`.
void drawSprite(Frame& fr, const Image& s, const Affine& toScreen, float alpha) {
    if (alpha <= 0.002f) return;
    double xs[4], ys[4];
    toScreen.map(0, 0, xs[0], ys[0]);
    toScreen.map(s.w, 0, xs[1], ys[1]);
    toScreen.map(0, s.h, xs[2], ys[2]);
    toScreen.map(s.w, s.h, xs[3], ys[3]);
    int x0 = std::max(0, (int)std::floor(*std::min_element(xs, xs + 4)) - 1);
    int x1 = std::min(W, (int)std::ceil(*std::max_element(xs, xs + 4)) + 1);
    int y0 = std::max(0, (int)std::floor(*std::min_element(ys, ys + 4)) - 1);
    int y1 = std::min(H, (int)std::ceil(*std::max_element(ys, ys + 4)) + 1);
    Affine inv = toScreen.inverse();
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            double u, v;
            inv.map(x + 0.5, y + 0.5, u, v);
            float p[4];
            sample(s, (float)u, (float)v, p);
            if (p[3] <= 0) continue;
            float* o = &fr.rgb[((size_t)y * W + x) * 3];
            float k = 1 - p[3] * alpha;
            o[0] = o[0] * k + p[0] * alpha;
            o[1] = o[1] * k + p[1] * alpha;
            o[2] = o[2] * k + p[2] * alpha;
        }
    }
}

double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
double smooth(double a, double b, double t) {
    double x = clamp01((t - a) / (b - a));
    return x * x * (3 - 2 * x);
}
double easeOutCubic(double x) {
    x = clamp01(x);
    return 1 - (1 - x) * (1 - x) * (1 - x);
}

// Deterministic hash noise in [-1, 1].
inline float noise(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return (h & 0xFFFF) / 32767.5f - 1.f;
}

struct Layers {
    Image bg, lantern, cat, catBlink, fish, wordmark;
};

// World: the 1920 x 1080 picture; the camera slowly pushes in towards the middle.
void renderFrame(const Layers& L, int index, std::vector<uint8_t>& out) {
    double t = (double)index / FPS;
    Frame fr;

    double push = 1 + 0.055 * smooth(0, 4.0, t);
    Affine camera = translate(-960, -560).then(scale(push)).then(translate(960, 560));
    Affine bgCamera = translate(-960, -560).then(scale(1 + (push - 1) * 0.5)).then(translate(960, 560));

    // Paper ground, drawn at 1.1 x for the push-in.
    {
        Affine place = scale(1920.0 / L.bg.w).then(bgCamera);
        Affine inv = place.inverse();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                double u, v;
                inv.map(x + 0.5, y + 0.5, u, v);
                u = std::min(std::max(u, 0.5), L.bg.w - 0.5);
                v = std::min(std::max(v, 0.5), L.bg.h - 0.5);
                float p[4];
                sample(L.bg, (float)u, (float)v, p);
                float* o = &fr.rgb[((size_t)y * W + x) * 3];
                o[0] = p[0];
                o[1] = p[1];
                o[2] = p[2];
            }
    }

    // The lantern drops in on its cord (0.1 .. 1.2 s) and swings to rest about its hook.
    double drop = easeOutCubic((t - 0.1) / 1.1);
    double settle = t - 0.55;
    double swing = settle > 0 ? 6.5 * std::exp(-1.1 * settle) * std::sin(2 * M_PI * 0.62 * settle) : 0;
    const double lanternW = 400, hookX = 700, hookY = 40;
    Affine lanternPlace = scale(lanternW / L.lantern.w)
                              .then(translate(-lanternW / 2, 0))
                              .then(rotate(swing))
                              .then(translate(hookX, hookY - 720 * (1 - drop)))
                              .then(camera);
    // Light: dim while it drops, lit at 1.45 .. 2.0 s with a flicker, then it blooms.
    double lit = 0.22 + 0.78 * smooth(1.45, 2.0, t);
    lit *= 1 + 0.06 * std::sin(t * 23) * smooth(1.45, 1.7, t) * (1 - smooth(2.0, 2.3, t));
    double bloom = smooth(2.75, 3.85, t);
    double gx, gy;
    lanternPlace.map(L.lantern.w / 2.0, L.lantern.h * 350.0 / 720, gx, gy);

    // Warm light around the lantern, behind the lantern itself (screen blend).
    {
        double radius = (300 + 900 * bloom) * push;
        float strength = (float)(0.75 * lit + 0.35 * bloom);
        const float warm[3] = {1.0f, 0.84f, 0.60f};
        int r = (int)(radius * 2.2);
        for (int y = std::max(0, (int)gy - r); y < std::min(H, (int)gy + r); ++y)
            for (int x = std::max(0, (int)gx - r); x < std::min(W, (int)gx + r); ++x) {
                double d2 = ((x - gx) * (x - gx) + (y - gy) * (y - gy)) / (radius * radius);
                float g = strength * (float)std::exp(-d2 * 1.6);
                float* o = &fr.rgb[((size_t)y * W + x) * 3];
                for (int c = 0; c < 3; ++c) o[c] = 1 - (1 - o[c]) * (1 - g * warm[c]);
            }
    }

    // The cord above the hook, up to the top edge.
    {
        double topX, topY, hx, hy;
        camera.map(hookX, -10, topX, topY);
        lanternPlace.map(L.lantern.w / 2.0, 0, hx, hy);
        const float cord[3] = {0.353f, 0.243f, 0.212f};
        for (int y = std::max(0, (int)topY); y < std::min(H, (int)hy); ++y) {
            double x = topX + (hx - topX) * (y - topY) / std::max(1.0, hy - topY);
            for (int xi = (int)(x - 2); xi <= (int)(x + 2); ++xi) {
                if (xi < 0 || xi >= W) continue;
                float cover = (float)std::max(0.0, std::min(1.0, 2.6 - std::fabs(xi + 0.5 - x)));
                float* o = &fr.rgb[((size_t)y * W + xi) * 3];
                for (int c = 0; c < 3; ++c) o[c] = o[c] * (1 - cover) + cord[c] * cover;
            }
        }
    }
    drawSprite(fr, L.lantern, lanternPlace, 1);

    // The paper of the lantern glows as it is lit.
    {
        float add = (float)(0.35 * (lit - 0.22));
        double rx = 160 * push, ry = 150 * push;
        for (int y = std::max(0, (int)(gy - ry)); y < std::min(H, (int)(gy + ry)); ++y)
            for (int x = std::max(0, (int)(gx - rx)); x < std::min(W, (int)(gx + rx)); ++x) {
                double d2 = (x - gx) * (x - gx) / (rx * rx) + (y - gy) * (y - gy) / (ry * ry);
                if (d2 >= 1) continue;
                float g = add * (float)(1 - d2) * (float)(1 - d2);
                float* o = &fr.rgb[((size_t)y * W + x) * 3];
                o[0] = 1 - (1 - o[0]) * (1 - g);
                o[1] = 1 - (1 - o[1]) * (1 - g * 0.85f);
                o[2] = 1 - (1 - o[2]) * (1 - g * 0.55f);
            }
    }

    // The cat appears beside it (0.85 .. 1.6 s) and blinks once at 2.35 s.
    {
        double k = easeOutCubic((t - 0.85) / 0.75);
        double size = 470 * (0.94 + 0.06 * k);
        Affine place = scale(size / L.cat.w)
                           .then(translate(960 + (470 - size) / 2, 355 + (470 - size) + 34 * (1 - k)))
                           .then(camera);
        bool blink = t >= 2.35 && t < 2.5;
        drawSprite(fr, blink ? L.catBlink : L.cat, place, (float)clamp01((t - 0.85) / 0.45));
    }

    // Pink fish drifting down through the air.
    for (int i = 0; i < 12; ++i) {
        uint32_t k = i * 0x9E3779B1u;
        double x0 = (k % 1000) / 1000.0 * 1920;
        double speed = 90 + (k >> 10) % 80;
        double y = -80 + std::fmod(((k >> 4) % 1000) / 1000.0 * 1240 + speed * t, 1240.0);
        double x = x0 + 40 * std::sin(i + 1.3 * t) + 30 * t;
        double size = 0.45 + ((k >> 8) % 100) / 100.0 * 0.5;
        double angle = 20 + 37 * i + (15 + 4 * i) * t;
        Affine place = translate(-L.fish.w / 2.0, -L.fish.h / 2.0)
                           .then(scale(size))
                           .then(rotate(angle))
                           .then(translate(x, y))
                           .then(camera);
        drawSprite(fr, L.fish, place, (float)(0.5 + ((k >> 3) % 10) * 0.04));
    }

    // The publisher's name under the picture (1.9 .. 2.4 s).
    drawSprite(fr, L.wordmark, translate(600, 890).then(camera), (float)smooth(1.9, 2.4, t));

    // Into and out of the paper: the veil colour with a faint fibre grain, warm where the
    // light bloomed.
    double paper = std::max(1 - smooth(0.0, 0.55, t), smooth(2.95, 3.85, t));
    double warmth = 0.5 * smooth(3.2, 3.7, t) * (1 - smooth(3.7, 4.0, t) * 0.75);
    out.resize((size_t)W * H * 3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float* o = &fr.rgb[((size_t)y * W + x) * 3];
            float grain = (float)paper * (1.6f * noise(x, y, 7) + 0.9f * noise(x / 3, y, 11));
            double dx = (x - gx) / 900.0, dy = (y - gy) / 700.0;
            float w = (float)(warmth * std::exp(-(dx * dx + dy * dy)));
            const float paperRgb[3] = {253.f - 2.f * w, 253.f - 7.f * w, 253.f - 14.f * w};
            for (int c = 0; c < 3; ++c) {
                float scene = o[c] * 255.f;
                float v = (float)(scene * (1 - paper) + (paperRgb[c] + grain) * paper);
                out[((size_t)y * W + x) * 3 + c] = (uint8_t)std::lround(std::min(255.f, std::max(0.f, v)));
            }
        }
}

long fileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long)st.st_size : -1;
}

bool encode(const std::vector<uint8_t>& rgb, int quality, const std::string& path) {
    std::string cmd = "cjpeg -quality " + std::to_string(quality) + " -optimize -sample 2x2 -dct int -outfile '" +
                      path + "'";
    FILE* p = popen(cmd.c_str(), "w");
    if (!p) return false;
    std::fprintf(p, "P6\n%d %d\n255\n", W, H);
    bool ok = std::fwrite(rgb.data(), 1, rgb.size(), p) == rgb.size();
    return pclose(p) == 0 && ok;
}

// Encodes with the best quality, in steps of 8 from 64 and then of 4, whose file fits under
// the size window's top. Each attempt goes to its own file and the chosen one is renamed
// into place.
bool encodeInWindow(const std::vector<uint8_t>& rgb, const std::string& path, int& quality, long& size) {
    auto attempt = [&](int q) { return path + ".q" + std::to_string(q); };
    std::vector<int> tried;
    auto sizeAt = [&](int q) -> long {
        tried.push_back(q);
        return encode(rgb, q, attempt(q)) ? fileSize(attempt(q)) : -1;
    };
    int best = -1;
    long bestSize = 0;
    int q = 64;
    long s = sizeAt(q);
    if (s < 0) return false;
    if (s <= maxBytes) {
        best = q, bestSize = s;
        // Room to spare: go finer while it still fits.
        for (int step : {8, 4}) {
            while (bestSize < maxBytes - 9000 && best + step <= 96) {
                s = sizeAt(best + step);
                if (s < 0) return false;
                if (s > maxBytes) break;
                best += step, bestSize = s;
            }
        }
    } else {
        while (best < 0 && q - 8 >= 24) {
            q -= 8;
            s = sizeAt(q);
            if (s < 0) return false;
            if (s <= maxBytes) best = q, bestSize = s;
        }
        if (best < 0) best = q, bestSize = s;  // the coarsest tried
    }
    for (int tq : tried)
        if (tq != best) std::remove(attempt(tq).c_str());
    if (std::rename(attempt(best).c_str(), path.c_str()) != 0) return false;
    quality = best;
    size = bestSize;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: film_frames LAYERS OUT [FIRST LAST]\n");
        return 2;
    }
    std::string layers = argv[1], outDir = argv[2];
    int first = argc == 5 ? std::atoi(argv[3]) : 0, last = argc == 5 ? std::atoi(argv[4]) : FRAMES - 1;
    if (first < 0 || last >= FRAMES || first > last) return 2;
    Layers L;
    if (!readPam(layers + "/bg.pam", L.bg) || !readPam(layers + "/lantern.pam", L.lantern) ||
        !readPam(layers + "/cat.pam", L.cat) || !readPam(layers + "/cat_blink.pam", L.catBlink) ||
        !readPam(layers + "/fish.pam", L.fish) || !readPam(layers + "/wordmark.pam", L.wordmark)) {
        std::fprintf(stderr, "film_frames: cannot read the layers in %s\n", layers.c_str());
        return 1;
    }
    std::atomic<int> next{first};
    std::atomic<bool> failed{false};
    std::vector<long> sizes(FRAMES, 0);
    std::vector<int> qualities(FRAMES, 0);
    auto worker = [&] {
        std::vector<uint8_t> rgb;
        for (int i; (i = next++) <= last && !failed;) {
            renderFrame(L, i, rgb);
            char name[32];
            std::snprintf(name, sizeof name, "/frame_%03d.jpg", i);
            if (!encodeInWindow(rgb, outDir + name, qualities[i], sizes[i])) failed = true;
        }
    };
    unsigned n = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < n; ++i) threads.emplace_back(worker);
    for (auto& th : threads) th.join();
    if (failed) {
        std::fprintf(stderr, "film_frames: encoding failed\n");
        return 1;
    }
    long lo = 1L << 40, hi = 0, total = 0;
    int qlo = 100, qhi = 0;
    for (int i = first; i <= last; ++i) {
        lo = std::min(lo, sizes[i]);
        hi = std::max(hi, sizes[i]);
        total += sizes[i];
        qlo = std::min(qlo, qualities[i]);
        qhi = std::max(qhi, qualities[i]);
    }
    std::printf("film_frames: %d frames, %ld to %ld bytes (quality %d to %d), %ld in all\n", last - first + 1, lo, hi,
                qlo, qhi, total);
    for (int i = first; i <= last; ++i)
        if (sizes[i] < minBytes || sizes[i] > maxBytes)
            std::printf("film_frames: note: frame %d is %ld bytes at quality %d\n", i, sizes[i], qualities[i]);
    return 0;
}
