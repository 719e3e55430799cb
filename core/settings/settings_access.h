// Driver settings access: get and set by DDMID over the value access engine, the two pseudo
// identifiers, typed and variadic conveniences, the comparison of two settings containers,
// the effective value of a setting in the current colour and quality mode, the user-defined
// paper codes, the fax class, the driver's DMAID translation and SettingsContainer buffers.
// Every get and set goes through one value access engine: vqddm's, linked into the core, unless
// the library's start names another (vqrender's binding of vqddm's exported entries).
#pragma once

#include <windows.h>

#include "setting_table.h"
#include "value_access.h"

struct ModelHandle;

// SettingsContainer kinds: a DriverDevmode alone, or (any other kind) the full container.
inline constexpr WORD kContainerDevmodeOnly = 1;
inline constexpr WORD kContainerFull = 0;

// The pseudo identifier that Ddm_GetValue answers with 1 without the table, as it answers
// setting::kAlwaysZero with 0.
inline constexpr WORD kAlwaysOne = 0x9029;

// Favorites files of this version still use the early DMAIDs of a few settings.
inline constexpr DWORD kFavoritesVersion5002 = 0x5002;

// Ddm_GetApplicability.
inline constexpr int kApplies = 1;
inline constexpr int kRuledOut = 2;
inline constexpr int kApplicabilityUnknown = 3;  // a setting it depends on could not be read

// Ddm_GetEffectiveValue.
inline constexpr int kEffectiveFailed = 3;

// Fax classes of a model: a printer only, every job a fax, a printer with a fax function, and
// one that sends a job as a fax when its job type says so.
inline constexpr WORD kFaxNone = 0;
inline constexpr WORD kFaxPrinterOnly = 1;
inline constexpr WORD kFaxAlways = 2;
inline constexpr WORD kFaxFunction = 3;
inline constexpr WORD kFaxByJobType = 4;

// Paper code given by the user paper width and length.
inline constexpr WORD kUserPaperCode = 256;
inline constexpr WORD kNoCustomSlot = 0xFFFF;

// Reads a setting; for texts and fonts the 8-byte value receives a pointer into the record.
WORD Ddm_GetValue(WORD ddmid, void* container, void* printerRecord, WORD* type, LONG* length,
                  void* value);
// 1 with a number setting's value as a 32-bit number (by its type), 0 when it cannot be read.
int Ddm_GetInt(WORD ddmid, void* container, void* printerRecord, LONG* value);
WORD Ddm_SetValue(WORD ddmid, void* container, void* printerRecord, WORD type, LONG size,
                  const void* value);

// A number of the width of `type` (1, 2, 3, 4, 5 or 8); 0 when it cannot be read so.
DWORD Ddm_GetTypedValue(void* container, void* printerRecord, WORD ddmid, WORD type);
// A text setting's text inside the record; null when it cannot be read or is no text.
WCHAR* Ddm_GetTypedText(void* container, void* printerRecord, WORD ddmid);
// The value is the first variable argument (a text or font by its pointer). -1 without a
// container, else 0 whatever the write returned; a refused write changes nothing.
int Ddm_SetValueV(void* container, void* printerRecord, WORD ddmid, WORD type, LONG size, ...);
// As Ddm_SetValueV with the size the type implies.
int Ddm_SetValueOfType(void* container, void* printerRecord, WORD ddmid, UINT type, ...);

int Ddm_IsStampSettingId(WORD ddmid);
// 1 when the two containers hold the same settings; the PrinterDataRecord is never compared.
int Ddm_CompareContainers(void* a, void* b, void* printerRecord);

WORD Ddd_GetFaxClass(ModelHandle* model);
int Ddd_HasFaxFunction(ModelHandle* model);
int Ddm_IsFaxJob(ModelHandle* model, void* container);

int Ddm_IsCustomPaperCode(WORD code);
int Ddm_IsUserPaperCode(WORD code);
int Ddm_GetUserPaperSize(void* container, void* printerRecord, SHORT* width, SHORT* length);
// Direction 0: the DEVMODE's paper length and width from the user paper size; 1: the reverse.
int Ddm_CopyUserPaperSize(int direction, void* container, void* printerRecord);
DWORD Ddm_AcceptsUserPaperSize(void* container, void* printerRecord);
int Ddm_IsCustomPaperSizeId(WORD ddmid);
WORD Ddm_CustomPaperSlot(WORD code);
WORD Ddm_CustomPaperCode(WORD slot);

int Ddm_DmaidToDdmid(Dmaid dmaid, Ddmid* ddmid, DWORD fileVersion);
int Ddm_DdmidToDmaid(Ddmid ddmid, Dmaid* dmaid);

int Ddm_GetApplicability(WORD ddmid, void* container, void* printerRecord);
int Ddm_GetEffectiveValue(WORD ddmid, void* container, void* printerRecord, WORD* type,
                          LONG* length, void* value);
LONG Ddm_GetEffectiveInt(void* container, void* printerRecord, WORD ddmid);

// A zero-filled global block the caller frees.
void* Ddm_AllocContainer(WORD kind);
DWORD Ddm_ContainerSize(WORD kind);
void Ddm_CopyContainer(void* to, const void* from, WORD kind);
void Ddm_ClearContainer(void* container, WORD kind);

// Rows of the identifier table: their section, their number of descriptors and the n-th one.
int Ddm_GetRangeSection(int row, WORD* section);
WORD Ddm_GetRangeEntryCount(int row);
WORD Ddm_GetRangeEntryId(int row, int n);

// The engine port: a read answers a text or font as its offset inside `section`, as vqddm's
// engine does. The engine must outlive its use; null gives the linked engine back.
struct SettingsEngine {
    WORD(*read)
    (WORD ddmid, const void* container, const void* printerRecord, WORD* type, LONG* length,
     void* value, WORD* section);
    WORD(*write)
    (WORD ddmid, void* container, void* printerRecord, WORD type, LONG size, const void* value);
};
void Ddm_UseSettingsEngine(const SettingsEngine* engine);
