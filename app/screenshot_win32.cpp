// Screenshot mode: one frame of a named state into a PNG file, with no window, audio or worker.
#include <windows.h>
#include <d2d1.h>
#include <wincodec.h>

#include "app/screenshot.h"
#include "app/screenshot_state.h"
#include "core/app_state.h"
#include "core/log.h"
#include "core/options.h"
#include "location/location.h"
#include "render/images_win32.h"
#include "render/render.h"
#include "render/render_context_win32.h"
#include "screens/screens.h"

namespace {

template <class T>
void release(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// Encodes the bitmap as PNG into `path`, replacing an existing file; the first failing call's
// result, or the last call's.
HRESULT writePng(IWICBitmap* bitmap, const std::wstring& path) {
    IWICImagingFactory* wic = renderContext.wicFactory;
    if (!wic) return E_POINTER;
    IWICStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    bool fileCreated = false;
    HRESULT hr = wic->CreateStream(&stream);
    if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
    if (SUCCEEDED(hr)) fileCreated = true;
    if (SUCCEEDED(hr)) hr = wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream, WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, nullptr);
    if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
    if (SUCCEEDED(hr)) hr = frame->WriteSource(bitmap, nullptr);
    if (SUCCEEDED(hr)) hr = frame->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    release(frame);
    release(encoder);
    release(stream);
    // A half-written file would look like a picture to whoever picks it up.
    if (FAILED(hr) && fileCreated) DeleteFileW(path.c_str());
    return hr;
}

}  // namespace

int takeScreenshot() {
    screenshotMode = true;
    UINT width = options.width > 0 ? (UINT)options.width : 1920;
    UINT height = options.height > 0 ? (UINT)options.height : 1080;

    IWICBitmap* bitmap = nullptr;
    ID2D1RenderTarget* target = nullptr;
    HRESULT hr = E_POINTER;
    if (renderContext.wicFactory)
        hr = renderContext.wicFactory->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA,
                                                    WICBitmapCacheOnLoad, &bitmap);
    if (SUCCEEDED(hr) && renderContext.d2dFactory) {
        D2D1_RENDER_TARGET_PROPERTIES props = D2D1::RenderTargetProperties(
            D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
            96.0f, 96.0f, D2D1_RENDER_TARGET_USAGE_NONE, D2D1_FEATURE_LEVEL_DEFAULT);
        hr = renderContext.d2dFactory->CreateWicBitmapRenderTarget(bitmap, props, &target);
    } else if (SUCCEEDED(hr)) {
        hr = E_POINTER;
    }

    if (SUCCEEDED(hr)) {
        bindTargetResources(target);
        loadImageResources();
        buildIconGeometries();

        applyScreenshotState(options.state, discoverGame());

        HRESULT drawn = drawFrame((float)width, (float)height);
        releaseScreenshotJob();
        // A frame that did not draw would be written as an empty picture and reported as made.
        hr = FAILED(drawn) ? drawn : writePng(bitmap, options.shot);
    }
    logLine(L"shot %s -> 0x%08X", options.shot.c_str(), (unsigned)hr);

    discardDeviceResources();
    release(target);
    release(bitmap);
    return FAILED(hr) ? 1 : 0;
}
