// Resource ids shared by the resource script and the program (no Windows header here).
#pragma once
#define IDI_APP 1
#define IDR_KEYART 101
#define IDR_LOGO_SC 102
#define IDR_LOGO_TC 103
#define IDR_BANNER 104
#define IDR_CAT_A 105
#define IDR_CAT_B 106
#define IDR_INTRO_FILM 110
#define IDR_INTRO_SOUND 111
#define IDR_MUSIC 112
