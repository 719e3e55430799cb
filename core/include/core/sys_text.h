// Text helpers of the driver core: the positional message format of the resource module's
// texts, number parsing for configuration values, sizes, folder names and small tests.
#pragma once

#include <cstdarg>

#include <windows.h>

inline constexpr int kMaxFormatPieces = 19;

enum FormatPieceKind : WORD { kPieceLiteral = 0, kPieceString = 1, kPieceNumber = 2 };

struct FormatPiece {
    WORD kind;
    WORD position;      // 0-based argument position of an argument piece
    const WCHAR* text;  // the characters of the format this piece covers
    DWORD length;       // a literal may run the whole format, beyond 16 bits
    WORD print;         // lower-case placeholder or literal: printed
};

int Sys_ParsePositionalFormat(const WCHAR* format, FormatPiece* pieces, int* argumentCount);
// size in characters, 0 for no bound; a negative size writes nothing and answers 0.
int Sys_FormatPositional(WCHAR* out, int size, const WCHAR* format, va_list arguments);
int Sys_FormatPositionalVa(WCHAR* out, int size, const WCHAR* format, ...);

int Sys_ParseNumberText(const WCHAR* text, DWORD* value);
SIZE_T Sys_GetGlobalSize(const void* block);
DWORD Sys_GetFileSize(const WCHAR* path);
int Sys_WideLengthBounded(const WCHAR* text, int limit);
int Sys_FormatCustomPaperName(int slot, WCHAR* out);
WCHAR* Sys_GetFormsFolder();
int Sys_CreateDebugLogFolder(WCHAR* buffer);
BOOL Sys_IsFileOlderThan(const WCHAR* path, DWORD seconds);
BOOL Sys_IsProtectedModeProcess();
