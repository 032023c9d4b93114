// The drawing context shared by the frame pipeline, the toolkit and every screen (UI thread only).
#pragma once
#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>

#include <map>
#include <string>
#include <vector>

#include "core/hit_region.h"

struct RenderContext {
    ID2D1Factory* d2dFactory = nullptr;
    IDWriteFactory* dwriteFactory = nullptr;
    IWICImagingFactory* wicFactory = nullptr;
    ID2D1RenderTarget* target = nullptr;  // window, layer or screenshot target
    ID2D1SolidColorBrush* brush = nullptr;
    std::map<std::wstring, IDWriteTextFormat*> textFormats;
    std::map<std::wstring, IDWriteTextLayout*> textLayouts;
    std::map<std::wstring, std::wstring> shortenedPaths;  // layout key of the full path -> shown text
    std::map<std::string, ID2D1LinearGradientBrush*> gradientBrushes;
    std::wstring fontFamilySc;
    std::wstring fontFamilyTc;
    D2D1_MATRIX_3X2_F currentTransform = D2D1::Matrix3x2F::Identity();
};

extern RenderContext renderContext;

// Frame-level state beside the context.
extern ID2D1HwndRenderTarget* windowTarget;
extern ID2D1BitmapRenderTarget* layerTarget;
extern bool layerSheetBaked;
extern bool targetLost;
extern std::vector<HitRegion> layerHitRegions;
// Off only for measuring what the cached layer saves; the program always keeps it on.
extern bool layerCacheEnabled;

// Makes newTarget the context's target with a fresh shared brush.
void bindTargetResources(ID2D1RenderTarget* newTarget);
// Keeps Alt+Enter for the window procedure even where the window target presents through a
// swap chain that would switch to a full screen of its own; called after each new window target.
void keepAltEnterForTheWindow();
// Goes with the window target it was installed for.
void releaseAltEnterHook();
// The main interface's layer target at the truncated window size, made when missing or of
// another size; false when it cannot be made.
bool ensureLayer(float width, float height);
// Ends drawing on target; a lost device is noted so the frame's end discards it.
HRESULT endDraw(ID2D1RenderTarget* target);
// Where the Win32 tests step in to take the device-loss route that a real machine takes only
// when a driver resets or a remote session changes: given EndDraw's result, returns the one the
// frame acts on. The program never sets it.
extern HRESULT (*endDrawResultSeam)(HRESULT result);
