// The two PCL XL row compressions the image writer uses: run length (PackBits) and delta row
// against a seed row. Sizes are counted in 32 bits; whether a size fits the printer's 16-bit
// counts is the caller's question (Xl_RleFits, Xl_DeltaRowFits).
#pragma once

#include <windows.h>

// Encodes one row; with a null `out` only counts. Returns the encoded size.
DWORD Xl_EncodeRleRow(BYTE* out, const BYTE* row, DWORD length);
// Writes one replacement command of 1 to 8 bytes that starts `offset` bytes after the end of the
// previous one; returns the bytes written.
DWORD Xl_PutDeltaCommand(BYTE* out, DWORD offset, DWORD count, const BYTE* bytes);
// Encodes `row` against `seed` behind a 2-byte command length (low byte first); returns the
// bytes written, the length bytes included.
DWORD Xl_EncodeDeltaRow(BYTE* out, const BYTE* row, const BYTE* seed, DWORD length);

// The builds of the delta-row encoder: portable C++ (with 128-bit compares where the compiler
// has them), 128-bit compares with a byte shuffle that writes the commands of a stretch of
// changes eight bytes at a time, the same with 256-bit compares, and 512-bit compares that pack
// the commands of a stretch of changes at once. Xl_EncodeDeltaRow runs the best one the
// processor has; all write the same bytes, which tests check on each build the machine runs.
enum class XlDeltaRowBuild { kPortable, kShuffling, kWide, kPacking };
bool Xl_RunsDeltaRowBuild(XlDeltaRowBuild build);
// Xl_EncodeDeltaRow through one build, which the processor must run.
DWORD Xl_EncodeDeltaRowBuild(XlDeltaRowBuild build, BYTE* out, const BYTE* row, const BYTE* seed,
                             DWORD length);
// The build Xl_EncodeDeltaRow runs unless told otherwise.
XlDeltaRowBuild Xl_BestDeltaRowBuild();
// Makes Xl_EncodeDeltaRow run `build`, so that benchmarks and tests can time and check the whole
// image path on each build; false, with nothing changed, when the processor does not run it.
bool Xl_UseDeltaRowBuild(XlDeltaRowBuild build);

// The most bytes a row of `length` can take in each method.
DWORD Xl_RleBound(DWORD length);
DWORD Xl_DeltaRowBound(DWORD length);
// Whether every row of `length` bytes encodes within the printer's counts: a signed 16-bit
// count for run length, an unsigned 16-bit command length for delta row.
bool Xl_RleFits(DWORD length);
bool Xl_DeltaRowFits(DWORD length);
