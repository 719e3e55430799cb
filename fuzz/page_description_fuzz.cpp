// libFuzzer target of the page-description reader that vqprint and the driver host use: any
// text must come back as pages within the reader's limits or as one error with a line number,
// never a crash, an overflow or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>
#include <vector>

#include "page_description.h"

using namespace plat::host;

namespace {

// Aborting turns a broken rule into a crash that libFuzzer reports along with the input; unlike
// assert, it also works when NDEBUG is defined.
void Check(bool holds) {
    if (!holds) std::abort();
}

void CheckPoint(const Point& p) {
    Check(p.x >= -kMaxCoordinate && p.x <= kMaxCoordinate);
    Check(p.y >= -kMaxCoordinate && p.y <= kMaxCoordinate);
}

// Used for the head's settings and for each page's own, so both keep the same limits.
void CheckSettings(const std::vector<SettingLine>& settings) {
    Check(settings.size() <= kMaxSettings);
    for (const SettingLine& s : settings) {
        Check(s.line > 0 && s.identifier != 0);
        // The range joins signed and unsigned 32-bit numbers: -1 and 4294967295 both pass,
        // 4294967296 does not.
        Check(s.isText ? s.text.size() <= kMaxSettingText
                       : s.number >= INT32_MIN && s.number <= int64_t{UINT32_MAX});
    }
}

void CheckEscape(const DrawCall& call) {
    // get_if gives null for any other kind of call, so a head entry that is not an escape fails
    // here before its data is touched.
    const auto* escape = std::get_if<EscapeCall>(&call.call);
    Check(escape && !escape->data.empty() && escape->data.size() <= kMaxEscapeBytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The view has no terminating zero and may hold zero bytes, so its length alone marks the end.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PageDescription pages;
    ParseError error;
    if (!ParsePageDescription(text, &pages, &error)) {
        // A failed parse must leave no partial result behind, only a message.
        Check(pages.pages.empty() && pages.head.settings.empty() && pages.head.escapes.empty() &&
              !error.message.empty());
        return 0;
    }
    CheckSettings(pages.head.settings);
    Check(pages.head.escapes.size() <= kMaxCallsPerPage);
    for (const DrawCall& call : pages.head.escapes)
        CheckEscape(call);
    // Text that yields no page must have failed above, so success means at least one page.
    Check(!pages.pages.empty() && pages.pages.size() <= kMaxPages);
    for (const Page& page : pages.pages) {
        Check(page.calls.size() <= kMaxCallsPerPage);
        CheckSettings(page.settings);
        // Only a page marked as a reset may carry settings of its own.
        Check(page.reset || page.settings.empty());
        for (const DrawCall& call : page.calls) {
            Check(call.clip != nullptr && call.line > 0);
            if (std::holds_alternative<EscapeCall>(call.call)) CheckEscape(call);
            if (const auto* bitmap = std::get_if<BitmapCall>(&call.call)) {
                // Rows are rounded up to whole bytes with no further padding: 10 pixels of 1 bit
                // take (10 + 7) / 8 = 2 bytes. Widening first keeps the product in size_t.
                const size_t row =
                    (static_cast<size_t>(bitmap->width) * bitmap->bitsPerPixel + 7) / 8;
                for (const auto& r : bitmap->rows)
                    Check(r.size() == row);
                // Every row has this length by now, so the product is the bitmap's total size.
                Check(row * bitmap->rows.size() <= kMaxBitmapBytes);
            } else if (const auto* fill = std::get_if<FillCall>(&call.call)) {
                for (const PathStep& step : fill->path.steps)
                    CheckPoint(step.points[0]);
            } else if (const auto* t = std::get_if<TextCall>(&call.call)) {
                Check(!t->text.empty() && t->text.size() <= kMaxTextLength);
            }
        }
    }
    return 0;
}
