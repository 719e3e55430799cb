// Whether the outside job-owner component can be created on this machine. Its server may hang
// while it is created, so the question is asked on a thread of its own and the answer waited
// for at most a minute. The renderer's core never asks: the class is not present for it.
#pragma once

#include <windows.h>

inline constexpr DWORD kComProbeTimeoutMs = 60000;
// The job-owner component's class and the interface asked for.
inline constexpr CLSID kJobOwnerToolClass = {
    0xF2A5AEC9, 0x686E, 0x4C95, {0xBD, 0x6D, 0xDD, 0x58, 0xDD, 0x40, 0xE3, 0xA7}};
inline constexpr IID kJobOwnerToolInterface = {
    0xF8CEAD2F, 0xBF3E, 0x4DA0, {0xA9, 0x61, 0x29, 0x74, 0x14, 0xCF, 0xCA, 0x4C}};

// Asked only of a model with capability bit 43 among its capability words. 1 with *present set
// (1 present; 0 not present or not asked); 0 when a pointer is missing.
int Sys_ProbeComClass(const DWORD capabilities[2], int* present);
// The worker: its parameter is the answer record the probe shares with it.
DWORD WINAPI Sys_ComProbeThread(LPVOID answer);
