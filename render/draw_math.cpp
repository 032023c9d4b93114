#include "render/draw_math.h"

#include <algorithm>

ColorRgba rgbaFromHex(uint32_t rgb, float alpha) {
    ColorRgba c;
    c.r = ((rgb >> 16) & 0xFF) / 255.0f;
    c.g = ((rgb >> 8) & 0xFF) / 255.0f;
    c.b = (rgb & 0xFF) / 255.0f;
    c.a = alpha;
    return c;
}

ColorRgba mixHex(uint32_t from, uint32_t to, float k, float alpha) {
    ColorRgba a = rgbaFromHex(from, alpha), b = rgbaFromHex(to, alpha);
    a.r += (b.r - a.r) * k;
    a.g += (b.g - a.g) * k;
    a.b += (b.b - a.b) * k;
    return a;
}

std::array<ShadowLayer, 8> shadowLayers(const RectF& rect, float radius, float spread, float opacity, float offsetY) {
    std::array<ShadowLayer, 8> layers;
    float base = opacity * 0.02f;
    for (int i = 8; i >= 1; --i) {
        float f = i * 0.125f;
        float g = f * spread;
        ShadowLayer& layer = layers[8 - i];
        layer.rect = {rect.left - g, rect.top - g + offsetY, rect.right + g, rect.bottom + g + offsetY};
        layer.radius = g + radius;
        layer.alpha = (1 - f) * (1 - f) * opacity * 0.55f + base;
    }
    return layers;
}

RectF bitmapFitRect(float bw, float bh, const RectF& rect, bool cover, float anchorY) {
    float rw = rect.right - rect.left, rh = rect.bottom - rect.top;
    if (bw <= 0 || bh <= 0) return {rect.left, rect.top, rect.left, rect.top};
    float k = cover ? std::max(rw / bw, rh / bh) : std::min(rw / bw, rh / bh);
    float x = rect.left + (rw - bw * k) * 0.5f;
    float y = rect.top + (rh - bh * k) * anchorY;
    return {x, y, x + bw * k, y + bh * k};
}

namespace {
constexpr uint32_t brandRed = 0xE85050, brandRedDeep = 0xD43F3F, mainText = 0x26262E;
}

ButtonLook buttonLook(int style, const RectF& rect, float h, bool pressed, bool enabled) {
    ButtonLook look;
    look.face = rect;
    if (pressed) {
        look.face.top += 1;
        look.face.bottom += 1;
    }
    float a = enabled ? 1.0f : 0.45f;
    switch (style) {
    case 0:  // Primary
        if (enabled) {
            look.shadow = true;
            look.shadowSpread = 10 + 6 * h;
            look.shadowOpacity = 0.22f + 0.1f * h;
            look.shadowRgb = brandRed;
        }
        look.fill = mixHex(brandRed, brandRedDeep, 0.6f * h + (pressed ? 0.4f : 0.0f), a);
        look.label = rgbaFromHex(0xFFFFFF, a);
        break;
    case 1:  // Soft
        look.fill = mixHex(0xFCE8E8, 0xF9D5D5, h, a);
        look.label = rgbaFromHex(0xB53333, a);
        break;
    case 2:  // Outline
        look.fill = rgbaFromHex(0xFFFFFF, a);
        if (h > 0) {
            look.overlay = true;
            look.overlayColour = rgbaFromHex(mainText, 0.04f * h);
        }
        look.border = true;
        look.borderColour = mixHex(0xDCDCE4, 0xC4C4CF, h, a);
        look.borderWidth = 1.2f;
        look.label = rgbaFromHex(mainText, a);
        break;
    default:  // Plain
        look.fill = mixHex(0xFFFFFF, 0xFCE8E8, 0.6f * h, a);
        look.border = true;
        look.borderColour = rgbaFromHex(0xEADFE4, a);
        look.borderWidth = 1.4f;
        look.label = rgbaFromHex(mainText, a);
        break;
    }
    return look;
}
