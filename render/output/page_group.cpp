// Opening, filling and closing a store group. A page is stored only inside an open group and
// never while another is being stored, so that the channel's mode and the group agree.
#include "render/output/page_group.h"

#include <cstring>

// Brackets the pages held back in the channel's page store and keeps each page's colour decision
// with it. Control runs from opening the group through one begin and end call per page to closing
// it. The flags word shared by these calls decides which may come next: zero when closed, exactly
// kGroupOpen before a page begins, with the storing bit and store kind added while it is open. The
// PageColour is set up at begin and copied into the page's record at end.
int Rdr_OpenStoreGroup(OutputChannel* channel, PageGroupState* group, BOOL outputBegun,
                       WORD firstPage, WORD capacity) {
    if (!channel || !group || !outputBegun || group->flags != 0) return -1;
    group->flags = kGroupOpen;
    group->start = firstPage;
    group->size = 0;
    if (Out_PageStoreOpen(channel, firstPage, sizeof(PageRecord), capacity) != 0) {
        // A failed open must leave zero flags, or the check above would refuse a retry.
        group->flags = 0;
        return -1;
    }
    return 0;
}

int Rdr_BeginStoredPage(OutputChannel* channel, PageGroupState* group, PageColour* colour,
                        DWORD page, LONG colourState, WORD kind,
                        const ColourSetSettings& settings) {
    if (!channel || !group || !colour || group->flags != kGroupOpen) return -1;
    if (kind == 0 || (kind & ~kGroupStoreKindMask) != 0) return -1;
    // Kind 0x06 gives flags 0x8007; the storing bit makes a second begin fail until this page is
    // ended.
    group->flags = static_cast<WORD>(kind | kGroupOpen | kGroupStoringPage);
    colour->state = colourState;
    int result =
        Rdr_ColourSetInit(&colour->colours, settings.active, settings.maximum, settings.mode);
    result |= Out_BeginStoredPage(channel, page);
    return result;
}

int Rdr_EndStoredPage(OutputChannel* channel, PageGroupState* group, const PageColour* colour,
                      DWORD page) {
    if (!channel || !group || !colour) return -1;
    if (!(group->flags & kGroupStoringPage)) return 0;
    int result = 0;
    PageRecord record;
    // The record is read, changed and put back, so that the paper block and landscape flag already
    // in it survive.
    if (Out_GetPageRecord(channel, page, sizeof record, &record) == 0) {
        record.colours = colour->colours;
        record.colourState = colour->state;
        result |= Out_PutPageRecord(channel, page, sizeof record, &record);
    } else {
        result = -1;
    }
    result |= Out_EndStoredPage(channel);
    // 0x8007 returns to 0x8000, the exact value the next begin demands.
    group->flags = static_cast<WORD>(group->flags & ~(kGroupStoreKindMask | kGroupStoringPage));
    ++group->size;
    return result;
}

int Rdr_CloseStoreGroup(OutputChannel* channel, PageGroupState* group) {
    if (!channel || !group) return -1;
    if (!(group->flags & kGroupOpen)) return 0;
    if (group->flags & kGroupStoringPage) return -1;
    int result = Out_PageStoreClose(channel);
    group->flags = 0;
    return result;
}

// The page must have begun already, since Out_BeginStoredPage zeroes its record and would wipe
// these values.
int Rdr_SetPageRecordInfo(OutputChannel* channel, const BYTE* paperBlock, LONG landscape,
                          DWORD page) {
    PageRecord record;
    if (!paperBlock || Out_GetPageRecord(channel, page, sizeof record, &record) != 0) return -1;
    std::memcpy(record.paperBlock, paperBlock, kPaperBlockSize);
    record.landscape = landscape;
    return Out_PutPageRecord(channel, page, sizeof record, &record);
}

int Rdr_GetPageRecordInfo(OutputChannel* channel, BYTE* paperBlock, LONG* landscape, DWORD page) {
    PageRecord record;
    if (Out_GetPageRecord(channel, page, sizeof record, &record) != 0) return -1;
    if (paperBlock) std::memcpy(paperBlock, record.paperBlock, kPaperBlockSize);
    if (landscape) *landscape = record.landscape;
    return 0;
}
