// The PCL XL encoder: single values in the tagged binary form of class 2.1, little-endian, written
// through the stream's output channel. It knows data types, attribute identifiers and embedded-data
// lengths, not operators; callers write the attribute list (each value, then its identifier), the
// operator byte, then any embedded data. Every function answers 0, or -1 as soon as one channel
// write fails, leaving the bytes written before it.
#pragma once

#include <windows.h>

struct XlStream;

int Xl_WriteByte(XlStream* xl, DWORD value);
int Xl_WriteUInt16(XlStream* xl, DWORD value);
int Xl_WriteUInt32(XlStream* xl, DWORD value);
int Xl_WriteReal32(XlStream* xl, FLOAT value);
int Xl_WriteBytes(XlStream* xl, DWORD length, const void* bytes);

int Xl_PutOperator(XlStream* xl, DWORD code);
int Xl_PutAttribute(XlStream* xl, DWORD id);

// Typed values; narrowing keeps the low bits.
int Xl_PutUByte(XlStream* xl, DWORD v);
int Xl_PutUInt16(XlStream* xl, DWORD v);
int Xl_PutUInt32(XlStream* xl, DWORD v);
int Xl_PutSInt16(XlStream* xl, LONG v);
int Xl_PutReal32(XlStream* xl, FLOAT v);
int Xl_PutUByteXY(XlStream* xl, LONG x, LONG y);
int Xl_PutUInt16XY(XlStream* xl, LONG x, LONG y);
int Xl_PutSInt16XY(XlStream* xl, LONG x, LONG y);
int Xl_PutReal32XY(XlStream* xl, FLOAT x, FLOAT y);
int Xl_PutUByteBox(XlStream* xl, LONG x0, LONG y0, LONG x1, LONG y1);
int Xl_PutSInt16Box(XlStream* xl, LONG x0, LONG y0, LONG x1, LONG y1);
// ubyte form when every value, taken as 16-bit unsigned, is below 256; else sint16.
int Xl_PutXY(XlStream* xl, LONG x, LONG y);
int Xl_PutBox(XlStream* xl, LONG x0, LONG y0, LONG x1, LONG y1);

// Arrays: the tag, the element count as ubyte below 256 else uint16, then the elements straight
// from the caller's buffer (16-bit elements already little-endian in memory).
int Xl_PutUByteArrayHeader(XlStream* xl, WORD count);
int Xl_PutUByteArray(XlStream* xl, WORD count, const BYTE* bytes);
int Xl_PutUInt16ArrayHeader(XlStream* xl, WORD count);
int Xl_PutUInt16Array(XlStream* xl, WORD count, const WORD* values);
int Xl_PutSInt16ArrayHeader(XlStream* xl, WORD count);
int Xl_PutSInt16Array(XlStream* xl, WORD count, const SHORT* values);

// Embedded data: the length as one byte below 256, else as uint32; then the data.
int Xl_PutDataLength(XlStream* xl, DWORD length);
int Xl_PutEmbeddedData(XlStream* xl, DWORD length, const void* bytes);
