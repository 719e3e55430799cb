// libFuzzer target over a page-number list a user types: the first byte chooses the ANSI code
// page (1252 or 932), the ordering mode and the range's top; the rest is the typed text as
// UTF-16 units. The parser must answer one of its codes, store no more numbers than it was
// given room for, each within the range, in ascending order in mode 2 and without repeats in
// mode 1; the stored list joined again must parse back to the same numbers.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "plat/facts.h"
#include "sample_printer.h"
#include "ui/pages/page_list_field.h"

namespace {

constexpr int kRoom = kPageListMaximumCount;

bool Known(int code) {
    return code == kPageListValid || code == kPageListFailed || code == kPageListNoNumber ||
           code == kPageListBadNumber || code == kPageListRepeated || code == kPageListTooMany;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static SamplePrinter installed("vq_fuzz_page_list");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t choice = data[0];
    plat::SetActiveCodePage((choice & 0x80) ? 932 : 1252);
    const int mode = (choice & 0x03) % 3;
    const LONG range[2] = {1, (choice & 0x04) ? 9999 : 65535};
    std::u16string text;
    for (std::size_t n = 1; n + 1 < size; n += 2)
        text.push_back(static_cast<char16_t>(data[n] | (data[n + 1] << 8)));
    text.erase(std::find(text.begin(), text.end(), u'\0'), text.end());

    std::vector<WORD> out(kRoom + 1, 0);
    const int code =
        Pg_PageListParseWithin(text.c_str(), &kPageListEdit, mode, range, out.data(), kRoom);
    if (!Known(code) || out[kRoom] != 0) std::abort();
    if (code != kPageListValid) return 0;
    std::vector<WORD> listed;
    for (int n = 0; n < kRoom && out[static_cast<size_t>(n)]; ++n)
        listed.push_back(out[static_cast<size_t>(n)]);
    for (WORD value : listed)
        if (value < range[0] || value > range[1]) std::abort();
    if (mode == kPageListAscending && !std::is_sorted(listed.begin(), listed.end())) std::abort();
    if (mode == kPageListUnique) {
        std::vector<WORD> sorted = listed;
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) std::abort();
    }
    WCHAR joined[kRoom * 6 + 1] = {};
    if (!Pg_PageListJoin(joined, sizeof joined, out.data(), kRoom)) std::abort();
    std::vector<WORD> again(kRoom + 1, 0);
    if (!listed.empty() && (Pg_PageListParseWithin(joined, &kPageListEdit, kPageListTyped, range,
                                                   again.data(), kRoom) != kPageListValid ||
                            !std::equal(listed.begin(), listed.end(), again.begin())))
        std::abort();
    return 0;
}
