// Document properties: the DeviceRecord, the property sheets' data and the fax send list, kept
// either in a document-property file (an NDevBlock, a TmbInfoBlock and an optional
// FaxSendListBlock, one after the other) or in the printer's blobs of a store kind.
#pragma once

#include <windows.h>

struct ModelHandle;

// The file must exist and lie in the user's driver data folder; it is truncated and written.
// Sheet data of length 0 is refused; no sheet data writes an empty block.
int Prd_WriteDocPropFile(const WCHAR* fileName, const BYTE* faxSendList, DWORD faxLength,
                         const BYTE* deviceRecord, DWORD deviceLength, const BYTE* sheet,
                         DWORD sheetLength);
// Only a current NDevBlock loads from a file. Outs are new global-heap blocks the caller frees,
// each only when asked for (`sheet` needs `sheetLength`); on failure every out is cleared.
int Prd_ReadDocPropFile(const WCHAR* fileName, BYTE** faxSendList, BYTE* deviceRecord, BYTE** sheet,
                        DWORD* sheetLength);

// From a file when a name is given, else from the printer's blobs of store kind `kind`. The
// DeviceRecord is always 3884 bytes.
int Prd_SaveDocProp(HANDLE printer, ModelHandle* model, const WCHAR* fileName, int kind,
                    const BYTE* faxSendList, DWORD faxLength, const BYTE* deviceRecord,
                    const BYTE* sheet, DWORD sheetLength);
int Prd_LoadDocProp(HANDLE printer, ModelHandle* model, const WCHAR* fileName, int kind,
                    BYTE** faxSendList, BYTE* deviceRecord, BYTE** sheet, DWORD* sheetLength);
