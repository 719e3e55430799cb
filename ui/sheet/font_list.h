// The fonts offered for font settings: the system's TrueType families and the model's device
// fonts, and the resolution of a font setting's face to a font installed on the system.
#pragma once

#include <windows.h>

#include "core/services/sheet_services.h"

struct ModelHandle;

inline constexpr int kModelFontNameChars = 32;

struct FontFamilyNode {
    FontFamilyNode* next;
    WCHAR* faceName;    // own block
    LOGFONTW* logFont;  // own block, lfWidth 0
};

// Zero-filled global blocks throughout; Utl_FreeFontList frees all of it.
struct FontList {
    WORD familyCount;
    FontFamilyNode* families;  // in enumeration order
    WORD modelFontCount;
    WCHAR (*modelFonts)[kModelFontNameChars];
};

// Statuses of Utl_FindInstalledFont.
inline constexpr int kFontFound = 0;
inline constexpr int kFontBadArguments = 2;
inline constexpr int kFontNoTable = 10;
inline constexpr int kFontNotFound = 11;

// Kinds of Utl_ResolveFontSetting.
inline constexpr WORD kFontKindNone = 0;
inline constexpr WORD kFontKindInstalled = 1;
inline constexpr WORD kFontKindDefault = 2;
inline constexpr WORD kFontKindDeviceFont = 3;
inline constexpr WORD kFontKindDefaultAfterDevice = 4;

// EnumFontFamiliesW callback filling the FontList in lParam with the TrueType families; 0 (the
// enumeration stops) when memory runs out.
int CALLBACK Utl_FontFamilyEnumProc(const LOGFONTW* logFont, const TEXTMETRICW* metrics,
                                    DWORD fontType, LPARAM list);
void Utl_FreeFontList(FontList* list);
FontList* Utl_BuildFontList(ModelHandle* model);
// The installed font of that face name in the sheet's table, or null with the status.
LOGFONTW* Utl_FindInstalledFont(const SheetState* state, const WCHAR* faceName, int* status);
// At most kModelFontNameChars characters with the terminator: the display name when given,
// else the resource module's name for the font (strings 731-735).
int Utl_GetDeviceFontDisplayName(HMODULE module, WCHAR* name, const WCHAR* fontName,
                                 const WCHAR* displayName);
LOGFONTW* Utl_ResolveFontSetting(HWND window, const SheetState* state, WORD ddmid, WORD* kind,
                                 BYTE* charSet, BYTE* pitchAndFamily);
