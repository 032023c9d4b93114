// Geometry and colour decisions of the drawing toolkit, kept free of Direct2D so they can be
// checked natively. The Win32 toolkit only turns these numbers into Direct2D calls.
#pragma once
#include <array>
#include <cstdint>

#include "core/hit_region.h"

struct ColorRgba {
    float r = 0, g = 0, b = 0, a = 1;
};

ColorRgba rgbaFromHex(uint32_t rgb, float alpha);
// Channel-wise A + (B - A) * k; the alpha is taken from `alpha`.
ColorRgba mixHex(uint32_t from, uint32_t to, float k, float alpha);

// One translucent rounded rectangle of a soft shadow.
struct ShadowLayer {
    RectF rect;
    float radius = 0;  // not greater than 0: square corners
    float alpha = 0;
};

// The eight layers of a soft shadow, largest and faintest first.
std::array<ShadowLayer, 8> shadowLayers(const RectF& rect, float radius, float spread, float opacity, float offsetY);

// Where a bitmap of (bw, bh) lands when scaled into rect: to fit inside, or to cover it.
// Always centred horizontally; anchorY 0 aligns the top, 0.5 centres.
RectF bitmapFitRect(float bw, float bh, const RectF& rect, bool cover, float anchorY);

// Everything a text button draws, from its style and interaction state.
struct ButtonLook {
    RectF face;  // where the button is drawn: one unit lower while pressed
    bool shadow = false;
    float shadowSpread = 0, shadowOpacity = 0;
    uint32_t shadowRgb = 0;
    ColorRgba fill;
    bool overlay = false;  // a second fill over the first
    ColorRgba overlayColour;
    bool border = false;
    ColorRgba borderColour;
    float borderWidth = 0;
    ColorRgba label;
};

// pressed must already mean "pressed and still hovered"; any unknown style looks Plain.
ButtonLook buttonLook(int style, const RectF& rect, float hover, bool pressed, bool enabled);
