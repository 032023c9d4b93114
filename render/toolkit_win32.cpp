// Drawing primitives on the context's current target. Solid colours all go through the one
// shared brush, recoloured right before each call.
#include "core/app_state.h"
#include "render/draw_math.h"
#include "render/draw_win32.h"
#include "render/render_context_win32.h"
#include "render/text_win32.h"

namespace {

D2D1_COLOR_F toD2d(const ColorRgba& c) { return D2D1::ColorF(c.r, c.g, c.b, c.a); }
RectF toRectF(const D2D1_RECT_F& r) { return {r.left, r.top, r.right, r.bottom}; }
D2D1_RECT_F toD2d(const RectF& r) { return D2D1::RectF(r.left, r.top, r.right, r.bottom); }

// Null until a target is bound; every operation is a no-op then.
ID2D1SolidColorBrush* colouredBrush(const D2D1_COLOR_F& colour) {
    if (!renderContext.target || !renderContext.brush) return nullptr;
    renderContext.brush->SetColor(colour);
    return renderContext.brush;
}

void fillShape(const D2D1_RECT_F& rect, float radius, ID2D1Brush* brush) {
    if (radius <= 0)
        renderContext.target->FillRectangle(rect, brush);
    else
        renderContext.target->FillRoundedRectangle(D2D1::RoundedRect(rect, radius, radius), brush);
}

}  // namespace

D2D1_COLOR_F colorFromHex(uint32_t rgb, float alpha) { return toD2d(rgbaFromHex(rgb, alpha)); }

void setTransform(const D2D1_MATRIX_3X2_F& matrix) {
    renderContext.currentTransform = matrix;
    if (renderContext.target) renderContext.target->SetTransform(matrix);
}

void fillRect(const D2D1_RECT_F& rect, float radius, const D2D1_COLOR_F& colour) {
    if (ID2D1Brush* brush = colouredBrush(colour)) fillShape(rect, radius, brush);
}

void fillRectWithBrush(const D2D1_RECT_F& rect, float radius, ID2D1Brush* brush) {
    if (renderContext.target && brush) fillShape(rect, radius, brush);
}

void strokeRoundRect(const D2D1_RECT_F& rect, float radius, const D2D1_COLOR_F& colour, float width) {
    if (ID2D1Brush* brush = colouredBrush(colour))
        renderContext.target->DrawRoundedRectangle(D2D1::RoundedRect(rect, radius, radius), brush, width);
}

void drawLine(float x0, float y0, float x1, float y1, const D2D1_COLOR_F& colour, float width) {
    if (ID2D1Brush* brush = colouredBrush(colour))
        renderContext.target->DrawLine(D2D1::Point2F(x0, y0), D2D1::Point2F(x1, y1), brush, width);
}

void drawShadow(const D2D1_RECT_F& rect, float radius, float spread, float opacity, float offsetY, uint32_t rgb) {
    for (const ShadowLayer& layer : shadowLayers(toRectF(rect), radius, spread, opacity, offsetY))
        fillRect(toD2d(layer.rect), layer.radius, colorFromHex(rgb, layer.alpha));
}

void drawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F& rect, float opacity) {
    if (!bitmap || !renderContext.target) return;
    renderContext.target->DrawBitmap(bitmap, rect, opacity, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
}

void drawBitmapFit(ID2D1Bitmap* bitmap, const D2D1_RECT_F& rect, float opacity, bool cover, float anchorY) {
    if (!bitmap || !renderContext.target) return;
    D2D1_SIZE_F size = bitmap->GetSize();
    RectF dest = bitmapFitRect(size.width, size.height, toRectF(rect), cover, anchorY);
    renderContext.target->DrawBitmap(bitmap, toD2d(dest), opacity, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
}

ID2D1PathGeometry* makePathGeometry(const std::function<void(ID2D1GeometrySink*)>& writer) {
    if (!renderContext.d2dFactory) return nullptr;
    ID2D1PathGeometry* geometry = nullptr;
    if (FAILED(renderContext.d2dFactory->CreatePathGeometry(&geometry))) return nullptr;
    ID2D1GeometrySink* sink = nullptr;
    if (FAILED(geometry->Open(&sink))) {
        geometry->Release();
        return nullptr;
    }
    writer(sink);
    HRESULT hr = sink->Close();
    sink->Release();
    if (FAILED(hr)) {
        geometry->Release();
        return nullptr;
    }
    return geometry;
}

ID2D1PathGeometry* makePolygon(const D2D1_POINT_2F* points, int count, bool closed) {
    if (!points || count < 1) return nullptr;
    return makePathGeometry([&](ID2D1GeometrySink* sink) {
        sink->BeginFigure(points[0], closed ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
        for (int i = 1; i < count; ++i) sink->AddLine(points[i]);
        sink->EndFigure(closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
    });
}

ID2D1LinearGradientBrush* getGradientBrush(const char* name, D2D1_POINT_2F start, D2D1_POINT_2F end,
                                           const D2D1_GRADIENT_STOP* stops, int stopCount) {
    if (!renderContext.target || !name) return nullptr;
    ID2D1LinearGradientBrush*& cached = renderContext.gradientBrushes[name];
    if (!cached) {
        ID2D1GradientStopCollection* collection = nullptr;
        if (FAILED(renderContext.target->CreateGradientStopCollection(stops, (UINT32)stopCount, D2D1_GAMMA_2_2,
                                                                      D2D1_EXTEND_MODE_CLAMP, &collection))) {
            renderContext.gradientBrushes.erase(name);
            return nullptr;
        }
        ID2D1LinearGradientBrush* brush = nullptr;
        HRESULT hr = renderContext.target->CreateLinearGradientBrush(D2D1::LinearGradientBrushProperties(start, end),
                                                                     collection, &brush);
        collection->Release();
        if (FAILED(hr) || !brush) {
            renderContext.gradientBrushes.erase(name);
            return nullptr;
        }
        cached = brush;
    }
    cached->SetStartPoint(start);
    cached->SetEndPoint(end);
    return cached;
}

void fillGeometry(ID2D1Geometry* geometry, const D2D1_COLOR_F& colour) {
    if (!geometry) return;
    if (ID2D1Brush* brush = colouredBrush(colour)) renderContext.target->FillGeometry(geometry, brush);
}

void strokeGeometry(ID2D1Geometry* geometry, const D2D1_COLOR_F& colour, float width) {
    if (!geometry) return;
    if (ID2D1Brush* brush = colouredBrush(colour)) renderContext.target->DrawGeometry(geometry, brush, width);
}

void addHitRegion(int hitId, const D2D1_RECT_F& rect, bool enabled) {
    const D2D1_MATRIX_3X2_F& m = renderContext.currentTransform;
    HitRegion region;
    region.hitId = hitId;
    region.rect = toRectF(rect);
    region.transform = {m._11, m._12, m._21, m._22, m._31, m._32};
    region.enabled = enabled;
    app.hitRegions.push_back(region);
}

float hoverOf(int hitId) {
    auto it = app.hoverAmount.find(hitId);
    return it == app.hoverAmount.end() ? 0.0f : it->second;
}

void drawButton(int hitId, const D2D1_RECT_F& rect, const std::wstring& label, int style, float fontSize,
                bool enabled, float radius) {
    float h = hoverOf(hitId);
    bool pressed = app.pressedId == hitId && app.hoveredId == hitId;
    ButtonLook look = buttonLook(style, toRectF(rect), h, pressed, enabled);
    D2D1_RECT_F face = toD2d(look.face);
    if (look.shadow) drawShadow(face, radius, look.shadowSpread, look.shadowOpacity, 6, look.shadowRgb);
    fillRect(face, radius, toD2d(look.fill));
    if (look.overlay) fillRect(face, radius, toD2d(look.overlayColour));
    if (look.border) strokeRoundRect(face, radius, toD2d(look.borderColour), look.borderWidth);
    drawText(label, face, fontSize, 600, toD2d(look.label), 1, 1, false);
    addHitRegion(hitId, rect, enabled);
}

void drawIconButton(int hitId, const D2D1_RECT_F& rect,
                    const std::function<void(float cx, float cy, D2D1_COLOR_F colour)>& drawIcon) {
    float h = hoverOf(hitId);
    drawShadow(rect, 16, 6, 0.05f, 2, 0x1E1E32);
    fillRect(rect, 16, colorFromHex(0xFFFFFF));
    strokeRoundRect(rect, 16, colorFromHex(0xE6E6EC, 1), 1);
    if (h > 0) fillRect(rect, 16, colorFromHex(0x26262E, 0.05f * h));
    if (drawIcon) drawIcon((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, colorFromHex(0x3A3A44, 1));
    addHitRegion(hitId, rect, true);
}
