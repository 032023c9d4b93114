// Reads the resources of the built programs back through the resource API, the way the
// program finds them at run time, and checks what each one must be.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>
#include <wincodec.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_clip.h"
#include "resources/resource_ids.h"
#include "resources/version.h"
#include "screens/intro_format.h"

namespace {

std::wstring exeBeside(const wchar_t* relative) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring dir = self;
    dir.erase(dir.find_last_of(L"\\/") + 1);
    return dir + relative;
}

// Both builds, from whichever test tree this runs in (win-x86_64, win-i686-tests): the x86_64 one
// and the shipped i686 one.
struct Program {
    const char* name;
    std::wstring path;
};
std::vector<Program> programs() {
    return {{"x86_64", exeBeside(L"..\\win-x86_64\\VelnariPatchSetup.exe")},
            {"i686", exeBeside(L"..\\win-i686\\VelnariPatchSetup.exe")}};
}

HMODULE openProgram(const Program& program) {
    return LoadLibraryExW(program.path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

struct Blob {
    const uint8_t* data = nullptr;
    DWORD size = 0;
};

Blob resource(HMODULE module, int id, LPCWSTR type) {
    Blob b;
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!info) return b;
    HGLOBAL handle = LoadResource(module, info);
    if (!handle) return b;
    b.data = (const uint8_t*)LockResource(handle);
    b.size = b.data ? SizeofResource(module, info) : 0;
    return b;
}

struct Picture {
    bool ok = false;
    GUID container{};
    UINT width = 0, height = 0;
    bool alphaFormat = false;
    std::vector<uint8_t> bgra;  // straight BGRA, row after row
};

Picture decode(const Blob& blob) {
    Picture p;
    IWICImagingFactory* factory = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                (void**)&factory)))
        return p;
    IStream* stream = SHCreateMemStream(blob.data, blob.size);
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    WICPixelFormatGUID format{};
    if (stream && SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) &&
        SUCCEEDED(decoder->GetContainerFormat(&p.container)) && SUCCEEDED(decoder->GetFrame(0, &frame)) &&
        SUCCEEDED(frame->GetSize(&p.width, &p.height)) && SUCCEEDED(frame->GetPixelFormat(&format)) &&
        SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
        SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                        WICBitmapPaletteTypeCustom))) {
        p.alphaFormat = format == GUID_WICPixelFormat32bppRGBA || format == GUID_WICPixelFormat32bppBGRA ||
                        format == GUID_WICPixelFormat64bppRGBA;
        p.bgra.resize((size_t)p.width * p.height * 4);
        p.ok = SUCCEEDED(converter->CopyPixels(nullptr, p.width * 4, (UINT)p.bgra.size(), p.bgra.data()));
    }
    if (converter) converter->Release();
    if (frame) frame->Release();
    if (decoder) decoder->Release();
    if (stream) stream->Release();
    factory->Release();
    return p;
}

uint8_t alphaAt(const Picture& p, UINT x, UINT y) { return p.bgra[((size_t)y * p.width + x) * 4 + 3]; }

// The frame header of a JPEG file says how it is coded: baseline is SOF0.
bool isBaselineJpeg(const uint8_t* j, uint32_t n) {
    if (n < 4 || j[0] != 0xFF || j[1] != 0xD8 || j[n - 2] != 0xFF || j[n - 1] != 0xD9) return false;
    for (uint32_t at = 2; at + 4 <= n;) {
        if (j[at] != 0xFF) return false;
        uint8_t marker = j[at + 1];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker == 0xC0;
        at += 2 + ((j[at + 2] << 8) | j[at + 3]);
    }
    return false;
}

// Walks an MP3 file frame by frame from its first byte (no tag in front, no gaps).
struct Mp3Walk {
    bool ok = false;
    int frames = 0;
    bool all44100 = true, allStereo = true, all192 = true;
    double seconds() const { return frames * 1152.0 / 44100; }
};
Mp3Walk walkMp3(const Blob& b) {
    static const int kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int rates[4] = {44100, 48000, 32000, 0};
    Mp3Walk w;
    DWORD at = 0;
    while (at + 4 <= b.size) {
        const uint8_t* h = b.data + at;
        if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return w;
        bool mpeg1Layer3 = (h[1] & 0x1E) == 0x1A;
        int rate = kbps[h[2] >> 4], hz = rates[(h[2] >> 2) & 3], padding = (h[2] >> 1) & 1;
        if (!mpeg1Layer3 || !rate || !hz) return w;
        w.all44100 &= hz == 44100;
        w.all192 &= rate == 192;
        w.allStereo &= (h[3] >> 6) != 3;
        at += 144 * rate * 1000 / hz + padding;
        ++w.frames;
    }
    w.ok = at == b.size && w.frames > 0;
    return w;
}

class Resources : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    static void TearDownTestSuite() { CoUninitialize(); }
};

TEST_F(Resources, PicturesHaveTheirFormatsAndSizes) {
    struct Want {
        int id;
        const char* name;
        bool png;
        UINT width, height;
    } wants[] = {
        {IDR_KEYART, "key art", false, 2560, 1440}, {IDR_LOGO_SC, "logo sc", true, 1280, 720},
        {IDR_LOGO_TC, "logo tc", true, 1280, 720},  {IDR_BANNER, "banner", true, 1600, 404},
        {IDR_CAT_A, "cat a", true, 256, 256},       {IDR_CAT_B, "cat b", true, 256, 256},
    };
    for (const Program& program : programs()) {
        HMODULE module = openProgram(program);
        ASSERT_TRUE(module) << program.name;
        for (const Want& w : wants) {
            SCOPED_TRACE(std::string(w.name) + " in the " + program.name + " build");
            Blob blob = resource(module, w.id, RT_RCDATA);
            ASSERT_GT(blob.size, 0u);
            Picture p = decode(blob);
            ASSERT_TRUE(p.ok);
            EXPECT_EQ(p.container, w.png ? GUID_ContainerFormatPng : GUID_ContainerFormatJpeg);
            EXPECT_EQ(p.width, w.width);
            EXPECT_EQ(p.height, w.height);
            if (w.png) {
                // Stored with alpha, and the alpha is used: the corners are see-through.
                EXPECT_TRUE(p.alphaFormat);
                EXPECT_EQ(alphaAt(p, 0, 0), 0);
                EXPECT_EQ(alphaAt(p, p.width - 1, p.height - 1), 0);
            }
        }
        FreeLibrary(module);
    }
}

TEST_F(Resources, IntroFilmIs121BaselineFramesEndingNearWhite) {
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.name);
        HMODULE module = openProgram(program);
        ASSERT_TRUE(module);
        Blob blob = resource(module, IDR_INTRO_FILM, RT_RCDATA);
        IntroFilm film;
        ASSERT_TRUE(acceptIntroResource(blob.data, blob.size, film));
        EXPECT_EQ(film.frameCount, 121);
        EXPECT_EQ(film.fps, 30);
        uint32_t expectedOffset = 12 + 8 * 121;
        for (int i = 0; i < film.frameCount; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const uint8_t* bytes = nullptr;
            uint32_t length = 0;
            ASSERT_TRUE(introFrameBytes(film, i, &bytes, &length));
            // Back to back in table order, the last one ending the resource.
            EXPECT_EQ((uint32_t)(bytes - blob.data), expectedOffset);
            expectedOffset += length;
            EXPECT_GE(length, 18000u);
            EXPECT_LE(length, 46000u);
            EXPECT_TRUE(isBaselineJpeg(bytes, length));
            if (i % 10 != 0 && i != film.frameCount - 1) continue;  // every tenth and the last decode
            Picture p = decode(Blob{bytes, length});
            ASSERT_TRUE(p.ok);
            EXPECT_EQ(p.width, 1920u);
            EXPECT_EQ(p.height, 1080u);
            if (i == film.frameCount - 1) {
                // The still that hands over to the near-white veil.
                double sum[3] = {};
                for (size_t k = 0; k < p.bgra.size(); k += 4)
                    for (int c = 0; c < 3; ++c) sum[c] += p.bgra[k + c];
                for (int c = 0; c < 3; ++c) EXPECT_GT(sum[c] / (p.bgra.size() / 4), 245.0) << "channel " << c;
            }
        }
        EXPECT_EQ(expectedOffset, blob.size);
        FreeLibrary(module);
    }
}

TEST_F(Resources, SoundsAre192KbpsStereoMp3AndDecodeToTheirLengths) {
    struct Want {
        int id;
        const char* name;
        double minSeconds, maxSeconds;
    } wants[] = {{IDR_INTRO_SOUND, "intro sound", 4.0, 4.25}, {IDR_MUSIC, "music", 175.9, 176.3}};
    for (const Program& program : programs()) {
        HMODULE module = openProgram(program);
        ASSERT_TRUE(module) << program.name;
        for (const Want& w : wants) {
            SCOPED_TRACE(std::string(w.name) + " in the " + program.name + " build");
            Mp3Walk walk = walkMp3(resource(module, w.id, RT_RCDATA));
            ASSERT_TRUE(walk.ok);
            EXPECT_TRUE(walk.all44100);
            EXPECT_TRUE(walk.allStereo);
            EXPECT_TRUE(walk.all192);
            EXPECT_GE(walk.seconds(), w.minSeconds);
            EXPECT_LE(walk.seconds(), w.maxSeconds);

            // The program plays what its own decoder makes of them, so that too must last as
            // long as the film and the loop, and must be audible without being clipped flat.
            Blob blob = resource(module, w.id, RT_RCDATA);
            AudioClip clip;
            ASSERT_TRUE(decodeClip(blob.data, blob.size, clip));
            ASSERT_EQ(clip.samples.size(), (size_t)clip.frames * 2);
            double seconds = clip.frames / (double)audioSampleRate;
            EXPECT_GE(seconds, w.minSeconds);
            EXPECT_LE(seconds, w.maxSeconds);
            double energy = 0;
            int peak = 0;
            for (int16_t s : clip.samples) {
                energy += (double)s * s;
                peak = std::max(peak, std::abs((int)s));
            }
            EXPECT_GT(std::sqrt(energy / clip.samples.size()), 300.0);
            EXPECT_LT(peak, 32767);
        }
        FreeLibrary(module);
    }
}

TEST_F(Resources, IconGroupHasEverySizeTheShellAsksFor) {
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.name);
        HMODULE module = openProgram(program);
        ASSERT_TRUE(module);
        Blob group = resource(module, IDI_APP, RT_GROUP_ICON);
        ASSERT_GE(group.size, 6u);
        WORD count = 0;
        std::memcpy(&count, group.data + 4, 2);
        ASSERT_EQ(group.size, 6u + 14u * count);
        std::vector<int> sizes;
        for (WORD i = 0; i < count; ++i) {
            const uint8_t* entry = group.data + 6 + 14 * i;
            int width = entry[0] ? entry[0] : 256, height = entry[1] ? entry[1] : 256;
            EXPECT_EQ(width, height);
            WORD bits = 0, id = 0;
            std::memcpy(&bits, entry + 6, 2);
            std::memcpy(&id, entry + 12, 2);
            EXPECT_EQ(bits, 32) << "icon " << width;
            EXPECT_GT(resource(module, id, RT_ICON).size, 0u) << "icon " << width;
            sizes.push_back(width);
        }
        std::sort(sizes.begin(), sizes.end());
        EXPECT_EQ(sizes, (std::vector<int>{16, 20, 24, 32, 40, 48, 64, 256}));
        FreeLibrary(module);
    }
}

// The version the build was given: ctest passes the build tree's VELNARI_VERSION; run by hand,
// the version this test program was built with.
std::string givenVersion() {
    const char* given = getenv("VELNARI_VERSION");
    return given && *given ? given : VELNARI_VERSION_TEXT;
}

TEST_F(Resources, ManifestAndVersionBlock) {
    std::string text = givenVersion();
    unsigned numbers[4] = {};
    ASSERT_EQ(sscanf(text.c_str(), "%u.%u.%u.%u", &numbers[0], &numbers[1], &numbers[2], &numbers[3]), 4) << text;
    std::wstring wide(text.begin(), text.end());
    std::string manifestIdentity = "name=\"Halden.VelnariPatchSetup\" version=\"" + text + "\"";
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.name);
        HMODULE module = openProgram(program);
        ASSERT_TRUE(module);
        Blob manifest = resource(module, 1, RT_MANIFEST);
        std::string text((const char*)manifest.data, manifest.size);
        for (const char* part :
             {manifestIdentity.c_str(), "level=\"asInvoker\"",
              "PerMonitorV2, PerMonitor", "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
              "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
              "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
            EXPECT_NE(text.find(part), std::string::npos) << part;

        Blob version = resource(module, 1, RT_VERSION);
        ASSERT_GT(version.size, 0u);
        std::vector<uint8_t> copy(version.data, version.data + version.size);
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(copy.data(), L"\\", (void**)&fixed, &length));
        EXPECT_EQ(fixed->dwFileVersionMS, numbers[0] << 16 | numbers[1]);
        EXPECT_EQ(fixed->dwFileVersionLS, numbers[2] << 16 | numbers[3]);
        EXPECT_EQ(fixed->dwProductVersionMS, numbers[0] << 16 | numbers[1]);
        EXPECT_EQ(fixed->dwProductVersionLS, numbers[2] << 16 | numbers[3]);
        struct {
            const wchar_t* key;
            const wchar_t* value;
        } strings[] = {
            {L"CompanyName", L"HALDEN GAMES"},
            {L"ProductName", L"\u7EB8\u706F\u7B3C\u4E0E\u767D\u732B \u8865\u4E01\u5B89\u88C5\u7A0B\u5E8F"},
            {L"FileDescription", L"\u7EB8\u706F\u7B3C\u4E0E\u767D\u732B \u8865\u4E01\u5B89\u88C5\u7A0B\u5E8F"},
            {L"FileVersion", wide.c_str()},
            {L"ProductVersion", wide.c_str()},
        };
        for (const auto& s : strings) {
            std::wstring path = std::wstring(L"\\StringFileInfo\\080404B0\\") + s.key;
            wchar_t* value = nullptr;
            ASSERT_TRUE(VerQueryValueW(copy.data(), path.c_str(), (void**)&value, &length));
            EXPECT_EQ(std::wstring(value), s.value);
        }
        FreeLibrary(module);
    }
}

}  // namespace
