// Path operators: path construction and painting, rectangles and ellipses, and point lists of any
// length and range cut into pieces that each fit one operator and 16-bit coordinates.
#pragma once

#include <windows.h>

struct Pdev;

int Xl_NewPath(Pdev* pdev);
int Xl_PaintPath(Pdev* pdev);
int Xl_CloseSubPath(Pdev* pdev);

// count points already encoded in the point type; relative selects the Rel operator.
int Xl_BezierPath(Pdev* pdev, WORD count, const BYTE* encoded, BYTE pointType, int relative);
int Xl_LinePath(Pdev* pdev, WORD count, const BYTE* encoded, BYTE pointType, int relative);

// Whole cubic curves (three points each) from the current point. Every piece is encoded before
// anything is written, so a curve that cannot be fitted fails the call with nothing written; a
// count that is not a multiple of 3 fails after the whole curves went out.
int Xl_SendBezierPoints(Pdev* pdev, ULONG count, const POINTL* points, POINTL current);
// Line points from the current point; a point beyond 16 bits moves the origin onto itself, so
// line points are never scaled.
int Xl_SendLinePoints(Pdev* pdev, ULONG count, const POINTL* points, POINTL current);

int Xl_LinePathTo(Pdev* pdev, POINTL point);
int Xl_Ellipse(Pdev* pdev, POINTL corner1, POINTL corner2);
int Xl_Rectangle(Pdev* pdev, POINTL corner1, POINTL corner2);
