#include <gtest/gtest.h>

#include <vector>

#include "core/app_state.h"
#include "install/install_summary.h"
#include "render/strings.h"
#include "screens/sheet_motion.h"

namespace {

PayloadFile archive(const wchar_t* name, bool current, bool repair) {
    PayloadFile file;
    file.name = name;
    file.size = 100;
    file.current = current;
    file.repair = repair;
    return file;
}

// From the worker's verdicts on each archive to what the done sheet and the log say.
TEST(InstallSummary, TellsWrittenRepairedAndNothingToWrite) {
    struct Case {
        const char* what;
        std::vector<PayloadFile> files;
        DoneKind kind;
        std::wstring sheetNames;
        std::wstring line;
    } cases[] = {
        {"a first install",
         {archive(L"data.xp3", false, false), archive(L"patch1.xp3", false, false)},
         DoneWritten, L"", L"done: written data.xp3, patch1.xp3"},
        // A run that goes on after one broken off between its moves, or an update that finds an
        // unchanged archive: what was written is not a repair.
        {"one current, one written",
         {archive(L"data.xp3", true, false), archive(L"patch1.xp3", false, false)},
         DoneWritten, L"", L"done: written patch1.xp3; current data.xp3"},
        {"a reinstall over one damaged archive",
         {archive(L"data.xp3", false, true), archive(L"patch1.xp3", true, false)},
         DoneRepaired, L"data.xp3", L"done: repaired data.xp3; current patch1.xp3"},
        {"two damaged, one missing",
         {archive(L"data.xp3", false, true), archive(L"patch1.xp3", false, false),
          archive(L"patch2.xp3", false, true)},
         DoneRepaired, L"data.xp3\u3001patch2.xp3", L"done: repaired data.xp3, patch2.xp3; written patch1.xp3"},
        {"a reinstall with nothing to do",
         {archive(L"data.xp3", true, false), archive(L"patch1.xp3", true, false)},
         DoneCurrent, L"", L"done: up to date, nothing written; current data.xp3, patch1.xp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const InstallSummary summary = summarizeInstall(c.files);
        EXPECT_EQ(summary.kind, c.kind);
        EXPECT_EQ(listedNames(summary.repaired), c.sheetNames);
        EXPECT_EQ(installSummaryLine(summary), c.line);
    }
}

TEST(InstallSummary, TheDoneSheetSaysItInBothLanguages) {
    const UiLanguage before = app.uiLanguage;
    struct Case {
        UiLanguage language;
        DoneKind kind;
        const wchar_t* title;
        std::wstring message;
    } cases[] = {
        {Simplified, DoneWritten, L"安装完成！", L"补丁已成功安装到游戏目录。"},
        {Simplified, DoneRepaired, L"修复完成！", L"已修复损坏的文件 data.xp3、patch1.xp3，补丁已完整安装。"},
        {Simplified, DoneCurrent, L"补丁已是最新", L"游戏中的补丁文件都已是最新，没有写入任何文件。"},
        {Traditional, DoneWritten, L"安裝完成！", L"修補檔已成功安裝到遊戲資料夾。"},
        {Traditional, DoneRepaired, L"修復完成！", L"已修復損毀的檔案 data.xp3、patch1.xp3，修補檔已完整安裝。"},
        {Traditional, DoneCurrent, L"修補檔已是最新", L"遊戲中的修補檔檔案都已是最新，沒有寫入任何檔案。"},
    };
    for (const Case& c : cases) {
        app.uiLanguage = c.language;
        EXPECT_EQ(std::wstring(uiText(doneTitleKey(c.kind))), c.title) << c.kind;
        EXPECT_EQ(doneSheetMessage(c.kind, listedNames({L"data.xp3", L"patch1.xp3"})), c.message) << c.kind;
    }
    app.uiLanguage = before;
}

}  // namespace
