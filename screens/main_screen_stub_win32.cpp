// Placeholder main screen until the backdrop and the panels land.
#include "screens/screens.h"

void drawBackdrop(float, float, float) {}
void drawDriftingFish(float, float, double, float, int, int, float) {}
void drawMainUi(float, float, float) {}
void drawKeyArtCard(float, float, float) {}
