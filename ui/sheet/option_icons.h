// The installed-option icons of the device picture: one tooltip per installed tray over the
// tray's place in the picture, naming the paper the tray holds. The data is one per sheet, held
// in the SheetState; its tooltip window is the sheet's own for pages.
#pragma once

#include <windows.h>

struct MessageContext;
struct ModelHandle;
struct SheetState;

// One text slot per table row: 127 characters and the terminator.
inline constexpr int kOptionTipChars = 128;
// The ANSI form of a tip fits this many bytes before its terminator.
inline constexpr int kOptionTipAnsiBytes = 127;

struct OptionIconRow {
    WORD trayCode;
    DWORD bit;
    WORD rectDdmid;
    WORD installedDdmid;
};
inline constexpr OptionIconRow kOptionIconRows[] = {
    {1, 0x1, 4609, 4609},     {3, 0x2, 4610, 4610},    {2, 0x4, 4611, 4611},
    {257, 0x8, 4612, 4612},   {261, 0x10, 4614, 4614}, {262, 0x20, 4615, 4615},
    {11, 0x40, 4616, 4097},   {265, 0x80, 4617, 4617}, {266, 0x100, 4618, 4618},
    {267, 0x200, 4619, 4619}, {4, 0x800, 4613, 4613},
};
inline constexpr int kOptionIconRowCount = sizeof kOptionIconRows / sizeof kOptionIconRows[0];
// The row whose tip names a value of the paper-source setting rather than a tray's paper.
inline constexpr WORD kManualFeedTray = 4;
inline constexpr WORD kPaperSourceSetting = 265;
inline constexpr int kDevicePictureControl = 1187;

struct OptionIconData {
    HWND tooltip;
    BOOL ownsTooltip;  // made for this data because the sheet had none
    DWORD installedTrays;
    WCHAR texts[kOptionIconRowCount][kOptionTipChars];
};

// Tray paper fits.
inline constexpr int kFitNotListed = 1;
inline constexpr int kFitUsable = 2;
inline constexpr int kFitNotUsable = 3;

int Sht_CreateOptionIconData(HWND dialog);
void Sht_FreeOptionIconData(SheetState* state);
int Sht_GetInstalledTrayBits(ModelHandle* model, DWORD* bits);
int Sht_GetOptionIconRect(ModelHandle* model, WORD rectDdmid, int x, int y, RECT* rect);
int Sht_GetTrayPaperFit(const MessageContext* context, ModelHandle* model, WORD trayCode,
                        LONG paperSize, LONG feed, int* fit);
// The tip into `text` of kOptionTipChars characters, its ANSI form within 127 bytes.
int Sht_BuildTrayTooltipText(const MessageContext* context, ModelHandle* model, WORD trayCode,
                             WORD paperSize, WORD feed, WCHAR* text);
// Copies `source` after what `text` holds, whole characters only, while the ANSI form of the
// result fits `ansiBytes` bytes and `text` its `capacity`; 1 when all of it was copied.
int Sht_AppendTipText(WCHAR* text, int capacity, const WCHAR* source, int ansiBytes);
