// Exports of vqddm, the settings dictionary library. dma_GetValue / dma_SetValue are bound by
// the renderer by name and answer the 16-bit codes of value access by identifier (DdmResult);
// the DMA_ calls serve outside programs over a DmaContext and answer the DMA result codes.
#pragma once

#include <windows.h>

#include <cstddef>

extern "C" {

// section receives 0 (container), 1 (container + 1556) or 2 (PrinterDataRecord); texts and
// fonts come back as an 8-byte offset inside that section.
WORD WINAPI dma_GetValue(WORD ddmid, const void* container, const void* printerRecord, WORD* type,
                         LONG* length, void* value, WORD* section);
WORD WINAPI dma_SetValue(WORD ddmid, void* container, void* printerRecord, WORD type, LONG size,
                         const void* value);
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

typedef WORD(WINAPI* PFN_dma_GetValue)(WORD, const void*, const void*, WORD*, LONG*, void*, WORD*);
typedef WORD(WINAPI* PFN_dma_SetValue)(WORD, void*, void*, WORD, LONG, const void*);

// Results of the DMA_ calls.
enum DmaResult : int {
    kDmaOk = 1,
    kDmaNoId = -1,           // DMAID not in the table; no FaxSendListBlock for 0xA001/0xA002
    kDmaNotHere = -2,        // not accessible through this call
    kDmaWrongKind = -3,      // not a text (string calls) or not a font (font calls)
    kDmaSmall = -5,          // buffer too small, or size query answered
    kDmaTooLong = -6,        // value too long for its field
    kDmaFont = -7,           // a font asked through the value or string calls
    kDmaFailed = -10,        // bad argument or failed step
    kDmaOpenDocProp = -13,   // document-property file cannot be created or opened
    kDmaWriteDocProp = -14,  // a write of the document-property file failed
    kDmaReadDocProp = -15,   // size, memory or read of the document-property file
    kDmaBadDocProp = -16,    // a block of the document-property file is malformed
    kDmaOpenOneTime = -17,   // one-time file cannot be created
    kDmaWriteOneTime = -18,  // the write of the one-time file failed
    kDmaNoType = -19,        // record type or target not in the list
    kDmaNoFax = -20,         // no valid fax address at that position
    kDmaNoMargin = -21,      // no paper-margin record with that key
    kDmaNoRecord = -22,      // no stamp or sender record with that key
    kDmaBadMode = -23,       // apply mode not 0 or 1
};

// Data record types of the DataLists (and targets of DMA_EnumDMAID_ByTargetInfo).
enum DmaRecordType : DWORD {
    kDmaAllSettings = 1,
    kDmaStamp = 2,
    kDmaSender = 3,
    kDmaPaperMargin = 4,
    kDmaFaxAddress = 5,
    kDmaFaxListHead = 6,
};

// Record state bytes: 0 empty, 1 valid, 2 deleted; other non-zero values count as valid.
typedef struct DmaDataList {
    DWORD count;
    DWORD recordSize;  // step between records
    BYTE* states;      // one per record
    BYTE* records;
} DmaDataList;

// Built by the caller. Pointers have the natural width of the build (8 bytes in the 64-bit
// library, 4 in vqddm32), so the layout below is the 64-bit one.
typedef struct DmaContext {
    BYTE callerData[528];  // callerData + 264: ANSI name of a user-setting record
    void* container;       // SettingsContainer, 5440 bytes
    void* printerRecord;   // PrinterDataRecord, 4744 bytes
    void* reserved;
    BYTE* faxSendList;  // FaxSendListBlock: head and entries
    DmaDataList faxAddresses;
    DmaDataList paperMargins;
    DmaDataList stamps;
    DmaDataList senders;
} DmaContext;

inline constexpr std::size_t kDmaNameOffset = 264;

typedef struct DocPropBuffer {
    BYTE* data;
    DWORD size;
} DocPropBuffer;
typedef struct DocPropBuffers {
    DocPropBuffer ndev;
    DocPropBuffer tmbInfo;
    DocPropBuffer faxSendList;
} DocPropBuffers;

typedef struct DmaIdAccess {
    DWORD dmaid;
    DWORD access;  // bit 0: a text, bit 1: a font; the other bits are the caller's
} DmaIdAccess;

#if defined(__LP64__)
static_assert(sizeof(DmaDataList) == 24 && offsetof(DmaDataList, states) == 8 &&
              offsetof(DmaDataList, records) == 16);
static_assert(sizeof(DmaContext) == 656 && offsetof(DmaContext, container) == 528 &&
              offsetof(DmaContext, printerRecord) == 536 &&
              offsetof(DmaContext, faxSendList) == 552 &&
              offsetof(DmaContext, faxAddresses) == 560 &&
              offsetof(DmaContext, paperMargins) == 584 && offsetof(DmaContext, stamps) == 608 &&
              offsetof(DmaContext, senders) == 632);
static_assert(sizeof(DocPropBuffers) == 48 && offsetof(DocPropBuffers, tmbInfo) == 16);
#else
static_assert(sizeof(DmaDataList) == 16 && offsetof(DmaDataList, states) == 8 &&
              offsetof(DmaDataList, records) == 12);
static_assert(sizeof(DmaContext) == 608 && offsetof(DmaContext, container) == 528 &&
              offsetof(DmaContext, faxSendList) == 540 &&
              offsetof(DmaContext, faxAddresses) == 544 && offsetof(DmaContext, senders) == 592);
static_assert(sizeof(DocPropBuffers) == 24 && offsetof(DocPropBuffers, tmbInfo) == 8);
#endif
static_assert(sizeof(DmaIdAccess) == 8);

// Values and texts by DMAID (texts in the system ANSI code page, fonts as LOGFONTA).
int WINAPI DMA_GetValue(DmaContext* context, WORD dmaid, DWORD* value);
int WINAPI DMA_SetValue(DmaContext* context, WORD dmaid, DWORD value);
int WINAPI DMA_GetStringData(DmaContext* context, WORD dmaid, LPSTR buffer, DWORD* size);
int WINAPI DMA_SetStringData(DmaContext* context, WORD dmaid, LPCSTR text, DWORD length);
int WINAPI DMA_GetStringData_StrLength(DmaContext* context, WORD dmaid, LPSTR buffer, DWORD* size);
int WINAPI DMA_SetStringData_StrLength(DmaContext* context, WORD dmaid, LPCSTR text);
int WINAPI DMA_GetLogFontData(DmaContext* context, WORD dmaid, LOGFONTA* font, DWORD* size);
int WINAPI DMA_SetLogFontData(DmaContext* context, WORD dmaid, const LOGFONTA* font, DWORD size);
int WINAPI DMA_EnumDMAID_ByTargetInfo(DmaContext* context, DWORD target, WORD* count,
                                      DmaIdAccess* pairs);

// Data records. For type 5 the key is not a text: its low 16 bits are a 1-based position.
int WINAPI DMA_GetNameFromInfo(const void* record, DWORD type, DWORD* size, LPSTR buffer);
int WINAPI DMA_AccessibleData(DmaContext* context, DWORD type, LPCSTR key);
int WINAPI DMA_DeleteData(DmaContext* context, DWORD type, LPCSTR key);
int WINAPI DMA_ApplyData(DmaContext* context, DWORD type, DWORD mode, LPCSTR key);
int WINAPI DMA_QueryStructSize(DWORD type);

// Document-property and one-time files, fax address count.
int WINAPI DMA_ExtractDocPropEx(DmaContext* context, DocPropBuffers* buffers);
int WINAPI DMA_ExtractDocProp(DmaContext* context, DocPropBuffers* buffers);
int WINAPI DMA_ExtractOneTimeEx(DmaContext* context, DocPropBuffers* buffers);
int WINAPI DMA_ExtractOneTime(DmaContext* context, DocPropBuffers* buffers);
int WINAPI DMA_ReplaceDocProp(DmaContext* context, DocPropBuffers* buffers);
int WINAPI DMA_GetFaxAddressNum(const BYTE* block, WORD* count);
int WINAPI DMA_SetFaxAddressNum(DmaContext* context, int number, BOOL add);

// The 980-byte UserSettingInfo record.
int WINAPI DMA_GetUserSettingInfo(DmaContext* context, BYTE* record, DWORD* size);
int WINAPI DMA_SetUserSettingInfo(DmaContext* context, const BYTE* record);
}
