// Code-page conversions. Each known page becomes a table the first time it is used: glibc's
// iconv decodes every single byte and every lead/trail pair, and the reverse table is derived
// from that decoding when text is first converted the other way, so a conversion round-trips
// and never uses iconv's best-fit guesses. Windows-1252, the usual ANSI page, is Latin-1 but for
// one row and is built in, so a process that only reads text of it loads no iconv module.
// UTF-8 is converted here directly, with the Windows rules for invalid sequences.
#include <iconv.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "plat/le_bytes.h"
#include "plat/machine_facts.h"
#include "utf8_codec.h"
#include "win/codepage.h"
#include "win/errors.h"
#include "win/kernel_base.h"

namespace {

constexpr char16_t kNoChar = 0xFFFF;
constexpr uint16_t kNoCode = 0xFFFF;

struct ExtraSingle {
    BYTE byte;
    char16_t wide;
};

// Windows' CP932 gives the bytes iconv leaves undefined code points of their own.
constexpr ExtraSingle kExtras932[] = {
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3},
};

struct PageLayout {
    UINT codePage;
    const char* iconvName;
    std::array<BYTE, MAX_LEADBYTES> leadRanges;  // pairs of bounds, ended by 0, 0
    BYTE trailFirst, trailLast;
    char16_t unicodeDefault;  // what an undefined byte sequence decodes to
    const ExtraSingle* extras;
    size_t extraCount;
    // Windows encodes a character that two codes share with the lower one, except that the
    // NEC-selected IBM rows of 932 (lead bytes 0xED, 0xEE) give way to the IBM rows.
    BYTE yieldingLeadFirst, yieldingLeadLast;
    // A Latin-1 page but for bytes 0x80-0x9F: those 32 characters, taken instead of iconv's.
    const char16_t* row80 = nullptr;
};

constexpr char16_t kRow80Of1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr PageLayout kPages[] = {
    {437, "CP437", {}, 0, 0, u'?', nullptr, 0, 0, 0},
    {737, "CP737", {}, 0, 0, u'?', nullptr, 0, 0, 0},
    {775, "CP775", {}, 0, 0, u'?', nullptr, 0, 0, 0},
    {850, "CP850", {}, 0, 0, u'?', nullptr, 0, 0, 0},
    {852, "CP852", {}, 0, 0, u'?', nullptr, 0, 0, 0},
    {857, "CP857", {}, 0, 0, u'?', nullptr, 0, 0, 0},
    {866, "CP866", {}, 0, 0, u'?', nullptr, 0, 0, 0},
    {874, "CP874", {}, 0, 0, u'?', nullptr, 0, 0, 0},
    {932, "CP932", {0x81, 0x9F, 0xE0, 0xFC}, 0x40, 0xFC, 0x30FB, kExtras932, 5, 0xED, 0xEE},
    {1250, "CP1250", {}, 0, 0, u'?', nullptr, 0, 0, 0},
    {1251, "CP1251", {}, 0, 0, u'?', nullptr, 0, 0, 0},
    {1252, "CP1252", {}, 0, 0, u'?', nullptr, 0, 0, 0, kRow80Of1252},
    {1253, "CP1253", {}, 0, 0, u'?', nullptr, 0, 0, 0},
    {1254, "CP1254", {}, 0, 0, u'?', nullptr, 0, 0, 0},
    {1257, "CP1257", {}, 0, 0, u'?', nullptr, 0, 0, 0},
};

struct PageTable {
    const PageLayout* layout;
    bool doubleByte;
    std::array<bool, 256> lead{};
    std::array<char16_t, 256> single{};
    std::vector<char16_t> pair;  // by (lead << 8) | trail
    // By UTF-16 unit: a byte, or (lead << 8) | trail; built on first use (Reverse).
    mutable std::once_flag reverseBuilt;
    mutable std::vector<uint16_t> reverse;

    bool IsTrail(BYTE b) const { return b >= layout->trailFirst && b <= layout->trailLast; }
};

// One character of `bytes` through iconv; kNoChar unless it decodes to exactly one unit.
char16_t DecodeOne(iconv_t cd, const char* bytes, size_t length) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[2] = {bytes[0], length > 1 ? bytes[1] : '\0'};
    char out[8];
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = length;
    size_t outLeft = sizeof(out);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
        sizeof(out) - outLeft != 2) {
        return kNoChar;
    }
    return static_cast<char16_t>(le::Load16(reinterpret_cast<const uint8_t*>(out)));
}

void AddReverse(const PageTable* table, char16_t wide, uint16_t code) {
    if (wide == kNoChar) return;
    uint16_t& slot = table->reverse[wide];
    auto yields = [&](uint16_t c) {
        BYTE lead = static_cast<BYTE>(c >> 8);
        return c > 0xFF && lead >= table->layout->yieldingLeadFirst &&
               lead <= table->layout->yieldingLeadLast;
    };
    if (slot == kNoCode || (yields(slot) && !yields(code))) slot = code;
}

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

std::unique_ptr<PageTable> BuildTable(const PageLayout& layout) {
    auto table = std::make_unique<PageTable>();
    table->layout = &layout;
    if (layout.row80) {
        for (unsigned b = 0; b < 256; ++b)
            table->single[b] = static_cast<char16_t>(b);
        for (unsigned b = 0x80; b < 0xA0; ++b)
            table->single[b] = layout.row80[b - 0x80];
        table->doubleByte = false;
        return table;
    }
    iconv_t cd = iconv_open("UTF-16LE", layout.iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
    // Closed on every way out: the tables' allocations may throw.
    const std::unique_ptr<void, IconvCloser> descriptor(cd);
    table->doubleByte = layout.leadRanges[0] != 0;
    for (size_t r = 0; r + 1 < layout.leadRanges.size() && layout.leadRanges[r]; r += 2) {
        for (unsigned b = layout.leadRanges[r]; b <= layout.leadRanges[r + 1]; ++b)
            table->lead[b] = true;
    }
    for (unsigned b = 0; b < 256; ++b) {
        char byte = static_cast<char>(b);
        if (table->lead[b]) {
            table->single[b] = kNoChar;
            continue;
        }
        char16_t wide = DecodeOne(cd, &byte, 1);
        // Holes of a single-byte page stand for the code point of the same value.
        if (wide == kNoChar && !table->doubleByte) wide = static_cast<char16_t>(b);
        table->single[b] = wide;
    }
    for (size_t i = 0; i < layout.extraCount; ++i)
        table->single[layout.extras[i].byte] = layout.extras[i].wide;
    if (table->doubleByte) {
        table->pair.assign(0x10000, kNoChar);
        for (unsigned lead = 0; lead < 256; ++lead) {
            if (!table->lead[lead]) continue;
            for (unsigned trail = layout.trailFirst; trail <= layout.trailLast; ++trail) {
                char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                table->pair[lead << 8 | trail] = DecodeOne(cd, bytes, 2);
            }
        }
    }
    return table;
}

// The table's reverse: single bytes first, then the pairs in order, so the lower code of two
// that decode alike wins (AddReverse).
const std::vector<uint16_t>& Reverse(const PageTable& table) {
    std::call_once(table.reverseBuilt, [&] {
        table.reverse.assign(0x10000, kNoCode);
        for (unsigned b = 0; b < 256; ++b)
            AddReverse(&table, table.single[b], static_cast<uint16_t>(b));
        if (!table.doubleByte) return;
        for (unsigned lead = 0; lead < 256; ++lead) {
            if (!table.lead[lead]) continue;
            for (unsigned trail = table.layout->trailFirst; trail <= table.layout->trailLast;
                 ++trail) {
                auto code = static_cast<uint16_t>(lead << 8 | trail);
                AddReverse(&table, table.pair[code], code);
            }
        }
    });
    return table.reverse;
}

std::mutex g_tablesMutex;
std::map<UINT, std::unique_ptr<PageTable>> g_tables;
// The built tables by their page's place, read without the lock: text conversions ask for a
// table per character (lead-byte tests), where a lock and a map search cost more than the answer.
std::atomic<const PageTable*> g_built[std::size(kPages)];

// The table of a known page (never freed, so callers keep the pointer), or null.
const PageTable* FindTable(UINT codePage) {
    for (size_t i = 0; i < std::size(kPages); ++i) {
        if (kPages[i].codePage != codePage) continue;
        if (const PageTable* table = g_built[i].load(std::memory_order_acquire)) return table;
        std::lock_guard lock(g_tablesMutex);
        auto it = g_tables.find(codePage);
        if (it == g_tables.end()) it = g_tables.emplace(codePage, BuildTable(kPages[i])).first;
        g_built[i].store(it->second.get(), std::memory_order_release);
        return it->second.get();
    }
    return nullptr;
}

UINT ResolveCodePage(UINT codePage) {
    switch (codePage) {
        case CP_ACP:
        case CP_THREAD_ACP:
            return plat::ActiveCodePage();
        case CP_OEMCP:
            return plat::OemCodePage();
        default:
            return codePage;
    }
}

// Collects output units; with a capacity of 0 it only counts. Once a unit does not fit, the
// call fails, keeping what was written before, as Windows does.
template <class T>
class Sink {
  public:
    Sink(T* out, int capacity) : out_(out), capacity_(capacity) {}
    bool Put(const T* units, int n) {
        if (capacity_ > 0) {
            if (n > capacity_ - count_) return false;
            for (int i = 0; i < n; ++i)
                out_[count_ + i] = units[i];
        } else if (n > INT32_MAX - count_) {
            return false;
        }
        count_ += n;
        return true;
    }
    int Count() const { return count_; }

  private:
    T* out_;
    int capacity_;
    int count_ = 0;
};

int Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

int Utf8ToWide(DWORD flags, const BYTE* in, int length, Sink<WCHAR>* sink) {
    int i = 0;
    while (i < length) {
        char32_t c;
        int used;
        WCHAR units[2];
        int n;
        if (plat::utf8::Decode(in + i, length - i, &c, &used)) {
            n = plat::utf8::EncodeUtf16(c, units);
        } else {
            // The maximal invalid part becomes one replacement character.
            if (flags & MB_ERR_INVALID_CHARS) return Fail(ERROR_NO_UNICODE_TRANSLATION);
            units[0] = 0xFFFD;
            n = 1;
        }
        if (!sink->Put(units, n)) return Fail(ERROR_INSUFFICIENT_BUFFER);
        i += used;
    }
    return sink->Count();
}

int TableToWide(const PageTable& table, DWORD flags, const BYTE* in, int length,
                Sink<WCHAR>* sink) {
    int i = 0;
    while (i < length) {
        BYTE b = in[i];
        WCHAR c;
        int used = 1;
        if (table.lead[b]) {
            if (i + 1 < length && table.IsTrail(in[i + 1])) {
                used = 2;
                c = table.pair[b << 8 | in[i + 1]];
            } else {
                c = kNoChar;  // a lead byte without its trail byte
            }
        } else {
            c = table.single[b];
        }
        if (c == kNoChar) {
            if (flags & MB_ERR_INVALID_CHARS) return Fail(ERROR_NO_UNICODE_TRANSLATION);
            c = table.layout->unicodeDefault;
        }
        if (!sink->Put(&c, 1)) return Fail(ERROR_INSUFFICIENT_BUFFER);
        i += used;
    }
    return sink->Count();
}

int WideToUtf8(DWORD flags, const WCHAR* in, int length, Sink<char>* sink) {
    for (int i = 0; i < length;) {
        int units;
        char32_t c = plat::utf8::CodePointAt(in, length, i, &units);
        i += units;
        if (plat::utf8::IsSurrogate(c)) {
            if (flags & WC_ERR_INVALID_CHARS) return Fail(ERROR_NO_UNICODE_TRANSLATION);
            c = 0xFFFD;
        }
        char bytes[4];
        if (!sink->Put(bytes, plat::utf8::Encode(c, bytes))) return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    return sink->Count();
}

int WideToTable(const PageTable& table, const WCHAR* in, int length, LPCCH defaultChar,
                LPBOOL usedDefaultChar, Sink<char>* sink) {
    char fallback[2] = {'?', 0};
    int fallbackLength = 1;
    if (defaultChar) {
        fallback[0] = defaultChar[0];
        if (table.lead[static_cast<BYTE>(defaultChar[0])] && defaultChar[1]) {
            fallback[1] = defaultChar[1];
            fallbackLength = 2;
        }
    }
    const std::vector<uint16_t>& reverse = Reverse(table);
    for (int i = 0; i < length; ++i) {
        uint16_t code = reverse[in[i]];
        int ok;
        if (code == kNoCode) {
            if (usedDefaultChar) *usedDefaultChar = TRUE;
            ok = sink->Put(fallback, fallbackLength);
        } else if (code > 0xFF) {
            char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
            ok = sink->Put(bytes, 2);
        } else {
            char byte = static_cast<char>(code);
            ok = sink->Put(&byte, 1);
        }
        if (!ok) return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    return sink->Count();
}

}  // namespace

extern "C" {

UINT WINAPI GetACP(void) {
    return plat::ActiveCodePage();
}

UINT WINAPI GetOEMCP(void) {
    return plat::OemCodePage();
}

BOOL WINAPI GetCPInfo(UINT codePage, LPCPINFO info) {
    if (!info) return Fail(ERROR_INVALID_PARAMETER);
    codePage = ResolveCodePage(codePage);
    CPINFO answer{};
    answer.DefaultChar[0] = '?';
    if (codePage == CP_UTF8) {
        answer.MaxCharSize = 4;
    } else if (const PageTable* table = FindTable(codePage)) {
        answer.MaxCharSize = table->doubleByte ? 2 : 1;
        for (size_t i = 0; i < MAX_LEADBYTES; ++i)
            answer.LeadByte[i] = table->layout->leadRanges[i];
    } else {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    *info = answer;
    return TRUE;
}

BOOL WINAPI IsDBCSLeadByteEx(UINT codePage, BYTE testChar) {
    codePage = ResolveCodePage(codePage);
    if (codePage == CP_UTF8) return FALSE;
    const PageTable* table = FindTable(codePage);
    if (!table) return Fail(ERROR_INVALID_PARAMETER);
    return table->lead[testChar] ? TRUE : FALSE;
}

BOOL WINAPI IsDBCSLeadByte(BYTE testChar) {
    return IsDBCSLeadByteEx(CP_ACP, testChar);
}

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH multiByte, int multiByteLength,
                               LPWSTR wide, int wideLength) {
    if (!multiByte || multiByteLength == 0 || multiByteLength < -1 || wideLength < 0 ||
        (wideLength > 0 && !wide)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (multiByteLength == -1) {
        size_t n = __builtin_strlen(multiByte) + 1;
        if (n > INT32_MAX) return Fail(ERROR_INVALID_PARAMETER);
        multiByteLength = static_cast<int>(n);
    }
    const auto* in = reinterpret_cast<const BYTE*>(multiByte);
    Sink<WCHAR> sink(wide, wideLength);
    codePage = ResolveCodePage(codePage);
    if (codePage == CP_UTF8) {
        if (flags & ~DWORD{MB_ERR_INVALID_CHARS}) return Fail(ERROR_INVALID_FLAGS);
        return Utf8ToWide(flags, in, multiByteLength, &sink);
    }
    const PageTable* table = FindTable(codePage);
    if (!table) return Fail(ERROR_INVALID_PARAMETER);
    if (flags & ~DWORD{MB_PRECOMPOSED | MB_ERR_INVALID_CHARS}) return Fail(ERROR_INVALID_FLAGS);
    return TableToWide(*table, flags, in, multiByteLength, &sink);
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH wide, int wideLength,
                               LPSTR multiByte, int multiByteLength, LPCCH defaultChar,
                               LPBOOL usedDefaultChar) {
    if (!wide || wideLength == 0 || wideLength < -1 || multiByteLength < 0 ||
        (multiByteLength > 0 && !multiByte)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (wideLength == -1) {
        size_t n = 0;
        while (wide[n])
            ++n;
        if (n + 1 > INT32_MAX) return Fail(ERROR_INVALID_PARAMETER);
        wideLength = static_cast<int>(n + 1);
    }
    Sink<char> sink(multiByte, multiByteLength);
    codePage = ResolveCodePage(codePage);
    if (codePage == CP_UTF8) {
        // UTF-8 can encode every character, so a default character makes no sense for it.
        if (defaultChar || usedDefaultChar) return Fail(ERROR_INVALID_PARAMETER);
        if (flags & ~DWORD{WC_ERR_INVALID_CHARS}) return Fail(ERROR_INVALID_FLAGS);
        return WideToUtf8(flags, wide, wideLength, &sink);
    }
    const PageTable* table = FindTable(codePage);
    if (!table) return Fail(ERROR_INVALID_PARAMETER);
    if (flags & ~DWORD{WC_NO_BEST_FIT_CHARS}) return Fail(ERROR_INVALID_FLAGS);
    if (usedDefaultChar) *usedDefaultChar = FALSE;
    return WideToTable(*table, wide, wideLength, defaultChar, usedDefaultChar, &sink);
}

}  // extern "C"
