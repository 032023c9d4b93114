// Entry points the frame pipeline calls; w and h are the window's size in pixels.
#pragma once
#include <windows.h>

void drawBackdrop(float w, float h, float alpha);
void drawDriftingFish(float w, float h, double time, float alpha, int count, int seed, float scale);
void drawMainUi(float w, float h, float alpha);
void drawKeyArtCard(float w, float h, float alpha);
void drawSheet(float w, float h, int sheetId, float alpha);
void drawIntro(float w, float h);

// One complete frame on the render context's target; returns EndDraw's result.
HRESULT drawFrame(float w, float h);
// The backdrop, the main interface (from the cached layer when it can) and the front fish.
void drawMainLayer(float w, float h, float alpha);
