// Registry strings and drives for discovery.
#include <windows.h>

#include "location/location_platform.h"

std::wstring readRegistryString(RegistryRoot root, const std::wstring& subkey, const std::wstring& valueName,
                                RegistryView view) {
    HKEY key;
    HKEY base = root == LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    if (RegOpenKeyExW(base, subkey.c_str(), 0, KEY_QUERY_VALUE | (REGSAM)view, &key) != ERROR_SUCCESS) return {};
    // Two bytes short of the buffer, so a terminating zero always fits after the data.
    wchar_t buffer[2048];
    DWORD type = 0;
    DWORD size = sizeof(buffer) - 2;
    LONG status = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, (BYTE*)buffer, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
    if (size > sizeof(buffer) - 2) size = sizeof(buffer) - 2;
    buffer[size / 2] = 0;
    return std::wstring(buffer);  // up to the first zero; REG_EXPAND_SZ stays unexpanded
}

uint32_t logicalDriveMask() { return GetLogicalDrives(); }

bool isFixedDrive(const std::wstring& root) { return GetDriveTypeW(root.c_str()) == DRIVE_FIXED; }
