// A row shows a tray's name, then the paper it holds as two value names joined (the size and
// the feed direction, after the feed icon), then its paper type, or for a source that is no
// tray the paper type the source feeds. Every text is cut to its column with the module's
// ellipsis; a surrogate pair is removed whole, so a cut never leaves half a character.
#include "ui/controls/tray_list.h"

#include <cstring>
#include <string>
#include <string_view>

#include "core/rules/option_lists.h"
#include "core/services/spooler_forms.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/shared_items.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_queries.h"
#include "win/gdi.h"
#include "win/gdi_dc.h"

namespace {

// Column starts in dialog units, and the right edge when the list control is not found.
constexpr int kSecondColumnUnits = 78;
constexpr int kThirdColumnUnits = 135;
constexpr int kNoRightEdge = 9999;
// Pixels of the feed icon at the start of the second column, at 96 dpi.
constexpr int kFeedIconPixels = 14;

// Settings and values the rows read.
constexpr LONG kPaperNotListed = 273;
// For this value Ctl_GetTrayPaperText asks for only the text inside the parentheses of the paper's
// name, not the whole name.
constexpr LONG kPaperCustom = 275;
constexpr WORD kSourcePaperType = 453;
constexpr WORD kManualPaperType = 388;
// Sources that are no tray but can still have a paper type; Ctl_GetSourceTypeSetting maps each to
// the setting that holds it.
constexpr LONG kSourceFeeder = 7;
constexpr LONG kSourceManual = 4;
constexpr LONG kSourceManualOther = 260;
constexpr LONG kSourceTypeNone = 48;
constexpr int kControlNoFeederType = 1210;
constexpr int kControlSource = 1016;
// User types and their names run in parallel: value 13 has its name at 6401, value 15 at 6403 and
// value 17 at 6405. Changing one of the three constants alone breaks that pairing.
constexpr WORD kFirstUserType = 13;
constexpr WORD kLastUserType = 17;
constexpr WORD kFirstUserTypeName = 6401;
// Utl_TrimValueName kinds.
constexpr int kTrimPlain = 0;
constexpr int kTrimType = 2;

// The block is zeroed and one character longer than the text, so the terminator is already there.
// Empty text gives an empty string, and null means only that the allocation failed. The caller
// owns the block and releases it with GlobalFree.
WCHAR* Copy(std::u16string_view text) {
    auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
    if (copy && !text.empty()) std::memcpy(copy, text.data(), text.size() * sizeof(WCHAR));
    return copy;
}

// UTF-16 writes a character beyond U+FFFF as a lead unit followed by a trail unit. Cutting from
// the end therefore meets the trail first and must take the lead with it.
bool IsTrail(WCHAR c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
bool IsLead(WCHAR c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// The text's right edge when drawn from `left` in the context's font.
int MeasuredRight(HDC dc, int left, int top, const std::u16string& text) {
    // The box starts with no width, and DT_CALCRECT widens it to the text without drawing.
    // DT_NOPREFIX has to match DrawPlain: otherwise an ampersand would be measured as a prefix but
    // drawn as a character, and the fit would be wrong.
    RECT box{left, top, left, top + kNoRightEdge};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_CALCRECT | DT_NOPREFIX);
    return box.right;
}

// The box is bounded on the right, so DrawTextW clips there. This matters when a column is too
// narrow even for the ellipsis, which the fitting returns all the same.
void DrawPlain(HDC dc, int left, int top, int right, const WCHAR* text) {
    if (!text) return;
    RECT box{left, top, right, top + kNoRightEdge};
    DrawTextW(dc, text, -1, &box, DT_NOPREFIX);
}

// Takes ownership of the text and frees it after drawing, so callers must not use it again. A null
// text draws nothing.
void DrawFitted(const DRAWITEMSTRUCT* draw, int left, int top, int right, WCHAR* text) {
    if (!text) return;
    Ctl_DrawTextEllipsis(draw->hDC, Sys_GetResourceModule(), left, top, right, text);
    GlobalFree(text);
}

}  // namespace

int Ctl_FitTextEllipsis(HDC dc, HMODULE resources, int left, int top, int right, const WCHAR* text,
                        WCHAR* out, int capacity) {
    // The answer tells only whether `out` was filled, not whether the text was cut.
    if (!text || !out || capacity <= 0) return 0;
    WCHAR ellipsis[kEllipsisChars + 1] = {};
    // A missing string resource falls back to three dots, so a cut stays visible.
    if (LoadStringW(resources, kEllipsisString, ellipsis, kEllipsisChars + 1) <= 0)
        lstrcpynW(ellipsis, u"...", kEllipsisChars + 1);
    // Only the first 255 characters are considered, and longer text loses the rest without an
    // ellipsis unless the column is too narrow as well. If the next character is a trail unit, the
    // limit has split a pair, and the lead left at the end is dropped.
    std::u16string kept(text, std::u16string_view(text).substr(0, kEllipsisTextChars).size());
    if (!kept.empty() && kept.size() == kEllipsisTextChars && IsTrail(text[kEllipsisTextChars]))
        kept.pop_back();
    std::u16string shown = kept;
    // Each pass removes one character from the end and measures again with the ellipsis added, so
    // the first text that fits is the longest one. Text that fits at once never gets an ellipsis.
    // When nothing is left, the loop ends with the ellipsis alone, even if that is too wide.
    while (MeasuredRight(dc, left, top, shown) > right && !kept.empty()) {
        const WCHAR last = kept.back();
        kept.pop_back();
        if (IsTrail(last) && !kept.empty() && IsLead(kept.back())) kept.pop_back();
        shown = kept + ellipsis;
    }
    lstrcpynW(out, shown.c_str(), capacity);
    return 1;
}

int Ctl_DrawTextEllipsis(HDC dc, HMODULE resources, int left, int top, int right,
                         const WCHAR* text) {
    // Room for the longest kept text, the ellipsis and the terminator: 255 + 7 + 1 characters.
    WCHAR shown[kEllipsisTextChars + kEllipsisChars + 1] = {};
    if (!Ctl_FitTextEllipsis(dc, resources, left, top, right, text, shown,
                             kEllipsisTextChars + kEllipsisChars + 1))
        return 1;
    DrawPlain(dc, left, top, right, shown);
    return 1;
}

int Ctl_CopyValueText(HMODULE, const WCHAR* text, int trim, WCHAR** out) {
    if (!text || !out) return 0;
    *out = Copy(text);
    if (!*out) return 0;
    // `trim` is a yes or no here: any value but zero trims in the way meant for paper types. The
    // trimming works in place on the copy, so the option list's own text is untouched.
    if (trim) Utl_TrimValueName(*out, kTrimType);
    return 1;
}

int Ctl_JoinValueTexts(HMODULE, const WCHAR* first, const WCHAR* second, int enclosed,
                       WCHAR** out) {
    if (!first || !out) return 0;
    *out = nullptr;
    std::u16string joined;
    WCHAR* part = nullptr;
    int length = 0;
    // Without a usable pair of parentheses this falls through to the whole first text, which is
    // left untrimmed because `enclosed` is still set.
    if (enclosed && Utl_ExtractEnclosed(&part, &length, first, u'(', u')')) {
        joined = part;
        GlobalFree(part);
    } else {
        WCHAR* copy = Copy(first);
        if (!copy) return 0;
        if (!enclosed) Utl_TrimValueName(copy, kTrimPlain);
        joined = copy;
        GlobalFree(copy);
    }
    // One space parts the two texts, and a first text that already ends in one gets no second.
    // "A4" and "X" give "A4 X"; with no second text the result is "A4 " with the space kept.
    if (!joined.empty() && joined.back() != u' ') joined += u' ';
    if (second) joined += second;
    *out = Copy(joined);
    return *out ? 1 : 0;
}

int Ctl_GetTrayCustomName(MessageContext* context, WORD paperType, int* custom,
                          const WCHAR** text) {
    if (!context || !custom || !text) return 0;
    *custom = 0;
    *text = nullptr;
    LONG value = 0;
    if (!Sht_GetSetting(context, paperType, &value)) return 0;
    // A value outside 13 to 17 is still a success. The custom flag stays 0, which tells
    // Ctl_GetTrayTypeText to use the value's ordinary name.
    if (value < kFirstUserType || value > kLastUserType) return 1;
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!Sht_GetContextSettings(context, &settings, &printerData)) return 0;
    // The pointer is handed on without a copy, so the caller must not free it. An empty name
    // counts as none, and the row then shows the ordinary name of the type.
    const WCHAR* name = Ddm_GetTypedText(
        settings, printerData, static_cast<WORD>(kFirstUserTypeName + (value - kFirstUserType)));
    if (name && name[0]) {
        *custom = 1;
        *text = name;
    }
    return 1;
}

int Ctl_GetTrayTypeText(MessageContext* context, WORD paperType, WCHAR** text) {
    if (!text) return 0;
    *text = nullptr;
    int custom = 0;
    const WCHAR* name = nullptr;
    if (!Ctl_GetTrayCustomName(context, paperType, &custom, &name)) return 0;
    // The user's name is copied so that both branches return a block the caller can free. It is
    // shown as typed, while the value name below is trimmed.
    if (custom) {
        *text = Copy(name);
        return *text ? 1 : 0;
    }
    const WCHAR* valueName = nullptr;
    return Sht_GetCurrentValueName(context, paperType, &valueName) &&
                   Ctl_CopyValueText(Sys_GetResourceModule(), valueName, 1, text)
               ? 1
               : 0;
}

int Ctl_GetTrayPaperText(MessageContext* context, const WORD ids[3], int* feedIcon, WCHAR** text) {
    if (!context || !ids || !feedIcon || !text) return 0;
    *feedIcon = 0;
    *text = nullptr;
    LONG paper = 0;
    if (!Sht_GetSetting(context, ids[0], &paper)) return 0;
    const WCHAR* feedName = nullptr;
    // A paper the printer could not name has no feed direction to show.
    if (paper != kPaperNotListed) {
        LONG feed = 0;
        // Feed value 1 selects the short-edge icon, any other the long-edge one. Failing to read
        // the value ends the call, but the result of the name lookup after it is ignored, since
        // the paper name can stand alone.
        if (!Sht_GetSetting(context, ids[1], &feed)) return 0;
        *feedIcon = feed == 1 ? kIconFeedShortEdge : kIconFeedLongEdge;
        Sht_GetCurrentValueName(context, ids[1], &feedName);
    }
    const WCHAR* paperName = nullptr;
    if (!Sht_GetCurrentValueName(context, ids[0], &paperName)) return 0;
    return Ctl_JoinValueTexts(Sys_GetResourceModule(), paperName, feedName, paper == kPaperCustom,
                              text);
}

int Ctl_GetSourceTypeSetting(MessageContext* context, LONG value, int controlId, WORD* ddmid) {
    if (!ddmid) return 0;
    *ddmid = 0;
    if (value == kSourceFeeder) {
        LONG type = 0;
        // The feeder has no type column in control 1210. In control 1016 it has none while setting
        // 453 reads 48, and only there is the setting read. If that read fails, the column is
        // still shown.
        const bool noType =
            controlId == kControlNoFeederType ||
            (controlId == kControlSource && Sht_GetSetting(context, kSourcePaperType, &type) &&
             type == kSourceTypeNone);
        if (!noType) *ddmid = kSourcePaperType;
    } else if (value == kSourceManual || value == kSourceManualOther) {
        *ddmid = kManualPaperType;
    }
    return *ddmid ? 1 : 0;
}

int Ctl_GetTrayColumns(HWND dialog, HWND control, int x, TrayColumns* columns) {
    if (!columns) return 0;
    RECT units{kSecondColumnUnits, 0, kThirdColumnUnits, 0};
    // MapDialogRect scales left and right by the dialog font's width. With a base unit of 8
    // pixels, 78 becomes 78 * 8 / 4 = 156 and 135 becomes 270, so a row starting at x = 20 has
    // columns at 20, 176 and 290.
    MapDialogRect(dialog, &units);
    RECT client{0, 0, kNoRightEdge, 0};
    if (!control || !GetClientRect(control, &client)) client.right = kNoRightEdge;
    *columns = {{x, x + units.left, x + units.right},
                {x + units.left, x + units.right, static_cast<int>(client.right)}};
    return 1;
}

int Ctl_DrawTrayColumns(MessageContext* context, const WORD ids[3], const DRAWITEMSTRUCT* draw,
                        int top, const TrayColumns& columns) {
    if (!context || !ids || !draw) return 0;
    HDC dc = draw->hDC;
    int feedIcon = 0;
    WCHAR* paper = nullptr;
    // A tray whose paper cannot be read draws neither paper nor type, and the answer 0 reports it.
    if (!Ctl_GetTrayPaperText(context, ids, &feedIcon, &paper)) return 0;
    const int size = Utl_ScaleForDpi(dc, kFeedIconPixels, LOGPIXELSX);
    // LoadIconW returns a shared icon, so it is not destroyed here. The text below starts after
    // the icon's width even when there is no icon, which keeps the paper names of all rows
    // aligned.
    if (HICON icon =
            feedIcon ? LoadIconW(Sys_GetResourceInstance(), MAKEINTRESOURCEW(feedIcon)) : nullptr)
        DrawIconEx(dc, columns.left[1], draw->rcItem.top, icon, size, size, 0, nullptr, DI_NORMAL);
    DrawFitted(draw, columns.left[1] + size, top, columns.right[1], paper);
    WCHAR* type = nullptr;
    // A type that cannot be read leaves its column empty; the row still counts as drawn.
    if (Ctl_GetTrayTypeText(context, ids[2], &type))
        DrawFitted(draw, columns.left[2], top, columns.right[2], type);
    return 1;
}

int Ctl_DrawSourceColumn(MessageContext* context, LONG value, const DRAWITEMSTRUCT* draw, int top,
                         const TrayColumns& columns) {
    if (!context || !draw) return 0;
    WORD ddmid = 0;
    // A source without a paper type is complete with its name alone, so this answers 1.
    if (!Ctl_GetSourceTypeSetting(context, value, static_cast<int>(draw->CtlID), &ddmid)) return 1;
    WCHAR* type = nullptr;
    if (Ctl_GetTrayTypeText(context, ddmid, &type))
        DrawFitted(draw, columns.left[2], top, columns.right[2], type);
    return 1;
}

int Ctl_DrawTrayListItem(MessageContext* context, const DialogItem* item,
                         const DRAWITEMSTRUCT* draw, int column, int x, int y) {
    if (!context || !item || !draw) return 0;
    HWND control = draw->hwndItem;
    const UINT lengthMessage = column ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
    const UINT textMessage = column ? CB_GETLBTEXT : LB_GETTEXT;
    const LRESULT error = column ? CB_ERR : LB_ERR;
    // The length excludes the terminator, hence the extra character in the buffer. An item number
    // that does not exist, as in an empty list, gives the error value and ends the drawing here.
    const LRESULT length = SendMessageW(control, lengthMessage, draw->itemID, 0);
    if (length == error || length < 0) return 0;
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    if (SendMessageW(control, textMessage, draw->itemID, reinterpret_cast<LPARAM>(text.data())) ==
        error)
        return 0;
    // The reported length may be larger than the real text, so the string is shortened to its
    // terminator.
    text.resize(std::u16string_view(text.c_str()).size());
    HWND dialog = Sht_GetContextWindow(context);
    TrayColumns columns;
    Ctl_GetTrayColumns(dialog, control, x, &columns);
    // The name is drawn before its option is looked up, so a text the option list does not know
    // still shows in the first column although the answer is 0.
    Ctl_DrawTextEllipsis(draw->hDC, Sys_GetResourceModule(), columns.left[0], y, columns.right[0],
                         text.c_str());
    const OptionItem* option =
        Opt_FindItemByText(Sht_GetCurrentOptionList(dialog, item), text.c_str());
    if (!option) return 0;
    const LONG value = static_cast<LONG>(option->value);
    WORD all[kTraySettingCount] = {};
    // The range is checked before the value is narrowed to a WORD. Without it 65543 would turn
    // into 7 and could be taken for another source. The first three ids are used as paper, feed
    // direction and paper type, in that order.
    if (value >= 0 && value <= 0xFFFF && Sys_GetTraySettingIds(static_cast<WORD>(value), all))
        return Ctl_DrawTrayColumns(context, all, draw, y, columns);
    return Ctl_DrawSourceColumn(context, value, draw, y, columns);
}

int Ctl_TrayListItemHandler(MessageContext* context, const DRAWITEMSTRUCT* draw,
                            const DialogItem* item, const ListControlData* data, int column) {
    if (!draw) return 0;
    // List box and combo box have different messages for the same data, so `column` must match the
    // kind of window that sent the draw request.
    const auto entryData = static_cast<ULONG_PTR>(
        SendMessageW(draw->hwndItem, column ? CB_GETITEMDATA : LB_GETITEMDATA, draw->itemID, 0));
    return static_cast<int>(Ctl_DrawListEntry(context, item, data, draw, column,
                                              Ctl_DrawTrayListItem, nullptr, entryData));
}
