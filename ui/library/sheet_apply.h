// What OK of a sheet stores: the document sheet's settings into the caller's output DEVMODE and
// the store its host names (a document-property file for an application, the printer's data
// for the printer's defaults, the user's own key otherwise), the device sheet's into the
// printer's data with the "DsDriver" values the directory service publishes.
#pragma once

#include <windows.h>

#include "core/services/sheet_services.h"

// The "DsDriver" key and its two values.
inline constexpr WCHAR kDsDriverKey[] = u"DsDriver";
inline constexpr WCHAR kDsDuplexValue[] = u"printDuplexSupported";
inline constexpr WCHAR kDsStaplingValue[] = u"printStaplingSupported";

// The snapshot OK stores: what the last Apply kept, else the current settings.
const SettingsSnapshot* Ui_SheetResult(const SheetSession* context);

// The document sheet's OK for the sheet's header. 1, or -1 when the output DEVMODE, the printer
// or a store failed.
LONG Ui_ApplyDocumentSheet(SheetSession* context, const DOCUMENTPROPERTYHEADER* header);
// 1, or 0 when nothing or not all was stored; the user is told why before it answers 0.
int Ui_ApplyDeviceSheet(SheetSession* context);
// 1 when both values were written.
int Ui_WriteDsDriverKeys(HANDLE printer, BYTE* printerData);
// Whether the user may change the printer's settings, as the spooler answers an open of the
// printer with full access; the printer is not changed by asking.
bool Ui_MayChangePrinter(HANDLE printer);
