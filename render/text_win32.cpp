// DirectWrite text: one font family per UI language, cached formats and layouts.
#include "render/text_win32.h"

#include "core/app_state.h"
#include "core/log.h"
#include "render/render.h"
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

template <size_t N>
std::wstring firstInstalled(IDWriteFontCollection* collection, const wchar_t* const (&names)[N]) {
    if (!collection) return {};
    for (const wchar_t* name : names) {
        UINT32 index = 0;
        BOOL exists = FALSE;
        if (SUCCEEDED(collection->FindFamilyName(name, &index, &exists)) && exists) return name;
    }
    return {};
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
    renderContext.fontFamilySc = firstInstalled(collection, simplifiedFamilies);
    renderContext.fontFamilyTc = firstInstalled(collection, traditionalFamilies);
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
}
