#pragma once
// Renders Options.state into the PNG Options.shot; returns the process exit code.
int takeScreenshot();
