// The page list of a sheet: the tab pages the sheet type shows, in the order the model's fax
// function gives, each in the variant the model and settings choose and followed by its
// sub-dialogs. The common-property-sheet glue counts and lists a sheet's entries with it, then
// makes the PROPSHEETPAGEW records of the tab pages and the sheet's DialogRegistry from the list.
#pragma once

#include <windows.h>

#include <cstddef>

#include "core/services/sheet_services.h"
#include "ui/sheet/dialog_registry.h"
#include "win/prsht.h"

// Sheet types.
inline constexpr int kDeviceSheet = 1;
inline constexpr int kDocumentSheet = 2;
// A sheet shows at most this many tabs.
inline constexpr int kMaxTabs = 20;

// The page record handed to CreatePropertySheetPageW: PROPSHEETPAGEW up to hActCtx, the form
// whose dwSize is 96, so that an array of them lies 96 bytes apart.
struct SheetPageRecord {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    LPCWSTR pszTemplate;
    LPCWSTR pszIcon;
    LPCWSTR pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;
    UINT* pcRefParent;
    LPCWSTR pszHeaderTitle;
    LPCWSTR pszHeaderSubTitle;
    HANDLE hActCtx;
};
inline constexpr DWORD kSheetPageRecordSize = 96;
static_assert(sizeof(void*) != 8 || sizeof(SheetPageRecord) == kSheetPageRecordSize);
static_assert(offsetof(SheetPageRecord, pszTemplate) == offsetof(PROPSHEETPAGEW, pszTemplate));
static_assert(offsetof(SheetPageRecord, pszTitle) == offsetof(PROPSHEETPAGEW, pszTitle));
static_assert(offsetof(SheetPageRecord, pfnDlgProc) == offsetof(PROPSHEETPAGEW, pfnDlgProc));
static_assert(offsetof(SheetPageRecord, lParam) == offsetof(PROPSHEETPAGEW, lParam));
static_assert(offsetof(SheetPageRecord, pfnCallback) == offsetof(PROPSHEETPAGEW, pfnCallback));
static_assert(offsetof(SheetPageRecord, hActCtx) == offsetof(PROPSHEETPAGEW, hActCtx));
static_assert(sizeof(void*) != 8 || offsetof(SheetPageRecord, hActCtx) == 88);

// 1 with the sheet type's tab list copied into `entries` (room for kMaxTabs); 52 only for fax
// class 4. 0 for another sheet type, or with count kMaxTabs after the box when a list is
// longer.
int Sht_SelectTabList(int sheetType, WORD faxClass, int hasFaxFunction, int* count,
                      const DialogEntry** entries);
// The copy of a tab list that Sht_SelectTabList makes of its sheet type's list.
int Sht_CopyTabList(const DialogEntry* const* list, int listCount, WORD faxClass, int* count,
                    const DialogEntry** entries);
// The entry to use for a tab: its variant when the model or settings choose one.
const DialogEntry* Sht_ChooseVariant(int hasFaxFunction, BYTE* settings, BYTE* printerData,
                                     const DialogEntry* entry, const SheetState* state);
// Allocated (GlobalAlloc): each entry followed by its descriptor's sub-dialog entries.
const DialogEntry** Sht_FlattenEntries(const DialogEntry* const* entries, int count,
                                       int* flattened);
// Allocated, zero-filled: room for the sheet's whole list, with its size; null without a state
// or when the tab list fails.
const DialogEntry** Sht_CountSheetPages(BYTE* settings, BYTE* printerData, int sheetType,
                                        const SheetState* state, int* count, int reserved,
                                        WORD faxClass);
// 1 with the array (from Sht_CountSheetPages) filled; 0 when the list does not fit it.
int Sht_ListSheetPages(BYTE* settings, BYTE* printerData, int sheetType, const SheetState* state,
                       const DialogEntry** array, int reserved, WORD faxClass);
// Allocated, zero-filled page records of the entries with a page descriptor, in list order.
// Titles from the model's data are kept in the state's page-title array.
SheetPageRecord* Sht_BuildPropSheetPages(const DialogEntry* const* entries, SheetState* state,
                                         int count, int* pageCount);

// Every page and dialog the sheets can list, for the tools and the tests that open each one:
// the tab descriptors (variants included) and the sub-dialog descriptors.
const DialogDescriptor* const* Pg_GetTabDescriptors(int* count);
const SubDialogDescriptor* const* Pg_GetSubDialogDescriptors(int* count);
