#include "core/app_state.h"

AppState app;
bool layerDirty = true;

bool locationChosen(const AppState& state) {
    int s = state.locationState;
    return (s == Found || s == Picked || s == Forced) && !state.gamePath.empty();
}
