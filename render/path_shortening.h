// Folder paths too long for their line lose their middle, not their end: the drive and first
// folder stay, then an ellipsis, then as many whole trailing folders as fit, so the folder the
// choice is about is always seen. Portable: the caller says what fits.
#pragma once
#include <functional>
#include <string>

// fits(candidate): whether the candidate fits the line it will be drawn on. A path that fits
// comes back unchanged; when not even "…\last" fits, that is returned and the line's own
// trimming cuts the last name at its end.
std::wstring shortenPathMiddle(const std::wstring& path, const std::function<bool(const std::wstring&)>& fits);
