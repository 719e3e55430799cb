// The job-header extension library that a printer model names: the maker's job-control texts
// come from its five entries. The library lies outside the package; the driver relies only on
// these names, the argument order, ANSI text in the buffer it passes (its size by pointer) and
// a non-zero result for success. The last argument of each entry is an out value the driver
// never reads.
#pragma once

#include <windows.h>

inline constexpr char kDhNupEntry[] = "DHGetVJCLStringOfNup";
inline constexpr char kDhHostAddressEntry[] = "DHGetVJCLStringOfHostAddress";
inline constexpr char kDhOwnerFromUserHostEntry[] =
    "DHGetVJCLStringOfJobOwnerStringFromUserHostName";
inline constexpr char kDhOwnerFromInputEntry[] = "DHGetVJCLStringOfJobOwnerFromInputA";
inline constexpr char kDhHostNameEntry[] = "DHGetVJCLStringOfHostNameEx";

// Buffer sizes the driver passes to each entry.
inline constexpr WORD kDhNupBytes = 18;
inline constexpr WORD kDhHostAddressBytes = 28;
inline constexpr WORD kDhOwnerBytes = 47;
inline constexpr WORD kDhHostNameBytes = 47;
// The host-name entry's first argument.
inline constexpr WORD kDhHostNameKind = 32;

extern "C" {
typedef int(WINAPI* PFN_DHGetVJCLStringOfNup)(WORD layoutCode, char* text, WORD* size,
                                              DWORD* unused);
typedef int(WINAPI* PFN_DHGetVJCLStringOfHostAddress)(char* text, WORD* size, DWORD* unused);
typedef int(WINAPI* PFN_DHGetVJCLStringOfJobOwnerStringFromUserHostName)(WORD kindCode, WORD layout,
                                                                         WORD outputCode,
                                                                         char* text, WORD* size,
                                                                         DWORD* unused);
typedef int(WINAPI* PFN_DHGetVJCLStringOfJobOwnerFromInputA)(WORD kindCode, const char* owner,
                                                             WORD layout, WORD outputCode,
                                                             char* text, WORD* size, DWORD* unused);
typedef int(WINAPI* PFN_DHGetVJCLStringOfHostNameEx)(WORD kind, char* text, WORD* size,
                                                     void* reserved, DWORD* unused);
}
