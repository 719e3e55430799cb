// What the document end does with held pages: each driver copy replays the store group in
// document or reverse order, with the covers and blank backs the order puts around it.
#pragma once

#include <windows.h>

struct Pdev;

// Every page of the store group once, in store order or from the last with reverse order.
int Rdr_ReplayHeldPages(Pdev* pdev);
// The copies loop over the held pages; -1 when no store group is open.
int Rdr_ReplayCopies(Pdev* pdev);
// Closes the store group left open at the document end.
int Rdr_EndCopyGroupAtJobEnd(Pdev* pdev);
