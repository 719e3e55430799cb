// Operators that frame the PCL XL stream and move its coordinate system: session, data source,
// page, page transform, streams, graphics-state stack and comments, plus the temporary
// coordinate shift that the other operators wrap around coordinates beyond 16 bits. Each answers
// 0, or -1 at the first write that fails.
#pragma once

#include <windows.h>

#include "render/xl/xl_points.h"

struct Pdev;
struct Matrix2x3;

// A 16-bit BeginPage argument of 0x8000 and above (-1 included) leaves its attribute out.
inline constexpr WORD kXlOmit = 0xFFFF;

int Xl_BeginSession(Pdev* pdev, WORD unitsX, WORD unitsY, BYTE measure, BYTE errorReport);
int Xl_EndSession(Pdev* pdev);
int Xl_OpenDataSource(Pdev* pdev, BYTE sourceType, BYTE dataOrganisation);
int Xl_CloseDataSource(Pdev* pdev);

// A media size with the top bit set sends the custom size (width and height in the custom
// units) instead; an empty media type sends none. The printer starts the page from its default
// graphics state, so the state cache is forgotten.
int Xl_BeginPage(Pdev* pdev, WORD orientation, WORD mediaSource, WORD mediaSize, FLOAT customWidth,
                 FLOAT customHeight, WORD customUnits, const char* mediaType, WORD mediaDestination,
                 WORD simplexMode, WORD duplexMode, WORD duplexSide);
int Xl_EndPage(Pdev* pdev, WORD copies);

// Page-transform operators; each leaves a clip other than the page unknown.
int Xl_SetPageDefaultCTM(Pdev* pdev);
int Xl_SetPageOrigin(Pdev* pdev, LONG x, LONG y);
// The offset in SetPageOrigin steps of at most 16 bits each; at least one step.
int Xl_SetPageOriginClamped(Pdev* pdev, LONG x, LONG y);
// Angles beyond a full turn either way are folded into (0, 360] or [-360, 0).
int Xl_SetPageRotation(Pdev* pdev, SHORT angle);
int Xl_SetPageScale(Pdev* pdev, FLOAT sx, FLOAT sy);
// The page transform of a matrix: a scale and a quarter turn on the page's default CTM.
int Xl_SendPageCtm(Pdev* pdev, const Matrix2x3& matrix);

// Switch a temporary coordinate system on and off around one operator. The pop sends the page
// transform again where the inverse steps would not restore the printer's CTM exactly.
int Xl_PushCoordShift(Pdev* pdev, const XlCoordShift& shift);
int Xl_PopCoordShift(Pdev* pdev, const XlCoordShift& shift);

int Xl_PushGS(Pdev* pdev);
int Xl_PopGS(Pdev* pdev);

int Xl_BeginStream(Pdev* pdev, const char* name);
// The caller then writes the stream's bytes as embedded data.
int Xl_ReadStream(Pdev* pdev, DWORD length);
int Xl_ExecStream(Pdev* pdev, const char* name);

int Xl_Comment(Pdev* pdev, const char* text);
int Xl_CommentPc(Pdev* pdev, DWORD value);
int Xl_CommentSr(Pdev* pdev, DWORD a, DWORD b);
int Xl_CommentCc(Pdev* pdev);

// The length of (a, b) without squaring large numbers.
FLOAT Xl_Hypot(FLOAT a, FLOAT b);
