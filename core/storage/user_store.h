// The per-user store: under HKEY_CURRENT_USER, one key per printer named by the model's user key
// prefix and the text form of the printer's PRNID, holding what belongs to the user rather than
// to the printer. Each key's default value is the printer's attribute word, which tells the
// clean-up of keys whose printer is gone which of them belonged to local printers.
#pragma once

#include <windows.h>

#include "core/storage/printer_id.h"

struct ModelHandle;

// Longest key path, terminator included.
inline constexpr DWORD kUsrMaxKeyPath = 260;

// Results of the reads.
inline constexpr int kUsrRead = 0;
inline constexpr int kUsrMissing = 1;  // no PRNID, no key or no value
inline constexpr int kUsrFailed = -1;

// Sub keys of the per-printer key.
inline constexpr const WCHAR* kUsrStampsKey = u"Stamps";
inline constexpr const WCHAR* kUsrOtherStampsKey = u"Stamps\\Others";
inline constexpr const WCHAR* kUsrPaperMarginKey = u"Paper Margin";

// base + "\" + 32 digits [+ "\" + sub key], the separator only where the base has none. 0 when
// the whole path does not fit in `length` characters with its terminator (nothing written).
int Usr_BuildPrinterKeyPath(const WCHAR* base, const BYTE* id, const WCHAR* subKey, WCHAR* path,
                            DWORD length);
// The printer's key path (below HKEY_CURRENT_USER): kUsrRead, kUsrMissing when the printer has
// no PRNID and `make` is 0, kUsrFailed without a model key prefix, a PRNID or room.
int Usr_GetPrinterKeyPath(HANDLE printer, ModelHandle* model, const WCHAR* subKey, int make,
                          WCHAR* path, DWORD length);

// Each of these makes the PRNID when the printer has none. 1 or 0.
int Usr_OpenPrinterSubKey(HANDLE printer, ModelHandle* model, const WCHAR* subKey, HKEY* key);
int Usr_DeletePrinterSubKey(HANDLE printer, ModelHandle* model, const WCHAR* subKey);
// which 0: "Stamps", 1: "Stamps\Others".
int Usr_BuildStampsKeyPath(HANDLE printer, ModelHandle* model, WCHAR* path, DWORD length,
                           int which);
int Usr_BuildPaperMarginKeyPath(HANDLE printer, ModelHandle* model, WCHAR* path, DWORD length);

// The printer's key or its sub key, opened for reading into *key, which the caller closes:
// kUsrRead, kUsrMissing where the printer has no PRNID or no key yet, or kUsrFailed; never makes
// a PRNID. Several values of one key are read through one opening, which finds the PRNID and
// the key once.
int Usr_OpenPrinterKeyToRead(HANDLE printer, ModelHandle* model, const WCHAR* subKey, HKEY* key);
// A value of an open key, whole in a new zeroed global-heap block the caller frees, or at most
// `bufferSize` bytes of it into the caller's buffer. kUsrRead, kUsrMissing or kUsrFailed.
int Usr_ReadKeyValueAlloc(HKEY key, const WCHAR* name, BYTE** data, DWORD* size, DWORD* type);
int Usr_ReadKeyValue(HKEY key, const WCHAR* name, BYTE* buffer, DWORD bufferSize, DWORD* type);
// A value under the printer's key (or its sub key) into a new zeroed global-heap block the
// caller frees. kUsrRead, kUsrMissing or kUsrFailed; never makes a PRNID. `type` may be null.
int Usr_ReadPrinterValueAlloc(HANDLE printer, ModelHandle* model, BYTE** data, DWORD* size,
                              DWORD* type, const WCHAR* subKey, const WCHAR* name);
// The same into the caller's buffer: at most `bufferSize` bytes of the value are copied.
int Usr_ReadPrinterValue(HANDLE printer, ModelHandle* model, BYTE* buffer, DWORD bufferSize,
                         DWORD* type, const WCHAR* subKey, const WCHAR* name);
// Writes a value, creating the key, the PRNID and the key's default value as needed, after
// the clean-up of stale keys. 1 or 0.
int Usr_WritePrinterValue(HANDLE printer, ModelHandle* model, const BYTE* data, DWORD size,
                          DWORD type, const WCHAR* subKey, const WCHAR* name);
// Gives the per-printer key the printer's attributes as its default value unless it has one.
int Usr_StorePrinterAttributes(HANDLE printer, HKEY printerKey);

// Every value and sub key of `from` into `to` (failed writes and failed sub trees are skipped).
int Usr_CopyRegistryTree(HKEY to, HKEY from);
// parent\name with everything below it.
int Usr_DeleteRegistryTree(HKEY parent, const WCHAR* name);

// Deletes HKCU\base\name with its tree when its default value has a bit of `mask`. 1 deleted.
int Usr_DeletePrinterKey(const WCHAR* name, const WCHAR* base, DWORD mask);
// Names of the sub keys of `base` that match none of `known` (names of 33 characters or more
// are no printer keys). Without `names` *count receives how many there are; with them at most
// *count are filled and *count is set to the number filled. 1, or 0 on a bad argument.
int Usr_ListForeignPrinterKeys(HKEY base, const PrnIdText* known, DWORD knownCount,
                               PrnIdText* names, DWORD* count);
// Deletes the keys of local printers that no longer exist; the number deleted.
int Usr_PurgeStalePrinterKeys(const WCHAR* base);
// Without a printer the purge above (its count); with one, that printer's key when it is a
// local printer's (1 deleted, 0 not).
int Usr_DeletePrinterKeys(HANDLE printer, ModelHandle* model);
