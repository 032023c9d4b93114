// Probe of Wine's DirectWrite, built for both architectures: where a text layout puts its baseline
// when it snaps it to the pixel grid under a scale, as the program's canvas does at 1280x720 (2/3).
//   textsnap      prints, for the header's language label (17 px bold "简中" centred in 91x46),
//                 each layout origin and the baseline the layout hands its renderer, in float bits
// Same inputs, same float bits in: Wine's 32-bit DirectWrite snaps in x87 extended precision and
// hands back 67.5 (45 pixels), its 64-bit side 67.4999924 (44.999995 pixels), which the glyph
// rasteriser then puts one pixel higher. So the shipped program and the x86_64 build draw that
// label, and every text at that scale whose snapped baseline lands on such a value, 1 px apart.
#include <windows.h>
#include <dwrite.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

const float canvasScale = 1280.0f / 1920.0f;

uint32_t bitsOf(float f) {
    uint32_t u;
    memcpy(&u, &f, sizeof u);
    return u;
}

// Reports a scaled, pixel-snapping surface and keeps the baseline of the last run drawn.
struct BaselineRecorder : IDWriteTextRenderer {
    float baselineY = 0;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE IsPixelSnappingDisabled(void*, BOOL* disabled) override {
        *disabled = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentTransform(void*, DWRITE_MATRIX* m) override {
        *m = {canvasScale, 0, 0, canvasScale, 0, 0};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelsPerDip(void*, FLOAT* pixels) override {
        *pixels = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawGlyphRun(void*, FLOAT, FLOAT y, DWRITE_MEASURING_MODE, const DWRITE_GLYPH_RUN*,
                                           const DWRITE_GLYPH_RUN_DESCRIPTION*, IUnknown*) override {
        baselineY = y;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawUnderline(void*, FLOAT, FLOAT, const DWRITE_UNDERLINE*, IUnknown*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawStrikethrough(void*, FLOAT, FLOAT, const DWRITE_STRIKETHROUGH*, IUnknown*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawInlineObject(void*, FLOAT, FLOAT, IDWriteInlineObject*, BOOL, BOOL,
                                               IUnknown*) override {
        return S_OK;
    }
};

}  // namespace

int wmain() {
    IDWriteFactory* factory = nullptr;
    IDWriteTextFormat* format = nullptr;
    IDWriteTextLayout* layout = nullptr;
    if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory), (IUnknown**)&factory)) ||
        FAILED(factory->CreateTextFormat(L"Noto Sans CJK SC", nullptr, DWRITE_FONT_WEIGHT_BOLD,
                                         DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, 17, L"zh-cn", &format)) ||
        FAILED(factory->CreateTextLayout(L"\u7B80\u4E2D", 2, format, 91, 46, &layout))) {
        printf("no DirectWrite layout\n");
        return 1;
    }
    layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
    layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    printf("%d-bit DirectWrite\n", (int)(sizeof(void*) * 8));
    BaselineRecorder recorder;
    // The header's label sits at y = 37; the rest of one device pixel around it.
    for (int step = 0; step <= 24; step++) {
        float y = 37 + step / 16.0f;
        layout->Draw(nullptr, &recorder, 1541, y);
        printf("origin %08x (%.4f) -> baseline %08x (%.7f), %.7f pixels\n", (unsigned)bitsOf(y), y,
               (unsigned)bitsOf(recorder.baselineY), recorder.baselineY, (double)recorder.baselineY * 1280 / 1920);
    }
    layout->Release();
    format->Release();
    factory->Release();
    return 0;
}
