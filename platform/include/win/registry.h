// The registry: keys and typed values under the predefined roots, kept in one SQLite database
// under the machine root so that every process of the machine sees one store. Results are the
// LONG error codes the calls return; the thread's last error is left alone, as on Windows.
#pragma once

#include "win/types.h"

// The predefined roots carry the values of the Windows headers. HKEY_CURRENT_USER is the hive
// of the simulated user at the time of each call; HKEY_CLASSES_ROOT is
// HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)
#define HKEY_USERS ((HKEY)(ULONG_PTR)0x80000003u)

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

// Access rights are accepted and not enforced: every process of the machine may read and write
// every key, as an administrator could.
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE 0x20019
#define KEY_ALL_ACCESS 0xF003F

struct _SECURITY_ATTRIBUTES;

extern "C" {
LONG WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass,
                            DWORD options, REGSAM access, struct _SECURITY_ATTRIBUTES* security,
                            PHKEY result, LPDWORD disposition);
LONG WINAPI RegCreateKeyW(HKEY key, LPCWSTR subKey, PHKEY result);
// A registry transaction (ktmw32 on Windows): a key created in it takes the values set through
// its handle, and the key and its values reach the registry together at the commit, or not at
// all. The handle of such a key only takes writes and its close; the key is not read through it.
HANDLE WINAPI CreateTransaction(struct _SECURITY_ATTRIBUTES* security, LPVOID uow,
                                DWORD createOptions, DWORD isolationLevel, DWORD isolationFlags,
                                DWORD timeout, LPWSTR description);
BOOL WINAPI CommitTransaction(HANDLE transaction);
BOOL WINAPI RollbackTransaction(HANDLE transaction);
LONG WINAPI RegCreateKeyTransactedW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass,
                                    DWORD options, REGSAM access,
                                    struct _SECURITY_ATTRIBUTES* security, PHKEY result,
                                    LPDWORD disposition, HANDLE transaction, PVOID extended);
LONG WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG WINAPI RegCloseKey(HKEY key);
// Writes are committed lazily, as on Windows: this makes every write so far reach the disk.
LONG WINAPI RegFlushKey(HKEY key);
LONG WINAPI RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type,
                             LPBYTE data, LPDWORD dataSize);
LONG WINAPI RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type,
                           const BYTE* data, DWORD dataSize);
LONG WINAPI RegSetValueW(HKEY key, LPCWSTR subKey, DWORD type, LPCWSTR data, DWORD dataSize);
LONG WINAPI RegDeleteValueW(HKEY key, LPCWSTR valueName);
LONG WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey);
LONG WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                          LPWSTR keyClass, LPDWORD classLength, PFILETIME lastWriteTime);
LONG WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                          LPDWORD type, LPBYTE data, LPDWORD dataSize);
}
