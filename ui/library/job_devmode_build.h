// The JobDevmode the interface library hands GDI at CreateDC and ResetDC: the printer's stored
// DEVMODE, merged with the application's, normalised, in a settings container followed by the
// tail of facts only this library works out (core/settings/job_devmode.h holds the layout).
#pragma once

#include <windows.h>

#include "core/settings/job_devmode.h"

struct ModelHandle;

inline constexpr int kUiFailed = -1;

// 1 when the application's DEVMODE already is a JobDevmode (*out untouched; under the
// annotation lock it is merged anew instead) or a new one was built into *out, a zero-filled
// global block GDI frees through its POST event; -1 otherwise.
int Ui_BuildJobDevmode(HANDLE printer, const DEVMODEW* application, DEVMODEW** out);
// The job's settings into the first 5440 bytes of `target`: the printer's DEVMODE, the
// application's merged in, then normalised. 1 or -1.
int Ui_BuildJobSettings(HANDLE printer, ModelHandle* model, BYTE* printerRecord,
                        const DEVMODEW* application, BYTE* target);
// The custom margins of the paper in use; the record stays as it was when margins are off or
// the paper is not the model's. Always 1.
int Ui_BuildMarginBlock(HANDLE printer, BYTE* container, MarginRecord* record);
// Turns EMF spooling off where a setting needs the document events in the application's
// process. Always 1.
int Ui_NormalizeJobSettings(ModelHandle* model, BYTE* container, BYTE* printerRecord);
// Under the administrator's annotation lock (printer-level setting 5138 = 1) the job prints the
// printer's own annotation: its items, their places, font and colour are taken from the
// printer's DEVMODE over whatever the container holds, so that no application's DEVMODE
// changes what the disabled controls keep. Without the lock nothing changes. 1, or -1 when the
// printer's DEVMODE cannot be read under the lock.
int Ui_ApplyAnnotationLock(HANDLE printer, ModelHandle* model, BYTE* container,
                           BYTE* printerRecord);
// Whether `devmode` is a JobDevmode: its two sizes add up to one and the tail marker is there.
bool Ui_IsJobDevmode(const DEVMODEW* devmode);
