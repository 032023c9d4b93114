#pragma once
// 0 Simplified Chinese, 1 Traditional Chinese.
enum UiLanguage : int { Simplified = 0, Traditional = 1 };
