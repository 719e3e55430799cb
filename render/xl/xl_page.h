// Operators that frame the PCL XL stream and move its coordinate system: session, data source,
// page, page transform, streams, graphics-state stack and comments, plus the temporary
// coordinate shift that the other operators wrap around coordinates beyond 16 bits. Each answers
// 0, or -1 at the first write that fails.
#pragma once

#include <windows.h>

#include "render/xl/xl_points.h"

struct XlStream;
struct Matrix2x3;

// A 16-bit BeginPage argument of 0x8000 and above (-1 included) leaves its attribute out.
inline constexpr WORD kXlOmit = 0xFFFF;

int Xl_BeginSession(XlStream* xl, WORD unitsX, WORD unitsY, BYTE measure, BYTE errorReport);
int Xl_EndSession(XlStream* xl);
int Xl_OpenDataSource(XlStream* xl, BYTE sourceType, BYTE dataOrganisation);
int Xl_CloseDataSource(XlStream* xl);

// A media size with the top bit set sends the custom size (width and height in the custom
// units) instead; an empty media type sends none. The printer starts the page from its default
// graphics state, so the state cache is forgotten.
int Xl_BeginPage(XlStream* xl, WORD orientation, WORD mediaSource, WORD mediaSize,
                 FLOAT customWidth, FLOAT customHeight, WORD customUnits, const char* mediaType,
                 WORD mediaDestination, WORD simplexMode, WORD duplexMode, WORD duplexSide);
int Xl_EndPage(XlStream* xl, WORD copies);

// Page-transform operators; each leaves a clip other than the page unknown.
int Xl_SetPageDefaultCTM(XlStream* xl);
int Xl_SetPageOrigin(XlStream* xl, LONG x, LONG y);
// The offset in SetPageOrigin steps of at most 16 bits each; at least one step.
int Xl_SetPageOriginClamped(XlStream* xl, LONG x, LONG y);
// Angles beyond a full turn either way are folded into (0, 360] or [-360, 0).
int Xl_SetPageRotation(XlStream* xl, SHORT angle);
int Xl_SetPageScale(XlStream* xl, FLOAT sx, FLOAT sy);
// The page transform of a matrix: a scale and a quarter turn on the page's default CTM.
int Xl_SendPageCtm(XlStream* xl, const Matrix2x3& matrix);

// Switch a temporary coordinate system on and off around one operator. The pop sends the page
// transform again where the inverse steps would not restore the printer's CTM exactly.
int Xl_PushCoordShift(XlStream* xl, const XlCoordShift& shift);
int Xl_PopCoordShift(XlStream* xl, const XlCoordShift& shift);

int Xl_PushGS(XlStream* xl);
int Xl_PopGS(XlStream* xl);

int Xl_BeginStream(XlStream* xl, const char* name);
// The caller then writes the stream's bytes as embedded data.
int Xl_ReadStream(XlStream* xl, DWORD length);
int Xl_ExecStream(XlStream* xl, const char* name);

int Xl_Comment(XlStream* xl, const char* text);
int Xl_CommentPc(XlStream* xl, DWORD value);
int Xl_CommentSr(XlStream* xl, DWORD a, DWORD b);
int Xl_CommentCc(XlStream* xl);

// The length of (a, b) without squaring large numbers.
FLOAT Xl_Hypot(FLOAT a, FLOAT b);
