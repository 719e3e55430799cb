// Text helpers of the driver core: number parsing for configuration values, sizes, folder
// names and small tests.
#pragma once

#include <windows.h>

int Sys_ParseNumberText(const WCHAR* text, DWORD* value);
SIZE_T Sys_GetGlobalSize(const void* block);
DWORD Sys_GetFileSize(const WCHAR* path);
int Sys_WideLengthBounded(const WCHAR* text, int limit);
int Sys_FormatCustomPaperName(int slot, WCHAR* out);
// The forms folder's name (2 * MAX_PATH + 2 characters); Sys_GetFormsFolder also creates it.
void Sys_FormsFolderName(WCHAR* folder);
WCHAR* Sys_GetFormsFolder();
int Sys_CreateDebugLogFolder(WCHAR* buffer);
BOOL Sys_IsFileOlderThan(const WCHAR* path, DWORD seconds);
BOOL Sys_IsProtectedModeProcess();
