// The bilingual text table and its lookup. The table is fixed and static: screens look texts
// up on every draw, and a language switch takes effect on the next frame.
#include <cstring>

#include "core/app_state.h"
#include "render/strings.h"

const TextRow textTable[] = {
    {"winTitle", L"【海登游戏】《纸灯笼与白猫》补丁安装程序（简体中文）",
     L"【海登遊戲】『紙燈籠與白貓』修補檔安裝程式（繁體中文）"},
    {"badge", L"官方升级补丁",
     L"官方升級修補檔"},
    {"kicker", L"游戏补丁 · 自动安装器",
     L"遊戲修補檔 · 自動安裝程式"},
    {"locTitle", L"游戏安装位置",
     L"遊戲安裝位置"},
    {"detecting", L"正在检测 Steam 游戏…",
     L"正在偵測 Steam 遊戲…"},
    {"chipFound", L"已自动检测到 Steam 版游戏",
     L"已自動偵測到 Steam 版遊戲"},
    {"chipManual", L"已选择游戏目录",
     L"已選擇遊戲資料夾"},
    {"chipNotFound", L"未检测到游戏",
     L"未偵測到遊戲"},
    {"chipInvalid", L"不是游戏目录",
     L"不是遊戲資料夾"},
    {"chipPatched", L"补丁已安装",
     L"修補檔已安裝"},
    {"notFoundMsg", L"没有找到 Steam 版《纸灯笼与白猫》。请确认已在 Steam 中安装本游戏，然后点击「重新检测」，或手动选择游戏目录。",
     L"沒有找到 Steam 版『紙燈籠與白貓』。請確認已在 Steam 中安裝本遊戲，然後點擊「重新偵測」，或手動選擇遊戲資料夾。"},
    {"invalidMsg", L"该文件夹中没有 Velnari.exe。请选择游戏安装目录（Steam 库 → 右键游戏 → 管理 → 浏览本地文件）。",
     L"該資料夾中沒有 Velnari.exe。請選擇遊戲安裝資料夾（Steam 收藏庫 → 在遊戲上按右鍵 → 管理 → 瀏覽本機檔案）。"},
    {"pathNone", L"尚未选择游戏目录",
     L"尚未選擇遊戲資料夾"},
    {"browse", L"选择文件夹",
     L"選擇資料夾"},
    {"change", L"更改",
     L"更改"},
    {"redetect", L"重新检测",
     L"重新偵測"},
    {"store", L"打开 Steam 商店页 ›",
     L"開啟 Steam 商店頁 ›"},
    {"pickTitle", L"请选择《纸灯笼与白猫》的游戏安装目录",
     L"請選擇『紙燈籠與白貓』的遊戲安裝資料夾"},
    {"statPatch", L"补丁大小",
     L"修補檔大小"},
    {"statFree", L"目标磁盘剩余空间",
     L"目標磁碟剩餘空間"},
    {"statAfter", L"安装后剩余",
     L"安裝後剩餘"},
    {"notice", L"安装前请先关闭游戏。游戏运行时补丁文件会被占用，导致安装失败。",
     L"安裝前請先關閉遊戲。遊戲執行時修補檔檔案會被佔用，導致安裝失敗。"},
    {"notice2", L"如果游戏更新后补丁失效，请下载并安装最新版补丁。",
     L"如果遊戲更新後修補檔失效，請下載並安裝最新版修補檔。"},
    {"install", L"开始安装",
     L"開始安裝"},
    {"reinstall", L"重新安装",
     L"重新安裝"},
    {"installing", L"正在安装补丁…",
     L"正在安裝修補檔…"},
    {"errPickedTitle", L"这不是游戏目录",
     L"這不是遊戲資料夾"},
    {"errPicked", L"所选文件夹「{0}」中没有找到 Velnari.exe。\n请选择《纸灯笼与白猫》的安装目录（Steam 库 → 右键游戏 → 管理 → 浏览本地文件），或点击「自动检测」。",
     L"所選資料夾「{0}」中沒有找到 Velnari.exe。\n請選擇『紙燈籠與白貓』的安裝資料夾（Steam 收藏庫 → 在遊戲上按右鍵 → 管理 → 瀏覽本機檔案），或點擊「自動偵測」。"},
    {"errPickedFound", L"所选文件夹「{0}」不是游戏目录，但在其中找到了游戏目录：\n{1}\n是否使用该目录？",
     L"所選資料夾「{0}」不是遊戲資料夾，但在其中找到了遊戲資料夾：\n{1}\n是否使用該資料夾？"},
    {"useFound", L"使用找到的目录",
     L"使用找到的資料夾"},
    {"foundLead", L"所选文件夹不是游戏目录，但在其中找到了游戏：",
     L"所選資料夾不是遊戲資料夾，但在其中找到了遊戲："},
    {"foundAsk", L"使用找到的游戏目录，还是仍安装到所选文件夹？",
     L"使用找到的遊戲資料夾，還是仍安裝到所選資料夾？"},
    {"pickedLead", L"所选文件夹中没有找到 Velnari.exe：",
     L"所選資料夾中沒有找到 Velnari.exe："},
    {"pickedHint", L"可以重新选择，或仍然安装到这个文件夹。",
     L"可以重新選擇，或仍然安裝到這個資料夾。"},
    {"forceHere", L"仍安装到所选目录",
     L"仍安裝到所選資料夾"},
    {"forceAnyway", L"仍然安装到此目录",
     L"仍然安裝到此資料夾"},
    {"chipForced", L"已指定安装目录（未检测到游戏）",
     L"已指定安裝資料夾（未偵測到遊戲）"},
    {"pickAgain", L"重新选择",
     L"重新選擇"},
    {"autoDetect", L"自动检测",
     L"自動偵測"},
    {"progress", L"安装进度",
     L"安裝進度"},
    {"finishing", L"正在完成…",
     L"正在完成…"},
    {"checking", L"正在核对游戏文件…",
     L"正在核對遊戲檔案…"},
    {"progressFmt", L"{0} / {1}  ·  {2}/s  ·  剩余约 {3}",
     L"{0} / {1}  ·  {2}/s  ·  剩餘約 {3}"},
    {"sec", L"{0} 秒",
     L"{0} 秒"},
    {"min", L"{0} 分 {1} 秒",
     L"{0} 分 {1} 秒"},
    {"cancel", L"取消安装",
     L"取消安裝"},
    {"doneTitle", L"安装完成！",
     L"安裝完成！"},
    {"doneMsg", L"补丁已成功安装到游戏目录。",
     L"修補檔已成功安裝到遊戲資料夾。"},
    {"doneTitleRepaired", L"修复完成！",
     L"修復完成！"},
    {"doneRepaired", L"已修复损坏的文件 {0}，补丁已完整安装。",
     L"已修復損毀的檔案 {0}，修補檔已完整安裝。"},
    {"doneTitleCurrent", L"补丁已是最新",
     L"修補檔已是最新"},
    {"doneCurrent", L"游戏中的补丁文件都已是最新，没有写入任何文件。",
     L"遊戲中的修補檔檔案都已是最新，沒有寫入任何檔案。"},
    {"doneAsk", L"是否现在启动游戏？",
     L"是否現在啟動遊戲？"},
    {"doneSteam", L"请从 Steam 库中启动游戏。",
     L"請從 Steam 收藏庫中啟動遊戲。"},
    {"launch", L"启动游戏",
     L"啟動遊戲"},
    {"exit", L"退出",
     L"退出"},
    {"errTitle", L"安装没有完成",
     L"安裝沒有完成"},
    {"retry", L"重试",
     L"重試"},
    {"back", L"返回",
     L"返回"},
    {"errRunning", L"检测到游戏正在运行。请先关闭游戏，再点击「开始安装」。",
     L"偵測到遊戲正在執行。請先關閉遊戲，再點擊「開始安裝」。"},
    {"errDiskFull", L"磁盘空间不足。请清理目标磁盘后重试。",
     L"磁碟空間不足。請清理目標磁碟後重試。"},
    {"errNoSpace", L"目标磁盘剩余空间不足，至少需要 {0}。",
     L"目標磁碟剩餘空間不足，至少需要 {0}。"},
    {"errInUse", L"补丁文件正被占用。请关闭游戏（以及正在访问游戏目录的程序）后重试。",
     L"修補檔檔案正被佔用。請關閉遊戲（以及正在存取遊戲資料夾的程式）後重試。"},
    {"errAccess", L"没有写入游戏目录的权限。请允许管理员权限后重试。",
     L"沒有寫入遊戲資料夾的權限。請允許系統管理員權限後重試。"},
    {"errUac", L"需要管理员权限才能写入该目录，但授权被取消了。",
     L"需要系統管理員權限才能寫入該資料夾，但授權被取消了。"},
    {"errRead", L"读取补丁文件失败，文件可能不完整。请重新下载补丁。",
     L"讀取修補檔檔案失敗，檔案可能不完整。請重新下載修補檔。"},
    {"errVerify", L"安装后校验失败，请重试。",
     L"安裝後校驗失敗，請重試。"},
    {"errCorrupt", L"补丁文件「{0}」已损坏，与补丁的校验值不符。游戏中的文件都没有改动。请重新下载补丁，解压后再安装。",
     L"修補檔檔案「{0}」已損毀，與修補檔的校驗值不符。遊戲中的檔案都沒有更動。請重新下載修補檔，解壓縮後再安裝。"},
    {"errBase", L"游戏中的「{0}」不是这个补丁所更新的版本，因此没有安装，游戏中的文件都没有改动。请在 Steam 中验证游戏文件的完整性后再运行本程序，或者使用完整版补丁。",
     L"遊戲中的「{0}」不是這個修補檔所更新的版本，因此沒有安裝，遊戲中的檔案都沒有更動。請在 Steam 中驗證遊戲檔案的完整性後再執行本程式，或者使用完整版修補檔。"},
    {"errListRead", L"无法读取补丁的文件清单 PATCHLIST。请重新下载补丁，解压后再运行本程序。",
     L"無法讀取修補檔的檔案清單 PATCHLIST。請重新下載修補檔，解壓縮後再執行本程式。"},
    {"errListLine", L"补丁的文件清单 PATCHLIST 第 {0} 行格式不正确，文件可能已损坏。请重新下载补丁，解压后再运行本程序。",
     L"修補檔的檔案清單 PATCHLIST 第 {0} 行格式不正確，檔案可能已損毀。請重新下載修補檔，解壓縮後再執行本程式。"},
    {"errListUnlisted", L"「{0}」不在补丁的文件清单 PATCHLIST 中，不属于这个补丁。请重新下载补丁，把全部文件解压到一个新的空文件夹，再运行那里的本程序。",
     L"「{0}」不在修補檔的檔案清單 PATCHLIST 中，不屬於這個修補檔。請重新下載修補檔，把全部檔案解壓縮到一個新的空資料夾，再執行那裡的本程式。"},
    {"errName", L"补丁文件「{0}」的文件名在游戏目录中可能指向其他文件，不能安全安装。游戏中的文件都没有改动。请重新下载补丁，解压后再运行本程序。",
     L"修補檔檔案「{0}」的檔名在遊戲資料夾中可能指向其他檔案，無法安全安裝。遊戲中的檔案都沒有更動。請重新下載修補檔，解壓縮後再執行本程式。"},
    {"errSumsRead", L"无法读取补丁的校验文件 SHA256SUMS。请重新下载补丁，解压后再运行本程序。",
     L"無法讀取修補檔的校驗檔案 SHA256SUMS。請重新下載修補檔，解壓縮後再執行本程式。"},
    {"errSumsLine", L"补丁的校验文件 SHA256SUMS 第 {0} 行格式不正确，文件可能已损坏。请重新下载补丁，解压后再运行本程序。",
     L"修補檔的校驗檔案 SHA256SUMS 第 {0} 行格式不正確，檔案可能已損毀。請重新下載修補檔，解壓縮後再執行本程式。"},
    {"errSumsMissing", L"缺少补丁文件「{0}」，补丁不完整。请重新下载补丁，把所有文件解压到同一个文件夹后再运行本程序。",
     L"缺少修補檔檔案「{0}」，修補檔不完整。請重新下載修補檔，把所有檔案解壓縮到同一個資料夾後再執行本程式。"},
    {"errSumsUnlisted", L"「{0}」不在补丁的校验文件 SHA256SUMS 中，不属于这个补丁。请重新下载补丁，把全部文件解压到一个新的空文件夹，再运行那里的本程序。",
     L"「{0}」不在修補檔的校驗檔案 SHA256SUMS 中，不屬於這個修補檔。請重新下載修補檔，把全部檔案解壓縮到一個新的空資料夾，再執行那裡的本程式。"},
    {"errSumsHash", L"无法校验补丁文件：Windows 的 SHA-256 组件（bcrypt.dll）无法使用。游戏中的文件没有改动。",
     L"無法校驗修補檔檔案：Windows 的 SHA-256 元件（bcrypt.dll）無法使用。遊戲中的檔案沒有更動。"},
    {"errChanged", L"这个补丁在发布者制作之后被改动过，与发布者签名时的校验值不符，因此没有安装，游戏中的文件都没有改动。请从官方渠道重新下载补丁，解压后再运行本程序。",
     L"這個修補檔在發行者製作之後被改動過，與發行者簽章時的校驗值不符，因此沒有安裝，遊戲中的檔案都沒有更動。請從官方管道重新下載修補檔，解壓縮後再執行本程式。"},
    {"errSameDir", L"补丁文件已在游戏目录中。请把本程序和补丁放在其他文件夹再运行。",
     L"修補檔檔案已在遊戲資料夾中。請把本程式和修補檔放在其他資料夾再執行。"},
    {"errGeneric", L"安装时出现错误：{0}",
     L"安裝時發生錯誤：{0}"},
    {"noPayload", L"没有找到补丁文件（*.xp3）。请把补丁文件和本程序放在同一个文件夹中。",
     L"沒有找到修補檔檔案（*.xp3）。請把修補檔檔案和本程式放在同一個資料夾中。"},
    {"zipTitle", L"请先解压全部文件",
     L"請先解壓縮全部檔案"},
    {"zipLead", L"本程序是从压缩包中直接打开的，这里没有补丁文件：",
     L"本程式是從壓縮檔中直接開啟的，這裡沒有修補檔檔案："},
    {"zipHint", L"请把全部文件解压到同一个文件夹，再运行解压出来的本程序。",
     L"請把全部檔案解壓縮到同一個資料夾，再執行解壓縮出來的本程式。"},
    {"inGameTitle", L"请把补丁解压到单独的文件夹",
     L"請把修補檔解壓縮到單獨的資料夾"},
    {"inGameLead", L"本程序位于游戏目录中，这里的文件是游戏本身的：",
     L"本程式位於遊戲資料夾中，這裡的檔案是遊戲本身的："},
    {"inGameHint", L"本程序不会把游戏的文件当作补丁。请把补丁的全部文件解压到一个新的空文件夹，再运行那里的本程序。",
     L"本程式不會把遊戲的檔案當作修補檔。請把修補檔的全部檔案解壓縮到一個新的空資料夾，再執行那裡的本程式。"},
    {"skip", L"点击跳过",
     L"點擊跳過"},
    {"quitInstalling", L"正在安装补丁，确定要中止并退出吗？",
     L"正在安裝修補檔，確定要中止並退出嗎？"},
    {"sessionBlock", L"正在安装补丁，请等待安装完成后再注销或关机。",
     L"正在安裝修補檔，請等待安裝完成後再登出或關機。"},
    {"copyright", L"© 2026 HALDEN GAMES. All rights reserved.",
     L"© 2026 HALDEN GAMES. All rights reserved."},
    {"langTitle", L"请选择语言 / 請選擇語言",
     L"请选择语言 / 請選擇語言"},
    {"helpText", L"用法：VelnariPatchSetup.exe [选项]\n\n"
                 L"--lang sc | tc\t界面语言（简体 / 繁体），不再询问\n"
                 L"--mute\t启动时音乐静音\n"
                 L"--silent\t不播放任何声音\n"
                 L"--size 宽x高\t窗口大小，例如 1280x720\n"
                 L"--test-install 文件夹\t不经询问地把补丁安装到该文件夹，结束后自动退出\n"
                 L"--shot 文件.png --state 状态\t把一个界面保存为 PNG 图片\n\n"
                 L"退出代码：0 安装成功，1 无法启动，2 复制失败，3 已取消，4 没有补丁文件，"
                 L"5 不是游戏目录，6 游戏正在运行，7 磁盘空间不足，8 没有写入权限，9 补丁文件清单或校验文件有误，"
                 L"10 游戏文件不是补丁所更新的版本，11 补丁在发布者制作之后被改动过，12 补丁须解压到单独的文件夹（不能在游戏目录中）",
     L"用法：VelnariPatchSetup.exe [選項]\n\n"
     L"--lang sc | tc\t介面語言（簡體 / 繁體），不再詢問\n"
     L"--mute\t啟動時音樂靜音\n"
     L"--silent\t不播放任何聲音\n"
     L"--size 寬x高\t視窗大小，例如 1280x720\n"
     L"--test-install 資料夾\t不經詢問地把修補檔安裝到該資料夾，結束後自動結束程式\n"
     L"--shot 檔案.png --state 狀態\t把一個畫面儲存為 PNG 圖片\n\n"
     L"結束代碼：0 安裝成功，1 無法啟動，2 複製失敗，3 已取消，4 沒有修補檔檔案，"
     L"5 不是遊戲資料夾，6 遊戲正在執行，7 磁碟空間不足，8 沒有寫入權限，9 修補檔檔案清單或校驗檔案有誤，"
     L"10 遊戲檔案不是修補檔所更新的版本，11 修補檔在發行者製作之後被改動過，12 修補檔須解壓縮到單獨的資料夾（不能在遊戲資料夾中）"},
};

const int textTableSize = (int)(sizeof textTable / sizeof textTable[0]);

const wchar_t* uiText(const char* key) {
    if (!key) return L"?";
    for (const TextRow& row : textTable)
        if (std::strcmp(row.key, key) == 0) return app.uiLanguage == Simplified ? row.simplified : row.traditional;
    return L"?";
}

std::wstring formatText(const char* key, const std::wstring& a0, const std::wstring& a1, const std::wstring& a2,
                        const std::wstring& a3) {
    const std::wstring pattern = uiText(key);
    const std::wstring* args[4] = {&a0, &a1, &a2, &a3};
    // One pass over the template: an inserted text (a path, say) is never searched again, so
    // "{1}" inside an argument stays as it is.
    std::wstring text;
    text.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == L'{' && i + 2 < pattern.size() && pattern[i + 1] >= L'0' && pattern[i + 1] <= L'3' &&
            pattern[i + 2] == L'}') {
            text += *args[pattern[i + 1] - L'0'];
            i += 2;
        } else {
            text += pattern[i];
        }
    }
    return text;
}
