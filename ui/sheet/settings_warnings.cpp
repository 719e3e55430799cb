// The settings-change warnings: the texts of a pending pair, the margin lines of papers whose
// margins do not fit and the test of a margin pair against the paper. The opening check and the
// paper reconciliation still answer as if nothing needed repair; a pending pair is freed whole.
#include "ui/sheet/settings_warnings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/rules/paper_fit.h"
#include "core/rules/setting_texts.h"
#include "core/settings/paper_merge.h"
#include "core/settings/settings_access.h"
#include "setting_ids.h"
#include "setting_table.h"
#include "ui/base/ui_utilities.h"
#include "ui/sheet/dialog_registry.h"

int Sht_InitialSettingsCheck(HWND, SheetSession*) {
    return 1;
}

int Sht_ReconcilePaperSize(HANDLE, RuleContext*) {
    return 0;
}

int Sht_FreeWarnings(WarningPair** pair) {
    if (!pair) return 0;
    if (*pair) {
        for (WCHAR*& text : (*pair)->text) {
            if (text) GlobalFree(text);
            text = nullptr;
        }
        GlobalFree(*pair);
        *pair = nullptr;
    }
    return 1;
}

namespace {

constexpr int kPortrait = 1;
constexpr LONG kDefaultMargin = 46;  // 1/10 mm
constexpr UINT kUnitString = 460;
constexpr UINT kMarginLineString = 706;
constexpr UINT kPaperTextString = 729;
constexpr UINT kSizeSeparatorString = 736;
constexpr WORD kUserPaper = 256;

size_t Length(const WCHAR* text) {
    return text ? std::char_traits<char16_t>::length(text) : 0;
}

WCHAR* AllocText(size_t chars) {
    return static_cast<WCHAR*>(GlobalAlloc(GPTR, (chars + 1) * sizeof(WCHAR)));
}

// A text of the resource module, or empty.
std::u16string Resource(HMODULE resources, UINT id) {
    WCHAR buffer[kWarningTextChars] = {};
    return LoadStringW(resources, id, buffer, kWarningTextChars) > 0 ? std::u16string(buffer)
                                                                     : std::u16string();
}

// "%s" placeholders of a resource format filled in order.
std::u16string Fill(std::u16string format, std::initializer_list<std::u16string> values) {
    size_t at = 0;
    for (const std::u16string& value : values) {
        at = format.find(u"%s", at);
        if (at == std::u16string::npos) break;
        format.replace(at, 2, value);
        at += value.size();
    }
    return format;
}

std::u16string Decimal(LONG tenths) {
    char ascii[32];
    std::snprintf(ascii, sizeof ascii, "%ld.%ld", static_cast<long>(tenths / 10),
                  static_cast<long>(tenths % 10));
    return std::u16string(ascii, ascii + std::strlen(ascii));
}

WCHAR* Copy(const std::u16string& text) {
    WCHAR* copy = AllocText(text.size());
    if (copy) std::memcpy(copy, text.data(), text.size() * sizeof(WCHAR));
    return copy;
}

}  // namespace

const WCHAR* Sht_GetWarningText(const WarningPair* pair, int n, int* status) {
    if (status) *status = 0;
    if (!pair) return nullptr;
    if (n < 0 || n > 1) {
        if (status) *status = 1;
        return nullptr;
    }
    return pair->text[n];
}

int Sht_MarginPairFits(const MarginQuad* margins, LONG orientation, int which, LONG width,
                       LONG length) {
    if (!margins || which < 0 || which > 1) return 0;
    // Sides 0 and 2 lie across the width in portrait, across the length in landscape.
    const bool acrossWidth = (which == 0) == (orientation == kPortrait);
    const LONG dimension = acrossWidth ? width : length;
    const long long sum = static_cast<long long>(margins->side[which]) + margins->side[which + 2];
    return sum < dimension ? 1 : -1;
}

int Sht_CheckMarginFit(HANDLE, const RuleContext* context, WORD paperCode, int which,
                       const MarginQuad* margins, int stored) {
    // The stored margins' test belongs to the margin store, which this check does not read.
    if (!context || !margins || stored) return 0;
    LONG orientation = 0, width = 0, length = 0;
    if (!Ddm_GetInt(setting::kOrientation, static_cast<BYTE*>(context->container),
                    static_cast<BYTE*>(context->printerRecord), &orientation) ||
        !Rule_GetPaperSize(context, paperCode, &width, &length))
        return 0;
    return Sht_MarginPairFits(margins, orientation, which, width, length);
}

int Sht_FormatDefaultMargin(HMODULE resources, WCHAR** text) {
    if (!text) return 0;
    *text = Copy(Fill(u"%s %s", {Decimal(kDefaultMargin), Resource(resources, kUnitString)}));
    return *text ? 1 : 0;
}

int Sht_FormatPaperSizeText(HMODULE resources, const RuleContext* context, WORD paperCode,
                            WCHAR** text) {
    if (!context || !text) return 0;
    *text = nullptr;
    WORD widthId = 0, lengthId = 0, nameId = 0;
    WCHAR name[kCustomNameChars] = {};
    LONG width = 0, length = 0;
    auto* settings = static_cast<BYTE*>(context->container);
    auto* printerData = static_cast<BYTE*>(context->printerRecord);
    if (paperCode == kUserPaper ||
        !Dmv_FindCustomPaperSlot(&paperCode, kDdmUint16, &widthId, &lengthId, &nameId, name) ||
        !Ddm_GetInt(widthId, settings, printerData, &width) ||
        !Ddm_GetInt(lengthId, settings, printerData, &length))
        return 0;
    const std::u16string unit = Resource(resources, kUnitString);
    const std::u16string size =
        Fill(u"%s (%s%s%s%s)", {std::u16string(name), Decimal(width),
                                Resource(resources, kSizeSeparatorString), Decimal(length), unit});
    std::u16string paper = Resource(resources, kPaperTextString);
    *text = Copy(paper.empty() ? size : Fill(paper, {size, u""}));
    return *text ? 1 : 0;
}

int Sht_AppendWarningLines(WCHAR* text, const WCHAR* lines) {
    if (!text || !lines) return 0;
    // A conflict text can already fill most of its buffer and each paper adds a line: the lines
    // are cut to the room left, never inside a surrogate pair, and the text stays terminated.
    const size_t used = Length(text);
    if (used >= kWarningTextChars - 1) {
        text[kWarningTextChars - 1] = 0;
        return 1;
    }
    size_t take = std::min(Length(lines), kWarningTextChars - 1 - used);
    if (take > 0 && take < Length(lines) && lines[take - 1] >= 0xD800 && lines[take - 1] <= 0xDBFF)
        --take;
    std::memcpy(text + used, lines, take * sizeof(WCHAR));
    text[used + take] = 0;
    return 1;
}

int Sht_FormatMarginWarning(HMODULE resources, const RuleContext* context, int messageId,
                            const WORD codes[kMarginPaperSlots], WCHAR** text, int append) {
    if (!codes || !text) return 0;
    std::u16string lines;
    WCHAR* margin = nullptr;
    for (int n = 0; n < kMarginPaperSlots; ++n) {
        if (!codes[n]) continue;
        if (!margin && !Sht_FormatDefaultMargin(resources, &margin)) return 0;
        WCHAR* paper = nullptr;
        if (!Sht_FormatPaperSizeText(resources, context, codes[n], &paper)) {
            GlobalFree(margin);
            return 0;
        }
        if (!lines.empty()) lines += u"\n";
        lines += Fill(Resource(resources, kMarginLineString), {paper, margin});
        GlobalFree(paper);
    }
    if (margin) GlobalFree(margin);
    if (lines.empty()) return 1;
    if (append) return *text ? Sht_AppendWarningLines(*text, lines.c_str()) : 0;
    if (messageId == kNoStringId) {
        if (lines.size() >= kWarningTextChars) lines.resize(kWarningTextChars - 1);
        WCHAR* copy = AllocText(kWarningTextChars - 1);
        if (!copy) return 0;
        std::memcpy(copy, lines.data(), lines.size() * sizeof(WCHAR));
        *text = copy;
        return 1;
    }
    return Rule_FormatResourceString(resources, text, kWarningTextChars,
                                     static_cast<UINT>(messageId), lines.c_str());
}
