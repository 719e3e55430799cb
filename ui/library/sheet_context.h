// The context of an open document or device sheet: the SheetSession whose SheetState holds the
// printer, its model and the sheet's handles, made from the printer's settings merged with the
// caller's DEVMODE, with the device record and the sheets' data from the document-property file
// the DEVMODE names or from the store the DEVMODE points at.
#pragma once

#include <windows.h>

#include "core/services/sheet_services.h"
#include "ui/pages/page_list.h"

struct ModelHandle;

// Sheet flags the callback gives a sheet.
inline constexpr WORD kDocumentSheetFlags = kSheetDocument | kSheetDocumentSettings;  // 0x21
inline constexpr WORD kUserDefaultSheetFlags = kSheetDocument | kSheetUserDefaults;   // 0x11
inline constexpr WORD kDeviceSheetFlags = kSheetDevice | kSheetUserDefaults;          // 0x12

// A user-defined paper whose spooler form is missing is described as A4, in 1/10 mm.
inline constexpr SHORT kMissingFormWidth = 2100;
inline constexpr SHORT kMissingFormLength = 2970;

// The sheet's session, or null when the printer, its model or its settings cannot be had.
// `header` is the sheet's DOCUMENTPROPERTYHEADER or DEVICEPROPERTYHEADER (only kept).
SheetSession* Ui_CreateSheetContext(HANDLE printer, const DEVMODEW* input, DWORD mode,
                                    void* header);
void Ui_FreeSheetContext(SheetSession* context);

// The device record and the sheets' data (a new global block, or none) of a document-property
// file when `fileName` is given, else of store kind `kind`. 1 or 0.
int Ui_LoadSheetDocProp(HANDLE printer, ModelHandle* model, const WCHAR* fileName, int kind,
                        BYTE* deviceRecord, BYTE** sheetData, DWORD* sheetLength);
int Ui_SaveSheetDocProp(HANDLE printer, ModelHandle* model, const WCHAR* fileName, int kind,
                        const BYTE* deviceRecord, const BYTE* sheetData, DWORD sheetLength);

// The document-property file a DEVMODE names (setting 374), when it is one this driver made in
// the user's own driver folder; null for an empty name or any other file, device, pipe or share.
const WCHAR* Ui_OwnDocPropFile(BYTE* settings, BYTE* printerData);
// Makes a new, empty document-property file of a unique name in the user's driver folder,
// created there exclusively, and names it in setting 374. 1, or 0 when none could be made or
// its name does not fit the setting (nothing is then left behind).
int Ui_MakeDocPropFile(BYTE* settings, BYTE* printerData);
