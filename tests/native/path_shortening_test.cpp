#include <gtest/gtest.h>

#include "render/path_shortening.h"

namespace {

// A line that holds a given number of characters.
std::function<bool(const std::wstring&)> lineOf(size_t characters) {
    return [characters](const std::wstring& text) { return text.size() <= characters; };
}

struct Case {
    const wchar_t* path;
    size_t width;
    const wchar_t* shown;
};

TEST(PathShortening, KeepsTheHeadAndAsManyTrailingFoldersAsFit) {
    const Case cases[] = {
        // Fits: unchanged, trailing separator and all.
        {L"C:\\Games\\Velnari", 40, L"C:\\Games\\Velnari"},
        {L"C:\\Games\\Velnari\\", 40, L"C:\\Games\\Velnari\\"},
        {L"", 0, L""},
        // The drive and first folder, then the most trailing whole names that fit.
        {L"C:\\Users\\Player Name\\Documents\\我的游戏收藏夹\\steamapps\\common\\纸灯笼与白猫", 42,
         L"C:\\Users\\…\\我的游戏收藏夹\\steamapps\\common\\纸灯笼与白猫"},
        {L"C:\\Users\\Player Name\\Documents\\我的游戏收藏夹\\steamapps\\common\\纸灯笼与白猫", 34,
         L"C:\\Users\\…\\steamapps\\common\\纸灯笼与白猫"},
        {L"C:\\Users\\Player Name\\Documents\\我的游戏收藏夹\\steamapps\\common\\纸灯笼与白猫", 18,
         L"C:\\Users\\…\\纸灯笼与白猫"},
        // Slashes and a trailing separator are read as separators.
        {L"D:/steamapps/common/Velnari/", 22, L"D:\\steamapps\\…\\Velnari"},
        // A share keeps server and share name.
        {L"\\\\nas\\games\\library\\steamapps\\common\\Velnari", 30, L"\\\\nas\\games\\…\\common\\Velnari"},
        // When the head and the last folder do not fit together, the last folder alone is kept.
        {L"C:\\Users\\Player Name\\Documents\\Velnari", 12, L"…\\Velnari"},
        {L"C:\\VeryLongFirstFolderName\\Velnari", 20, L"…\\Velnari"},
        // A last folder too long even alone still comes first; the line's trimming cuts its end.
        {L"C:\\Games\\AnExtremelyLongFolderNameThatNeverFits", 10, L"…\\AnExtremelyLongFolderNameThatNeverFits"},
        // Nothing after the head to drop: unchanged, and the line's trimming has the last word.
        {L"C:\\AnExtremelyLongFolderName", 10, L"C:\\AnExtremelyLongFolderName"},
    };
    for (const Case& c : cases) {
        std::wstring shown = shortenPathMiddle(c.path, lineOf(c.width));
        EXPECT_EQ(shown, c.shown) << "width " << c.width;
    }
}

TEST(PathShortening, WhatItReturnsFitsWheneverTheLastFolderFitsAlone) {
    const std::wstring path = L"E:\\SteamLibrary\\steamapps\\common\\Velnari Extra\\data\\patch";
    for (size_t width = 8; width <= path.size(); ++width) {
        std::wstring shown = shortenPathMiddle(path, lineOf(width));
        EXPECT_LE(shown.size(), width) << "width " << width;
        EXPECT_EQ(shown.substr(shown.size() - 5), L"patch") << "width " << width;
    }
}

}  // namespace
