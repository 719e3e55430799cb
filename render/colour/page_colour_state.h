// The colour decision of the page being drawn, as the drawing code and the colour engine ask it:
// whether the page's colour is still open, how strictly a grey is tested, and marking the page
// as colour. The pipeline fills the record from its job state for each call
// (Rdr_PageColourOf); nothing here sees the Pdev.
#pragma once

#include <windows.h>

// Page colour states.
inline constexpr LONG kPageColourUndecided = 0;
inline constexpr LONG kPageMonochrome = 1;
inline constexpr LONG kPageColour = 2;

struct PageColourState {
    // The page's colour state while document, job output and physical page are open; null
    // otherwise, when nothing the drawing finds can change it.
    LONG* decision;
    LONG nearGreyIsGrey;  // near greys count as grey in the decision
    LONG decorations;     // the interface library is drawing its decorations, which start no page
};

// 0 only while a page is open and its colour undecided; 1 also without a record.
int Rdr_IsPageColourSettled(const PageColourState* page);
// 0 when settled; otherwise 1 when only R = G = B counts as grey, 0 when near greys count too.
int Rdr_UseExactGreyTest(const PageColourState* page);
// 0 with the page now colour; -1 when settled or no physical page is open.
int Rdr_MarkPageColour(const PageColourState* page);
