// What a request to close the window does. Portable; the window procedure asks the question
// and destroys the window.
#pragma once

enum CloseDecision : int {
    CloseNow = 0,      // nothing is being installed: destroy the window
    CloseIgnored = 1,  // a test install finishes and closes the window itself
    CloseAsk = 2,      // an install is running: ask whether to cancel it and quit
};

CloseDecision closeDecision();

// The user answered Yes: remember to close once the worker has stopped and ask it to stop.
// Returns true when the window can close at once because the install ended while the
// question was open (there is nothing left to cancel).
bool confirmCloseDuringInstall();
