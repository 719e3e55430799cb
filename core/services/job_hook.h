// The optional job hook and the first-use check. This system has neither: each entry answers
// its fixed "not available" result, so callers take the hook as absent.
#pragma once

#include <windows.h>

inline constexpr int kJobHookNotAvailable = -100;
inline constexpr int kJobHookQueryNotAvailable = -101;
inline constexpr int kJobHookMissingArgument = -1;
inline constexpr int kJobHookNoMemory = -5;

// A record handed out by the hook: its buffer is the second pointer field.
struct JobHookRecord {
    void* reserved;
    void* buffer;
};

int Sys_JobHookOpen(const void* printerOrHandle);
int Sys_JobHookQuery();
int Sys_JobHookGetInfo(int flag, const WCHAR* first, const WCHAR* second, void* data);
int Sys_JobHookFreeRecord(JobHookRecord* record);
int Sys_FirstUseCheck(HANDLE printer);
