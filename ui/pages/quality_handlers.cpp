// The Image quality page's own item handlers: the combo and picture that follow the image mode,
// the restore buttons, the adjustment controls that follow the chosen target, and the
// adjustment pictures stretched over their controls.
#include <memory>

#include "core/model/model_data.h"
#include "core/rules/message_lines.h"
#include "core/rules/rule_values.h"
#include "core/rules/setting_texts.h"
#include "core/services/sys_locks.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/push_buttons.h"
#include "ui/pages/page_procedure.h"
#include "ui/pages/quality_items.h"
#include "ui/pictures/picture_control.h"
#include "ui/pictures/picture_data.h"
#include "ui/sheet/binding_engine.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"
#include "win/gdi_dc.h"
#include "win/prsht.h"

namespace {

// Lets controls of the image quality pages follow settings other than their own, then leaves the
// real work to the standard handler of the control type. Most handlers act at activation or
// refresh: they read the deciding setting, make one of the item's bindings current, and pass the
// message on with Pg_ChainDefault, which then works on that binding. The order matters, because
// the chained handler uses whatever binding is current. The restore buttons go the other way: the
// standard restore runs first, and dependent settings are put right after it. A separate paint
// procedure stretches a bitmap over its control.
constexpr int kCaptionString = 265;

// BN_CLICKED is 0, so the message test is essential: a zero high word alone would match many other
// messages.
bool IsClick(UINT message, WPARAM wParam) {
    return message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED;
}

// The binding of combo 1224 and picture 2235 for an image mode: the print mode for 2, the
// quality mode for 3 (the combo only), nothing otherwise.
int DependentBinding(const DialogItem* item, LONG imageMode) {
    // For the combo's bindings (no value, quality mode, print mode), mode 2 gives index 2 and mode
    // 3 gives index 1. The picture has no quality-mode binding.
    for (int n = 0; n < item->bindingCount; ++n) {
        const WORD ddmid = item->bindings[n].ddmid;
        if ((imageMode == 2 && ddmid == quality::kPrintMode) ||
            (imageMode == 3 && ddmid == quality::kQualityMode))
            return n;
    }
    // For the remaining modes the no-value entry is searched by its id, so its place in the array
    // is free.
    for (int n = 0; n < item->bindingCount; ++n)
        if (item->bindings[n].ddmid == quality::kNoValue) return n;
    // Callers use the result as an index into the bindings, so an item handled here needs at least
    // one.
    return 0;
}

// Frees text held in global memory, so that a unique_ptr can own a formatted line.
struct GlobalText {
    void operator()(WCHAR* text) const { GlobalFree(text); }
};

// The result means something only when `known` comes back true, so callers must test that first.
LONG ModelDefault(ModelHandle* model, WORD ddmid, bool* known) {
    DWORD_PTR value = 0;
    WORD type = 0;
    int error = 0;
    *known = Ddd_GetFeatureDefault(model, ddmid, &value, &type, &error) != 0;
    // The number is copied out before the value is released.
    LONG number = static_cast<LONG>(value);
    if (*known) Ddd_FreeFeatureDefault(value, type);
    return number;
}

}  // namespace

// Runs the standard combo handling on the binding that fits the image mode, and hides the combo
// with its label when that is the no-value binding. On other messages the binding chosen last
// stays in force.
INT_PTR Pg_QualityDependentCombo(MessageContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const DialogItem* item, const void* typeData) {
    HWND dialog = Sht_GetContextWindow(context);
    if (!dialog || !item || !Pg_IsSetActiveOrRefresh(message, lParam))
        return Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    LONG mode = 0;
    // An unreadable image mode counts as 0, which leads to the no-value binding.
    if (!Sht_GetSetting(context, quality::kImageMode, &mode)) mode = 0;
    const int binding = DependentBinding(item, mode);
    // Set before the chained call, so the list is handled for the new setting and not for the
    // previous one.
    Sht_SetCurrentBinding(dialog, item, binding);
    const INT_PTR result = Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    // Hiding comes after the standard handling, so that nothing done there undoes it.
    if (item->bindings[binding].ddmid == quality::kNoValue) {
        Ctl_ApplyState(GetDlgItem(dialog, item->controlId), kStateHidden);
        if (item->labelId != kNoStringId)
            Ctl_ApplyState(GetDlgItem(dialog, item->labelId), kStateHidden);
    } else if (item->labelId != kNoStringId) {
        // An earlier pass may have hidden the label, so it has to be shown again here.
        ShowWindow(GetDlgItem(dialog, item->labelId), SW_SHOW);
    }
    return result;
}

INT_PTR Pg_QualityDependentPicture(MessageContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const DialogItem* item, const void* typeData) {
    HWND dialog = Sht_GetContextWindow(context);
    if (dialog && item && Pg_IsSetActiveOrRefresh(message, lParam)) {
        LONG mode = 0;
        if (!Sht_GetSetting(context, quality::kImageMode, &mode)) mode = 0;
        // The picture shows the print mode only: image mode 3 leaves it without a picture.
        Sht_SetCurrentBinding(dialog, item, DependentBinding(item, mode == 2 ? 2 : 0));
    }
    return Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
}

// The quality is read before the restore because the restore may change it. If it cannot be read,
// the function returns 1 without running the restore at all.
int Pg_QualityRestore(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                      const DialogItem* item, const void* typeData) {
    HWND dialog = Sht_GetContextWindow(context);
    ModelHandle* model = Sht_GetContextModel(context);
    LONG before = 0;
    if (!dialog || !model || !Sht_GetSetting(context, quality::kQuality, &before)) return 1;
    Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    // The follow-up changes are made only when the standard action reports 1.
    if (Sht_GetActionResult(context) == 1) {
        Sht_SyncResolutionFromQuality(context, quality::kQuality);
        // The test uses the quality from before the restore: leaving 1032 also resets the print
        // quality, and the user is shown the resulting setting line.
        if (before == quality::kDraftQuality) {
            Sht_ResetSettingToDefault(dialog, model, context->settings, quality::kPrintQuality,
                                      context->printerData);
            const RuleContext rules{model, context->settings, context->printerData};
            WCHAR* line = nullptr;
            Rule_FormatSettingLine(&line, Sys_GetResourceInstance(), &rules, quality::kPrintQuality,
                                   UnitMode{});
            // Ownership is taken at once, so the text lives through the message box and is freed
            // afterwards.
            const std::unique_ptr<WCHAR, GlobalText> owned(line);
            if (line)
                Utl_MessageBoxFromResources(dialog, kCaptionString, nullptr, MB_ICONWARNING,
                                            kNoStringId, line);
        }
    }
    // Read afresh, since the restore and the resolution sync may both have altered it.
    LONG after = 0;
    if (!Sht_GetSetting(context, quality::kQuality, &after)) return 1;
    bool known = false;
    const LONG standard = ModelDefault(model, quality::kQuality, &known);
    // This stands outside the action-result test, so the companion is also reset when the action
    // did not report 1 but the quality equals the model's default.
    if (known && after == standard)
        Sht_ResetSettingToDefault(dialog, model, context->settings, quality::kQualityCompanion,
                                  context->printerData);
    return 0;
}

// A click restores; at activation or refresh the button is shown, and disabled for job type 5.
// This follows the standard handling so that its state wins.
INT_PTR Pg_QualityDefaultsButton(MessageContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const DialogItem* item, const void* typeData) {
    HWND dialog = Sht_GetContextWindow(context);
    if (IsClick(message, wParam))
        return Pg_QualityRestore(context, message, wParam, lParam, item, typeData);
    const INT_PTR result = Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    if (dialog && item && Pg_IsSetActiveOrRefresh(message, lParam)) {
        LONG jobType = 0;
        // A job type that cannot be read leaves the button enabled.
        const bool locked = Sht_GetSetting(context, quality::kJobType, &jobType) &&
                            jobType == quality::kLockedJobType;
        HWND button = GetDlgItem(dialog, item->controlId);
        ShowWindow(button, SW_SHOW);
        EnableWindow(button, !locked);
    }
    return result;
}

INT_PTR Pg_QualityDefaultsButtonPlain(MessageContext* context, UINT message, WPARAM wParam,
                                      LPARAM lParam, const DialogItem* item, const void* typeData) {
    if (IsClick(message, wParam))
        return Pg_QualityRestore(context, message, wParam, lParam, item, typeData);
    return Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
}

// Passes the click on unchanged when the model names the sheet, otherwise with a substitute
// action. The item's type data must be a ButtonAction whose data is a NestedSheetAction, as both
// are cast unchecked.
INT_PTR Pg_QualityNestedButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const DialogItem* item, const void* typeData) {
    const auto* action = static_cast<const ButtonAction*>(typeData);
    const auto* nested = action ? static_cast<const NestedSheetAction*>(action->data) : nullptr;
    if (!IsClick(message, wParam) || !nested || !nested->captionDdmid)
        return Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    // The model names the sheet; a model without that name leaves the resource module's
    // caption of the same number, so the pages stay reachable.
    BYTE style = 0;
    WORD count = 0;
    const WCHAR* name = nullptr;
    ModelRecord* record = nullptr;
    int error = 0;
    const bool named = Ddd_GetFeatureInfo(Sht_GetContextModel(context), nested->captionDdmid,
                                          &style, &count, &name, &record, &error) &&
                       name && *name;
    // The name has been tested by now and is not touched once the record is freed.
    if (record) Ddd_FreeFeatureInfo(record);
    if (named) return Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
    // The shared action is constant, so a local copy is altered. It lives only until this function
    // returns, so the chained handler must be done with it by then.
    NestedSheetAction own = *nested;
    own.captionDdmid = 0;
    own.captionId = nested->captionDdmid;
    const ButtonAction ownAction = {action->kind, &own};
    return Pg_ChainDefault(context, message, wParam, lParam, item, &ownAction);
}

// With four bindings, target 1 selects index 1 when adjusting per target; otherwise index 3, the
// common value, is used. An unreadable or out-of-range target leaves the current binding alone.
INT_PTR Pg_AdjustTargetBinding(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const DialogItem* item, const void* typeData) {
    HWND dialog = Sht_GetContextWindow(context);
    if (dialog && item && item->bindingCount > 0 && Pg_IsSetActiveOrRefresh(message, lParam)) {
        LONG perTarget = 0;
        LONG target = 0;
        if (Sht_GetSetting(context, quality::kPerTargetAdjust, &perTarget) &&
            Sht_GetSetting(context, quality::kAdjustTarget, &target) && target >= 0 &&
            target < item->bindingCount)
            Sht_SetCurrentBinding(dialog, item,
                                  perTarget ? static_cast<int>(target) : item->bindingCount - 1);
    }
    return Pg_ChainDefault(context, message, wParam, lParam, item, typeData);
}

// Paints the bitmap scaled to the client area and hands other messages to the default picture
// procedure.
LRESULT Pg_StretchedPictureProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                const DialogItem* item) {
    if (message != WM_PAINT) return Pic_DefaultPictureProc(control, message, wParam, lParam, item);
    HWND dialog = GetParent(control);
    const auto* data = item ? static_cast<const PictureData*>(item->typeData) : nullptr;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(control, &paint);
    PictureTable table = nullptr;
    HPALETTE palette = nullptr;
    if (dc && data && data->bitmapId &&
        Pic_LoadControlBitmap(Sys_GetResourceInstance(), dialog, GetDlgCtrlID(control),
                              data->bitmapId, &table, &palette) == kPictureBuilt &&
        table && table[0].bitmap) {
        BITMAP size{};
        GetObjectW(table[0].bitmap, sizeof size, &size);
        RECT client{};
        GetClientRect(control, &client);
        HDC memory = CreateCompatibleDC(dc);
        if (memory) {
            // The old bitmap is kept to be selected back, since the table's bitmap must be out of
            // the DC before it is freed.
            const HGDIOBJ old = SelectObject(memory, table[0].bitmap);
            HPALETTE oldPalette = palette ? SelectPalette(dc, palette, FALSE) : nullptr;
            if (palette) RealizePalette(dc);
            StretchBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, size.bmWidth,
                       size.bmHeight, SRCCOPY);
            // The palette must leave the DC before it is deleted below.
            if (palette) SelectPalette(dc, oldPalette, FALSE);
            SelectObject(memory, old);
            DeleteDC(memory);
        }
    }
    Pic_FreeBitmapTable(table);
    if (palette) DeleteObject(palette);
    EndPaint(control, &paint);
    // The static control's saved procedure still receives the WM_PAINT, after EndPaint has
    // validated the region.
    const SheetState* state = Sht_GetWindowState(dialog);
    WNDPROC saved = state ? state->savedStaticProc : nullptr;
    return saved ? CallWindowProcW(saved, control, WM_PAINT, wParam, lParam) : 0;
}
