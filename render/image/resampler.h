// Down-sampling of deep bitmaps to the printer's target resolution: each output pixel averages
// at most 14 source pixels a direction with 8-bit fixed-point weights, rows arriving one at a
// time and at most 16 held.
#pragma once

#include <windows.h>

#include <vector>

struct ResampleWeight {
    WORD first;
    WORD firstWeight;  // 256ths
    WORD last;
    WORD lastWeight;
};

inline constexpr int kResampleReady = 1;
inline constexpr int kResampleMaxSpan = 14;
inline constexpr int kResampleRows = 16;

struct Resampler {
    int mode;
    DWORD sourceWidth, sourceHeight;
    DWORD outputWidth, outputHeight;
    LONG xResolution, yResolution, targetResolution;
    std::vector<std::vector<BYTE>> held;  // horizontally reduced rows, oldest first
    DWORD firstHeld;                      // source index of held[0]
    std::vector<BYTE> result;
    std::vector<ResampleWeight> horizontal, vertical;
    DWORD nextOutput;
    DWORD rowsTaken;
};

Resampler* Rsm_Create();
int Rsm_Init(Resampler* r, int mode, LONG xResolution, LONG yResolution, LONG targetResolution);
// The output size for a source drawn into a destination; 1, 0 for bad arguments.
int Rsm_OutputSize(const Resampler* r, DWORD sourceWidth, DWORD sourceHeight,
                   DWORD destinationWidth, DWORD destinationHeight, DWORD* outWidth,
                   DWORD* outHeight);
// The weights of reducing `count` source elements to `outputs`.
std::vector<ResampleWeight> Rsm_BuildWeights(DWORD count, DWORD outputs);
int Rsm_Prepare(Resampler* r, DWORD sourceWidth, DWORD sourceHeight, DWORD outputWidth,
                DWORD outputHeight);
// Feeds one source row of 24-bit pixels: the output row's byte count when one is ready, 0 when
// more rows are needed, -1 on a fault.
int Rsm_FeedRow(Resampler* r, const BYTE* row, DWORD rowBytes, DWORD pixels, int bitsPerPixel);
void Rsm_GetRow(const Resampler* r, BYTE* out, DWORD length);
void Rsm_Free(Resampler* r);
