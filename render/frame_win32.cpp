// The drawing device: the window target, the cached layer's target, and recovery from device loss.
#include <windows.h>

#include "core/app_state.h"
#include "core/log.h"
#include "core/platform.h"
#include "core/system_dlls.h"
#include "render/draw_win32.h"
#include "render/frame_timing.h"
#include "render/images_win32.h"
#include "render/render.h"
#include "render/render_context_win32.h"
#include "render/text_win32.h"

RenderContext renderContext;
ID2D1HwndRenderTarget* windowTarget = nullptr;
ID2D1BitmapRenderTarget* layerTarget = nullptr;
bool layerSheetBaked = false;
bool targetLost = false;
bool layerCacheEnabled = true;
std::vector<HitRegion> layerHitRegions;

namespace {

template <class T>
void releaseInto(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

void releaseGradientBrushes() {
    for (auto& entry : renderContext.gradientBrushes)
        if (entry.second) entry.second->Release();
    renderContext.gradientBrushes.clear();
}

// Hardware first, then whatever Direct2D offers; false when neither can be made.
bool createWindowTarget() {
    HWND window = (HWND)app.mainWindow;
    if (!window || !renderContext.d2dFactory) return false;
    RECT client;
    GetClientRect(window, &client);
    D2D1_SIZE_U size = D2D1::SizeU((UINT32)client.right, (UINT32)client.bottom);
    D2D1_RENDER_TARGET_PROPERTIES props = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_HARDWARE, D2D1::PixelFormat(DXGI_FORMAT_UNKNOWN, D2D1_ALPHA_MODE_UNKNOWN), 96, 96,
        D2D1_RENDER_TARGET_USAGE_NONE, D2D1_FEATURE_LEVEL_DEFAULT);
    D2D1_HWND_RENDER_TARGET_PROPERTIES windowProps =
        D2D1::HwndRenderTargetProperties(window, size, D2D1_PRESENT_OPTIONS_NONE);
    ID2D1HwndRenderTarget* created = nullptr;
    if (SUCCEEDED(renderContext.d2dFactory->CreateHwndRenderTarget(props, windowProps, &created)) && created) {
        logLine(L"render target: hardware");
    } else {
        created = nullptr;
        props.type = D2D1_RENDER_TARGET_TYPE_DEFAULT;
        if (FAILED(renderContext.d2dFactory->CreateHwndRenderTarget(props, windowProps, &created)) || !created)
            return false;
        logLine(L"render target: software fallback");
    }
    windowTarget = created;
    keepAltEnterForTheWindow();
    windowTarget->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    bindTargetResources(windowTarget);
    loadImageResources();
    return true;
}

}  // namespace

bool ensureLayer(float w, float h) {
    UINT32 pw = (UINT32)w, ph = (UINT32)h;
    if (layerTarget) {
        D2D1_SIZE_U size = layerTarget->GetPixelSize();
        if (size.width != pw || size.height != ph) releaseInto(layerTarget);
    }
    if (layerTarget) return true;
    if (!renderContext.target) return false;
    D2D1_PIXEL_FORMAT format = D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED);
    D2D1_SIZE_F desired = D2D1::SizeF(w, h);
    D2D1_SIZE_U desiredPixels = D2D1::SizeU(pw, ph);
    ID2D1BitmapRenderTarget* created = nullptr;
    if (FAILED(renderContext.target->CreateCompatibleRenderTarget(&desired, &desiredPixels, &format,
                                                                   D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE,
                                                                   &created)) ||
        !created)
        return false;
    layerTarget = created;
    layerTarget->SetDpi(96, 96);
    layerTarget->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
    layerDirty = true;
    return true;
}

bool createDeviceIndependentResources() {
    // Direct2D and DirectWrite are delay-loaded: load them from the system folder first, or
    // fail here as a system without them would.
    if (!loadSystemDll(L"d2d1.dll") || !loadSystemDll(L"dwrite.dll")) return false;
    if (FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory), nullptr,
                                 (void**)&renderContext.d2dFactory)))
        return false;
    if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                   (IUnknown**)&renderContext.dwriteFactory)))
        return false;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&renderContext.wicFactory))))
        return false;
    chooseFontFamilies();
    return true;
}

// Wine's Direct2D keeps its Direct3D device, with a GL context and a rendering thread, for as long
// as the factory lives. Left to process exit, that thread can be torn down while the GL driver's
// own exit handlers run, and the process dies with a segmentation fault after it has finished its
// work; releasing everything first lets the device stop in order. The device's own resources go
// first, so nothing made from a factory outlives it.
void releaseDeviceIndependentResources() {
    discardDeviceResources();
    resetTextCache();
    for (auto& entry : renderContext.textFormats)
        if (entry.second) entry.second->Release();
    renderContext.textFormats.clear();
    releaseInto(iconFish);
    releaseInto(iconHeart);
    releaseInto(iconSpade);
    releaseInto(iconFolder);
    releaseInto(iconWarning);
    releaseInto(renderContext.wicFactory);
    releaseInto(renderContext.dwriteFactory);
    releaseInto(renderContext.d2dFactory);
}

void bindTargetResources(ID2D1RenderTarget* newTarget) {
    releaseInto(renderContext.brush);
    releaseGradientBrushes();
    renderContext.target = newTarget;
    if (!newTarget) return;
    if (FAILED(newTarget->CreateSolidColorBrush(D2D1::ColorF(0, 0, 0, 1), &renderContext.brush)))
        renderContext.brush = nullptr;
    newTarget->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
}

void resizeWindowTarget(unsigned width, unsigned height) {
    if (windowTarget) windowTarget->Resize(D2D1::SizeU(width, height));
}

bool prepareWindowTarget(float& width, float& height) {
    HWND window = (HWND)app.mainWindow;
    if (!window) return false;
    // A window with no client area (minimised) has nothing to draw into: the device waits until
    // it has one, which spares a minimised start the device's cost.
    RECT client;
    GetClientRect(window, &client);
    if (client.right < 1 || client.bottom < 1) return false;
    if (!windowTarget && !createWindowTarget()) return false;
    D2D1_SIZE_U size = windowTarget->GetPixelSize();
    if (size.width != (UINT32)client.right || size.height != (UINT32)client.bottom)
        windowTarget->Resize(D2D1::SizeU((UINT32)client.right, (UINT32)client.bottom));
    width = (float)client.right;
    height = (float)client.bottom;
    return true;
}

bool hasWindowTarget() { return windowTarget != nullptr; }

HRESULT (*endDrawResultSeam)(HRESULT result) = nullptr;

HRESULT endDraw(ID2D1RenderTarget* target) {
    HRESULT hr = target->EndDraw();
    if (endDrawResultSeam) hr = endDrawResultSeam(hr);
    if (hr == (HRESULT)D2DERR_RECREATE_TARGET) {
        logLine(L"recreate target");
        targetLost = true;
    }
    return hr;
}

void finishWindowFrame() {
    if (targetLost) {
        targetLost = false;
        discardDeviceResources();
    } else if (windowTarget && (windowTarget->CheckWindowState() & D2D1_WINDOW_STATE_OCCLUDED)) {
        Sleep(30);
    }
}

void discardDeviceResources() {
    releaseInto(layerTarget);
    layerDirty = true;
    releaseInto(imgKeyArt);
    releaseInto(imgLogoSc);
    releaseInto(imgLogoTc);
    releaseInto(imgBanner);
    releaseInto(imgMascotA);
    releaseInto(imgMascotB);
    releaseShrunkPictures();
    releaseInto(introFrameBitmap);
    releaseInto(renderContext.brush);
    releaseGradientBrushes();
    releaseInto(windowTarget);
    releaseAltEnterHook();
    renderContext.target = nullptr;
}
