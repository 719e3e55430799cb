// The paper geometry, the zoom that fits a paper onto the output paper, and the one-line
// summary of paper, output paper and zoom shown under the preview pictures.
#include <algorithm>
#include <string>
#include <string_view>

#include "core/model/model_data.h"
#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/sys_locks.h"
#include "core/settings/paper_list.h"
#include "core/settings/settings_access.h"
#include "ddm/shared/model_vocabulary.h"
#include "setting_ids.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/shared_items.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"
#include "value_access.h"
#include "win/prsht.h"

namespace {

// As an output paper this value refers back to the paper size: the zoom calculation puts the
// paper's own code in its place, and the summary then leaves out the output name.
constexpr WORD kOutputSameAsPaper = 267;
// On a model with a paper list, codes from here up are answered by that list instead of by paper
// records.
constexpr WORD kFirstListedPaper = 512;
constexpr WORD kTwoUpSideBySide = 0x0102;
constexpr WORD kBindingOnFlag = 0x0503;
constexpr WORD kNupFlagOn = 1;
constexpr LONG kNupFlagFit = 2;
constexpr UINT kOutputSeparator = 9242;
constexpr UINT kZoomFormat = 9243;
constexpr UINT kFitText = 9244;
constexpr UINT kTrimmedTail = 2009;
// These two limits leave out the terminating zero, so the loads below pass them plus one.
constexpr int kSeparatorChars = 8;
constexpr int kZoomTextChars = 16;

// Limits instead of wrapping: a negative value becomes 0, and 70000 becomes 65535 where a plain
// cast would give 4464.
WORD Clamp16(LONG value) {
    return static_cast<WORD>(std::clamp<LONG>(value, 0, 0xFFFF));
}

PaperPair PairOf(const SizePairValue& v) {
    return {static_cast<WORD>(v.width), static_cast<WORD>(v.height)};
}

int ReadInt(BYTE* settings, BYTE* printerData, WORD ddmid, LONG* value) {
    return Ddm_GetInt(ddmid, settings, printerData, value) == 1;
}

}  // namespace

// A fixed paper has its printable size in its record. For a custom or user paper the size is read
// from the settings, reduced by the record's margins and held between the record's smallest and
// largest printable sizes.
int Sht_GetPrintableSize(BYTE* settings, BYTE* printerData, const ModelRecord* paper, WORD code,
                         WORD slotArgument, WORD* width, WORD* height) {
    if (!paper || !width || !height) return 0;
    LONG w = 0, h = 0;
    bool user = false;
    if (Ddm_IsCustomPaperCode(code)) {
        if (!Sht_GetCustomPaperSize(settings, printerData, code, &w, &h, slotArgument)) return 0;
        user = true;
    } else if (code == kUserPaperCode) {
        SHORT sw = 0, sh = 0;
        if (Ddm_GetUserPaperSize(settings, printerData, &sw, &sh) != 1) return 0;
        w = sw;
        h = sh;
        user = true;
    }
    const SizePairValue* low = Ddd_GetPaperMinPrintable(paper);
    if (!low) return 0;
    // For a fixed paper the smallest printable size is the printable size, so neither the upper
    // limit nor the margins are needed.
    if (!user) {
        *width = static_cast<WORD>(low->width);
        *height = static_cast<WORD>(low->height);
        return 1;
    }
    SizePairValue leftTop, rightBottom;
    const SizePairValue* high = Ddd_GetPaperMaxPrintable(paper);
    if (!high || Ddd_GetPaperMargins(paper, &leftTop, &rightBottom) != kDddOk) return 0;
    // The subtraction is done in LONG so that margins wider than the paper give a negative number,
    // which the lower limit then raises, and not a huge 16-bit one.
    w -= LONG{leftTop.width} + rightBottom.width;
    h -= LONG{leftTop.height} + rightBottom.height;
    // With a width of 1000, margins of 50 and 50 and limits of 300 and 800, 900 is left and 800 is
    // returned. The lower limit is applied last and so has the final word.
    w = std::max<LONG>(std::min<LONG>(w, high->width), low->width);
    h = std::max<LONG>(std::min<LONG>(h, high->height), low->height);
    *width = Clamp16(w);
    *height = Clamp16(h);
    return 1;
}

// Each output pointer may be null, and what is not asked for is not delivered. After a return of 0
// some outputs may already have been written, so callers must use them only after a 1.
int Sht_GetPaperGeometry(ModelHandle* model, BYTE* settings, BYTE* printerData, WORD code,
                         WORD slotArgument, PaperPair* size, PaperPair* printable,
                         PaperPair* leftTop, PaperPair* rightBottom) {
    if (!model) return 0;
    // The user size lives in the settings and not in the paper record. The record branch further
    // down excludes this code so that it does not replace the size stored here.
    if (code == kUserPaperCode && size) {
        SHORT w = 0, h = 0;
        if (Ddm_GetUserPaperSize(settings, printerData, &w, &h) != 1) return 0;
        *size = {static_cast<WORD>(w), static_cast<WORD>(h)};
    }
    if (Ddd_HasPaperList(model) && code >= kFirstListedPaper) {
        SIZE whole{}, area{};
        POINT leftBottom{}, rightTop{};
        if (Ddd_GetPaperArea(model, code, &whole, &area, &leftBottom, &rightTop) != 1) return 0;
        if (size) *size = {Clamp16(whole.cx), Clamp16(whole.cy)};
        if (printable) *printable = {Clamp16(area.cx), Clamp16(area.cy)};
        // The list describes the margins by two corners, so each pair takes one coordinate from
        // either: left and bottom come from the first point, top and right from the second.
        if (leftTop) *leftTop = {Clamp16(leftBottom.x), Clamp16(rightTop.y)};
        if (rightBottom) *rightBottom = {Clamp16(rightTop.x), Clamp16(leftBottom.y)};
        return 1;
    }
    ModelRecord* raw = nullptr;
    if (Ddd_GetRecordByKey(0, model->model, model->base, ddd::kKindPaper, code, 0, &raw) != kDddOk)
        return 0;
    // The record is owned from here on, so the early returns below release it too.
    const RecordPtr paper(raw);
    if (size && code != kUserPaperCode) {
        if (Ddm_IsCustomPaperCode(code)) {
            LONG w = 0, h = 0;
            if (!Sht_GetCustomPaperSize(settings, printerData, code, &w, &h, slotArgument))
                return 0;
            *size = {Clamp16(w), Clamp16(h)};
        } else {
            // A fixed paper has one size, and its record's smallest size supplies it.
            const SizePairValue* least = Ddd_GetPaperMinSize(paper.get());
            if (!least) return 0;
            *size = PairOf(*least);
        }
    }
    if (printable && !Sht_GetPrintableSize(settings, printerData, paper.get(), code, slotArgument,
                                           &printable->width, &printable->height))
        return 0;
    if (leftTop || rightBottom) {
        SizePairValue a, b;
        if (Ddd_GetPaperMargins(paper.get(), &a, &b) != kDddOk) return 0;
        if (leftTop) *leftTop = PairOf(a);
        if (rightBottom) *rightBottom = PairOf(b);
    }
    return 1;
}

// Non-zero `whole` asks for the full sheet, 0 for the printable area. Only the wanted one is
// requested, so a failure in finding the other does not matter, and the outputs are written only
// on success.
int Sht_GetPaperExtent(ModelHandle* model, BYTE* settings, BYTE* printerData, WORD code,
                       WORD slotArgument, int whole, WORD* width, WORD* height) {
    if (!width || !height) return 0;
    PaperPair extent{};
    if (!Sht_GetPaperGeometry(model, settings, printerData, code, slotArgument,
                              whole ? &extent : nullptr, whole ? nullptr : &extent, nullptr,
                              nullptr))
        return 0;
    *width = extent.width;
    *height = extent.height;
    return 1;
}

// Width and height go in as the extent of a single sheet and come out reshaped. The binding margin
// has to come off before the pages are multiplied, because it belongs to the one sheet and must
// not be subtracted from the product.
int Sht_ShapeOutputExtent(const OutputShape* shape, WORD* width, WORD* height) {
    if (!shape || !width || !height) return 0;
    LONG w = *width, h = *height;
    if (shape->bindingOn && shape->bindingEdge != 0) {
        const LONG m = shape->bindingMargin;
        // A whole sheet is treated as having no margins of its own, so there any positive binding
        // margin reduces the extent.
        const LONG left = shape->whole ? 0 : shape->leftTop.width;
        const LONG top = shape->whole ? 0 : shape->leftTop.height;
        const LONG right = shape->whole ? 0 : shape->rightBottom.width;
        const LONG bottom = shape->whole ? 0 : shape->rightBottom.height;
        // A margin wider than what is left would wrap in 16 bits; nothing is left then.
        switch (shape->bindingEdge) {
            case 1:
            case 3:
                // The binding margin replaces the paper's margin on its edge only when it is
                // wider. For a whole width of 2100 with margins of 50 on both sides, a binding
                // margin of 150 gives 2100 - 50 - 150 = 1900, while one of 30 leaves the incoming
                // width alone.
                if (left < m) w = std::max<LONG>(0, shape->wholeWidth - right - m);
                break;
            case 2:
            case 7:
                if (right < m) w = std::max<LONG>(0, shape->wholeWidth - left - m);
                break;
            case 4:
            case 8:
                if (top < m) h = std::max<LONG>(0, shape->wholeHeight - bottom - m);
                break;
            case 5:
            case 6:
                if (bottom < m) h = std::max<LONG>(0, shape->wholeHeight - top - m);
                break;
            default:
                break;
        }
    }
    if (shape->nupFlag == kNupFlagOn) {
        // This layout also turns the sheet: 1000 by 1400 becomes 1400 wide and 2000 high. The old
        // height is saved first because h is overwritten before w takes it.
        if (shape->nupLayout == kTwoUpSideBySide) {
            const LONG turned = h;
            h = 2 * w;
            w = turned;
        } else {
            // The low byte multiplies the height and the high byte the width, so 0x0302 doubles
            // the height and triples the width.
            h *= LOBYTE(shape->nupLayout);
            w *= HIBYTE(shape->nupLayout);
        }
    }
    *width = Clamp16(w);
    *height = Clamp16(h);
    return 1;
}

int Sht_GetOutputExtent(ModelHandle* model, BYTE* settings, BYTE* printerData, WORD code,
                        WORD slotArgument, int whole, WORD* width, WORD* height) {
    if (!width || !height) return 0;
    PaperPair size{}, printable{};
    OutputShape shape{};
    // All four parts are requested even for a whole sheet, so a paper whose printable area or
    // margins cannot be found fails here in either mode.
    if (!Sht_GetPaperGeometry(model, settings, printerData, code, slotArgument, &size, &printable,
                              &shape.leftTop, &shape.rightBottom))
        return 0;
    shape.wholeWidth = size.width;
    shape.wholeHeight = size.height;
    shape.whole = whole;
    LONG on = 0, margin = 0, layout = 0;
    // One unreadable setting fails the whole call, before the caller's width and height are
    // touched.
    if (!ReadInt(settings, printerData, kBindingOnFlag, &on) ||
        !ReadInt(settings, printerData, setting::kBindingPosition, &shape.bindingEdge) ||
        !ReadInt(settings, printerData, setting::kBindingMarginA, &margin) ||
        !ReadInt(settings, printerData, setting::kPageLayout, &shape.nupFlag) ||
        !ReadInt(settings, printerData, setting::kLayoutGrid, &layout))
        return 0;
    shape.bindingOn = on != 0;
    // A negative margin becomes 0 here, and 0 never exceeds the paper's own margin, so it changes
    // nothing.
    shape.bindingMargin = Clamp16(margin);
    shape.nupLayout = static_cast<WORD>(layout);
    *width = whole ? size.width : printable.width;
    *height = whole ? size.height : printable.height;
    // The shaping step reads its starting extent from width and height, which is why they are
    // filled just before.
    return Sht_ShapeOutputExtent(&shape, width, height);
}

int Sht_FitPercentage(WORD paperWidth, WORD paperHeight, WORD outputWidth, WORD outputHeight,
                      LONG* percentage) {
    // A paper without extent has no zoom that fits it; dividing by it would fault.
    if (!percentage || paperWidth == 0 || paperHeight == 0) return 0;
    // The ratio is taken in tenths of a percent, then 5 is added and the last digit dropped to
    // round to a whole percent. The largest product, 65535 * 1000, still fits in a LONG.
    const LONG across = (LONG{outputWidth} * 1000 / paperWidth + 5) / 10;
    // Fitting 2100 by 2970 onto 1480 by 2100 gives 704 tenths across and 707 down, rounded to 70
    // and 71. The smaller one, 70, is returned so that both directions fit.
    const LONG down = (LONG{outputHeight} * 1000 / paperHeight + 5) / 10;
    *percentage = std::min(across, down);
    return 1;
}

// Binding margin and page layout change only the output side; the paper side is its plain extent.
// No limits are put on the resulting percentage here.
int Sht_ComputeFitZoom(ModelHandle* model, BYTE* settings, BYTE* printerData, WORD code,
                       WORD outputCode, WORD slotArgument, LONG* percentage) {
    if (!percentage) return 0;
    LONG mode = 0;
    if (!ReadInt(settings, printerData, setting::kMarginMode, &mode)) return 0;
    // Margin mode 1 compares whole sheets, and other modes compare printable areas. Both extents
    // must be taken with the same choice or their ratio means nothing.
    const int whole = mode == 1;
    WORD pw = 0, ph = 0, ow = 0, oh = 0;
    if (!Sht_GetPaperExtent(model, settings, printerData, code, slotArgument, whole, &pw, &ph) ||
        !Sht_GetOutputExtent(model, settings, printerData, outputCode, slotArgument, whole, &ow,
                             &oh))
        return 0;
    return Sht_FitPercentage(pw, ph, ow, oh, percentage);
}

int Sht_GetEffectiveZoom(const MessageContext* context, LONG* percentage) {
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!percentage || !Sht_GetContextSettings(context, &settings, &printerData)) return 0;
    LONG manual = 0;
    if (!ReadInt(settings, printerData, setting::kZoomOn, &manual)) return 0;
    // A manual zoom is returned as stored, without looking at the papers.
    if (manual) return ReadInt(settings, printerData, setting::kZoomPercent, percentage);
    LONG paper = 0;
    WORD type = 0;
    LONG length = 0;
    ULONGLONG slot = 0;
    // This read is made for the type of the output paper value, which is passed on as the slot
    // argument for both papers. The value itself is read separately below.
    if (!ReadInt(settings, printerData, setting::kPaperSize, &paper) ||
        Ddm_GetValue(setting::kOutputPaper, settings, printerData, &type, &length, &slot) != kDdmOk)
        return 0;
    LONG output = 0;
    if (!ReadInt(settings, printerData, setting::kOutputPaper, &output)) return 0;
    // The reference to the paper size must be resolved before the fit, which needs the code of an
    // actual paper.
    if (output == kOutputSameAsPaper) output = paper;
    return Sht_ComputeFitZoom(context->model, settings, printerData, static_cast<WORD>(paper),
                              static_cast<WORD>(output), type, percentage);
}

// Shortens the text in place. Kind 0 cuts at the last round and then at the last square opening
// bracket, kind 1 may also drop one character left at the end, and kind 2 takes out the last
// bracketed part but keeps what follows it. Other kinds change nothing.
void Utl_TrimValueName(WCHAR* text, int kind) {
    if (!text) return;
    const std::u16string_view view(text);
    if (kind == 2) {
        const size_t open = view.rfind(u'(');
        const size_t close = view.rfind(u')');
        if (open == std::u16string_view::npos || close == std::u16string_view::npos || close < open)
            return;
        // The tail is copied out first because it moves within the same buffer. "A (b) c" becomes
        // "A  c", with both spaces kept.
        std::u16string rest(view.substr(close + 1));
        std::copy(rest.begin(), rest.end(), text + open);
        text[open + rest.size()] = 0;
        return;
    }
    if (kind != 0 && kind != 1) return;
    // The length is kept from before the cuts so that the end of the function can tell whether
    // anything was removed.
    const size_t before = view.size();
    for (const WCHAR cut : {u'(', u'['}) {
        // The text is measured again on each pass because the first cut may have shortened it:
        // "Plain [x] (y)" becomes "Plain [x] " and then "Plain ".
        const size_t at = std::u16string_view(text).rfind(cut);
        if (at != std::u16string_view::npos) text[at] = 0;
    }
    size_t after = std::u16string_view(text).size();
    // The last character is looked at only if a cut was made and left something, so a name without
    // brackets keeps its ending.
    if (kind == 1 && after < before && after > 0) {
        WCHAR tail[2] = {};
        // A buffer of two holds one character and the terminator. If the string is empty or cannot
        // be loaded, the result is not 1 and the text stays as it is.
        if (LoadStringW(Sys_GetResourceModule(), kTrimmedTail, tail, 2) == 1 &&
            text[after - 1] == tail[0])
            text[after - 1] = 0;
    }
}

// The line is put together in a local buffer and copied out at the very end, so on failure the
// caller's text is unchanged. The caller's buffer must have room for kSummaryChars characters.
int Sht_FormatOutputSummary(const MessageContext* context, WCHAR* text) {
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!text || !Sht_GetContextSettings(context, &settings, &printerData)) return 0;
    HMODULE resources = Sys_GetResourceModule();
    WCHAR piece[kSummaryChars] = {};
    const WCHAR* name = nullptr;
    if (!Sht_GetCurrentValueName(context, setting::kPaperSize, &name) || !name) return 0;
    WCHAR summary[kSummaryChars] = {};
    Utl_AppendBounded(summary, name, kSummaryChars);
    // With a paper list the paper's name is shown in full.
    if (!Ddd_HasPaperList(context->model)) Utl_TrimValueName(summary, 1);
    LONG output = 0, count = 0, flag = 0;
    if (!ReadInt(settings, printerData, setting::kOutputPaper, &output) ||
        !ReadInt(settings, printerData, setting::kNupCount, &count) ||
        !ReadInt(settings, printerData, setting::kPageLayout, &flag))
        return 0;
    if (output != kOutputSameAsPaper) {
        if (LoadStringW(resources, kOutputSeparator, piece, kSeparatorChars + 1) <= 0) return 0;
        Utl_AppendBounded(summary, piece, kSummaryChars);
        if (!Sht_GetCurrentValueName(context, setting::kOutputPaper, &name) || !name) return 0;
        // The output name is trimmed in its own buffer: trimming the joined line could cut at a
        // bracket in the paper's name and lose everything after it.
        WCHAR outputName[kSummaryChars] = {};
        Utl_AppendBounded(outputName, name, kSummaryChars);
        Utl_TrimValueName(outputName, 1);
        Utl_AppendBounded(summary, outputName, kSummaryChars);
    }
    // With several pages per sheet, or the fit flag, a fixed text takes the place of the
    // percentage. The zoom is then not computed, so a failure there cannot spoil the summary.
    if (count != 1 || flag == kNupFlagFit) {
        if (LoadStringW(resources, kFitText, piece, kZoomTextChars + 1) <= 0) return 0;
    } else {
        WCHAR format[kZoomTextChars + 1] = {};
        LONG zoom = 0;
        if (LoadStringW(resources, kZoomFormat, format, kZoomTextChars + 1) <= 0 ||
            !Sht_GetEffectiveZoom(context, &zoom))
            return 0;
        wsprintfW(piece, format, static_cast<int>(zoom));
    }
    Utl_AppendBounded(summary, piece, kSummaryChars);
    text[0] = 0;
    Utl_AppendBounded(text, summary, kSummaryChars);
    return 1;
}

// The default handler runs first on each message, and its result is returned on every path; the
// work below only adds the summary to it.
INT_PTR Ctl_OutputSummaryHandler(MessageContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const DialogItem* item, const void* typeData) {
    ItemHandler standard = Sht_GetDefaultHandler(context);
    const INT_PTR result =
        standard ? standard(context, message, wParam, lParam, item, typeData) : 0;
    HWND dialog = context ? context->window : nullptr;
    HWND control = dialog && item ? GetDlgItem(dialog, item->controlId) : nullptr;
    // A null context also ends here, because the control is then null, so the code below can use
    // the context freely.
    if (!control) return result;
    if (Ddd_HasFaxFunction(context->model)) {
        // On models with the fax function the control is hidden at the start and its text is never
        // filled in.
        if (message == WM_INITDIALOG) ShowWindow(control, SW_HIDE);
        return result;
    }
    SheetState* state = Sht_GetWindowState(dialog);
    if (message == WM_INITDIALOG) {
        // The tooltip starts out empty; the text arrives with the first activation or refresh.
        if (state) Sht_SetTooltipText(state, u"");
        return result;
    }
    // lParam is read as a notification header only for WM_NOTIFY and only when it is not null,
    // since other messages carry something else there.
    const bool activate = message == WM_NOTIFY && lParam &&
                          reinterpret_cast<const NMHDR*>(lParam)->code == PSN_SETACTIVE;
    if (!activate && message != kRefreshMessage) return result;
    WCHAR summary[kSummaryChars] = {};
    // If no summary can be formed, the control and its tooltip both keep their previous text and
    // so still agree.
    if (!Sht_FormatOutputSummary(context, summary)) return result;
    SetWindowTextW(control, summary);
    if (state) Sht_SetTooltipText(state, summary);
    return result;
}
