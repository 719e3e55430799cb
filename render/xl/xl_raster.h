// Raster operators: the definition of raster patterns and the image operators. The image and
// pattern rows follow as embedded data, announced by the Read operator's length.
#pragma once

#include <windows.h>

struct XlStream;

int Xl_BeginRastPattern(XlStream* xl, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth,
                        WORD sourceHeight, WORD destinationWidth, WORD destinationHeight,
                        SHORT patternId, BYTE persistence);
// PadBytesMultiple goes out only when it is neither 0 nor the printer's default of 4.
int Xl_ReadRastPattern(XlStream* xl, WORD startLine, WORD blockHeight, BYTE compressMode,
                       BYTE padBytes, DWORD dataLength);
int Xl_ReadRastPatternData(XlStream* xl, WORD startLine, WORD blockHeight, BYTE compressMode,
                           BYTE padBytes, DWORD dataLength, const BYTE* data);

int Xl_BeginImage(XlStream* xl, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth,
                  WORD sourceHeight, WORD destinationWidth, WORD destinationHeight);
// The caller then writes dataLength bytes with Xl_WriteImageData.
int Xl_ReadImage(XlStream* xl, WORD startLine, WORD blockHeight, BYTE compressMode, BYTE padBytes,
                 DWORD dataLength);
int Xl_WriteImageData(XlStream* xl, DWORD length, const BYTE* bytes);
int Xl_EndImage(XlStream* xl);
