// The device-level blobs of a printer: the device blob "N_Dev" (an NDevBlock, the DeviceRecord,
// followed by the fax send list when one is kept), the property sheets' blob "TMBInfo" (a
// TmbInfoBlock) and the fax send list "FaxSendList". A blob lives either in the printer data as
// chunked values (the printer's own copy) or whole under the user's per-printer key; the same
// blocks make up a document-property file. Block layouts are the settings dictionary's.
#pragma once

#include <windows.h>

#include "core/storage/device_blocks.h"

struct ModelHandle;

// Where a blob is kept; other kinds store and load nothing.
inline constexpr int kStorePrinterData = 2;
inline constexpr int kStorePerUser = 3;

// Blocks and buffers handed out are new zero-filled global-heap blocks the caller frees.

// A value whole under the user's per-printer key: the data as REG_BINARY `baseName`, then its
// length as REG_DWORD `sizeName`, the length written last so that it vouches for the data.
int Prd_WriteUserBlob(HANDLE printer, ModelHandle* model, const BYTE* data, DWORD length,
                      const WCHAR* baseName, const WCHAR* sizeName);
// 1 only when the data is there with the length its size value gives.
int Prd_ReadUserBlob(HANDLE printer, ModelHandle* model, BYTE** data, DWORD* length,
                     const WCHAR* baseName, const WCHAR* sizeName);

int Prd_StoreNDevBlob(HANDLE printer, ModelHandle* model, int kind, const BYTE* faxSendList,
                      DWORD faxLength, const BYTE* deviceRecord, DWORD deviceLength);
// The DeviceRecord into `deviceRecord` (3884 bytes); with `faxSendList` also the fax send list
// stored after it (none when there is none).
int Prd_LoadNDevBlob(HANDLE printer, ModelHandle* model, int kind, BYTE** faxSendList,
                     BYTE* deviceRecord);
// No data stores an empty block; data of length 0 is refused.
int Prd_StoreTmbInfoBlob(HANDLE printer, ModelHandle* model, int kind, const BYTE* data,
                         DWORD length);
// 1 at once when no data is wanted; an empty block gives no buffer and a length of 0.
int Prd_LoadTmbInfoBlob(HANDLE printer, ModelHandle* model, int kind, BYTE** data, DWORD* length);
// The printer's "FaxSendList", unparsed.
int Prd_ReadFaxSendList(HANDLE printer, BYTE** data, DWORD* length);

// The printer's default DeviceRecord (the model's defaults for no particular printer name).
int Prd_BuildDefaultDeviceRecord(HANDLE printer, BYTE* deviceRecord);
