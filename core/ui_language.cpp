#include "core/ui_language.h"

UiLanguage startupLanguage(int optionLang, unsigned userUiLanguage) {
    if (optionLang >= 0) return optionLang == 1 ? Traditional : Simplified;
    switch (userUiLanguage) {
    case 0x0404:  // Chinese (Taiwan)
    case 0x0C04:  // Chinese (Hong Kong SAR)
    case 0x1404:  // Chinese (Macao SAR)
        return Traditional;
    default:
        return Simplified;
    }
}
