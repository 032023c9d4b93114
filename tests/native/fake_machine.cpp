#include "tests/native/fake_machine.h"

#include <fstream>
#include <sstream>

#include "tests/native/fake_platform.h"

FakeMachine machine;

void resetFakeMachine() { machine = FakeMachine{}; }

namespace {

wchar_t lowerAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? (wchar_t)(c + 32) : c; }

// Components of a path the way Windows resolves it: either separator, repeated
// separators collapse, a UNC prefix stays.
std::vector<std::wstring> components(const std::wstring& path) {
    std::vector<std::wstring> parts;
    std::wstring current;
    size_t start = 0;
    if (path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/')) {
        parts.push_back(L"\\\\");
        start = 2;
    }
    for (size_t i = start; i < path.size(); ++i) {
        wchar_t c = path[i];
        if (c == L'\\' || c == L'/') {
            if (!current.empty()) parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) parts.push_back(current);
    return parts;
}

std::wstring key(const std::vector<std::wstring>& parts, size_t count) {
    std::wstring k;
    for (size_t i = 0; i < count && i < parts.size(); ++i) {
        if (i) k += L'\\';
        for (wchar_t c : parts[i]) k += lowerAscii(c);
    }
    return k;
}

std::wstring key(const std::wstring& path) {
    std::vector<std::wstring> parts = components(path);
    return key(parts, parts.size());
}

FakeMachine::Entry* lookup(const std::wstring& path) {
    if (path.empty() || path.find(L'\0') != std::wstring::npos) return nullptr;
    std::wstring k = key(path);
    for (FakeMachine::Entry& e : machine.entries)
        if (key(e.path) == k) return &e;
    return nullptr;
}

bool globMatch(const wchar_t* pattern, const wchar_t* name) {
    if (*pattern == 0) return *name == 0;
    if (*pattern == L'*') return globMatch(pattern + 1, name) || (*name && globMatch(pattern, name + 1));
    if (*name == 0) return false;
    if (*pattern == L'?' || lowerAscii(*pattern) == lowerAscii(*name)) return globMatch(pattern + 1, name + 1);
    return false;
}

void addEntry(const std::wstring& path, bool folder, const std::string& content) {
    std::vector<std::wstring> parts = components(path);
    std::wstring spelled;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i && spelled != L"\\\\") spelled += L'\\';
        spelled += parts[i];
        if (i == 0 && parts[0] == L"\\\\") continue;
        bool last = i + 1 == parts.size();
        FakeMachine::Entry* existing = lookup(spelled);
        if (existing) {
            if (last && !folder) existing->content = content;
            continue;
        }
        machine.entries.push_back({spelled, !last || folder, last ? content : std::string()});
    }
}

}  // namespace

void FakeMachine::folder(const std::wstring& path) { addEntry(path, true, {}); }
void FakeMachine::file(const std::wstring& path, const std::string& content) { addEntry(path, false, content); }
void FakeMachine::value(RegistryRoot root, const std::wstring& subkey, const std::wstring& name, RegistryView view,
                        const std::wstring& data) {
    registry.push_back({root, subkey, name, view, data});
}
void FakeMachine::drive(wchar_t letter, bool fixed) {
    driveMask |= 1u << (letter - L'A');
    if (fixed) fixedDrives += letter;
}

PathKind pathKind(const std::wstring& path) {
    machine.queries.push_back(path);
    FakeMachine::Entry* e = lookup(path);
    if (!e) return PathKind::Missing;
    return e->folder ? PathKind::Folder : PathKind::File;
}

// Like FindFirstFileW: the last component may be a pattern, answered by the first match.
bool findStoredName(const std::wstring& path, std::wstring& name) {
    machine.searches.push_back(path);
    if (path.find(L'\0') != std::wstring::npos) return false;
    // The path is made absolute first: "." and ".." are resolved before the search.
    std::vector<std::wstring> parts;
    for (const std::wstring& part : components(path)) {
        if (part == L".") continue;
        if (part == L"..") {
            if (parts.size() > 1) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    if (parts.size() < 2) return false;
    std::wstring parent = key(parts, parts.size() - 1);
    const std::wstring& pattern = parts.back();
    for (const FakeMachine::Entry& e : machine.entries) {
        std::vector<std::wstring> own = components(e.path);
        if (own.size() != parts.size() || key(own, own.size() - 1) != parent) continue;
        if (globMatch(pattern.c_str(), own.back().c_str())) {
            name = own.back();
            return true;
        }
    }
    return false;
}

bool readFileBytes(const std::wstring& path, uint64_t sizeLimit, std::string& bytes) {
    machine.reads.push_back(path);
    bytes.clear();
    FakeMachine::Entry* e = lookup(path);
    if (!e || e->folder || e->content.empty() || e->content.size() >= sizeLimit) return false;
    bytes = e->content;
    return true;
}

std::wstring readRegistryString(RegistryRoot root, const std::wstring& subkey, const std::wstring& valueName,
                                RegistryView view) {
    for (const FakeMachine::RegistryValue& v : machine.registry)
        if (v.root == root && v.view == view && key(v.subkey) == key(subkey) && key(v.name) == key(valueName))
            return v.data;
    return {};
}

uint32_t logicalDriveMask() { return machine.driveMask; }

bool isFixedDrive(const std::wstring& root) {
    return root.size() == 3 && root[1] == L':' && root[2] == L'\\' &&
           machine.fixedDrives.find(root[0]) != std::wstring::npos;
}

bool startDetectionWorker() {
    fake.calls.push_back("startDetectionWorker");
    if (!machine.workerStarts) return false;
    ++machine.workersStarted;
    return true;
}

std::wstring pickFolderDialog(void*, const std::wstring& title, const std::wstring& startFolder) {
    fake.calls.push_back("pickFolderDialog");
    machine.dialogTitles.push_back(title);
    machine.dialogStarts.push_back(startFolder);
    if (machine.dialogAnswers.empty()) return {};
    std::wstring answer = machine.dialogAnswers.front();
    machine.dialogAnswers.erase(machine.dialogAnswers.begin());
    return answer;
}

std::string steamFixture(const char* name) {
    std::string here = __FILE__;  // .../tests/native/fake_machine.cpp
    std::string path = here.substr(0, here.rfind("/native/")) + "/fixtures/steam/" + name;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}
