/*
 * Sorts a finished job's archives by the flags the worker left on them and puts the result into
 * words. pollInstall calls summarizeInstall once success is seen, keeps the kind and the repaired
 * names for the app, and logs the line. Names stay in the job's file order throughout.
 */
#include "install/install_summary.h"

namespace {

std::wstring joined(const std::vector<std::wstring>& names, const wchar_t* separator) {
    std::wstring text;
    for (const std::wstring& name : names) {
        if (!text.empty()) text += separator;
        text += name;
    }
    return text;
}

void addPart(std::wstring& line, const wchar_t* what, const std::vector<std::wstring>& names) {
    if (names.empty()) return;
    // The prefix is 6 characters long, so the first part gets no separator, while one after the
    // up-to-date text does.
    if (line.size() > 6) line += L"; ";  // after "done: "
    line += what;
    line += L" ";
    line += joined(names, L", ");
}

}  // namespace

InstallSummary summarizeInstall(const std::vector<PayloadFile>& files) {
    InstallSummary summary;
    for (const PayloadFile& file : files) {
        // Tested first, so current wins if both flags are set.
        if (file.current)
            summary.current.push_back(file.name);
        else if (file.repair)
            summary.repaired.push_back(file.name);
        else
            summary.written.push_back(file.name);
    }
    // A patch of no archives is never installed; should one get here, nothing was written.
    if (summary.written.empty() && summary.repaired.empty())
        summary.kind = DoneCurrent;
    else if (!summary.repaired.empty())
        summary.kind = DoneRepaired;
    // One repaired archive outweighs any number of written ones; with none repaired and some
    // written, the default DoneWritten stands.
    return summary;
}

std::wstring installSummaryLine(const InstallSummary& summary) {
    std::wstring line = L"done: ";
    if (summary.kind == DoneCurrent) line += L"up to date, nothing written";
    addPart(line, L"repaired", summary.repaired);
    addPart(line, L"written", summary.written);
    addPart(line, L"current", summary.current);
    return line;
}

std::wstring listedNames(const std::vector<std::wstring>& names) { return joined(names, L"\u3001"); }
