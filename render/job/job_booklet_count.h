// The booklet's side count that the job header's "@BKTP=" attribute carries.
#pragma once

#include <windows.h>

struct Pdev;

// The side count of a booklet of the job's pages counted so far, for a booklet job whose header
// asks for it; 0 (the placeholder keeps its spaces) otherwise or before any page.
WORD Rdr_BookletSideCount(Pdev* pdev);
