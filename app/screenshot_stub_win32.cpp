// Placeholder screenshot mode until it lands: nothing can be written yet.
#include "app/log.h"
#include "app/options.h"
#include "app/screenshot.h"

int takeScreenshot() {
    logLine(L"shot %s -> 0x%08X", options.shot.c_str(), 0x80004001u);
    return 1;
}
