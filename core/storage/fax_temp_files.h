// Temporary files that the document property sheets leave behind for another process (a
// direct fax's document properties), recorded per user in two registry lists with the window
// and instance that own them, and purged once their owner is gone and they are a week old.
// Also the FaxSendListBlock built from the sheet's list of destinations.
#pragma once

#include <windows.h>

#include <cstddef>

#include "core/services/sheet_services.h"

struct ModelHandle;

// One list entry: REG_BINARY value "DFaxInfo_<n>" (n from 1) of a list key.
struct DFaxInfo {
    WCHAR fileName[264];  // with terminator
    ULONGLONG window;     // the owning top-level window
    ULONGLONG instance;   // that window's GWLP_HINSTANCE
};
static_assert(sizeof(DFaxInfo) == 544);
static_assert(offsetof(DFaxInfo, window) == 528 && offsetof(DFaxInfo, instance) == 536);

// The sheet's list of fax destinations, as the settings pages keep it: the two head texts and
// the framework's list of 742-byte FaxAddressEntry records.
struct SheetFaxList {
    WCHAR shortHead[41];
    WCHAR longHead[671];
    ListNode* entries;
};
static_assert(offsetof(SheetFaxList, longHead) == 82 && offsetof(SheetFaxList, entries) == 1424);

inline constexpr const WCHAR* kFaxTempValuePrefix = u"DFaxInfo_";
inline constexpr const WCHAR* kFaxListASuffix = u"DirectFax\\TempFile";  // after model path 0
inline constexpr const WCHAR* kFaxListBSuffix = u"TempFile";             // after model path 1
// An entry whose owner is gone stays until its file is this old.
inline constexpr ULONGLONG kFaxTempFileKeepSeconds = 604800;

// 1 when the value name begins with "DFaxInfo_" (case-sensitive).
int Fax_IsTempFileValueName(const WCHAR* name);
// Records the file under HKCU\keyPath unless the same file, window and instance are there.
void Fax_AddTempFileRecord(const WCHAR* keyPath, const WCHAR* fileName, HWND window,
                           HINSTANCE instance);
// Deletes the records whose file is gone, and those whose owner is gone and whose file is at
// least a week old together with the file. Only files directly in the user's temporary folder
// and the document-property files in the user's driver data folder are ever opened or deleted;
// a record naming any other path stays while its owner lives and is then dropped alone.
void Fax_PurgeTempFiles(const WCHAR* keyPath);
// Model path `which` (0 or 1) + suffix into `path` (`length` characters with terminator). 1, or
// 0 without a buffer, a model path or room.
int Fax_BuildTempFileKeyPath(ModelHandle* model, int which, const WCHAR* suffix, WCHAR* path,
                             DWORD length);
// Purges list A and list B: of the model, or else below the two roots given.
void Fax_CleanTempFileLists(ModelHandle* model, const WCHAR* rootA, const WCHAR* rootB);
// Purges both lists of the model and records the file in list B with the top-level window of
// `window` and its instance.
void Fax_RegisterTempFile(ModelHandle* model, HWND window, const WCHAR* fileName);
// The FaxSendListBlock of the first `count` destinations of the sheet's list, the last first,
// into `block` (1442 + 742 * count bytes). 1, or 0 when the list has fewer entries.
int Fax_BuildSendListBlock(int count, const SheetFaxList* list, BYTE* block);
