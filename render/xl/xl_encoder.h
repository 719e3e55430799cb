// The PCL XL encoder: single values in the tagged binary form of class 2.1, little-endian, written
// through the Pdev's output channel. It knows data types, attribute identifiers and embedded-data
// lengths, not operators; callers write the attribute list (each value, then its identifier), the
// operator byte, then any embedded data. Every function answers 0, or -1 as soon as one channel
// write fails, leaving the bytes written before it.
#pragma once

#include <windows.h>

struct Pdev;

int Xl_WriteByte(Pdev* pdev, DWORD value);
int Xl_WriteUInt16(Pdev* pdev, DWORD value);
int Xl_WriteUInt32(Pdev* pdev, DWORD value);
int Xl_WriteReal32(Pdev* pdev, FLOAT value);
int Xl_WriteBytes(Pdev* pdev, DWORD length, const void* bytes);

int Xl_PutOperator(Pdev* pdev, DWORD code);
int Xl_PutAttribute(Pdev* pdev, DWORD id);

// Typed values; narrowing keeps the low bits.
int Xl_PutUByte(Pdev* pdev, DWORD v);
int Xl_PutUInt16(Pdev* pdev, DWORD v);
int Xl_PutUInt32(Pdev* pdev, DWORD v);
int Xl_PutSInt16(Pdev* pdev, LONG v);
int Xl_PutReal32(Pdev* pdev, FLOAT v);
int Xl_PutUByteXY(Pdev* pdev, LONG x, LONG y);
int Xl_PutUInt16XY(Pdev* pdev, LONG x, LONG y);
int Xl_PutSInt16XY(Pdev* pdev, LONG x, LONG y);
int Xl_PutReal32XY(Pdev* pdev, FLOAT x, FLOAT y);
int Xl_PutUByteBox(Pdev* pdev, LONG x0, LONG y0, LONG x1, LONG y1);
int Xl_PutSInt16Box(Pdev* pdev, LONG x0, LONG y0, LONG x1, LONG y1);
// ubyte form when every value, taken as 16-bit unsigned, is below 256; else sint16.
int Xl_PutXY(Pdev* pdev, LONG x, LONG y);
int Xl_PutBox(Pdev* pdev, LONG x0, LONG y0, LONG x1, LONG y1);

// Arrays: the tag, the element count as ubyte below 256 else uint16, then the elements straight
// from the caller's buffer (16-bit elements already little-endian in memory).
int Xl_PutUByteArrayHeader(Pdev* pdev, WORD count);
int Xl_PutUByteArray(Pdev* pdev, WORD count, const BYTE* bytes);
int Xl_PutUInt16ArrayHeader(Pdev* pdev, WORD count);
int Xl_PutUInt16Array(Pdev* pdev, WORD count, const WORD* values);
int Xl_PutSInt16ArrayHeader(Pdev* pdev, WORD count);
int Xl_PutSInt16Array(Pdev* pdev, WORD count, const SHORT* values);

// Embedded data: the length as one byte below 256, else as uint32; then the data.
int Xl_PutDataLength(Pdev* pdev, DWORD length);
int Xl_PutEmbeddedData(Pdev* pdev, DWORD length, const void* bytes);
