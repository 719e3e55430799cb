// The outside status manager's entries as the monitor binds them by name from its library. Every
// entry answers 0 for success; text arguments of the A entries are ANSI.
#pragma once

#include <windows.h>

#include <iterator>

namespace lm {

inline constexpr char16_t kStatusManagerFile[] = u"vqstatus.DLL";
inline constexpr char16_t kStatusManagerServer[] = u"\\\\.\\vudoru";
inline constexpr DWORD kStatusManagerOpenMode = 1;
// GetPrinterStatusA's answers for a buffer that is too small.
inline constexpr LONG kStatusBufferTooSmall = -33;
inline constexpr LONG kStatusBufferTooSmall2 = -36;
inline constexpr LONG kStatusNoEntry = -19;

using OpenManagerExWFn = LONG(WINAPI*)(LPCWSTR printer, LPCWSTR server, DWORD mode,
                                       HANDLE* manager);
using CloseManagerFn = LONG(WINAPI*)(HANDLE manager);
using GetPrinterStatusAFn = LONG(WINAPI*)(HANDLE manager, LPCSTR name, void* buffer, DWORD size,
                                          DWORD* needed);
using GetPrinterStatusWFn = LONG(WINAPI*)(HANDLE manager, LPCSTR name, void* buffer, DWORD size,
                                          DWORD* needed);
using UpdatePrinterStatusAFn = LONG(WINAPI*)(HANDLE manager, LPCSTR name, const void* data,
                                             DWORD size);
using SetNotificationEventExAFn = LONG(WINAPI*)(HANDLE manager, DWORD count, LPCSTR names,
                                                HANDLE* events, HANDLE* registration);
using KillNotificationEventFn = LONG(WINAPI*)(HANDLE manager, HANDLE registration);
using KillNotificationCallbackFn = LONG(WINAPI*)(HANDLE manager, HANDLE registration);

// The twelve entries in the order the connection keeps them.
struct LmStatusEntries {
    OpenManagerExWFn openManagerExW;
    CloseManagerFn closeManager;
    GetPrinterStatusAFn getPrinterStatusA;
    GetPrinterStatusWFn getPrinterStatusW;
    FARPROC setReqPrinterStatusEventA;  // bound, never called
    FARPROC resSetPrinterStatus;        // bound, never called
    UpdatePrinterStatusAFn updatePrinterStatusA;
    FARPROC setNotificationEventA;  // bound, never called
    SetNotificationEventExAFn setNotificationEventExA;
    KillNotificationEventFn killNotificationEvent;
    FARPROC setNotificationCallbackExA;  // bound, never called
    KillNotificationCallbackFn killNotificationCallback;
};
inline constexpr const char* kStatusEntryNames[] = {
    "OpenManagerExW",
    "CloseManager",
    "GetPrinterStatusA",
    "GetPrinterStatusW",
    "SetReqPrinterStatusEventA",
    "ResSetPrinterStatus",
    "UpdatePrinterStatusA",
    "SetNotificationEventA",
    "SetNotificationEventExA",
    "KillNotificationEvent",
    "SetNotificationCallbackExA",
    "KillNotificationCallback",
};
static_assert(sizeof(LmStatusEntries) == std::size(kStatusEntryNames) * sizeof(void*));

// "Port" as GetPrinterStatusW answers it: a length, then the port name.
struct LmStatusPortAnswer {
    DWORD length;
    WCHAR name[256];
};
static_assert(sizeof(LmStatusPortAnswer) == 516);

}  // namespace lm
