// The colour decision of the page being drawn, as the drawing code asks it: whether the page's
// colour is still open, how strictly a grey is tested, marking the page as colour, and whether
// the interface library is drawing its decorations (which start no page).
#pragma once

#include <windows.h>

struct Pdev;

// 0 only while document, job output and physical page are open and the colour is undecided.
int Rdr_IsPageColourSettled(Pdev* pdev);
// 0 when settled; otherwise 1 when only R = G = B counts as grey, 0 when near greys count too.
int Rdr_UseExactGreyTest(Pdev* pdev);
// 0 with the page now colour; -1 when settled or no physical page is open.
int Rdr_MarkPageColour(Pdev* pdev);
int Rdr_InDecorationDrawing(Pdev* pdev);
