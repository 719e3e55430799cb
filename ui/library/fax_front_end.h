// The fax front-end hand-off at document start: a fax job on a printer with the fax kit goes to
// the maker's front-end library in the driver folder, which asks the user for the fax details
// and answers with a block of text; the library keeps it in a temporary file whose name goes
// into the job settings for the renderer. A one-time file the application named stands in for
// the front end.
#pragma once

#include <windows.h>

#include "win/gdi_print.h"

inline constexpr DWORD kFaxAnswerBytes = 9600;

// StartDocFax(module of the resource texts, owner window, buffer, mode): non-zero accepted.
typedef int(WINAPI* PFN_StartDocFax)(HMODULE texts, HWND owner, BYTE* buffer, DWORD mode);

// 1 go on, -1 cancel the document.
int Ui_StartDocFax(HDC dc, HANDLE printer, const DOCINFOW* info);
