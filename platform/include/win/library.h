// Modules and their resources: loading code libraries (real shared objects found through the
// virtual namespace) and data-only resource modules, binding entries by name, and reading
// string tables and other resources out of a module.
#pragma once

#include <cstddef>

#include "win/types.h"

// Windows returns INT_PTR here; `void (*)(void)` is the type GCC accepts as a generic function
// pointer, so casting an entry to its real type compiles without a cast-function-type warning.
typedef void(WINAPI* FARPROC)(void);

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)

#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define PRIMARYLANGID(lgid) ((WORD)(lgid)&0x3ff)

// Activation contexts. There are no side-by-side assemblies: a context names its manifest
// (a file, or a module's resource) without it being read, and only brackets what runs while it
// is active.
#define ACTCTX_FLAG_PROCESSOR_ARCHITECTURE_VALID 0x00000001
#define ACTCTX_FLAG_LANGID_VALID 0x00000002
#define ACTCTX_FLAG_ASSEMBLY_DIRECTORY_VALID 0x00000004
#define ACTCTX_FLAG_RESOURCE_NAME_VALID 0x00000008
#define ACTCTX_FLAG_SET_PROCESS_DEFAULT 0x00000010
#define ACTCTX_FLAG_APPLICATION_NAME_VALID 0x00000020
#define ACTCTX_FLAG_HMODULE_VALID 0x00000080
#define ISOLATIONAWARE_MANIFEST_RESOURCE_ID 2

typedef struct tagACTCTXW {
    ULONG cbSize;
    DWORD dwFlags;
    LPCWSTR lpSource;
    USHORT wProcessorArchitecture;
    LANGID wLangId;
    LPCWSTR lpAssemblyDirectory;
    LPCWSTR lpResourceName;
    LPCWSTR lpApplicationName;
    HMODULE hModule;
} ACTCTXW, *PACTCTXW;
typedef const ACTCTXW* PCACTCTXW;
constexpr bool kActCtx64 = sizeof(void*) == 8;
static_assert(sizeof(ACTCTXW) == (kActCtx64 ? 56 : 32) && offsetof(ACTCTXW, lpSource) == 8);
static_assert(offsetof(ACTCTXW, wLangId) == (kActCtx64 ? 18 : 14));
static_assert(offsetof(ACTCTXW, lpAssemblyDirectory) == (kActCtx64 ? 24 : 16));
static_assert(offsetof(ACTCTXW, lpResourceName) == (kActCtx64 ? 32 : 20));
static_assert(offsetof(ACTCTXW, hModule) == (kActCtx64 ? 48 : 28));

extern "C" {
// INVALID_HANDLE_VALUE when the description is refused: a wrong size, or neither a source nor
// a module.
HANDLE WINAPI CreateActCtxW(PCACTCTXW context);
// Pushes the context on the calling thread's stack; the cookie pops it again.
BOOL WINAPI ActivateActCtx(HANDLE context, ULONG_PTR* cookie);
// Only the thread's innermost activation may be deactivated.
BOOL WINAPI DeactivateActCtx(DWORD flags, ULONG_PTR cookie);
void WINAPI ReleaseActCtx(HANDLE context);

HMODULE WINAPI LoadLibraryW(LPCWSTR fileName);
HMODULE WINAPI LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags);
// The same with a name in the ANSI code page.
HMODULE WINAPI LoadLibraryA(LPCSTR fileName);
HMODULE WINAPI LoadLibraryExA(LPCSTR fileName, HANDLE file, DWORD flags);
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
BOOL WINAPI FreeLibrary(HMODULE module);
// Frees the module and ends the calling thread (one started by CreateThread) with the code.
[[noreturn]] void WINAPI FreeLibraryAndExitThread(HMODULE module, DWORD exitCode);
HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName);
DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
BOOL WINAPI DisableThreadLibraryCalls(HMODULE module);

int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);
HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
LPVOID WINAPI LockResource(HGLOBAL resourceData);
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);
}
