// The outside status tool: the printer-id value in the printer's data that names the printer's
// key under HKEY_CURRENT_USER, the tool's values there with the count of open sheets that use
// it, and the tool's launch from the driver folder with the printer's name.
#pragma once

#include <windows.h>

struct ModelHandle;

// What the sheet writes for the tool. Each text is its own global block.
struct StatusToolRegistration {
    WCHAR* deviceAddress;
    WCHAR* community;
    WCHAR* dataFileName;
    WCHAR* secondFileName;
    WCHAR* helpReference;
    DWORD pollingInterval;
    DWORD referenceCounter;
};

// The printer-id value is read into this many bytes.
inline constexpr DWORD kPrinterIdBytes = 520;
// The PRNID's text: 32 hexadecimal digits and the terminator.
inline constexpr int kPrinterIdHexChars = 33;
// Dev_ReadHkcuValue and Dev_ReadStatusToolValue.
inline constexpr int kHkcuRead = 1;
inline constexpr int kHkcuNoPrinterId = 2;
inline constexpr int kHkcuMissing = 3;

int Dev_CreatePrinterIdValue(HANDLE printer, ModelHandle* model, WCHAR* text);
int Dev_ReadPrinterIdValue(HANDLE printer, WCHAR* buffer);
int Dev_FormatPrinterId(HANDLE printer, WCHAR* text);
// 1 when `text` is the text this driver builds for the printer (its key prefix and PRNID).
int Dev_IsOwnPrinterId(HANDLE printer, ModelHandle* model, const WCHAR* text);
// `path` holds MAX_PATH characters.
int Dev_BuildStatusToolKeyPath(const WCHAR* printerId, WCHAR* path);
int Dev_ReadHkcuValue(BYTE** buffer, DWORD* size, const WCHAR* subKey, const WCHAR* valueName);
int Dev_ReadStatusToolValue(HANDLE printer, BYTE** buffer, const WCHAR* valueName);
int Dev_BuildStatusToolRegistration(HANDLE printer, ModelHandle* model, BYTE* settings,
                                    BYTE* printerData, StatusToolRegistration** registration);
int Dev_WriteStatusToolRegistration(HANDLE printer, ModelHandle* model,
                                    const StatusToolRegistration* registration);
int Dev_WriteStatusToolValue(HANDLE printer, ModelHandle* model, const void* data, DWORD size,
                             DWORD type, const WCHAR* valueName);
int Dev_ReleaseStatusToolReference(HANDLE printer, ModelHandle* model);
int Dev_LaunchStatusTool(HANDLE printer, HWND owner, DWORD update);
int Dev_IsStatusToolEnabled(HWND page);
void Dev_FreeStatusToolRegistration(StatusToolRegistration* registration);
