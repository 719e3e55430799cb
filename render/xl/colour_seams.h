// What the colour code asks of neighbours that are wired in later: the open page's colour state
// and decoration drawing, which the job lifecycle keeps in the Pdev, and the flush of queued
// images, which image output does (convert, then send). Until they land, the answers come from
// the PageColourLink that is set, else they are those of a Pdev without an open page, and a
// flush converts the queued images and drops them, having no sender.
#pragma once

#include <windows.h>

struct Pdev;

struct PageColourLink {
    LONG pageOpen;
    LONG state;           // 0 undecided, 1 monochrome, 2 colour
    LONG nearGreyCounts;  // the job counts near greys as grey
    LONG decoration;      // the interface library draws decorations
    // Image output's flush; none: the flush above.
    int (*flush)(Pdev* pdev, int final, void* context);
    void* context;
};

// Process-wide; null goes back to the answers without a page.
void Clr_SetPageColourLink(PageColourLink* link);

// The answers of Rdr_IsPageColourSettled, Rdr_UseExactGreyTest, Rdr_MarkPageColour,
// Rdr_InDecorationDrawing and Gfx_FlushImages.
int Clr_PageColourSettled(Pdev* pdev);
int Clr_PageExactGreyTest(Pdev* pdev);
int Clr_MarkPageColour(Pdev* pdev);
int Clr_InDecorationDrawing(Pdev* pdev);
int Clr_FlushImages(Pdev* pdev, int final);
