// Font and text operators: downloading font headers and glyphs, removing fonts, and the font
// selection, character transform and Text operators. Selection operators are skipped when the
// font rows of the state cache already hold the value, except after a font-state reset, when
// every one of them goes out until the next Text.
#pragma once

#include <windows.h>

#include <vector>

struct XlStream;

int Xl_BeginFontHeader(XlStream* xl, WORD nameLength, const BYTE* name);
int Xl_ReadFontHeader(XlStream* xl, WORD length, const BYTE* header);
int Xl_EndFontHeader(XlStream* xl);
int Xl_BeginChar(XlStream* xl, WORD nameLength, const BYTE* name);
int Xl_ReadChar(XlStream* xl, WORD charCode, DWORD dataSize, const BYTE* glyph);
int Xl_EndChar(XlStream* xl);
// The bytes the download operators above send, appended to `out` instead: a run's font header
// and new glyphs gather there and leave in one write (Xl_WriteGathered).
void Xl_AppendBeginFontHeader(std::vector<BYTE>* out, WORD nameLength, const BYTE* name);
void Xl_AppendReadFontHeader(std::vector<BYTE>* out, WORD length, const BYTE* header);
void Xl_AppendEndFontHeader(std::vector<BYTE>* out);
void Xl_AppendBeginChar(std::vector<BYTE>* out, WORD nameLength, const BYTE* name);
void Xl_AppendReadChar(std::vector<BYTE>* out, WORD charCode, DWORD dataSize, const BYTE* glyph);
void Xl_AppendEndChar(std::vector<BYTE>* out);
// Sends `gathered` from `room` on; its first `room` bytes are given up, so that the channel's
// buffered bytes, when they fit there, leave with it in one delivery. 0 or -1.
int Xl_WriteGathered(XlStream* xl, std::vector<BYTE>* gathered, DWORD room);
int Xl_RemoveFont(XlStream* xl, WORD nameLength, const BYTE* name);

// The cache takes the new values before the bytes are written, so it keeps them on failure.
int Xl_SetFont(XlStream* xl, WORD nameLength, const BYTE* name, FLOAT charSize, WORD symbolSet);
// A negative angle goes out as sint16, one beyond a whole turn reduced to within it.
int Xl_SetCharAngle(XlStream* xl, SHORT angle);
// Scale and shear are followed by the cached angle again while the font state is known.
int Xl_SetCharScale(XlStream* xl, FLOAT x, FLOAT y);
int Xl_SetCharShear(XlStream* xl, FLOAT x, FLOAT y);
int Xl_SetCharBoldValue(XlStream* xl, FLOAT value);
int Xl_SetCharSubMode(XlStream* xl, WORD length, const BYTE* modes);
int Xl_SetCharAttributes(XlStream* xl, BYTE writingMode);
int Xl_Text(XlStream* xl, WORD count, const WORD* codes, BOOL withX, BOOL withY,
            const SHORT* xSpacing, const SHORT* ySpacing);
