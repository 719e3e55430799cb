// GDI as far as the driver's property sheets use it: device contexts of the display or of a
// printer, and the enumeration of the font families and faces they can use. The fonts are the
// machine's own (through fontconfig), or the font table a test sets (plat/fonts.h).
#pragma once

#include "win/devmode.h"
#include "win/types.h"

#define LF_FULLFACESIZE 64

// Font types handed to a font enumeration callback.
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004
// tmPitchAndFamily's low bits: the first set means a variable pitch, despite its name.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08

// Character sets (lfCharSet).
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGUL_CHARSET 129
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define VIETNAMESE_CHARSET 163
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define BALTIC_CHARSET 186
#define RUSSIAN_CHARSET 204
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238

#define FW_NORMAL 400
#define FW_BOLD 700

// The pitch in the low bits of lfPitchAndFamily, the family in the high nibble.
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

// ntmFlags of NEWTEXTMETRICW.
#define NTM_ITALIC 0x00000001u
#define NTM_BOLD 0x00000020u
#define NTM_REGULAR 0x00000040u

typedef struct tagENUMLOGFONTW {
    LOGFONTW elfLogFont;
    WCHAR elfFullName[LF_FULLFACESIZE];
    WCHAR elfStyle[LF_FACESIZE];
} ENUMLOGFONTW, *LPENUMLOGFONTW;

typedef struct tagTEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICW, *LPTEXTMETRICW;

typedef struct tagNEWTEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
} NEWTEXTMETRICW, *LPNEWTEXTMETRICW;

static_assert(sizeof(ENUMLOGFONTW) == 284 && offsetof(ENUMLOGFONTW, elfFullName) == 92);
static_assert(offsetof(ENUMLOGFONTW, elfStyle) == 220);
static_assert(sizeof(TEXTMETRICW) == 60 && offsetof(TEXTMETRICW, tmWeight) == 28);
static_assert(offsetof(TEXTMETRICW, tmFirstChar) == 44 && offsetof(TEXTMETRICW, tmItalic) == 52);
static_assert(offsetof(TEXTMETRICW, tmCharSet) == 56);
static_assert(sizeof(NEWTEXTMETRICW) == 76 && offsetof(NEWTEXTMETRICW, tmCharSet) == 56);
static_assert(offsetof(NEWTEXTMETRICW, ntmFlags) == 60 &&
              offsetof(NEWTEXTMETRICW, ntmAvgWidth) == 72);

// For a TrueType face the first argument is an ENUMLOGFONTW and the second a NEWTEXTMETRICW.
typedef int(CALLBACK* FONTENUMPROCW)(const LOGFONTW* logFont, const TEXTMETRICW* metrics,
                                     DWORD fontType, LPARAM lParam);

extern "C" {
// A device context of the display (driver "DISPLAY") or of the installed printer named by
// `device`; null with ERROR_INVALID_PRINTER_NAME when there is no such printer.
HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* initData);
BOOL WINAPI DeleteDC(HDC dc);
// Without a family: one font of each family. With one: every face of that family (its name
// compared without regard to case), once for each character set it covers. Answers the last
// value the callback returned (which ends the enumeration when 0), 1 when it was never called,
// and 0 for a handle that is not a device context.
int WINAPI EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM lParam);
}
