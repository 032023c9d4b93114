// Placeholder sheets and intro until they land.
#include "screens/screens.h"

void drawSheet(float, float, int, float) {}
void drawIntro(float, float) {}
