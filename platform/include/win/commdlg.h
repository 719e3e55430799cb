// The common dialogs (file open and save, colour choice) and the shell's ShellExecuteW.
#pragma once

#include <cstddef>

#include "win/types.h"

// Declares the structures, flags and calls for the file and colour dialogs, for starting a file
// through the shell and for finding special folders. The caller fills a structure, including its
// lStructSize, and the dialog writes the choice back into the same structure and the buffers it
// points to. A FALSE answer can mean cancel or failure; CommDlgExtendedError tells them apart,
// being zero after a cancel.
typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK* LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef DWORD COLORREF;

typedef struct tagOFNW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter;
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPWSTR lpstrFile;
    DWORD nMaxFile;
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    // Counted in characters from the start of lpstrFile: for C:\dir\a.txt the name starts at 7 and
    // the extension at 9.
    WORD nFileOffset;
    WORD nFileExtension;
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
} OPENFILENAMEW, *LPOPENFILENAMEW;
// The older, shorter structure ends where pvReserved begins: 136 of 152 bytes with 8-byte
// pointers, 76 of 88 with 4-byte ones.
#define OPENFILENAME_SIZE_VERSION_400W offsetof(OPENFILENAMEW, pvReserved)
static_assert(sizeof(OPENFILENAMEW) == (sizeof(void*) == 8 ? 152 : 88));
static_assert(OPENFILENAME_SIZE_VERSION_400W == (sizeof(void*) == 8 ? 136 : 76));
static_assert(offsetof(OPENFILENAMEW, Flags) == (sizeof(void*) == 8 ? 96 : 52));

typedef struct tagCHOOSECOLORW {
    DWORD lStructSize;
    HWND hwndOwner;
    // Typed HWND as in the Windows header; a handle has the same size either way, so the layout
    // holds.
    HWND hInstance;
    COLORREF rgbResult;
    // Points to 16 colours owned by the caller, which the dialog reads and may change.
    COLORREF* lpCustColors;
    DWORD Flags;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
} CHOOSECOLORW, *LPCHOOSECOLORW;
static_assert(sizeof(CHOOSECOLORW) == (sizeof(void*) == 8 ? 72 : 36));
static_assert(offsetof(CHOOSECOLORW, rgbResult) == 3 * sizeof(void*));

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ENABLEHOOK 0x00000020
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NONETWORKBUTTON 0x00020000
#define OFN_EXPLORER 0x00080000
#define OFN_ENABLESIZING 0x00800000
#define FNERR_BUFFERTOOSMALL 0x3003
#define CDERR_STRUCTSIZE 0x0001

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_ANYCOLOR 0x00000100

// ShellExecuteW returns these as a number cast to HINSTANCE; values above 32 mean success.
#define SE_ERR_FNF 2
#define SE_ERR_NOASSOC 31

// The shell's special folders (SHGetFolderPathW): the user's profile and documents, the Windows
// folder; the high byte holds the flags.
#define CSIDL_PERSONAL 0x0005
#define CSIDL_WINDOWS 0x0024
#define CSIDL_PROFILE 0x0028
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_CREATE 0x8000
// Splits a folder argument: CSIDL_PERSONAL | CSIDL_FLAG_CREATE is 0x8005, of which the mask keeps
// 0x8000 and its complement the folder, 0x0005.
#define CSIDL_FLAG_MASK 0xFF00

extern "C" {
BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn);
BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn);
DWORD WINAPI CommDlgExtendedError(void);
BOOL WINAPI ChooseColorW(LPCHOOSECOLORW cc);
HINSTANCE WINAPI ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                               LPCWSTR directory, INT show);
HRESULT WINAPI SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);
}
