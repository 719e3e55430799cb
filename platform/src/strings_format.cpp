// wsprintf: the formatter of the Windows user library. It differs from C's printf where the
// driver notices: "l" means 32 bits, "%s" follows the width of the call (wide in the W form)
// and "%S" takes the other width, there is no floating point, and output stops at 1023
// characters plus the terminator. An unknown conversion letter prints itself.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <string>

#include "win/codepage.h"
#include "win/strings.h"

namespace {

// Expands a format string and its variable arguments into a caller's buffer, with one template
// serving wide and narrow characters. The exported calls all end in Format, which walks the format
// once, gathers each specification into a Field, fetches the argument that its size and letter
// call for, and builds the body as a string. Emit then adds sign and padding, and Output applies
// the length limit. The arguments are read in order from one shared va_list, so reading one at the
// wrong size would shift those after it.
constexpr int kMaxOutput = 1024;  // characters, terminator included

// Writes to the caller's buffer and silently drops whatever comes after 1023 characters. The
// buffer's real size is not known here, so the caller must provide room for the whole result, or
// for the full 1024.
template <class C>
class Output {
  public:
    explicit Output(C* out) : out_(out) {}
    void Put(C c) {
        if (count_ < kMaxOutput - 1) out_[count_++] = c;
    }
    void Put(const std::basic_string<C>& text) {
        for (C c : text)
            Put(c);
    }
    // Put keeps count_ at 1023 or less, so the terminator lands at index 1023 at the latest. The
    // returned count leaves the terminator out.
    int Finish() {
        out_[count_] = C{0};
        return count_;
    }

  private:
    C* out_;
    int count_ = 0;
};

// One specification as parsed, before its argument is read. A precision of -1 means none was
// given, which differs from 0: "%.0s" prints no text, "%s" prints all of it.
struct Field {
    bool left = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
    enum Size { kDefault, kShort, kLong, kLong64 } size = kDefault;
};

constexpr int kMaxField = kMaxOutput;  // wider fields cannot show anyway

template <class C>
std::basic_string<C> Ascii(const char* text) {
    std::basic_string<C> out;
    for (; *text; ++text)
        out += static_cast<C>(*text);
    return out;
}

// Remainders arrive last digit first, so each goes in at the front: 26 in base 16 gives "a", then
// "1a". The loop tests at its end so that 0 still yields "0".
template <class C>
std::basic_string<C> Digits(uint64_t value, unsigned base, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::basic_string<C> text;
    do {
        text.insert(text.begin(), static_cast<C>(digits[value % base]));
        value /= base;
    } while (value);
    return text;
}

// A text of the call's own width, cut to the precision.
template <class C>
std::basic_string<C> SameWidthText(const C* text, int precision) {
    if (!text) return Ascii<C>("(null)");
    // Measured first, then copied in one go: a precision stops the count before the end.
    std::size_t n = 0;
    while (text[n] && (precision < 0 || n < static_cast<std::size_t>(precision)))
        ++n;
    return std::basic_string<C>(text, n);
}

// A text of the other width, cut to the precision in its own characters, then converted
// through the ANSI code page.
std::u16string NarrowToWide(const char* text, int precision) {
    if (!text) return u"(null)";
    std::string source = SameWidthText(text, precision);
    // MultiByteToWideChar treats a length of 0 as an error, so an empty text is answered before
    // the call.
    if (source.empty()) return std::u16string();
    // The first call measures and the second fills. Passing the length instead of -1 keeps the
    // terminator out of n, so the string holds just the text.
    int n =
        MultiByteToWideChar(CP_ACP, 0, source.data(), static_cast<int>(source.size()), nullptr, 0);
    if (n <= 0) return std::u16string();
    std::u16string out(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_ACP, 0, source.data(), static_cast<int>(source.size()), out.data(), n);
    return out;
}

// The mirror of NarrowToWide. The precision counts wide characters before conversion, so in a
// multi-byte code page the result can have more bytes than the precision.
std::string WideToNarrow(const char16_t* text, int precision) {
    if (!text) return "(null)";
    std::u16string source = SameWidthText(text, precision);
    if (source.empty()) return std::string();
    int n = WideCharToMultiByte(CP_ACP, 0, source.data(), static_cast<int>(source.size()), nullptr,
                                0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, source.data(), static_cast<int>(source.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

// Takes the list by pointer so that the argument read here is also consumed for the caller; Format
// goes on with the next one.
template <class C>
std::basic_string<C> OtherWidthText(va_list* args, int precision);

template <>
std::u16string OtherWidthText<char16_t>(va_list* args, int precision) {
    return NarrowToWide(va_arg(*args, const char*), precision);
}

template <>
std::string OtherWidthText<char>(va_list* args, int precision) {
    return WideToNarrow(va_arg(*args, const char16_t*), precision);
}

template <class C>
std::basic_string<C> OtherWidthChar(int c);

// Goes through the text conversion as a string of one character. A zero character therefore counts
// as an empty text and gives an empty body.
template <>
std::u16string OtherWidthChar<char16_t>(int c) {
    char narrow[2] = {static_cast<char>(c), '\0'};
    return NarrowToWide(narrow, 1);
}

template <>
std::string OtherWidthChar<char>(int c) {
    char16_t wide[2] = {static_cast<char16_t>(c), u'\0'};
    return WideToNarrow(wide, 1);
}

// Places sign and body in a field of at least field.width characters; a longer body is not cut.
// With -42, "%6d" gives three spaces then "-42", "%06d" gives "-00042", and "%-6d" puts the spaces
// last. The left flag is handled first, so it overrides the zero flag.
template <class C>
void Emit(Output<C>* out, const Field& field, const std::basic_string<C>& sign,
          const std::basic_string<C>& body, bool numeric) {
    int length = static_cast<int>(sign.size() + body.size());
    int pad = field.width > length ? field.width - length : 0;
    if (field.left) {
        out->Put(sign);
        out->Put(body);
        for (int i = 0; i < pad; ++i)
            out->Put(C{' '});
        return;
    }
    // Zeros go between the sign and the digits; C ignores the flag once a precision is given.
    bool zeros = field.zero && !(numeric && field.precision >= 0);
    // For texts the zero flag holds even with a precision: "%05.2s" of "abc" gives "000ab".
    if (!zeros) {
        for (int i = 0; i < pad; ++i)
            out->Put(C{' '});
    }
    out->Put(sign);
    if (zeros) {
        for (int i = 0; i < pad; ++i)
            out->Put(C{'0'});
    }
    out->Put(body);
}

// Each specification leaves p on its conversion letter, and the loop's own ++p steps past it. Code
// added here must keep to that, or a character is skipped or printed twice.
template <class C>
int Format(C* buffer, const C* format, va_list* args) {
    Output<C> out(buffer);
    const bool wideCall = sizeof(C) == 2;
    for (const C* p = format; *p; ++p) {
        if (*p != C{'%'}) {
            out.Put(*p);
            continue;
        }
        ++p;
        Field field;
        // Flags may repeat and come in either order. A leading 0 is taken here, so the width
        // starts at a nonzero digit: "%08x" is the zero flag and width 8.
        for (;; ++p) {
            if (*p == C{'-'}) {
                field.left = true;
            } else if (*p == C{'0'}) {
                field.zero = true;
            } else {
                break;
            }
        }
        // Capping at every digit keeps the product small, at most 1024 * 10 + 9, so a long run of
        // digits cannot overflow the int.
        for (; *p >= C{'0'} && *p <= C{'9'}; ++p)
            field.width = std::min(field.width * 10 + (*p - C{'0'}), kMaxField);
        if (*p == C{'.'}) {
            // A point without digits means precision 0, not "none given".
            field.precision = 0;
            for (++p; *p >= C{'0'} && *p <= C{'9'}; ++p)
                field.precision = std::min(field.precision * 10 + (*p - C{'0'}), kMaxField);
        }
        if (*p == C{'h'}) {
            field.size = Field::kShort;
            ++p;
        } else if (*p == C{'l'} || *p == C{'w'}) {
            field.size = Field::kLong;
            ++p;
        } else if (p[0] == C{'I'} && p[1] == C{'6'} && p[2] == C{'4'}) {
            field.size = Field::kLong64;
            p += 3;
        }
        // The format ended inside a specification. Leaving now keeps the loop's ++p from stepping
        // over the terminator; "ab%5" prints "ab".
        if (!*p) break;
        // Whether a text or character argument has the width of the call's own characters.
        auto ownWidth = [&](bool upperLetter) {
            // A size prefix outweighs the letter's case: "h" means narrow and "l" or "w" wide in
            // both forms of the call. Without one, the lower-case letter takes the call's own
            // width.
            if (field.size == Field::kShort) return !wideCall;
            if (field.size == Field::kLong) return wideCall;
            return !upperLetter;
        };
        std::basic_string<C> sign;
        switch (*p) {
            case C{'d'}:
            case C{'i'}: {
                int64_t value;
                if (field.size == Field::kLong64) {
                    value = va_arg(*args, int64_t);
                } else if (field.size == Field::kShort) {
                    // Variable arguments shorter than int are passed as int, so a whole int is
                    // read and then cut: 70000 with "%hd" prints 4464.
                    value = static_cast<int16_t>(va_arg(*args, int));
                } else {
                    value = va_arg(*args, int);
                }
                // Negating in unsigned arithmetic also works for the lowest int64_t, whose
                // magnitude does not fit the signed type.
                uint64_t magnitude =
                    value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
                if (value < 0) sign = Ascii<C>("-");
                std::basic_string<C> digits = Digits<C>(magnitude, 10, false);
                // The precision is a minimum count of digits, without the sign: -5 with "%.3d"
                // gives "-005".
                if (field.precision > static_cast<int>(digits.size()))
                    digits.insert(0, static_cast<size_t>(field.precision) - digits.size(), C{'0'});
                Emit(&out, field, sign, digits, true);
                break;
            }
            case C{'u'}:
            case C{'x'}:
            case C{'X'}: {
                uint64_t value;
                if (field.size == Field::kLong64) {
                    value = va_arg(*args, uint64_t);
                } else if (field.size == Field::kShort) {
                    value = static_cast<uint16_t>(va_arg(*args, unsigned));
                } else {
                    value = va_arg(*args, unsigned);
                }
                std::basic_string<C> digits =
                    Digits<C>(value, *p == C{'u'} ? 10 : 16, *p == C{'X'});
                if (field.precision > static_cast<int>(digits.size()))
                    digits.insert(0, static_cast<size_t>(field.precision) - digits.size(), C{'0'});
                Emit(&out, field, sign, digits, true);
                break;
            }
            case C{'c'}:
            case C{'C'}: {
                int c = va_arg(*args, int);
                std::basic_string<C> body = ownWidth(*p == C{'C'})
                                                ? std::basic_string<C>(1, static_cast<C>(c))
                                                : OtherWidthChar<C>(c);
                Emit(&out, field, sign, body, false);
                break;
            }
            case C{'s'}:
            case C{'S'}: {
                std::basic_string<C> body =
                    ownWidth(*p == C{'S'}) ? SameWidthText(va_arg(*args, const C*), field.precision)
                                           : OtherWidthText<C>(args, field.precision);
                Emit(&out, field, sign, body, false);
                break;
            }
            // No argument is read here and the width is ignored, so "%5%" prints a single "%".
            default:
                out.Put(*p);  // "%%" and unknown letters print the letter
                break;
        }
    }
    return out.Finish();
}

}  // namespace

extern "C" {

int WINAPI wvsprintfW(LPWSTR out, LPCWSTR format, va_list args) {
    if (!out) return 0;
    if (!format) {
        out[0] = u'\0';
        return 0;
    }
    // Where va_list is an array type, the parameter has decayed to a pointer and &args would not
    // be a va_list*. The local copy gives Format a real one to advance.
    va_list copy;
    va_copy(copy, args);
    int n = Format(out, format, &copy);
    va_end(copy);
    return n;
}

int WINAPI wvsprintfA(LPSTR out, LPCSTR format, va_list args) {
    if (!out) return 0;
    if (!format) {
        out[0] = '\0';
        return 0;
    }
    va_list copy;
    va_copy(copy, args);
    int n = Format(out, format, &copy);
    va_end(copy);
    return n;
}

int WINAPIV wsprintfW(LPWSTR out, LPCWSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintfW(out, format, args);
    va_end(args);
    return n;
}

int WINAPIV wsprintfA(LPSTR out, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintfA(out, format, args);
    va_end(args);
    return n;
}

}  // extern "C"
