// The Pdev's side of the page colour decision: the record the colour engine and the drawing code
// read and mark, filled from the job state, and whether the interface library is drawing its
// decorations (which start no page).
#pragma once

#include <windows.h>

#include "render/colour/page_colour_state.h"

struct Pdev;

// The page being drawn; decision points into the Pdev's job state while a sheet of the job is
// open, so a mark lands there.
PageColourState Rdr_PageColourOf(Pdev* pdev);
int Rdr_InDecorationDrawing(Pdev* pdev);
