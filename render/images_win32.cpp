// Pictures decoded with WIC straight from the resource bytes into bitmaps of the current target.
#include "render/images_win32.h"

#include <shlwapi.h>

#include <cmath>
#include <vector>

#include "core/app_state.h"
#include "render/draw_math.h"
#include "render/picture_scale.h"
#include "render/render_context_win32.h"
#include "resources/resource_ids.h"

ID2D1Bitmap* imgKeyArt = nullptr;
ID2D1Bitmap* imgLogoSc = nullptr;
ID2D1Bitmap* imgLogoTc = nullptr;
ID2D1Bitmap* imgBanner = nullptr;
ID2D1Bitmap* imgMascotA = nullptr;
ID2D1Bitmap* imgMascotB = nullptr;
ID2D1Bitmap* introFrameBitmap = nullptr;

namespace {

// A picture's decoded pixels, kept for the life of the process, and its shrunk copy on the
// current target.
struct ShrunkPicture {
    std::vector<uint8_t> pixels;  // premultiplied BGRA
    int width = 0, height = 0;
    ID2D1Bitmap* shrunk = nullptr;
    int shrunkWidth = 0, shrunkHeight = 0;
};

ShrunkPicture mascotPictures[2];

// The first frame of encoded bytes, converted to premultiplied BGRA; empty when the bytes do
// not decode. Both the bitmaps of the target and the kept pixels come from it.
struct ConvertedFrame {
    IStream* stream = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;  // null unless every step succeeded

    ConvertedFrame(const void* data, size_t size) {
        if (!data || size == 0 || size > 0xFFFFFFFFu || !renderContext.wicFactory) return;
        stream = SHCreateMemStream((const BYTE*)data, (UINT)size);
        IWICFormatConverter* made = nullptr;
        if (stream &&
            SUCCEEDED(renderContext.wicFactory->CreateDecoderFromStream(stream, nullptr,
                                                                         WICDecodeMetadataCacheOnDemand, &decoder)) &&
            SUCCEEDED(decoder->GetFrame(0, &frame)) &&
            SUCCEEDED(renderContext.wicFactory->CreateFormatConverter(&made))) {
            if (SUCCEEDED(made->Initialize(frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                           WICBitmapPaletteTypeCustom)))
                converter = made;
            else
                made->Release();
        }
    }
    ~ConvertedFrame() {
        if (converter) converter->Release();
        if (frame) frame->Release();
        if (decoder) decoder->Release();
        if (stream) stream->Release();
    }
    ConvertedFrame(const ConvertedFrame&) = delete;
    ConvertedFrame& operator=(const ConvertedFrame&) = delete;
};

// Decodes resource bytes into premultiplied BGRA pixels; false when they do not decode.
bool decodePixels(const void* data, size_t size, ShrunkPicture& into) {
    ConvertedFrame decoded(data, size);
    UINT w = 0, h = 0;
    bool ok = decoded.converter && SUCCEEDED(decoded.converter->GetSize(&w, &h)) && w > 0 && h > 0 && w <= 4096 &&
              h <= 4096;
    if (ok) {
        into.pixels.assign((size_t)w * h * 4, 0);
        ok = SUCCEEDED(decoded.converter->CopyPixels(nullptr, w * 4, (UINT)into.pixels.size(), into.pixels.data()));
    }
    into.width = ok ? (int)w : 0;
    into.height = ok ? (int)h : 0;
    if (!ok) into.pixels.clear();
    return ok;
}

ID2D1Bitmap* bitmapOfPixels(const std::vector<uint8_t>& pixels, int width, int height) {
    if (!renderContext.target || pixels.empty()) return nullptr;
    ID2D1Bitmap* bitmap = nullptr;
    D2D1_BITMAP_PROPERTIES props =
        D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    if (FAILED(renderContext.target->CreateBitmap(D2D1::SizeU(width, height), pixels.data(), width * 4, props,
                                                  &bitmap)))
        return nullptr;
    return bitmap;
}

}  // namespace

ID2D1Bitmap* decodeImage(const void* data, size_t size) {
    ConvertedFrame decoded(data, size);
    ID2D1Bitmap* bitmap = nullptr;
    if (decoded.converter && renderContext.target &&
        FAILED(renderContext.target->CreateBitmapFromWicBitmap(decoded.converter, nullptr, &bitmap)))
        bitmap = nullptr;
    return bitmap;
}

void loadImageResources() {
    struct Entry {
        int id;
        ID2D1Bitmap** bitmap;
    } entries[] = {
        {IDR_KEYART, &imgKeyArt}, {IDR_LOGO_SC, &imgLogoSc}, {IDR_LOGO_TC, &imgLogoTc},
        {IDR_BANNER, &imgBanner}, {IDR_CAT_A, &imgMascotA},  {IDR_CAT_B, &imgMascotB},
    };
    HMODULE module = GetModuleHandleW(nullptr);
    for (const Entry& e : entries) {
        HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(e.id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
        if (!info) continue;
        HGLOBAL handle = LoadResource(module, info);
        const void* data = handle ? LockResource(handle) : nullptr;
        DWORD size = SizeofResource(module, info);
        if (!data) continue;
        // A bitmap left from an earlier target would leak and belong to the wrong device.
        if (*e.bitmap) (*e.bitmap)->Release();
        // The mascots are decoded once for the process: each target's bitmap comes from their pixels.
        ShrunkPicture* picture = e.id == IDR_CAT_A ? &mascotPictures[0] : e.id == IDR_CAT_B ? &mascotPictures[1] : nullptr;
        if (picture && picture->pixels.empty()) decodePixels(data, size, *picture);
        *e.bitmap = picture ? bitmapOfPixels(picture->pixels, picture->width, picture->height) : decodeImage(data, size);
    }
    releaseShrunkPictures();
    app.introShownFrame = -1;
}

void releaseShrunkPictures() {
    for (ShrunkPicture& picture : mascotPictures) {
        if (picture.shrunk) picture.shrunk->Release();
        picture.shrunk = nullptr;
        picture.shrunkWidth = picture.shrunkHeight = 0;
    }
}

void drawMascotFit(bool second, const D2D1_RECT_F& rect, float opacity) {
    // The summary panel shows the second picture where there is one.
    ID2D1Bitmap* full = second && imgMascotB ? imgMascotB : imgMascotA;
    ShrunkPicture& picture = mascotPictures[second && imgMascotB ? 1 : 0];
    if (!full || !renderContext.target) return;
    D2D1_SIZE_F size = full->GetSize();
    RectF fitted = bitmapFitRect(size.width, size.height, {rect.left, rect.top, rect.right, rect.bottom}, false, 0.5f);
    const D2D1_RECT_F dest = D2D1::RectF(fitted.left, fitted.top, fitted.right, fitted.bottom);

    // The pixels the picture covers on the target, whatever the canvas scale, sheet pop-in or
    // rotation in the transform.
    D2D1_MATRIX_3X2_F m;
    renderContext.target->GetTransform(&m);
    int w = (int)std::lround((dest.right - dest.left) * std::hypot(m._11, m._12));
    int h = (int)std::lround((dest.bottom - dest.top) * std::hypot(m._21, m._22));
    ID2D1Bitmap* drawn = full;
    if (w >= 1 && h >= 1 && w < picture.width && h < picture.height) {
        if (!picture.shrunk || picture.shrunkWidth != w || picture.shrunkHeight != h) {
            if (picture.shrunk) picture.shrunk->Release();
            picture.shrunk = bitmapOfPixels(shrinkPixels(picture.pixels, picture.width, picture.height, w, h), w, h);
            picture.shrunkWidth = picture.shrunk ? w : 0;
            picture.shrunkHeight = picture.shrunk ? h : 0;
        }
        if (picture.shrunk) drawn = picture.shrunk;
    }
    renderContext.target->DrawBitmap(drawn, dest, opacity, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
}
