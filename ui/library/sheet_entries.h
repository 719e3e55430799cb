// The property-sheet entry points: the spooler and applications open the document sheet
// ("Printing Preferences", an application's document properties) and the device sheet (the
// printer's Properties) through the common property-sheet host, which calls the sheet exports
// back with its reasons; this glue creates the sheet's context, adds its pages and applies OK.
#pragma once

#include <windows.h>

#include "win/printer_ui.h"
#include "win/prsht.h"

// The DEVMODE size a size query answers.
inline constexpr LONG kSheetDevmodeBytes = 1556;
// The fMode of the advanced document properties: DM_ADVANCED | DM_PROMPT | DM_COPY.
inline constexpr DWORD kAdvancedDocumentMode = DM_ADVANCED | DM_PROMPT | DM_COPY;
// The header a sheet gives the host: no Apply button, the printer's name in the title, and an
// icon of the host's own set.
inline constexpr WORD kSheetHeaderFlags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
inline constexpr ULONG_PTR kSheetHeaderIcon = 64082;

// The common callback of both sheets (kind 2 document, 1 device): 1, -1, or 0 for SET_RESULT,
// which the export applies.
LONG Ui_SheetCallback(int kind, PROPSHEETUI_INFO* info, LPARAM lParam, void* header,
                      LPFNPSPCALLBACKW pageCallback);
// The page callback of every page.
UINT CALLBACK Ui_AnswerOne(HWND window, UINT message, PROPSHEETPAGEW* page);
// Loads the host from the system folder and opens the sheet; the host's answer with its result
// in *result, -1 when the host cannot be loaded or lacks its entry (the result is not written).
LONG Ui_OpenCommonPropertySheet(HWND owner, PFNPROPSHEETUI sheet, LPARAM header, DWORD* result);
LONG Ui_DocumentPropertiesEntry(HWND owner, HANDLE printer, WCHAR* deviceName, DEVMODEW* output,
                                DEVMODEW* input, DWORD mode);

extern "C" {
LONG WINAPI DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
LONG WINAPI DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
BOOL WINAPI PrinterProperties(HWND owner, HANDLE printer);
LONG WINAPI DrvDocumentProperties(HWND owner, HANDLE printer, WCHAR* deviceName, DEVMODEW* output,
                                  DEVMODEW* input, DWORD mode);
LONG WINAPI DrvAdvancedDocumentProperties(HWND owner, HANDLE printer, WCHAR* deviceName,
                                          DEVMODEW* output, DEVMODEW* input);
}
