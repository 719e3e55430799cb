// The store group of a job: the pages the page pipeline holds back, contiguous from the group's
// first page, each with the colour decision of its page. The flags word lives in the job state;
// the channel holds the pages.
#pragma once

#include <windows.h>

#include "render/colour/colour_set.h"
#include "render/colour/page_colour_state.h"
#include "render/output/output_channel.h"

// Flags of the store group.
inline constexpr WORD kGroupOpen = 0x8000;
inline constexpr WORD kGroupStoringPage = 0x0001;
inline constexpr WORD kGroupStoreKindMask = 0x003E;
// A blank or cover BeginPage is being written: no form overlay on it.
inline constexpr WORD kGroupBlankPage = 0x0080;
// The store kind bits: held for the job end, BeginPage, EndPage and end as records, page
// transforms as records.
inline constexpr WORD kStoreHold = 0x02;
inline constexpr WORD kStoreBeginRecord = 0x04;
inline constexpr WORD kStoreEndRecord = 0x08;
inline constexpr WORD kStoreCloseRecord = 0x10;
inline constexpr WORD kStoreCtmRecords = 0x20;

struct PageGroupState {
    WORD flags;
    WORD start;  // first page of the group
    WORD size;   // pages stored
};

// The colour decision of the page being drawn: its state (0 undecided, 1 monochrome, 2 colour)
// and the distinct colours seen.
struct PageColour {
    LONG state;
    ColourSet colours;
};

// How a page's colour set counts.
struct ColourSetSettings {
    LONG active;
    int maximum;
    LONG mode;
};

int Rdr_OpenStoreGroup(OutputChannel* channel, PageGroupState* group, BOOL outputBegun,
                       WORD firstPage, WORD capacity);
int Rdr_BeginStoredPage(OutputChannel* channel, PageGroupState* group, PageColour* colour,
                        DWORD page, LONG colourState, WORD kind, const ColourSetSettings& settings);
int Rdr_EndStoredPage(OutputChannel* channel, PageGroupState* group, const PageColour* colour,
                      DWORD page);
int Rdr_CloseStoreGroup(OutputChannel* channel, PageGroupState* group);
// The paper block and landscape flag at the front of a stored page's record.
int Rdr_SetPageRecordInfo(OutputChannel* channel, const BYTE* paperBlock, LONG landscape,
                          DWORD page);
int Rdr_GetPageRecordInfo(OutputChannel* channel, BYTE* paperBlock, LONG* landscape, DWORD page);
