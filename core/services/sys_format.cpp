// The positional format of the resource module's texts: "%1s".."%9d" pick an argument by
// position, "%s"/"%d" take the next one, upper-case letters consume an argument silently.
// A format has at most 19 pieces; what does not fit is dropped rather than overrun.
#include "core/services/sys_format.h"

namespace {

bool IsPlaceholderLetter(WCHAR c) {
    return c == u's' || c == u'S' || c == u'd' || c == u'D';
}

// The piece keeps the placeholder's own text as well as its position, which counts from 0, so the
// formatter can still print the placeholder as written when its position has no argument.
FormatPiece ArgumentPiece(const WCHAR* text, DWORD length, WORD position, WCHAR letter) {
    FormatPiece piece{};
    piece.kind = (letter == u's' || letter == u'S') ? kPieceString : kPieceNumber;
    piece.position = position;
    piece.text = text;
    piece.length = length;
    piece.print = (letter == u's' || letter == u'd') ? 1 : 0;
    return piece;
}

// Appends `length` characters unless that would make the text reach `size` (0: no bound).
void Append(WCHAR* out, int size, int* used, const WCHAR* text, size_t length) {
    // Reaching the size counts as too long, which leaves a place for the terminator. A piece is
    // dropped whole, and a shorter one after it may still fit.
    if (size > 0 && static_cast<size_t>(*used) + length >= static_cast<size_t>(size)) return;
    for (size_t i = 0; i < length; ++i)
        out[static_cast<size_t>(*used) + i] = text[i];
    *used += static_cast<int>(length);
}

}  // namespace

// The pieces point into the format and copy nothing, so the format must outlive them. The array
// needs room for kMaxFormatPieces entries. A null format or array gives no pieces and no
// arguments.
int Sys_ParsePositionalFormat(const WCHAR* format, FormatPiece* pieces, int* argumentCount) {
    int count = 0;
    int arguments = 0;
    if (format && pieces) {
        const WCHAR* p = format;
        while (*p) {
            // Once the table is full, a percent sign no longer starts a placeholder and adds
            // nothing to the argument count, which therefore stays within kMaxFormatPieces.
            if (count < kMaxFormatPieces && *p == u'%') {
                if (p[1] >= u'1' && p[1] <= u'9' && IsPlaceholderLetter(p[2])) {
                    pieces[count++] = ArgumentPiece(p, 3, static_cast<WORD>(p[1] - u'1'), p[2]);
                    ++arguments;
                    p += 3;
                    continue;
                }
                if (IsPlaceholderLetter(p[1])) {
                    // The position is the number of placeholders met so far, numbered ones
                    // included: in "%1s%s" the second gets position 1.
                    pieces[count++] = ArgumentPiece(p, 2, static_cast<WORD>(arguments), p[1]);
                    ++arguments;
                    p += 2;
                    continue;
                }
                if (p[1] == u'%') {
                    // The piece covers only the first of the two signs. The text after the second
                    // is not adjacent to it and starts a new piece, so "5%%x" takes three.
                    pieces[count++] = FormatPiece{kPieceLiteral, 0, p, 1, 1};
                    p += 2;
                    continue;
                }
            }
            FormatPiece* last = count ? &pieces[count - 1] : nullptr;
            if (last && last->kind == kPieceLiteral && last->text + last->length == p) {
                ++last->length;
            } else if (count < kMaxFormatPieces) {
                pieces[count++] = FormatPiece{kPieceLiteral, 0, p, 1, 1};
            }
            ++p;
        }
    }
    if (argumentCount) *argumentCount = arguments;
    return count;
}

int Sys_FormatPositional(WCHAR* out, int size, const WCHAR* format, va_list arguments) {
    if (!out || size < 0) return 0;
    FormatPiece pieces[kMaxFormatPieces];
    int argumentCount = 0;
    int count = Sys_ParsePositionalFormat(format, pieces, &argumentCount);

    // Fill the positions in order, each from the argument type its placeholder declares.
    const WCHAR* strings[kMaxFormatPieces] = {};
    int numbers[kMaxFormatPieces] = {};
    // A va_list reads only forwards, so the outer loop goes by position: "%2d %1s" fetches the
    // string first, then the number. The break lets a repeated position fetch its argument once,
    // and silent upper-case placeholders fetch theirs here too.
    for (int position = 0; position < argumentCount; ++position) {
        for (int i = 0; i < count; ++i) {
            if (pieces[i].kind == kPieceLiteral || pieces[i].position != position) continue;
            if (pieces[i].kind == kPieceString) {
                strings[position] = va_arg(arguments, const WCHAR*);
            } else {
                numbers[position] = va_arg(arguments, int);
            }
            break;
        }
    }

    int used = 0;
    for (int i = 0; i < count; ++i) {
        const FormatPiece& piece = pieces[i];
        // A lone "%3s" has position 2 but an argument count of 1, so it is printed as it stands.
        if (piece.kind == kPieceLiteral || piece.position >= argumentCount) {
            Append(out, size, &used, piece.text, piece.length);
        } else if (!piece.print) {
            continue;
        } else if (piece.kind == kPieceString) {
            const WCHAR* text = strings[piece.position] ? strings[piece.position] : u"";
            size_t length = 0;
            while (text[length])
                ++length;
            Append(out, size, &used, text, length);
        } else {
            // The longest int, -2147483648, needs 11 characters and a terminator.
            WCHAR digits[16];
            int length = wsprintfW(digits, u"%d", numbers[piece.position]);
            Append(out, size, &used, digits, length);
        }
    }
    out[used] = 0;
    return used;
}

int Sys_FormatPositionalVa(WCHAR* out, int size, const WCHAR* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int length = Sys_FormatPositional(out, size, format, arguments);
    va_end(arguments);
    return length;
}
