// The JobDevmode: the only DEVMODE the renderer accepts, which the interface library hands GDI
// at CreateDC and ResetDC. A full SettingsContainer (its dmDriverExtra counting the private part,
// the DeviceRecord and the tail) followed by a 24-byte tail whose first word, its own size, marks
// the form, and which carries the page margins the interface library chose for the job.
#pragma once

#include <windows.h>

#include <cstddef>

#include "ddm/include/setting_table.h"

inline constexpr size_t kJobDevmodeSize = 5464;
inline constexpr size_t kJobDevmodeTailOffset = kSettingsContainerSize;
inline constexpr WORD kJobDevmodeTailMarker = 24;
inline constexpr WORD kJobDevmodeDriverExtra = kJobDevmodeSize - sizeof(DEVMODEW);
static_assert(kJobDevmodeDriverExtra == 5244);
// dmDriverExtra of a settings container on its own: the DevmodePrivate part.
inline constexpr WORD kDevmodePrivateSize = 1336;

// Page margins of one paper in tenths of a millimetre, in the margin table's order.
struct MarginRecord {
    WORD paperCode;        // dmPaperSize's code
    WORD marginTableCode;  // the paper code of the margin table entry
    WORD margins[4];
};
static_assert(sizeof(MarginRecord) == 12 && offsetof(MarginRecord, margins) == 4);

struct JobDevmodeTail {
    WORD marker;  // kJobDevmodeTailMarker
    MarginRecord margins;
    WORD reserved;
    DWORD formsInUse;    // nonzero: printable areas come from the spooler's forms
    DWORD displayFlags;  // of setting 270
};
static_assert(sizeof(JobDevmodeTail) == 24 && offsetof(JobDevmodeTail, margins) == 2);
static_assert(offsetof(JobDevmodeTail, formsInUse) == 16);
static_assert(offsetof(JobDevmodeTail, displayFlags) == 20);
static_assert(kJobDevmodeTailOffset + sizeof(JobDevmodeTail) == kJobDevmodeSize);
