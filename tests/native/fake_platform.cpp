#include "tests/native/fake_platform.h"

#include <cstdarg>

#include "core/log.h"
#include "core/platform.h"

FakePlatform fake;

void resetFakePlatform() { fake = FakePlatform{}; }

double clockNow() { return fake.now; }
void setWindowTitle(const std::wstring& title) { fake.titles.push_back(title); }
int shellOpen(const std::wstring& target, const std::wstring& folder) {
    fake.opened.push_back(target);
    fake.openedIn.push_back(folder);
    if (fake.shellResults.empty()) return 42;
    int r = fake.shellResults.front();
    fake.shellResults.erase(fake.shellResults.begin());
    return r;
}
UserOpen shellOpenAsUser(const std::wstring& target, const std::wstring& folder) {
    fake.openedAsUser.emplace_back(target, folder);
    if (fake.userResults.empty()) return UserOpened;
    UserOpen r = fake.userResults.front();
    fake.userResults.erase(fake.userResults.begin());
    return r;
}
void setCloseTimer(int milliseconds) { fake.closeTimers.push_back(milliseconds); }
void postCloseMessage() { ++fake.closeMessages; }
void toggleFullscreen() { ++fake.fullscreenToggles; }
void blockSessionEnd(const std::wstring& reason) { fake.sessionBlocks.push_back(reason); }
void allowSessionEnd() { fake.sessionBlocks.push_back(L"-"); }

void logLine(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    fake.logLines.push_back(formatMessage(format, args));
    va_end(args);
}
