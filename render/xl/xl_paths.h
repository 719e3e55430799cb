// Path operators: path construction and painting, rectangles and ellipses, and point lists of any
// length and range cut into pieces that each fit one operator and 16-bit coordinates.
#pragma once

#include <windows.h>

struct XlStream;

int Xl_NewPath(XlStream* xl);
int Xl_PaintPath(XlStream* xl);
int Xl_CloseSubPath(XlStream* xl);

// count points already encoded in the point type; relative selects the Rel operator.
int Xl_BezierPath(XlStream* xl, WORD count, const BYTE* encoded, BYTE pointType, int relative);
int Xl_LinePath(XlStream* xl, WORD count, const BYTE* encoded, BYTE pointType, int relative);

// Whole cubic curves (three points each) from the current point. Every piece is encoded before
// anything is written, so a curve that cannot be fitted fails the call with nothing written; a
// count that is not a multiple of 3 fails after the whole curves went out.
int Xl_SendBezierPoints(XlStream* xl, ULONG count, const POINTL* points, POINTL current);
// Line points from the current point; a point beyond 16 bits moves the origin onto itself, so
// line points are never scaled.
int Xl_SendLinePoints(XlStream* xl, ULONG count, const POINTL* points, POINTL current);

int Xl_LinePathTo(XlStream* xl, POINTL point);
int Xl_Ellipse(XlStream* xl, POINTL corner1, POINTL corner2);
int Xl_Rectangle(XlStream* xl, POINTL corner1, POINTL corner2);
