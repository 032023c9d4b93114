// The painters of the main screen's cards and the small drawing helpers they share.
// Everything draws in design-canvas units under the transform in force (Win32 side).
#pragma once
#include <d2d1.h>

#include <cstdint>
#include <functional>
#include <string>

// Debug counter: how many times the composer drew the interface (the cached layer should
// keep this still on a settled, unhovered screen).
extern int mainUiDrawCount;

void drawHeaderBar();
void drawSummaryPanel(float p);  // p: entrance progress of the panel's group
void drawLocationCard();
void drawInstallPanel();

// A card heading: suit ornament and a 25-unit bold title beside it.
void drawCardHeading(float x, float y, int kind, uint32_t rgb, const std::wstring& text);
// A card-suit mark 20 units tall scaled to `size`: 0 heart, 1 spade, 2 diamond, else club.
// Restores the target transform it found and leaves currentTransform alone.
void drawOrnament(int kind, float cx, float cy, float size, const D2D1_COLOR_F& colour);
// Draws `draw` at a group opacity; `layer` may be shared by callers that push many groups.
void drawWithOpacity(float opacity, const std::function<void()>& draw, ID2D1Layer* layer = nullptr);

// Pushes a layer clipped to a rounded rectangle (in the current transform's units) until
// the returned clip is popped; inactive (nothing pushed) when Direct2D refuses.
struct RoundedClip {
    ID2D1Layer* layer = nullptr;
    ID2D1RoundedRectangleGeometry* geometry = nullptr;
    bool active() const { return layer != nullptr; }
};
RoundedClip pushRoundedClip(const D2D1_RECT_F& rect, float radius, float opacity = 1.0f);
void popRoundedClip(RoundedClip& clip);

void fillCircle(float cx, float cy, float radius, const D2D1_COLOR_F& colour);
void strokeCircle(float cx, float cy, float radius, const D2D1_COLOR_F& colour, float width);
