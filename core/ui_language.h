#pragma once
// 0 Simplified Chinese, 1 Traditional Chinese.
enum UiLanguage : int { Simplified = 0, Traditional = 1 };

// The language at start-up: the --lang option when given (optionLang 0 or 1, -1 when absent),
// otherwise Traditional for the Windows UI languages of Taiwan, Hong Kong and Macao
// (userUiLanguage as GetUserDefaultUILanguage returns it) and Simplified for any other.
UiLanguage startupLanguage(int optionLang, unsigned userUiLanguage);
