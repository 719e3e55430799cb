// Error texts for the spooler's buffers. Every argument text is measured as it is copied, so a
// text longer than the buffer is cut, never written past it.
#include "ui/base/error_text.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr int kResourceTextChars = 512;

// The buffer being filled and the characters the whole text needs.
class TextSink {
  public:
    // A null buffer or a length of 0 both mean no buffer, which leaves no room and also keeps
    // `length - 1` from wrapping. `room_` is set from `buffer_`, so the fields must stay declared
    // in this order.
    TextSink(WCHAR* buffer, DWORD length, bool measure)
        : buffer_(buffer && length ? buffer : nullptr),
          room_(buffer_ ? length - 1 : 0),
          measure_(measure) {}

    // false once the buffer is full and nothing is measured: copying stops.
    bool Put(WCHAR c) {
        if (written_ < room_) {
            buffer_[written_++] = c;
        } else if (!measure_) {
            return false;
        }
        // Counts characters that found no room too, which is how the full length is learnt while
        // measuring.
        ++total_;
        return true;
    }
    bool Put(const WCHAR* text) {
        // A null text adds nothing.
        for (; text && *text; ++text) {
            if (!Put(*text)) return false;
        }
        return true;
    }
    bool PutAscii(const char* text) {
        for (; *text; ++text) {
            // Going through unsigned char keeps a byte above 127 from being sign-extended.
            if (!Put(static_cast<WCHAR>(static_cast<unsigned char>(*text)))) return false;
        }
        return true;
    }
    void Finish() {
        // `written_` never passes `length - 1`, so the terminator always has its place.
        if (buffer_) buffer_[written_] = 0;
    }
    DWORD written() const { return written_; }
    DWORD total() const { return total_ + 1; }

  private:
    WCHAR* buffer_;
    DWORD room_;
    bool measure_;
    DWORD written_ = 0;
    DWORD total_ = 0;
};

}  // namespace

// Walks the format once, taking arguments in the order of their marks. With 4 characters of room,
// "ab%d" and 123 give "ab1", an answer of 3 and *needed = 6; without `needed` the walk ends at the
// first character that does not fit.
int Ui_FormatErrorText(HMODULE module, WCHAR* buffer, DWORD length, DWORD* needed,
                       const WCHAR* format, ...) {
    TextSink sink(buffer, length, needed != nullptr);
    va_list arguments;
    va_start(arguments, format);
    bool going = true;
    for (const WCHAR* p = format; going && p && *p; ++p) {
        if (*p != u'%') {
            going = sink.Put(*p);
            continue;
        }
        const WCHAR kind = *++p;
        // A lone "%" at the end is dropped; going on would step past the terminator.
        if (kind == 0) break;
        // Enough for the longest 32-bit number, "-2147483648", with its terminator.
        char number[16] = {};
        switch (kind) {
            case u'!': {
                WCHAR text[kResourceTextChars] = {};
                const UINT id = va_arg(arguments, UINT);
                // A string that cannot be loaded becomes empty text, and the rest of the format
                // still follows.
                if (LoadStringW(module, id, text, kResourceTextChars) <= 0) text[0] = 0;
                going = sink.Put(text);
                break;
            }
            case u's':
                going = sink.Put(va_arg(arguments, const WCHAR*));
                break;
            case u'c':
                // A character passed through the variable arguments arrives as an int, so it must
                // be fetched as one.
                going = sink.Put(static_cast<WCHAR>(va_arg(arguments, int)));
                break;
            case u'd':
                std::snprintf(number, sizeof number, "%ld",
                              static_cast<long>(va_arg(arguments, LONG)));
                going = sink.PutAscii(number);
                break;
            case u'u':
                std::snprintf(number, sizeof number, "%lu",
                              static_cast<unsigned long>(va_arg(arguments, DWORD)));
                going = sink.PutAscii(number);
                break;
            case u'x':
            case u'X':
                std::snprintf(number, sizeof number, kind == u'x' ? "%lx" : "%lX",
                              static_cast<unsigned long>(va_arg(arguments, DWORD)));
                going = sink.PutAscii(number);
                break;
            default:
                // No argument is used up here, so "%%" gives a single percent sign.
                going = sink.Put(kind);
                break;
        }
    }
    va_end(arguments);
    sink.Finish();
    if (needed) *needed = sink.total();
    return static_cast<int>(sink.written());
}
