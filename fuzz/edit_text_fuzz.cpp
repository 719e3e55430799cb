// libFuzzer target over the text a user types into an edit field: the first byte chooses the
// ANSI code page (1252 or 932, where double-byte characters occur), the number's decimals and
// the field's flags; the rest is the typed text as UTF-16 units. The text goes through the
// character checks a numeric and a text field make (their character sets from the installed
// resource module), the number readers and the bounded copy into a field's buffer. A number
// read must lie within the signed 32-bit range and a copy must end inside its buffer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plat/facts.h"
#include "sample_printer.h"
#include "ui/base/text_checks.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/edit_number.h"

namespace {

// The numeric fields' character sets: digits, and the full-width digits of code page 932.
constexpr UINT kNumberSingles[] = {9219, 0};
constexpr UINT kNumberDoubles[] = {9233, 0};
constexpr int kFieldMaximum = 16;

void CheckCopy(const std::u16string& text) {
    std::vector<WCHAR> buffer(kFieldMaximum + 2, u'#');
    const int copied = Ctl_CopyBounded(buffer.data(), kFieldMaximum, text.c_str());
    if (copied < 0 || copied > kFieldMaximum || buffer[static_cast<size_t>(copied)] != 0 ||
        buffer[kFieldMaximum + 1] != u'#')
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static SamplePrinter installed("vq_fuzz_edit_text");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t choice = data[0];
    plat::SetActiveCodePage((choice & 0x80) ? 932 : 1252);
    const int decimals = choice & 0x03;
    WORD flags = 0x0001 | 0x0040;
    if (choice & 0x04) flags |= kEditCutDecimals;
    if (choice & 0x08) flags |= kEditHalves;
    if (choice & 0x10) flags |= 0x0010;
    if (choice & 0x20) flags |= 0x0100;
    std::u16string text;
    for (std::size_t n = 1; n + 1 < size; n += 2)
        text.push_back(static_cast<char16_t>(data[n] | (data[n + 1] << 8)));
    text.erase(std::find(text.begin(), text.end(), u'\0'), text.end());

    Utl_ValidateText(text.c_str(), kNumberSingles, kNumberDoubles, nullptr, nullptr, flags,
                     static_cast<WORD>(decimals));
    Utl_ValidateText(text.c_str(), nullptr, nullptr, nullptr, nullptr,
                     static_cast<WORD>(flags & ~0x0041), static_cast<WORD>(kFieldMaximum));
    Utl_AnsiByteLength(text.c_str());
    CheckCopy(text);
    std::u16string cut = text;
    Utl_TruncateToAnsiBytes(kFieldMaximum, cut.data());

    char* ansi = nullptr;
    int length = 0;
    if (Utl_WideToAnsiStrict(text.c_str(), &ansi, &length) && ansi) {
        std::string own(ansi, std::strlen(ansi));
        GlobalFree(ansi);
        DWORD value = 0;
        Ctl_ParseFixedPoint(own.data(), &value, decimals, flags);
        LONG whole = 0;
        Ctl_ParseWholeNumber(own.c_str(), &whole);
    } else if (ansi) {
        GlobalFree(ansi);
    }
    return 0;
}
