// Page colour state over the record the pipeline fills.
#include "render/colour/page_colour_state.h"

int Rdr_IsPageColourSettled(const PageColourState* page) {
    if (!page || !page->decision) return 1;
    return *page->decision == kPageColourUndecided ? 0 : 1;
}

int Rdr_UseExactGreyTest(const PageColourState* page) {
    if (Rdr_IsPageColourSettled(page)) return 0;
    return page->nearGreyIsGrey ? 0 : 1;
}

int Rdr_MarkPageColour(const PageColourState* page) {
    // Settled covers a null record and a null decision pointer, so the write below has a target; a
    // page already marked monochrome is not changed to colour.
    if (Rdr_IsPageColourSettled(page)) return -1;
    *page->decision = kPageColour;
    return 0;
}
