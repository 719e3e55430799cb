// The merge of an incoming DEVMODE (an application's, a document's, the spooler's, another
// driver's) into a complete, valid settings container of this printer: whether its private part
// may be taken whole, which public fields it announces and this OS supports and that pass their
// checks, its paper resolved against the spooler's forms, and the dependent settings brought
// into step. Every read of the incoming DEVMODE stays inside dmSize + dmDriverExtra bytes.
#pragma once

#include <windows.h>

#include "setting_table.h"

struct ModelHandle;

// Purposes of the supported-fields mask.
inline constexpr int kFieldsForDefault = 1;  // the dmFields of a default DEVMODE
inline constexpr int kFieldsForMerge = 2;    // the fields a merge takes (and DC_FIELDS)

// The public part before dmICMMethod; shorter DEVMODEs are ignored.
inline constexpr WORD kShortestDevmode = 188;
// A DEVMODE this short ends before the ICM, media and dither fields.
inline constexpr WORD kLastShortDevmode = 211;
inline constexpr WORD kPublicDevmodeSize = 220;
inline constexpr WORD kPrivateDevmodeSize = 1336;

// A DEVMODE copied into a zero-filled whole container, bounded by its dmSize + dmDriverExtra:
// every setting of the copy can be read without leaving it, and what the DEVMODE did not carry
// reads as zero. Eight more zero bytes end a text field that has no terminator.
struct StagedDevmode {
    alignas(DEVMODEW) BYTE bytes[kSettingsContainerSize + 8];
    DEVMODEW* devmode() { return reinterpret_cast<DEVMODEW*>(bytes); }
};
void Dmv_StageDevmode(const DEVMODEW* source, StagedDevmode* staged);

// 1 and the mask, or 0 on an operating system the driver does not know.
int Dmv_GetSupportedFields(ModelHandle* model, DWORD* mask, int purpose);
// dmColor from the values of settings 345 and 270: monochrome only when both are 1.
int Dmv_DeriveColorField(WORD typeOf345, WORD typeOf270, const void* valueOf345,
                         const void* valueOf270, SHORT* dmColor);

// The merge under operation 2 (values must be the model's) or 16 (values need only be
// plausible). 1 merged, 0 failed. The container is complete and valid before and after.
int Dmv_MergeDevmode(ModelHandle* model, void* container, const DEVMODEW* incoming,
                     void* printerRecord, HANDLE printer, WORD operation);
// The same, with the model's DEVMODE field map applied where the printer switches it on, and
// the DEVMODEs before and after written to the trace log.
int Dmv_MergeDevmodeTraced(ModelHandle* model, void* container, const DEVMODEW* incoming,
                           void* printerRecord, HANDLE printer, WORD operation);
int Dmv_MergeDevmodeCore(ModelHandle* model, void* container, const DEVMODEW* incoming,
                         void* printerRecord, HANDLE printer, WORD operation, int fieldMapOn);

// Steps of the merge. The DEVMODEs they take are whole DriverDevmodes (a container or the
// merge's bounded copy of an incoming DEVMODE), except Dmv_IsPrivatePartValid, which bounds
// itself.
int Dmv_IsPrivatePartValid(ModelHandle* model, const DEVMODEW* devmode, void* printerRecord);
int Dmv_CopyPrivatePart(void* container, const DEVMODEW* incoming);
int Dmv_CheckPublicField(ModelHandle* model, const DEVMODEW* incoming, void* printerRecord,
                         WORD ddmid, WORD operation);
int Dmv_MergeDependentSettings(ModelHandle* model, void* container, const DEVMODEW* incoming,
                               void* printerRecord, HANDLE printer, DWORD mask, DWORD inFields,
                               WORD operation, int fieldMapOn);
int Dmv_MergeResolution(ModelHandle* model, void* container, const DEVMODEW* incoming,
                        void* printerRecord, WORD operation);

// Fix-ups of one dependent setting, also used by the property sheets; 1 or 0.
int Dmv_SyncTrueTypeOption(void* container, void* printerRecord, WORD source);
int Dmv_SyncIcmMethod(void* container, void* printerRecord);
int Dmv_SyncColorField(void* container, void* printerRecord);
int Dmv_SyncScaleField(void* container);
int Dmv_SyncPaperSizeFields(void* container);
// target := source unless the source holds `excluded` or the tray link mode is 0 or 2.
int Dmv_CopyLinkedSetting(void* container, void* printerRecord, LONG excluded, WORD source,
                          WORD target);
int Dmv_SyncDefaultSource(void* container, void* printerRecord);
