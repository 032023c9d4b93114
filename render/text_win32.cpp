// DirectWrite text: one font family per UI language, cached formats and layouts.
#include "render/text_win32.h"

#include "core/app_state.h"
#include "core/log.h"
#include "render/render.h"
#include "render/path_shortening.h"
#include "render/render_context_win32.h"
#include "render/text_keys.h"

namespace {

const wchar_t* const simplifiedFamilies[] = {
    L"Microsoft YaHei UI", L"Microsoft YaHei", L"Noto Sans CJK SC", L"Source Han Sans SC",
    L"Source Han Sans CN", L"WenQuanYi Micro Hei", L"SimHei", L"Segoe UI",
};
const wchar_t* const traditionalFamilies[] = {
    L"Microsoft JhengHei UI", L"Microsoft JhengHei", L"Noto Sans CJK TC", L"Source Han Sans TC",
    L"Source Han Sans TW", L"Microsoft YaHei UI", L"Microsoft YaHei", L"WenQuanYi Micro Hei", L"Segoe UI",
};

// A few characters of the installer's own texts in each script: a family is only taken when it
// draws them, so a family that is there but lacks Chinese (or a substitute under a known name)
// never turns the texts into boxes.
const wchar_t simplifiedSample[] = L"\u5B89\u88C5\u8865\u4E01\u6E38\u620F";   // 安装补丁游戏
const wchar_t traditionalSample[] = L"\u5B89\u88DD\u88DC\u4E01\u904A\u6232";  // 安裝補丁遊戲

bool familyDraws(IDWriteFontCollection* collection, UINT32 index, const wchar_t* sample) {
    IDWriteFontFamily* family = nullptr;
    IDWriteFont* font = nullptr;
    bool draws = SUCCEEDED(collection->GetFontFamily(index, &family)) &&
                 SUCCEEDED(family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                                        DWRITE_FONT_STYLE_NORMAL, &font));
    for (const wchar_t* c = sample; draws && *c; ++c) {
        BOOL exists = FALSE;
        draws = SUCCEEDED(font->HasCharacter(*c, &exists)) && exists;
    }
    if (font) font->Release();
    if (family) family->Release();
    return draws;
}

bool installed(IDWriteFontCollection* collection, const std::wstring& name, UINT32& index) {
    BOOL exists = FALSE;
    return !name.empty() && SUCCEEDED(collection->FindFamilyName(name.c_str(), &index, &exists)) && exists;
}

bool installedAndDraws(IDWriteFontCollection* collection, const std::wstring& name, const wchar_t* sample) {
    UINT32 index = 0;
    return installed(collection, name, index) && familyDraws(collection, index, sample);
}

std::wstring familyName(IDWriteFontCollection* collection, UINT32 index) {
    IDWriteFontFamily* family = nullptr;
    IDWriteLocalizedStrings* names = nullptr;
    std::wstring name;
    UINT32 length = 0;
    if (SUCCEEDED(collection->GetFontFamily(index, &family)) && SUCCEEDED(family->GetFamilyNames(&names)) &&
        SUCCEEDED(names->GetStringLength(0, &length))) {
        name.resize(length + 1);
        if (SUCCEEDED(names->GetString(0, &name[0], length + 1)))
            name.resize(length);
        else
            name.clear();
    }
    if (names) names->Release();
    if (family) family->Release();
    return name;
}

// The family for one script: the design's first that is installed and draws the script, then
// the system's message font if it does, then any installed family that does (so no text shows
// as boxes while some font has its characters), and at last the message font for the digits
// and Latin letters; empty when not even that is there.
// Among other families, one made for the script's region is taken first: a Japanese cut of the
// same characters draws some of them differently.
template <size_t N>
std::wstring chooseFamily(IDWriteFontCollection* collection, const wchar_t* const (&design)[N], const wchar_t* sample,
                          const wchar_t* const regions[2], const std::wstring& messageFont) {
    if (!collection) return messageFont;
    for (const wchar_t* name : design)
        if (installedAndDraws(collection, name, sample)) return name;
    if (installedAndDraws(collection, messageFont, sample)) return messageFont;
    const UINT32 count = collection->GetFontFamilyCount();
    for (int pass = 0; pass < 2; ++pass)
        for (UINT32 i = 0; i < count; ++i) {
            const std::wstring name = familyName(collection, i);
            const bool regional = name.find(regions[0]) != std::wstring::npos || name.find(regions[1]) != std::wstring::npos;
            if ((pass == 1 || regional) && familyDraws(collection, i, sample)) return name;
        }
    UINT32 index = 0;
    if (installed(collection, messageFont, index)) return messageFont;
    for (const wchar_t* name : design)
        if (installed(collection, name, index)) return name;
    return count > 0 ? familyName(collection, 0) : std::wstring();
}

std::wstring systemMessageFont() {
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return {};
    return metrics.lfMessageFont.lfFaceName;
}

DWRITE_TEXT_ALIGNMENT textAlignment(int hAlign) {
    return hAlign == 0 ? DWRITE_TEXT_ALIGNMENT_LEADING
                       : hAlign == 1 ? DWRITE_TEXT_ALIGNMENT_CENTER : DWRITE_TEXT_ALIGNMENT_TRAILING;
}

DWRITE_PARAGRAPH_ALIGNMENT paragraphAlignment(int vAlign) {
    return vAlign == 0 ? DWRITE_PARAGRAPH_ALIGNMENT_NEAR
                       : vAlign == 1 ? DWRITE_PARAGRAPH_ALIGNMENT_CENTER : DWRITE_PARAGRAPH_ALIGNMENT_FAR;
}

}  // namespace

void chooseFontFamilies() {
    IDWriteFontCollection* collection = nullptr;
    if (renderContext.dwriteFactory && FAILED(renderContext.dwriteFactory->GetSystemFontCollection(&collection, FALSE)))
        collection = nullptr;
    const std::wstring messageFont = systemMessageFont();
    const wchar_t* const simplifiedRegions[2] = {L" SC", L" CN"};
    const wchar_t* const traditionalRegions[2] = {L" TC", L" TW"};
    renderContext.fontFamilySc =
        chooseFamily(collection, simplifiedFamilies, simplifiedSample, simplifiedRegions, messageFont);
    renderContext.fontFamilyTc =
        chooseFamily(collection, traditionalFamilies, traditionalSample, traditionalRegions, messageFont);
    if (renderContext.fontFamilySc.empty()) renderContext.fontFamilySc = L"Segoe UI";
    if (renderContext.fontFamilyTc.empty()) renderContext.fontFamilyTc = renderContext.fontFamilySc;
    if (collection) collection->Release();
    logLine(L"fonts: %s / %s", renderContext.fontFamilySc.c_str(), renderContext.fontFamilyTc.c_str());
}

IDWriteTextFormat* getTextFormat(float size, int weight) {
    std::wstring key = textFormatKey(app.uiLanguage, size, weight);
    auto found = renderContext.textFormats.find(key);
    if (found != renderContext.textFormats.end()) return found->second;
    bool traditional = app.uiLanguage == Traditional;
    IDWriteTextFormat* format = nullptr;
    if (!renderContext.dwriteFactory ||
        FAILED(renderContext.dwriteFactory->CreateTextFormat(
            (traditional ? renderContext.fontFamilyTc : renderContext.fontFamilySc).c_str(), nullptr,
            (DWRITE_FONT_WEIGHT)weight, DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, size,
            traditional ? L"zh-tw" : L"zh-cn", &format)))
        format = nullptr;
    // A failed style is remembered as absent so it is not retried every frame.
    renderContext.textFormats[key] = format;
    return format;
}

IDWriteTextLayout* getTextLayout(const std::wstring& text, float size, int weight, float maxWidth, float maxHeight,
                                 int hAlign, int vAlign, bool wrap) {
    std::wstring key = textLayoutKey(app.uiLanguage, size, weight, maxWidth, maxHeight, hAlign, vAlign, wrap, text);
    auto found = renderContext.textLayouts.find(key);
    if (found != renderContext.textLayouts.end()) return found->second;
    if (renderContext.textLayouts.size() > textLayoutCacheLimit) resetTextCache();

    IDWriteTextFormat* format = getTextFormat(size, weight);
    if (!format || !renderContext.dwriteFactory) return nullptr;
    IDWriteTextLayout* layout = nullptr;
    if (FAILED(renderContext.dwriteFactory->CreateTextLayout(text.c_str(), (UINT32)text.size(), format, maxWidth,
                                                             maxHeight, &layout)) ||
        !layout)
        return nullptr;
    layout->SetTextAlignment(textAlignment(hAlign));
    layout->SetParagraphAlignment(paragraphAlignment(vAlign));
    layout->SetWordWrapping(wrap ? DWRITE_WORD_WRAPPING_WRAP : DWRITE_WORD_WRAPPING_NO_WRAP);
    if (wrap) {
        layout->SetLineSpacing(DWRITE_LINE_SPACING_METHOD_UNIFORM, 1.5f * size, 1.18f * size);
    } else {
        IDWriteInlineObject* sign = nullptr;
        if (SUCCEEDED(renderContext.dwriteFactory->CreateEllipsisTrimmingSign(format, &sign)) && sign) {
            DWRITE_TRIMMING trimming = {DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
            layout->SetTrimming(&trimming, sign);
            sign->Release();
        }
    }
    renderContext.textLayouts[key] = layout;
    return layout;
}

void drawText(const std::wstring& text, const D2D1_RECT_F& rect, float size, int weight, const D2D1_COLOR_F& colour,
              int hAlign, int vAlign, bool wrap) {
    if (text.empty() || !renderContext.target || !renderContext.brush) return;
    IDWriteTextLayout* layout =
        getTextLayout(text, size, weight, rect.right - rect.left, rect.bottom - rect.top, hAlign, vAlign, wrap);
    if (!layout) return;
    renderContext.brush->SetColor(colour);
    renderContext.target->DrawTextLayout(D2D1::Point2F(rect.left, rect.top), layout, renderContext.brush,
                                         D2D1_DRAW_TEXT_OPTIONS_CLIP);
}

void drawPathText(const std::wstring& path, const D2D1_RECT_F& rect, float size, int weight, const D2D1_COLOR_F& colour) {
    const float width = rect.right - rect.left;
    // Shortening measures several candidates: done once per path, size and width, not per frame.
    std::wstring key = textLayoutKey(app.uiLanguage, size, weight, width, 0, 0, 0, false, path);
    auto found = renderContext.shortenedPaths.find(key);
    if (found == renderContext.shortenedPaths.end()) {
        if (renderContext.shortenedPaths.size() > textLayoutCacheLimit) renderContext.shortenedPaths.clear();
        std::wstring shown = shortenPathMiddle(
            path, [&](const std::wstring& candidate) { return measureTextWidth(candidate, size, weight) <= width; });
        found = renderContext.shortenedPaths.emplace(key, shown).first;
    }
    drawText(found->second, rect, size, weight, colour, 0, 1, false);
}

float measureTextWidth(const std::wstring& text, float size, int weight) {
    IDWriteTextLayout* layout = getTextLayout(text, size, weight, 4000, 2 * size, 0, 0, false);
    DWRITE_TEXT_METRICS metrics;
    if (!layout || FAILED(layout->GetMetrics(&metrics))) return 0;
    return metrics.widthIncludingTrailingWhitespace;
}

float measureTextHeight(const std::wstring& text, float size, int weight, float maxWidth) {
    IDWriteTextLayout* layout = getTextLayout(text, size, weight, maxWidth, 4000, 0, 0, true);
    DWRITE_TEXT_METRICS metrics;
    if (!layout || FAILED(layout->GetMetrics(&metrics))) return 0;
    return metrics.height;
}

void resetTextCache() {
    for (auto& entry : renderContext.textLayouts)
        if (entry.second) entry.second->Release();
    renderContext.textLayouts.clear();
    renderContext.shortenedPaths.clear();
}
