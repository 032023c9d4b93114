// The location flow on the UI thread: what a detection start, its result and the user's folder
// choices do to the location state and the screen.
#pragma once

#include "core/game_location.h"

void startDetection();
// A start without the intro (elevated relaunch, test install): the folder from the command
// line, or a search when it names none that can be used.
void adoptCommandLineFolder();
void onDetectionResult(GameLocation* result);  // takes ownership
void pickGameFolder();
void useSuggestedFolder();
void forcePickedFolder();
