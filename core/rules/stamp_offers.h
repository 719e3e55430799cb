// What the property sheets offer when a change clashes with a stamp (watermark): clear the
// stamp names, or switch EMF spooling off for a stamp that needs it; and the warning that the
// pages of a layout do not fit the sheet. Offers are zero-filled global memory the caller frees.
#pragma once

#include <windows.h>

#include <cstddef>

#include "core/rules/rule_values.h"

// A change the user may accept with an offer. For a text the value points at the pointer to
// the string.
struct OfferRequest {
    WORD ddmid;
    WORD type;
    WORD size;
    void* value;
};
static_assert(offsetof(OfferRequest, size) == 4 && offsetof(OfferRequest, value) == 8);
static_assert(sizeof(OfferRequest) == 16);

struct StampOffer {
    WCHAR* current = nullptr;  // the current state, one name-and-value line
    WCHAR* after = nullptr;    // the state after the change
    OfferRequest* requests = nullptr;
    int count = 0;
};

// Frees every block of an offer and empties it.
void Rule_FreeStampOffer(StampOffer* offer);

// 0 with an offer, or 0 with an empty one when nothing clashes; 1 for a DDMID it does not
// handle or a read failure; 2 when memory is short.
int Rule_CheckStampConflict(HANDLE printer, const RuleContext* context,
                            const ChangeRequest* request, StampOffer* offer);
int Rule_BuildStampOffer(HMODULE resources, const RuleContext* context, StampOffer* offer);
int Rule_BuildStampOptionOffer(HMODULE resources, const RuleContext* context, StampOffer* offer);

// 9 go on, 3 stop, 1 failure.
int Rule_WarnLayoutPaperFit(HWND window, const RuleContext* context, const ChangeRequest* request);
