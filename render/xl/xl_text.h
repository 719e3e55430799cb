// Font and text operators: downloading font headers and glyphs, removing fonts, and the font
// selection, character transform and Text operators. Selection operators are skipped when the
// font rows of the state cache already hold the value, except after a font-state reset, when
// every one of them goes out until the next Text.
#pragma once

#include <windows.h>

struct Pdev;

int Xl_BeginFontHeader(Pdev* pdev, WORD nameLength, const BYTE* name);
int Xl_ReadFontHeader(Pdev* pdev, WORD length, const BYTE* header);
int Xl_EndFontHeader(Pdev* pdev);
int Xl_BeginChar(Pdev* pdev, WORD nameLength, const BYTE* name);
int Xl_ReadChar(Pdev* pdev, WORD charCode, DWORD dataSize, const BYTE* glyph);
int Xl_EndChar(Pdev* pdev);
int Xl_RemoveFont(Pdev* pdev, WORD nameLength, const BYTE* name);

// The cache takes the new values before the bytes are written, so it keeps them on failure.
int Xl_SetFont(Pdev* pdev, WORD nameLength, const BYTE* name, FLOAT charSize, WORD symbolSet);
// A negative angle goes out as sint16, one beyond a whole turn reduced to within it.
int Xl_SetCharAngle(Pdev* pdev, SHORT angle);
// Scale and shear are followed by the cached angle again while the font state is known.
int Xl_SetCharScale(Pdev* pdev, FLOAT x, FLOAT y);
int Xl_SetCharShear(Pdev* pdev, FLOAT x, FLOAT y);
int Xl_SetCharBoldValue(Pdev* pdev, FLOAT value);
int Xl_SetCharSubMode(Pdev* pdev, WORD length, const BYTE* modes);
int Xl_SetCharAttributes(Pdev* pdev, BYTE writingMode);
int Xl_Text(Pdev* pdev, WORD count, const WORD* codes, BOOL withX, BOOL withY,
            const SHORT* xSpacing, const SHORT* ySpacing);
