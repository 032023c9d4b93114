// The install flow on the UI thread: what the Install button, the elevated relaunch and the
// end of an install show the user.
#pragma once

// The checks, then the worker; a refusal becomes the error sheet, an unwritable folder the
// elevated relaunch (or errAccess where the relaunch is not for this instance to make). A test
// install ends the program on a refusal, with the refusal's exit code.
void startInstall();

// An elevated or test-install instance starts its install once its window is shown: once,
// so a refusal is shown and logged once.
void startInstallOnLaunch();
// Restarts elevated; the old window fades its music and closes, or shows why it could not.
void startElevatedRelaunch();
// Once per frame: polls the install and acts on its outcome once it has ended; a test install
// then closes its window, with the outcome's exit code.
void followInstall();
// Whether Windows may end the session now: not while an install runs.
bool sessionMayEnd();
// The session ends all the same: the install is cancelled and given a bounded time to remove
// its temporary file, so the archive being written stays the old one.
void stopInstallForSessionEnd();
