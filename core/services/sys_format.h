// The positional message format of the resource module's texts: "%1s".."%9d" pick an argument
// by position, "%s"/"%d" take the next one; a format has at most kMaxFormatPieces pieces.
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
