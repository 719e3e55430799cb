/*
 * Gathers the small conversions and Windows helpers of the user interface: setting values between
 * stored and shown form, margins, colour classes, number text, byte tables, ANSI conversion,
 * resource strings, folders and a registry probe. The functions keep no state of their own between
 * calls. Text and table results are global blocks that pass to the caller, who frees them with
 * GlobalFree. Strings and byte tables come from the shared resource module, so it has to stay
 * loaded while they are read.
 */
#include "ui/base/ui_utilities.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "core/services/sys_codepage.h"
#include "core/services/sys_format.h"
#include "core/services/sys_locale.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "setting_ids.h"
#include "win/gdi_dc.h"

namespace {

// Settings shown in units ten times the stored ones.
constexpr WORD kTenfold[] = {268, 269, 311, 324, 1856};
// Settings whose inch value is limited to -19..19.
constexpr WORD kShortShifts[] = {268, 269, 324};
// Settings shown with two decimals in inches and one in millimetres.
constexpr WORD kFineLengths[] = {460, 461, 1825, 1826, 1827, 1828, 1863, 1864};
constexpr WORD kExponentFirst = 392, kExponentLast = 403;
constexpr DWORD kByteTableChars = 264;
constexpr int kByteTableStringChars = 255;
constexpr int kDefaultFormatChars = 256;
constexpr int kCaptionChars = 127;
constexpr int kTextChars = 255;
constexpr int kTallRowId = -3;

template <size_t N>
bool In(const WORD (&set)[N], WORD ddmid) {
    for (WORD w : set)
        if (w == ddmid) return true;
    return false;
}

// Base of an exponent-coded setting: 1, 256 or 65536 by its place in each group of three.
std::int64_t ExponentBase(WORD ddmid) {
    static constexpr std::int64_t kBases[] = {1, 256, 65536};
    // Ids 392, 393 and 394 give 1, 256 and 65536, and 395 starts again at 1. The id must not lie
    // below kExponentFirst, or the index could be negative.
    return kBases[(ddmid - kExponentFirst) % 3];
}

WCHAR* NewText(size_t chars) {
    // `chars` leaves out the terminator; GPTR zeroes the block, so the terminator is already there
    // and CopyText need not write it.
    return static_cast<WCHAR*>(GlobalAlloc(GPTR, (chars + 1) * sizeof(WCHAR)));
}

WCHAR* CopyText(const std::u16string& text) {
    WCHAR* out = NewText(text.size());
    if (out) std::memcpy(out, text.data(), text.size() * sizeof(WCHAR));
    return out;
}

bool IsBlankOrTab(WCHAR c) {
    return c == u' ' || c == u'\t';
}

}  // namespace

int Utl_ConvertSettingValue(int direction, WORD ddmid, WORD, const void* in, DWORD* out) {
    if (!in || !out) return 0;
    // The width of the input depends on the id: exponent-coded settings are read as 32 bits, the
    // others as a signed 16-bit value. The copies by memcpy allow `in` to be unaligned.
    const bool exponent = ddmid >= kExponentFirst && ddmid <= kExponentLast;
    std::int32_t value = 0;
    if (exponent) {
        std::memcpy(&value, in, sizeof value);
    } else {
        std::int16_t narrow = 0;
        std::memcpy(&narrow, in, sizeof narrow);
        value = narrow;
    }
    // Integer division cuts towards zero, so a stored 19 is shown as 1 and a stored -19 as -1.
    if (In(kTenfold, ddmid)) {
        *out = static_cast<DWORD>(direction == kShownToStored ? value * 10 : value / 10);
        return 1;
    }
    // Other settings need no conversion: the value is passed on sign-extended, and 0 tells the
    // caller that nothing was converted.
    if (!exponent) {
        *out = static_cast<DWORD>(value);
        return 0;
    }
    // A shown code c stands for base << (c + 3), so with base 256 code 0 is 2048 and code -3 is
    // the base itself. Codes below -3 mean half the base, which is 0 for base 1, 128 for 256 and
    // 32768 for 65536.
    const std::int64_t base = ExponentBase(ddmid);
    if (direction == kShownToStored) {
        const std::int32_t code = value;
        if (code < -3) {
            *out = static_cast<DWORD>(base >> 1);
            return 1;
        }
        // A typed code whose value passes the 32-bit word has no stored form: it is not
        // converted, rather than cut to its low bits or shifted past the register.
        if (code + 3 >= 32 || (base << (code + 3)) > 0xFFFFFFFF) {
            *out = static_cast<DWORD>(value);
            return 0;
        }
        *out = static_cast<DWORD>(base << (code + 3));
        return 1;
    }
    // The value is taken as unsigned, so one with the top bit set is not mistaken for a negative
    // number below the base.
    const std::int64_t stored = static_cast<DWORD>(value);
    if (stored < base) {
        *out = static_cast<DWORD>(-4);
    } else {
        // Finds the smallest k whose shifted base reaches the stored value, so values between two
        // codes round up: with base 256, 2048 gives k = 3 and code 0, and 2049 gives code 1.
        int k = 0;
        while ((base << k) < stored)
            ++k;
        *out = static_cast<DWORD>(-3 + k);
    }
    return 1;
}

// Utl_MmToInchValue is the core's (core/services/sheet_services.cpp), which the driver core
// calls too: one definition for both libraries.

LONG Utl_InchToMmValue(LONG hundredthInch) {
    return Sys_HundredthInchToTenthMm(hundredthInch);
}

int Utl_GetLengthDecimals(WORD ddmid, int inches, int* decimals) {
    if (!decimals) return 0;
    // Setting 460 gets 2 decimals in inches and 1 otherwise, setting 268 gets 1 and 0. For an id
    // in neither group `decimals` is left as it was, so the caller needs its own default.
    if (In(kFineLengths, ddmid) || Ddm_IsCustomPaperSizeId(ddmid)) {
        *decimals = inches == 1 ? 2 : 1;
        return 1;
    }
    if (In(kShortShifts, ddmid)) {
        *decimals = inches == 1 ? 1 : 0;
        return 1;
    }
    return 0;
}

int Utl_SetMarginSide(MarginQuad* quad, int side, std::int32_t left, std::int32_t top,
                      std::int32_t right, std::int32_t bottom) {
    if (!quad) return 0;
    // Sides are indexed 0 to 3 as left, top, right and bottom, here and in Utl_GetMarginSide. A
    // `side` that is neither one of these nor kAllSides changes nothing but still returns 1.
    const std::int32_t given[4] = {left, top, right, bottom};
    for (int s = 0; s < 4; ++s)
        if (side == kAllSides || side == s) quad->side[s] = given[s];
    return 1;
}

int Utl_GetMarginSide(const MarginQuad* quad, int side, std::int32_t* left, std::int32_t* top,
                      std::int32_t* right, std::int32_t* bottom) {
    if (!quad) return 0;
    std::int32_t* out[4] = {left, top, right, bottom};
    // A null pointer means that the caller does not want that side.
    for (int s = 0; s < 4; ++s)
        if ((side == kAllSides || side == s) && out[s]) *out[s] = quad->side[s];
    return 1;
}

int Sht_SetResolution(BYTE* container, BYTE* printerRecord, WORD value) {
    // The two settings are written one after the other with no undo, so when the second fails the
    // first keeps its new value.
    for (WORD ddmid : {setting::kPrintQuality, setting::kYResolution}) {
        if (Ddm_SetValue(ddmid, container, printerRecord, kDdmInt16, sizeof value, &value) !=
            kDdmOk)
            return 0;
    }
    return 1;
}

WORD Sht_GetModelColourClass(ModelHandle* model) {
    const WORD cls = Ddd_GetColorClass(model);
    // 0xFFFF is passed on as the mark for no usable class; otherwise class 1 becomes 2 and any
    // other class becomes 1.
    if (cls == 0xFFFF) return 0xFFFF;
    return cls == 1 ? 2 : 1;
}

WORD Sht_GetOutputColourClass(BYTE* container, BYTE* printerRecord, ModelHandle* model) {
    const WORD cls = Ddd_GetColorClass(model);
    LONG mode = 0;
    if (cls == 0xFFFF || !Ddm_GetInt(setting::kColorMode, container, printerRecord, &mode))
        return 0xFFFF;
    // A model of class 2 gives 1 whatever the mode, yet the mode must have been readable above.
    // For other models mode 1 gives 1 and any other mode gives 2.
    if (Sht_GetModelColourClass(model) == 2) return 1;
    return mode == 1 ? 1 : 2;
}

int Utl_FormatFixedPoint(WCHAR** out, int decimals, int isSigned, DWORD flags, DWORD value) {
    if (!out || !(flags & kFormatFixed)) return 0;
    const char* sign = "";
    std::uint32_t v = value;
    if (isSigned && static_cast<std::int32_t>(value) < 0) {
        sign = "-";
        // Unsigned negation also holds for the lowest value: 0x80000000 becomes 2147483648, which
        // a signed 32-bit number could not hold.
        v = 0u - value;
    }
    // The divisor is 10 to the power of `decimals`, which fits 32 bits only up to 9 decimals.
    std::uint32_t p = 1;
    for (int i = 0; i < decimals; ++i)
        p *= 10;
    const std::uint32_t whole = v / p, fraction = v % p;
    char text[48];
    // A value without decimals has no fraction to show.
    if (decimals <= 0 || ((flags & kFormatDropZeroFraction) && fraction == 0)) {
        std::snprintf(text, sizeof text, "%s%lu", sign, static_cast<unsigned long>(whole));
    } else {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(fraction));
        // The fraction prints without its leading zeros, so they are put back: 1205 with 2
        // decimals splits into 12 and 5, gets one zero and gives 12.05. The separate sign keeps -5
        // with 1 decimal as -0.5, where the whole part is 0.
        const int pad = decimals - static_cast<int>(std::strlen(digits));
        std::snprintf(text, sizeof text, "%s%lu.%s%s", sign, static_cast<unsigned long>(whole),
                      std::string(pad > 0 ? static_cast<size_t>(pad) : 0, '0').c_str(), digits);
    }
    // Digits, a sign and a point: each character is its own UTF-16 code unit.
    *out = CopyText(std::u16string(text, text + std::strlen(text)));
    return *out ? 1 : 0;
}

int Utl_ReadLeadingNumber(const WCHAR* text) {
    while (*text == u' ' || *text == u'\t')
        ++text;
    const bool negative = *text == u'-';
    if (*text == u'-' || *text == u'+') ++text;
    long long value = 0;
    // Reading stops at the first character that is not a digit, so -12ab gives -12 and a text
    // without digits gives 0. The bound ends the loop once the value reaches 2^31, which keeps the
    // 64-bit sum from overflowing on a long run of digits.
    for (; *text >= u'0' && *text <= u'9' && value < 0x80000000LL; ++text)
        value = value * 10 + (*text - u'0');
    return static_cast<int>(negative ? -value : value);
}

int Utl_ParseInt32(const char* text, DWORD* value) {
    if (!text || !value) return 0;
    bool negative = false;
    const char* digits = text;
    if (*digits == '-') {
        negative = true;
        ++digits;
    } else if (*digits == '+') {
        ++digits;
    }
    const size_t count = std::strlen(digits);
    if (count < 1 || count > 10) return 0;
    for (const char* c = digits; *c; ++c)
        if (*c < '0' || *c > '9') return 0;
    // Both strings have ten digits here, so comparing them as text orders them as numbers.
    // Accepted values run from -2147483648 to 4294967295, and a negative one is stored in two's
    // complement, -1 as 0xFFFFFFFF.
    if (count == 10 && std::strcmp(digits, negative ? "2147483648" : "4294967295") > 0) return 0;
    std::uint64_t v = 0;
    for (const char* c = digits; *c; ++c)
        v = v * 10 + static_cast<std::uint64_t>(*c - '0');
    *value = static_cast<DWORD>(negative ? 0 - v : v);
    return 1;
}

int Utl_ParseHexByteList(const WCHAR* text, BYTE* out) {
    if (!text) return 0;
    // With a null `out` the entries are only counted, which lets Utl_LoadByteTable size its block
    // with the same parse that later fills it.
    int count = 0;
    const WCHAR* at = text;
    while (*at) {
        // As wcstoul base 16: blanks, an optional sign and 0x, then hexadecimal digits.
        const WCHAR* c = at;
        while (*c == u' ' || *c == u'\t' || *c == u'\n' || *c == u'\r' || *c == u'\v' ||
               *c == u'\f')
            ++c;
        bool negative = false;
        if (*c == u'+' || *c == u'-') negative = *c++ == u'-';
        if (c[0] == u'0' && (c[1] == u'x' || c[1] == u'X')) c += 2;
        unsigned long v = 0;
        for (;; ++c) {
            int d = -1;
            if (*c >= u'0' && *c <= u'9') d = *c - u'0';
            if (*c >= u'a' && *c <= u'f') d = *c - u'a' + 10;
            if (*c >= u'A' && *c <= u'F') d = *c - u'A' + 10;
            if (d < 0) break;
            v = v * 16 + static_cast<unsigned long>(d);
        }
        if (negative) v = 0 - v;
        // Only the low 8 bits are kept, so 1FF gives FF. A position without digits gives 0, so
        // 1,,2 makes the three bytes 1, 0 and 2.
        if (out) out[count] = static_cast<BYTE>(v & 0xFF);
        ++count;
        at = c;
        while (IsBlankOrTab(*at))
            ++at;
        // A comma at the very end closes the list without adding an entry: 1,2, gives two bytes.
        if (*at == 0 || (*at == u',' && at[1] == 0)) break;
        ++at;  // one separator
    }
    return count;
}

BYTE* Utl_LoadByteTable(const UINT* ids) {
    if (!ids) return nullptr;
    std::u16string joined;
    for (const UINT* id = ids; *id; ++id) {
        WCHAR text[kByteTableStringChars + 1] = {};
        LoadStringW(Sys_GetResourceModule(), *id, text, kByteTableStringChars + 1);
        joined += text;
        joined += u',';
    }
    // The readers of a table take no length and stop on a zero first byte. Four zeros are added
    // because the double-byte ranges are read four bytes at a time.
    joined += u"0,0,0,0";
    // A list that would not fit its buffer is refused whole rather than cut inside a value.
    if (joined.size() > kByteTableChars - 1) return nullptr;
    const int count = Utl_ParseHexByteList(joined.c_str(), nullptr);
    auto* table = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(count)));
    if (table) Utl_ParseHexByteList(joined.c_str(), table);
    return table;
}

int Utl_WideToAnsi(const WCHAR* text, char** out, int* length) {
    if (!text || !out) return 0;
    return Sys_WideToCodePageAlloc(text, out, length, CP_ACP) ? 1 : 0;
}

int Utl_AnsiToWide(const char* text, WCHAR** out, int* length) {
    if (!text || !out) return 0;
    return Sys_CodePageToWideAlloc(text, out, length, CP_ACP) ? 1 : 0;
}

int Utl_WideToAnsiStrict(const WCHAR* text, char** out, int* length) {
    if (!text || !out) return 0;
    const UINT codePage = Sys_ResolveCodePage(CP_ACP);
    // The first call only measures, terminator included. WC_NO_BEST_FIT_CHARS keeps Windows from
    // substituting a similar character, so one without an exact equivalent takes the default
    // character and sets `usedDefault` in the second call.
    const int bytes =
        WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return 0;
    auto* buffer = static_cast<char*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(bytes)));
    if (!buffer) return 0;
    BOOL usedDefault = FALSE;
    if (WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text, -1, buffer, bytes, nullptr,
                            &usedDefault) <= 0 ||
        usedDefault) {
        GlobalFree(buffer);
        return 0;
    }
    *out = buffer;
    if (length) *length = bytes - 1;
    return 1;
}

int Utl_AppendBounded(WCHAR* destination, const WCHAR* text, int capacity) {
    if (!destination || !text || capacity <= 0) return 0;
    size_t used = 0;
    while (used < static_cast<size_t>(capacity) && destination[used])
        ++used;
    // No terminator within the capacity means no room: the buffer stays as it is and the call
    // still returns 1.
    if (used >= static_cast<size_t>(capacity)) return 1;
    // One place is kept for the terminator: capacity 8 with 3 characters in use leaves room for 4,
    // so a 5-character text loses its last one and the result is still 1.
    size_t room = static_cast<size_t>(capacity) - used - 1;
    size_t i = 0;
    for (; i < room && text[i]; ++i)
        destination[used + i] = text[i];
    destination[used + i] = 0;
    return 1;
}

int Utl_ExtractEnclosed(WCHAR** out, int* length, const WCHAR* source, WCHAR opening,
                        WCHAR closing) {
    if (!out || !length || !source) return 0;
    const std::u16string text(source);
    if (text.size() < 2) return 0;
    const size_t open = text.find(opening);
    if (open == std::u16string::npos) return 0;
    if (open + 2 == text.size() && text[open + 1] == closing) {
        *out = CopyText(u"");
        *length = 0;
        return *out ? 1 : 0;
    }
    // The first opening and the last closing mark count, so nested pairs stay inside: a(b(c)d)e
    // gives b(c)d with length 5. Searching only after the opening mark also lets both marks be the
    // same character.
    const std::u16string after = text.substr(open + 1);
    const size_t close = after.rfind(closing);
    if (close == std::u16string::npos) return 0;
    *out = CopyText(after.substr(0, close));
    *length = static_cast<int>(close);
    return *out ? 1 : 0;
}

const WCHAR* Utl_FileNamePart(const WCHAR* path) {
    if (!path) return nullptr;
    // The result points into `path` and lives only as long as it does; a path that ends in a
    // backslash gives an empty name.
    const WCHAR* name = path;
    for (const WCHAR* c = path; *c; ++c)
        if (*c == u'\\') name = c + 1;
    return name;
}

int Utl_FormatResourceString(HANDLE, WCHAR** out, int capacity, UINT id, ...) {
    if (!out) return 0;
    *out = nullptr;
    if (capacity <= 0) capacity = kDefaultFormatChars;
    WCHAR format[kDefaultFormatChars + 1] = {};
    if (LoadStringW(Sys_GetResourceModule(), id, format, kDefaultFormatChars + 1) <= 0) return 0;
    WCHAR* text = NewText(static_cast<size_t>(capacity));
    if (!text) return 0;
    va_list arguments;
    va_start(arguments, id);
    const int written = Sys_FormatPositional(text, capacity, format, arguments);
    va_end(arguments);
    // With the default capacity of 256 the longest text accepted is 254 characters; a longer one
    // is freed and *out stays null.
    if (written < 0 ||
        std::char_traits<char16_t>::length(text) > static_cast<size_t>(capacity - 2)) {
        GlobalFree(text);
        return 0;
    }
    *out = text;
    return 1;
}

int Utl_MessageBoxFromResources(HWND owner, int captionId, const WCHAR* caption, UINT style,
                                int textId, const WCHAR* text) {
    WCHAR loadedCaption[kCaptionChars + 1] = {};
    WCHAR loadedText[kTextChars + 1] = {};
    // kTextGiven selects the caller's own string over a resource. A string that is needed but
    // missing gives -1 with no box shown, which differs from the 0 that MessageBoxW returns when
    // it fails.
    if (captionId != kTextGiven) {
        if (LoadStringW(Sys_GetResourceModule(), static_cast<UINT>(captionId), loadedCaption,
                        kCaptionChars + 1) <= 0)
            return -1;
        caption = loadedCaption;
    }
    if (textId != kTextGiven) {
        if (LoadStringW(Sys_GetResourceModule(), static_cast<UINT>(textId), loadedText,
                        kTextChars + 1) > 0)
            text = loadedText;
        else
            text = nullptr;
    }
    if (!text) return -1;
    return MessageBoxW(owner, text, caption, style);
}

int Utl_IsTallRowId(int id) {
    return id == kTallRowId ? 1 : 0;
}

int Utl_ScaleForDpi(HDC dc, int value, int index) {
    if (!dc || !Sys_IsOs60OrLater()) return value;
    const int pixels = GetDeviceCaps(dc, index == LOGPIXELSX ? LOGPIXELSX : LOGPIXELSY);
    // Sizes are meant for 96 dots per inch: 10 becomes 15 at 144, and fractions are cut, so 5 at
    // 120 gives 6 rather than 6.25.
    return static_cast<int>(value * (pixels / 96.0));
}

int Utl_IsFolderAccessible(const WCHAR* path) {
    // Only a full path names a folder: a relative one would be found through the current
    // directory, which is the whole process's and may change under another thread.
    if (!path) return 0;
    // The tests run from left to right and stop at the first mismatch, so a short path is not read
    // past its terminator.
    const bool drive =
        ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')) &&
        path[1] == u':' && path[2] == u'\\';
    const bool network = path[0] == u'\\' && path[1] == u'\\';
    if (!drive && !network) return 0;
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int Utl_CreateFolderPath(const WCHAR* path) {
    if (!path) return 0;
    const std::u16string full(path);
    // Every prefix that ends before a backslash after the first one, then the whole path.
    const size_t first = full.find(u'\\');
    for (size_t at = first == std::u16string::npos ? full.size() : full.find(u'\\', first + 1);
         at != std::u16string::npos; at = full.find(u'\\', at + 1)) {
        // For C:\a\b this makes C:\a and leaves the last folder to the call below. The result is
        // ignored because a parent may exist already; the final call decides.
        CreateDirectoryW(full.substr(0, at).c_str(), nullptr);
    }
    // An existing folder is success. A path with no backslash, or with one at its end after a
    // folder name, also arrives here with its folder already made by the loop.
    if (!CreateDirectoryW(path, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return 0;
    return 1;
}

int Utl_CanWriteMachineKey() {
    HKEY machine = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_ALL_ACCESS, &machine) != ERROR_SUCCESS)
        return 0;
    const DWORD one = 1;
    // The answer comes from a real write and not from the open alone; the trial value is deleted
    // again afterwards.
    const bool written =
        RegSetValueExW(machine, u"WriteCheck", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                       sizeof one) == ERROR_SUCCESS;
    if (written) RegDeleteValueW(machine, u"WriteCheck");
    RegCloseKey(machine);
    return written ? 1 : 0;
}
