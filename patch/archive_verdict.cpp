#include "patch/archive_verdict.h"

namespace {

bool isCurrent(const PayloadFile& file, int64_t installedSize, const std::string& digest) {
    return !digest.empty() && !file.sha256.empty() && installedSize == file.size && digest == file.sha256;
}

// The listed version the copy is, by size and digest; -1 when it is none of them.
int matchingBase(const PayloadFile& file, int64_t installedSize, const std::string& digest) {
    if (digest.empty()) return -1;
    for (size_t i = 0; i < file.bases.size(); ++i)
        if (file.bases[i].size == installedSize && file.bases[i].sha256 == digest) return (int)i;
    return -1;
}

// A size the patch knows for this archive, in any of its versions, with a digest to tell it by.
bool knownSize(const PayloadFile& file, int64_t installedSize) {
    if (!file.sha256.empty() && installedSize == file.size) return true;
    for (const PayloadBase& base : file.bases)
        if (base.size == installedSize) return true;
    return false;
}

std::wstring widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

std::wstring wasText(const PayloadFile& file, const ArchiveVerdict& verdict) {
    switch (verdict.was) {
    case Verdict::fromBase: {
        const std::string& label = file.bases[(size_t)verdict.base].label;
        return label.empty() ? L"from the version it updates" : L"from " + widen(label);
    }
    case Verdict::missing: return L"missing";
    case Verdict::damaged: return L"damaged";
    default: return L"unknown";
    }
}

}  // namespace

bool verdictNeedsHash(const PayloadFile& file, int64_t installedSize) {
    return installedSize >= 0 && knownSize(file, installedSize);
}

ArchiveVerdict judgeArchive(const PayloadFile& file, int64_t installedSize, const std::string& digest) {
    ArchiveVerdict verdict;
    if (isCurrent(file, installedSize, digest)) {
        verdict.verdict = Verdict::current;
        return verdict;
    }
    verdict.base = matchingBase(file, installedSize, digest);
    if (verdict.base >= 0)
        verdict.was = Verdict::fromBase;
    else if (installedSize < 0)
        verdict.was = Verdict::missing;
    else if (!digest.empty() && knownSize(file, installedSize))
        verdict.was = Verdict::damaged;
    else
        verdict.was = Verdict::unknown;
    if (file.whole) {
        verdict.verdict = Verdict::whole;
        verdict.repair = verdict.was == Verdict::damaged && installedSize == file.size;
        return verdict;
    }
    // A base without a delta is the archive itself (the list promises it), which was current.
    if (verdict.was == Verdict::fromBase && file.bases[(size_t)verdict.base].deltaName.empty())
        verdict.was = Verdict::damaged;
    verdict.verdict = verdict.was;
    return verdict;
}

bool verdictRefuses(const ArchiveVerdict& verdict) {
    return verdict.verdict == Verdict::missing || verdict.verdict == Verdict::damaged ||
           verdict.verdict == Verdict::unknown;
}

const char* verdictErrorKey(const ArchiveVerdict& verdict) {
    switch (verdict.verdict) {
    case Verdict::missing: return "errArchiveMissing";
    case Verdict::damaged: return "errArchiveDamaged";
    case Verdict::unknown: return "errArchiveUnknown";
    default: return "";
    }
}

std::wstring verdictText(const PayloadFile& file, const ArchiveVerdict& verdict) {
    switch (verdict.verdict) {
    case Verdict::current: return L"current";
    case Verdict::fromBase: {
        ArchiveVerdict from = verdict;
        from.was = Verdict::fromBase;
        return wasText(file, from) + L" via " + file.bases[(size_t)verdict.base].deltaName;
    }
    case Verdict::whole: return L"whole (was " + wasText(file, verdict) + L")";
    case Verdict::missing: return L"missing";
    case Verdict::damaged: return L"damaged";
    case Verdict::unknown: return L"unknown";
    }
    return L"unknown";
}

void takeVerdict(PayloadFile& file, const ArchiveVerdict& verdict) {
    file.current = verdict.verdict == Verdict::current;
    file.repair = verdict.verdict == Verdict::whole && verdict.repair;
    file.delta = verdict.verdict == Verdict::fromBase;
    if (!file.delta) return;
    const PayloadBase& base = file.bases[(size_t)verdict.base];
    file.fullPath = base.deltaPath;
    file.deltaName = base.deltaName;
    file.deltaSize = base.deltaSize;
    file.deltaSha256 = base.deltaSha256;
    file.baseSize = base.size;
    file.baseSha256 = base.sha256;
}

std::wstring verdictDetail(const std::wstring& name, const std::string& target, const std::vector<std::string>& updates) {
    std::wstring versions;
    for (const std::string& label : updates) {
        if (!versions.empty()) versions += L"\u3001";
        versions += widen(label);
    }
    return name + verdictDetailSeparator + versions + verdictDetailSeparator + widen(target);
}
