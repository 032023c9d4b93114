// Pictures decoded with WIC straight from the resource bytes into bitmaps of the current target.
#include "render/images_win32.h"

#include <shlwapi.h>

#include "core/app_state.h"
#include "render/render_context_win32.h"
#include "resources/resource_ids.h"

ID2D1Bitmap* imgKeyArt = nullptr;
ID2D1Bitmap* imgLogoSc = nullptr;
ID2D1Bitmap* imgLogoTc = nullptr;
ID2D1Bitmap* imgBanner = nullptr;
ID2D1Bitmap* imgMascotA = nullptr;
ID2D1Bitmap* imgMascotB = nullptr;
ID2D1Bitmap* introFrameBitmap = nullptr;

ID2D1Bitmap* decodeImage(const void* data, size_t size) {
    if (!data || size == 0 || size > 0xFFFFFFFFu || !renderContext.wicFactory) return nullptr;
    IStream* stream = SHCreateMemStream((const BYTE*)data, (UINT)size);
    if (!stream) return nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    ID2D1Bitmap* bitmap = nullptr;
    if (SUCCEEDED(renderContext.wicFactory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand,
                                                                     &decoder)) &&
        SUCCEEDED(decoder->GetFrame(0, &frame)) &&
        SUCCEEDED(renderContext.wicFactory->CreateFormatConverter(&converter)) &&
        SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                        WICBitmapPaletteTypeCustom)) &&
        renderContext.target) {
        if (FAILED(renderContext.target->CreateBitmapFromWicBitmap(converter, nullptr, &bitmap))) bitmap = nullptr;
    }
    if (converter) converter->Release();
    if (frame) frame->Release();
    if (decoder) decoder->Release();
    stream->Release();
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
        *e.bitmap = decodeImage(data, size);
    }
    app.introShownFrame = -1;
}
