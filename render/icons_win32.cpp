// The five vector icons, built once and kept until exit (they do not depend on a target).
#include "render/draw_win32.h"
#include "render/render.h"

ID2D1PathGeometry* iconFish = nullptr;
ID2D1PathGeometry* iconHeart = nullptr;
ID2D1PathGeometry* iconSpade = nullptr;
ID2D1PathGeometry* iconFolder = nullptr;
ID2D1PathGeometry* iconWarning = nullptr;

namespace {

D2D1_POINT_2F pt(float x, float y) { return D2D1::Point2F(x, y); }

void bezier(ID2D1GeometrySink* sink, D2D1_POINT_2F c1, D2D1_POINT_2F c2, D2D1_POINT_2F end) {
    sink->AddBezier(D2D1::BezierSegment(c1, c2, end));
}

ID2D1PathGeometry* buildFish() {
    // Nose at the origin, tail towards +x.
    return makePathGeometry([](ID2D1GeometrySink* s) {
        s->BeginFigure(pt(0, 0), D2D1_FIGURE_BEGIN_FILLED);
        bezier(s, pt(6, -9), pt(18, -10), pt(23, -4));
        s->AddLine(pt(19, 0));
        s->AddLine(pt(23, 4));
        bezier(s, pt(18, 10), pt(6, 9), pt(0, 0));
        s->EndFigure(D2D1_FIGURE_END_CLOSED);
    });
}

ID2D1PathGeometry* buildHeart() {
    return makePathGeometry([](ID2D1GeometrySink* s) {
        s->BeginFigure(pt(0, 10), D2D1_FIGURE_BEGIN_FILLED);
        bezier(s, pt(-2.5f, 7.2f), pt(-10.5f, 2.2f), pt(-10.5f, -3.6f));
        bezier(s, pt(-10.5f, -8.2f), pt(-7.2f, -10.6f), pt(-4.9f, -10.6f));
        bezier(s, pt(-2.6f, -10.6f), pt(-0.9f, -9.3f), pt(0, -7.4f));
        bezier(s, pt(0.9f, -9.3f), pt(2.6f, -10.6f), pt(4.9f, -10.6f));
        bezier(s, pt(7.2f, -10.6f), pt(10.5f, -8.2f), pt(10.5f, -3.6f));
        bezier(s, pt(10.5f, 2.2f), pt(2.5f, 7.2f), pt(0, 10));
        s->EndFigure(D2D1_FIGURE_END_CLOSED);
    });
}

ID2D1PathGeometry* buildSpade() {
    return makePathGeometry([](ID2D1GeometrySink* s) {
        s->BeginFigure(pt(0, -10), D2D1_FIGURE_BEGIN_FILLED);
        bezier(s, pt(4, -4), pt(10, -1), pt(10, 3));
        bezier(s, pt(10, 7), pt(4, 8), pt(1, 5));
        s->AddLine(pt(3, 10));
        s->AddLine(pt(-3, 10));
        s->AddLine(pt(-1, 5));
        bezier(s, pt(-4, 8), pt(-10, 7), pt(-10, 3));
        bezier(s, pt(-10, -1), pt(-4, -4), pt(0, -10));
        s->EndFigure(D2D1_FIGURE_END_CLOSED);
    });
}

ID2D1PathGeometry* buildFolder() {
    const D2D1_POINT_2F points[] = {pt(2, 6), pt(2, 4), pt(10, 4), pt(13, 7), pt(26, 7), pt(26, 22), pt(2, 22)};
    return makePolygon(points, 7, true);
}

ID2D1PathGeometry* buildWarning() {
    const D2D1_POINT_2F points[] = {pt(14, 2), pt(27, 25), pt(1, 25)};
    return makePolygon(points, 3, true);
}

}  // namespace

// Each icon is built only while it is missing, so a call after a partial failure fills the gaps
// and a second call after success changes nothing.
void buildIconGeometries() {
    if (!iconFish) iconFish = buildFish();
    if (!iconHeart) iconHeart = buildHeart();
    if (!iconSpade) iconSpade = buildSpade();
    if (!iconFolder) iconFolder = buildFolder();
    if (!iconWarning) iconWarning = buildWarning();
}
