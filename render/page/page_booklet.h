// Booklet imposition over the Pdev: every booklet page is stored whole, and once the pages of a
// booklet, signature or sub-booklet are known each side is written by replaying its two pages,
// each placed in its half, with the cover tray on the cover's sides.
#pragma once

#include <windows.h>

struct Pdev;
struct PageSetup;
struct BookletSetup;

// The booklet fields of a page setup as the arithmetic takes them.
BookletSetup Imp_BookletSetupOf(const PageSetup& setup);

// Writes every side of one booklet of the stored pages first..last.
int Imp_BookletImposeRange(Pdev* pdev, LONG first, LONG last);
// Cuts the store group into booklets by the signature mode and imposes each; a failed booklet
// does not stop the others.
int Imp_BookletImposeGroup(Pdev* pdev);
// At the document end (or once per driver copy): the open group imposed; 0 without one.
int Rdr_ImposeBookletAtEnd(Pdev* pdev);
// The physical page end of a booklet page while pages are not held: a full signature is
// imposed at once and its group closed.
int Rdr_EndBookletSheet(Pdev* pdev);
